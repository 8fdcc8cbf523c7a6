// The file port under kernel filters: the count's flush to the disk seen from outside, and a walk
// to the data file where openat2 is refused (as container runtimes have refused it). A seccomp
// filter stops the process at the flush so the test can look at the file, then answers the flush
// as the kernel would, or with a failure. User-mode emulation runs no seccomp filters, so these
// tests are built for native builds only.
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <ostream>
#include <string>
#include <thread>

#include "platform/posix/file.h"
#include "platform/posix/test_support.h"

namespace dunrovik {
namespace {

// Installs a filter that answers the system call `number` with `action`; returns the filter's
// listener descriptor for SECCOMP_RET_USER_NOTIF, else 0; -1 on failure. Threads started before
// are not filtered.
int Filter(long number, uint32_t action) {
  sock_filter program[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(number), 0, 1),
      BPF_STMT(BPF_RET | BPF_K, action),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog filter = {static_cast<unsigned short>(std::size(program)), program};
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return -1;
  const unsigned flags = action == SECCOMP_RET_USER_NOTIF ? SECCOMP_FILTER_FLAG_NEW_LISTENER : 0;
  return static_cast<int>(syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, flags, &filter));
}

// ---- the flush ----

constexpr char kBefore[] = "0123456789abcdef";
constexpr char kAfter[] = "012345678WXYZdef";

struct FlushCase {
  const char* title;
  int answer;          // the flush's failure; 0: the kernel's own flush runs
  const char* report;  // what the write reports
  const char* file;    // the file after the run
};

const FlushCase kFlushCases[] = {
    {"flushed", 0, "write:1 count:4 code:0", kAfter},
    // A file that cannot be synced (a special file) is no failure.
    {"cannot_be_synced", EINVAL, "write:1 count:4 code:0", kAfter},
    // A write-back failure is the write's, with its number in the failure mapping; the old bytes
    // go back.
    {"write_back_failed", EIO, "write:0 count:0 code:31", kBefore},
    {"disk_full", ENOSPC, "write:0 count:0 code:112", kBefore},
    {"quota_exceeded", EDQUOT, "write:0 count:0 code:112", kBefore},
};

void PrintTo(const FlushCase& flush, std::ostream* out) {
  *out << flush.title;
}

// Answers the first flush of the filtered thread with `answer` (0: lets the kernel's run), after
// reading the count field of `file` as the flush finds it; "no flush" when `done` is written
// first.
std::string AnswerTheFlush(int listener, int file, int done, int answer) {
  pollfd waits[2] = {{listener, POLLIN, 0}, {done, POLLIN, 0}};
  if (poll(waits, 2, 10000) <= 0 || (waits[0].revents & POLLIN) == 0) return "no flush";
  seccomp_notif request = {};
  if (ioctl(listener, SECCOMP_IOCTL_NOTIF_RECV, &request) != 0) return "no request";
  char field[4] = {};
  const ssize_t got = pread(file, field, sizeof field, 9);
  seccomp_notif_resp response = {};
  response.id = request.id;
  response.error = -answer;
  if (answer == 0) response.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
  ioctl(listener, SECCOMP_IOCTL_NOTIF_SEND, &response);
  return "flush found " + std::string(field, got > 0 ? static_cast<size_t>(got) : 0);
}

class PosixFileFlushTest : public testing::TestWithParam<FlushCase> {};

// The flush comes after the bytes are written and before the write reports: so it is seen between
// the write and the close, and a failure of it is the write's.
TEST_P(PosixFileFlushTest, TheCountIsOnTheDiskBeforeTheWriteReports) {
  TempDirectory directory;
  WriteFile("MYSTIC.DAT", kBefore);
  const int answer = GetParam().answer;
  const ChildResult result = RunInChild([answer] {
    int channel[2];
    int done[2];
    if (pipe(channel) != 0 || pipe(done) != 0) return std::string("no pipes");
    std::string seen;
    std::thread supervisor([&] {
      int fds[2] = {-1, -1};
      if (read(channel[0], fds, sizeof fds) == sizeof fds) {
        seen = AnswerTheFlush(fds[0], fds[1], done[0], answer);
      }
    });
    const int listener = Filter(SYS_fdatasync, SECCOMP_RET_USER_NOTIF);
    PosixFilePort port;
    const FileHandle file = port.Open("MYSTIC.DAT", FileAccess::kReadWrite);
    const int fds[2] = {listener, static_cast<int>(file)};
    [[maybe_unused]] ssize_t ignored = write(channel[1], fds, sizeof fds);
    uint32_t written = 9;
    port.SetPosition(file, 9, nullptr);
    port.SetLastError(0);  // as the guarded call does before each call
    const bool ok = port.Write(file, "WXYZ", 4, &written);
    const std::string report = "write:" + std::to_string(ok) + " count:" + std::to_string(written) +
                               " code:" + std::to_string(port.GetLastError());
    ignored = write(done[1], "x", 1);
    supervisor.join();
    port.Close(file);
    return listener < 0 ? "no filter" : seen + ", " + report;
  });
  EXPECT_EQ(result.report, std::string("flush found WXYZ, ") + GetParam().report);
  EXPECT_EQ(ReadFile("MYSTIC.DAT"), GetParam().file);
}

INSTANTIATE_TEST_SUITE_P(Flushes, PosixFileFlushTest, testing::ValuesIn(kFlushCases),
                         [](const auto& info) { return std::string(info.param.title); });

// ---- openat2 refused ----

constexpr uid_t kUser = 65534;  // the user a BBS runs as

// Where openat2 is refused as unknown, the walk goes on without it and judges alike: as root, the
// BBS user's link to root's file is refused, the BBS user's link to its own file followed.
TEST(PosixFileWithoutOpenat2Test, TheWalkJudgesAlike) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give files and links to another user";
  TempDirectory directory;
  ASSERT_EQ(chmod(directory.path().c_str(), 0755), 0);
  WriteFile("secret", kBefore);
  WriteFile("own", kBefore);
  ASSERT_EQ(chown("own", kUser, kUser), 0);
  ASSERT_EQ(symlink("secret", "to_secret"), 0);
  ASSERT_EQ(symlink("own", "to_own"), 0);
  ASSERT_EQ(lchown("to_secret", kUser, kUser), 0);
  ASSERT_EQ(lchown("to_own", kUser, kUser), 0);
  const ChildResult result = RunInChild([] {
    if (Filter(SYS_openat2, SECCOMP_RET_ERRNO | ENOSYS) != 0) return std::string("no filter");
    PosixFilePort port;
    std::string report;
    for (const char* name : {"to_secret", "to_own"}) {
      const FileHandle file = port.Open(name, FileAccess::kReadWrite);
      report += file == kInvalidFileHandle ? "refused:" + std::to_string(port.GetLastError()) + " "
                                           : "opened ";
      if (file != kInvalidFileHandle) port.Close(file);
    }
    return report;
  });
  EXPECT_EQ(result.report, "refused:5 opened ");
}

}  // namespace
}  // namespace dunrovik
