#include "platform/posix/write_loop.h"

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace dunrovik {
namespace {

long long NowMs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Waits until `fd` takes bytes or `deadline_ms` passes; false then (or on a failure).
bool WaitUntilWritable(int fd, long long deadline_ms) {
  for (;;) {
    const long long left = deadline_ms - NowMs();
    if (left <= 0) return false;
    pollfd out = {fd, POLLOUT, 0};
    const int ready = poll(&out, 1, static_cast<int>(left));
    if (ready > 0) return true;
    if (ready == 0 || errno != EINTR) return false;
  }
}

}  // namespace

WriteResult WriteAll(int fd, const void* bytes, std::size_t length, int wait_ms, WaitLimit limit) {
  const char* next = static_cast<const char*>(bytes);
  WriteResult result;
  long long deadline_ms = NowMs() + wait_ms;
  while (result.written < length) {
    const ssize_t n = write(fd, next + result.written, length - result.written);
    if (n > 0) {
      result.written += static_cast<std::size_t>(n);
      if (limit == WaitLimit::kWithoutProgress) deadline_ms = NowMs() + wait_ms;
    } else if (n == 0) {
      break;
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (!WaitUntilWritable(fd, deadline_ms)) {
        result.error = EAGAIN;
        break;
      }
    } else if (errno != EINTR) {
      result.error = errno;
      break;
    }
  }
  return result;
}

}  // namespace dunrovik
