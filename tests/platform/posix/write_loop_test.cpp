// The write loop against pipes: partial writes, interruptions, a full descriptor and failures.
#include "platform/posix/write_loop.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "platform/posix/test_support.h"

namespace dunrovik {
namespace {

constexpr int kPipeCapacity = 4096;  // the smallest a pipe can be: every write of more is partial

// Owns both descriptors. A test that closes an end itself must set that entry to -1, or the
// destructor would close the same number again, by then perhaps another file's.
struct Pipe {
  Pipe() {
    if (pipe(fds) == 0) fcntl(fds[1], F_SETPIPE_SZ, kPipeCapacity);
  }
  ~Pipe() {
    for (int fd : fds) {
      if (fd >= 0) close(fd);
    }
  }
  int fds[2] = {-1, -1};
};

// A real handler is needed: SIG_IGN would discard the alarm without interrupting the write, and
// the default action would end the process.
void Nothing(int) {}

TEST(WriteLoopTest, EveryByteArrivesThroughPartialWritesAndInterruptions) {
  Pipe pipe;
  struct sigaction action = {};
  action.sa_handler = Nothing;  // no SA_RESTART: each alarm interrupts a blocked write
  struct sigaction previous;
  sigaction(SIGALRM, &action, &previous);
  const itimerval every_5_ms = {{0, 5000}, {0, 5000}};
  setitimer(ITIMER_REAL, &every_5_ms, nullptr);
  std::string bytes;
  // 7 is odd, so the pattern (0, 7, 14, ...) runs through all 256 byte values before repeating. A
  // lost or doubled piece shifts what follows, or, at a multiple of 256 bytes, shows in the
  // length.
  for (int i = 0; i < 64 * kPipeCapacity; ++i) bytes.push_back(static_cast<char>(i * 7));
  std::string received;
  std::thread reader([&] {
    char buffer[512];
    // Only a result of 0, the end of the pipe, stops the reader; an alarm that lands in this
    // thread gives -1 and the read is tried again.
    for (ssize_t n; (n = read(pipe.fds[0], buffer, sizeof buffer)) != 0;) {
      if (n > 0) received.append(buffer, static_cast<size_t>(n));
      if (n > 0) usleep(50);  // a slow reader: the writer meets a full pipe again and again
    }
  });
  const WriteResult result = WriteAll(pipe.fds[1], bytes.data(), bytes.size());
  const itimerval off = {};
  // The timer stops before the old SIGALRM action returns, since a late alarm could otherwise end
  // the process.
  setitimer(ITIMER_REAL, &off, nullptr);
  // The reader sees the end only once the write end is closed; joining first would hang.
  close(pipe.fds[1]);
  pipe.fds[1] = -1;
  reader.join();
  sigaction(SIGALRM, &previous, nullptr);
  EXPECT_EQ(result.error, 0);
  EXPECT_EQ(result.written, bytes.size());
  EXPECT_TRUE(received == bytes) << received.size() << " bytes arrived of " << bytes.size();
}

TEST(WriteLoopTest, AFullNonBlockingDescriptorIsWaitedOnForABoundedTime) {
  for (const WaitLimit limit : {WaitLimit::kInAll, WaitLimit::kWithoutProgress}) {
    Pipe pipe;
    fcntl(pipe.fds[1], F_SETFL, O_NONBLOCK);
    // Nobody reads, so 4096 of the 12288 bytes fit and no progress follows: both limits must give
    // up after the same 200 ms.
    const std::string bytes(3 * kPipeCapacity, 'x');
    const auto start = std::chrono::steady_clock::now();
    const WriteResult result = WriteAll(pipe.fds[1], bytes.data(), bytes.size(), 200, limit);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(result.error, EAGAIN);
    EXPECT_EQ(result.written, static_cast<size_t>(kPipeCapacity));  // what fits, nothing lost
    EXPECT_GE(took, std::chrono::milliseconds(200));
    EXPECT_LT(took, std::chrono::milliseconds(900));
  }
}

TEST(WriteLoopTest, AReaderThatKeepsTakingBytesOutlastsAWaitWithoutProgressOnly) {
  // The reader empties the pipe every 60 ms: each wait is short, all of them together are long.
  for (const WaitLimit limit : {WaitLimit::kInAll, WaitLimit::kWithoutProgress}) {
    Pipe pipe;
    // Once the writer has given up, the reader's remaining rounds find an empty pipe; a blocking
    // read there would keep join() from returning.
    fcntl(pipe.fds[0], F_SETFL, O_NONBLOCK);
    fcntl(pipe.fds[1], F_SETFL, O_NONBLOCK);
    const std::string bytes(8 * kPipeCapacity, 'x');
    std::thread reader([&] {
      char buffer[kPipeCapacity];
      for (int i = 0; i < 12; ++i) {
        usleep(60 * 1000);
        [[maybe_unused]] ssize_t ignored = read(pipe.fds[0], buffer, sizeof buffer);
      }
    });
    // The first of 8 pipefuls fits at once and the other 7 need about 7 x 60 = 420 ms. That
    // exceeds 250 ms in all, while each single wait stays well below it.
    const WriteResult result = WriteAll(pipe.fds[1], bytes.data(), bytes.size(), 250, limit);
    reader.join();
    if (limit == WaitLimit::kInAll) {
      EXPECT_EQ(result.error, EAGAIN);
      EXPECT_LT(result.written, bytes.size());
    } else {
      EXPECT_EQ(result.error, 0);
      EXPECT_EQ(result.written, bytes.size());
    }
  }
}

TEST(WriteLoopTest, AFailureStopsTheLoopWithItsNumber) {
  Pipe pipe;
  close(pipe.fds[0]);
  pipe.fds[0] = -1;
  // Writing to a pipe without a reader raises SIGPIPE, which by default ends the process before
  // EPIPE can be returned.
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction previous;
  sigaction(SIGPIPE, &ignore, &previous);
  const WriteResult broken = WriteAll(pipe.fds[1], "abc", 3, 100);
  sigaction(SIGPIPE, &previous, nullptr);
  EXPECT_EQ(broken.error, EPIPE);
  EXPECT_EQ(broken.written, 0u);
  const WriteResult closed = WriteAll(-1, "abc", 3);
  EXPECT_EQ(closed.error, EBADF);
}

}  // namespace
}  // namespace dunrovik
