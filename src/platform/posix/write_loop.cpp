#include "platform/posix/write_loop.h"

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace dunrovik {
namespace {

long long NowUs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// Waits until `fd` takes bytes or `deadline_us` passes; false then (or on a failure). The wait
// is never shorter than asked: poll counts whole milliseconds and may come back a little early
// (under emulation, say), so the time left is rounded up and checked again after a timeout.
bool WaitUntilWritable(int fd, long long deadline_us) {
  for (;;) {
    const long long left_us = deadline_us - NowUs();
    if (left_us <= 0) return false;
    pollfd out = {fd, POLLOUT, 0};
    const int ready = poll(&out, 1, static_cast<int>((left_us + 999) / 1000));
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return false;
  }
}

}  // namespace

WriteResult WriteAll(int fd, const void* bytes, std::size_t length, int wait_ms, WaitLimit limit) {
  const char* next = static_cast<const char*>(bytes);
  WriteResult result;
  // Without a wait (a file's write, say) the clock is never read.
  const bool waits = wait_ms > 0;
  long long deadline_us = waits ? NowUs() + 1000LL * wait_ms : 0;
  while (result.written < length) {
    const ssize_t n = write(fd, next + result.written, length - result.written);
    if (n > 0) {
      result.written += static_cast<std::size_t>(n);
      if (waits && limit == WaitLimit::kWithoutProgress) deadline_us = NowUs() + 1000LL * wait_ms;
    } else if (n == 0) {
      break;
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (!waits || !WaitUntilWritable(fd, deadline_us)) {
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
