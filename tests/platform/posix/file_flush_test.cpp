// The file port under kernel filters: the count's flush to the disk seen from outside, the data
// file renamed away while the open is held, and a walk to the data file where openat2 is refused
// (as kernels without it and container sandboxes refuse it). A seccomp filter stops the process at
// the flush or the open so the test can look at the file or change the folder, then answers the
// call as the kernel would, or with a failure. User-mode emulation runs no seccomp filters, so
// these tests are built for native builds only.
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
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "errors/error_state.h"
#include "fakes/fake_process.h"
#include "platform/posix/file.h"
#include "platform/posix/seccomp_filter.h"
#include "platform/posix/test_support.h"
#include "tool/data_file.h"

namespace dunrovik {
namespace {

// ---- the flush ----

constexpr char kBefore[] = "0123456789abcdef";
constexpr char kAfter[] = "012345678WXYZdef";

struct FlushCase {
  const char* title;
  int answer;          // the first flush's failure; 0: the kernel's own flush runs
  const char* report;  // what the flushes found and what the write reports
  const char* file;    // the file after the run
};

// Every failure of the flush is the write's, with its number in the failure mapping; the old
// bytes go back and are flushed in turn.
const FlushCase kFlushCases[] = {
    {"flushed", 0, "flush found WXYZ, write:1 count:4 code:0", kAfter},
    {"write_back_failed", EIO, "flush found WXYZ, flush found 9abc, write:0 count:0 code:31",
     kBefore},
    {"disk_full", ENOSPC, "flush found WXYZ, flush found 9abc, write:0 count:0 code:112", kBefore},
    {"quota_exceeded", EDQUOT, "flush found WXYZ, flush found 9abc, write:0 count:0 code:112",
     kBefore},
    // A filesystem remounted read-only after an error, and one that cannot flush this file.
    {"remounted_read_only", EROFS, "flush found WXYZ, flush found 9abc, write:0 count:0 code:19",
     kBefore},
    {"cannot_be_synced", EINVAL, "flush found WXYZ, flush found 9abc, write:0 count:0 code:87",
     kBefore},
};

void PrintTo(const FlushCase& flush, std::ostream* out) {
  *out << flush.title;
}

// Answers the flushes of the filtered thread until `done` is written: the first with `answer`
// (0: lets the kernel's run), the others with the kernel's; says for each what the count field
// of `file` held when it came ("no flush" for none).
std::string AnswerTheFlushes(int listener, int file, int done, int answer) {
  std::string seen;
  seccomp_notif request;
  for (int flushes = 0; NextCall(listener, done, &request); ++flushes) {
    char field[4] = {};
    const ssize_t got = pread(file, field, sizeof field, 9);
    seen += "flush found " + std::string(field, got > 0 ? static_cast<size_t>(got) : 0) + ", ";
    Answer(listener, request, flushes == 0 ? answer : 0);
  }
  return seen.empty() ? "no flush, " : seen;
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
        seen = AnswerTheFlushes(fds[0], fds[1], done[0], answer);
      }
    });
    const int listener = Filter({SYS_fdatasync}, SECCOMP_RET_USER_NOTIF);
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
    return listener < 0 ? "no filter" : seen + report;
  });
  EXPECT_EQ(result.report, GetParam().report);
  EXPECT_EQ(ReadFile("MYSTIC.DAT"), GetParam().file);
}

INSTANTIATE_TEST_SUITE_P(Flushes, PosixFileFlushTest, testing::ValuesIn(kFlushCases),
                         [](const auto& info) { return std::string(info.param.title); });

// ---- the data file renamed away between the existence test and the open ----

// The open's first look at `name` held (a look at its entry, or a step of a walk to it): the
// first such statx, openat or openat2 is answered only after `meanwhile` ran, every other call at
// once. Says whether it held one.
std::string HoldTheOpen(int listener, int done, const char* name, bool (*meanwhile)()) {
  std::string seen = "no open held";
  seccomp_notif request;
  while (NextCall(listener, done, &request)) {
    const auto* path =  // the same process: its memory is ours
        reinterpret_cast<const char*>(static_cast<uintptr_t>(request.data.args[1]));
    if (seen == "no open held" && std::strcmp(path, name) == 0) {
      seen = meanwhile() ? "open held, file renamed away" : "open held, rename failed";
    }
    Answer(listener, request, 0);
  }
  return seen;
}

// A BBS or editor that saves by renaming the old file away and writing a new one, caught between
// the tool's existence test and its open: the open finds nothing, creates nothing and ends as a
// failed open does, with "File not found". Both ways the walk opens its steps are held, and the
// look that tells whether the existence test's walk still holds.
TEST(PosixFileRenamedAwayTest, TheOpenCreatesNothingAndFailsWithFileNotFound) {
  TempDirectory directory;
  WriteFile("MYSTIC.DAT", kBefore);
  const ChildResult result = RunInChild([] {
    int channel[2];
    int done[2];
    if (pipe(channel) != 0 || pipe(done) != 0) return std::string("no pipes");
    std::string seen;
    std::thread supervisor([&] {
      int listener = -1;
      if (read(channel[0], &listener, sizeof listener) == sizeof listener) {
        seen = HoldTheOpen(listener, done[0], "MYSTIC.DAT",
                           [] { return std::rename("MYSTIC.DAT", "MYSTIC.BAK") == 0; });
      }
    });
    FakeProcess process;
    ErrorState errors(process);
    PosixFilePort port;
    DataFileAccess data(port, errors);
    const bool exists = FileExists(port, kDataFileName);
    const int listener = Filter({SYS_statx, SYS_openat, SYS_openat2}, SECCOMP_RET_USER_NOTIF);
    [[maybe_unused]] ssize_t ignored = write(channel[1], &listener, sizeof listener);
    data.OpenDataFile(kDataFileName);
    const std::string report = " exists:" + std::to_string(exists) +
                               " open:" + std::to_string(data.is_open()) +
                               " error:" + std::to_string(errors.CurrentErrorNumber());
    ignored = write(done[1], "x", 1);
    supervisor.join();
    return listener < 0 ? "no filter" : seen + report;
  });
  EXPECT_EQ(result.report, "open held, file renamed away exists:1 open:0 error:53");
  EXPECT_FALSE(std::filesystem::exists("MYSTIC.DAT")) << "the open created a data file";
  EXPECT_EQ(ReadFile("MYSTIC.BAK"), kBefore);
}

// ---- openat2 refused ----

constexpr uid_t kUser = 65534;  // the user a BBS runs as

// How a kernel without openat2 answers it (ENOSYS), and how sandboxes' filters that do not know
// it answer it (EPERM, EINVAL).
class PosixFileWithoutOpenat2Test : public testing::TestWithParam<int> {};

// Where openat2 is refused as unknown, the walk goes on without it and judges alike: as root, the
// BBS user's link to root's file is refused, the BBS user's link to its own file followed.
TEST_P(PosixFileWithoutOpenat2Test, TheWalkJudgesAlike) {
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
    const auto refusal = static_cast<uint32_t>(GetParam());
    if (Filter({SYS_openat2}, SECCOMP_RET_ERRNO | refusal) != 0) return std::string("no filter");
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

INSTANTIATE_TEST_SUITE_P(Refusals, PosixFileWithoutOpenat2Test,
                         testing::Values(ENOSYS, EPERM, EINVAL),
                         [](const auto& info) { return std::string(strerrorname_np(info.param)); });

}  // namespace
}  // namespace dunrovik
