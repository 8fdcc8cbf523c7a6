// What the file port asks the kernel about the data file, seen by a seccomp supervisor: its looks
// at the file never ask for the file's times (where a filesystem keeps fine-grained times, such a
// question makes each later write stamp and journal the inode), statx refused by a filter is
// replaced by fstatat, an open right after the existence test walks to the file only once, and a
// root run opens the judged file by its handle, through /proc where handles are refused.
// Parts: LookAt against fstatat; LookAt where statx is refused; the calls of a count update; the
// open by handle refused.
// Native builds only (see seccomp_filter.h).
#include "platform/posix/file_status.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "platform/posix/file.h"
#include "platform/posix/seccomp_filter.h"
#include "platform/posix/test_support.h"

namespace dunrovik {
namespace {

constexpr unsigned kTimes = STATX_ATIME | STATX_MTIME | STATX_CTIME | STATX_BTIME;

std::string Fields(const struct stat& status) {
  return "dev " + std::to_string(status.st_dev) + " ino " + std::to_string(status.st_ino) +
         " mode " + std::to_string(status.st_mode) + " links " + std::to_string(status.st_nlink) +
         " uid " + std::to_string(status.st_uid) + " gid " + std::to_string(status.st_gid) +
         " size " + std::to_string(status.st_size);
}

bool TimesAreZero(const struct stat& status) {
  return status.st_atim.tv_sec == 0 && status.st_mtim.tv_sec == 0 && status.st_ctim.tv_sec == 0;
}

struct EntryCase {
  const char* title;
  bool (*make)();  // makes "entry" in the working folder
};

const EntryCase kEntryCases[] = {
    {"regular_file",
     [] {
       WriteFile("entry", "0123456789abcdef");
       return chmod("entry", 0640) == 0;
     }},
    {"folder", [] { return mkdir("entry", 0750) == 0; }},
    {"symbolic_link", [] { return symlink("elsewhere/MYSTIC.DAT", "entry") == 0; }},
    {"fifo", [] { return mkfifo("entry", 0600) == 0; }},
};

void PrintTo(const EntryCase& entry, std::ostream* out) {
  *out << entry.title;
}

class LookAtTest : public testing::TestWithParam<EntryCase> {};

// By name without following, and through an O_PATH descriptor: what fstatat shows, no times.
TEST_P(LookAtTest, ShowsWhatFstatatShowsWithoutTheTimes) {
  TempDirectory directory;
  ASSERT_TRUE(GetParam().make());
  struct stat expected;
  ASSERT_EQ(fstatat(AT_FDCWD, "entry", &expected, AT_SYMLINK_NOFOLLOW), 0);
  ASSERT_NE(expected.st_ctim.tv_sec, 0);
  struct stat by_name;
  ASSERT_EQ(LookAt(AT_FDCWD, "entry", AT_SYMLINK_NOFOLLOW, &by_name), 0);
  EXPECT_EQ(Fields(by_name), Fields(expected));
  EXPECT_TRUE(TimesAreZero(by_name));
  const int held = open("entry", O_PATH | O_NOFOLLOW | O_CLOEXEC);
  ASSERT_GE(held, 0);
  struct stat by_descriptor;
  EXPECT_EQ(LookAt(held, &by_descriptor), 0);
  close(held);
  EXPECT_EQ(Fields(by_descriptor), Fields(expected));
  EXPECT_TRUE(TimesAreZero(by_descriptor));
}

INSTANTIATE_TEST_SUITE_P(Entries, LookAtTest, testing::ValuesIn(kEntryCases),
                         [](const auto& info) { return std::string(info.param.title); });

TEST(LookAtTest, ANameWithoutAnEntryIsNotFound) {
  TempDirectory directory;
  struct stat status;
  errno = 0;
  EXPECT_EQ(LookAt(AT_FDCWD, "MYSTIC.DAT", AT_SYMLINK_NOFOLLOW, &status), -1);
  EXPECT_EQ(errno, ENOENT);
}

// How a kernel without statx answers it (ENOSYS), and how sandboxes' filters that do not know it
// answer it (EPERM, EINVAL): the look is fstatat's, and a missing entry is still not found.
class LookAtRefusedTest : public testing::TestWithParam<int> {};

TEST_P(LookAtRefusedTest, FstatatAnswersInstead) {
  TempDirectory directory;
  WriteFile("MYSTIC.DAT", "0123456789abcdef");
  struct stat expected;
  ASSERT_EQ(fstatat(AT_FDCWD, "MYSTIC.DAT", &expected, AT_SYMLINK_NOFOLLOW), 0);
  const int refusal = GetParam();
  const ChildResult result = RunInChild([refusal] {
    if (Filter({SYS_statx}, SECCOMP_RET_ERRNO | static_cast<uint32_t>(refusal)) != 0) {
      return std::string("no filter");
    }
    struct statx ignored;
    if (syscall(SYS_statx, AT_FDCWD, "MYSTIC.DAT", 0, STATX_INO, &ignored) == 0) {
      return std::string("unfiltered");
    }
    struct stat status;
    const int found = LookAt(AT_FDCWD, "MYSTIC.DAT", AT_SYMLINK_NOFOLLOW, &status);
    const int missing =
        LookAt(AT_FDCWD, "missing", AT_SYMLINK_NOFOLLOW, &status) == -1 && errno == ENOENT;
    LookAt(AT_FDCWD, "MYSTIC.DAT", AT_SYMLINK_NOFOLLOW, &status);
    return "found:" + std::to_string(found) + " missing:" + std::to_string(missing) + " " +
           Fields(status);
  });
  EXPECT_EQ(result.report, "found:0 missing:1 " + Fields(expected));
}

INSTANTIATE_TEST_SUITE_P(Refusals, LookAtRefusedTest, testing::Values(ENOSYS, EPERM, EINVAL),
                         [](const auto& info) { return std::string(strerrorname_np(info.param)); });

// ---- the calls of a count update ----

// What the supervisor saw of a count update: the looks at anything but a folder that asked for
// times, the looks in all, and the walks' opens of the data file's name.
struct CallsSeen {
  int looks = 0;
  int looks_with_times = 0;
  int opens_of_the_name = 0;
  int opens_through_proc = 0;
  int opens_by_handle = 0;
};

bool IsFolder(int fd, const char* path) {
  struct stat status;
  const int flags = path[0] == '\0' ? AT_EMPTY_PATH : AT_SYMLINK_NOFOLLOW;
  return fstatat(fd, path, &status, flags) == 0 && S_ISDIR(status.st_mode);
}

// Watches the filtered thread's statx, newfstatat, openat, openat2 and open_by_handle_at calls (its
// descriptors are ours: the same process) and lets each run.
CallsSeen WatchTheCalls(int listener, int done) {
  CallsSeen seen;
  seccomp_notif request;
  while (NextCall(listener, done, &request)) {
    const auto fd = static_cast<int>(request.data.args[0]);
    const auto* path = reinterpret_cast<const char*>(static_cast<uintptr_t>(request.data.args[1]));
    if (request.data.nr == SYS_statx || request.data.nr == SYS_newfstatat) {
      ++seen.looks;
      const bool times = request.data.nr == SYS_newfstatat || (request.data.args[3] & kTimes) != 0;
      if (times && !IsFolder(fd, path)) ++seen.looks_with_times;
    } else if (request.data.nr == SYS_open_by_handle_at) {
      ++seen.opens_by_handle;
    } else if (std::strcmp(path, "MYSTIC.DAT") == 0) {
      ++seen.opens_of_the_name;
    } else if (std::strncmp(path, "/proc/self/fd/", 14) == 0) {
      ++seen.opens_through_proc;
    }
    Answer(listener, request, 0);
  }
  return seen;
}

// The existence test, then the open, the read, the write and the close, as a run makes them.
std::string UpdateTheCount(PosixFilePort* port) {
  FindData found;
  const bool exists = port->FindFirst("MYSTIC.DAT", &found) != kInvalidFindHandle;
  const FileHandle file = port->Open("MYSTIC.DAT", FileAccess::kReadWrite);
  char field[4] = {};
  uint32_t count = 0;
  port->SetPosition(file, 9, nullptr);
  port->Read(file, field, sizeof field, &count);
  port->SetPosition(file, 9, nullptr);
  const bool written = port->Write(file, "WXYZ", 4, &count);
  port->Close(file);
  return "exists:" + std::to_string(exists) + " read:" + std::string(field, sizeof field) +
         " written:" + std::to_string(written);
}

// No look at the data file asks for its times (folders may be asked: nothing writes them), and
// the walk's step to the name is taken once, by the existence test: the open finds the file
// unchanged and takes that judgement.
TEST(PosixFileCallsTest, ACountUpdateAsksNoTimesAndWalksOnce) {
  TempDirectory directory;
  WriteFile("MYSTIC.DAT", "0123456789abcdef");
  const ChildResult result = RunInChild([] {
    int channel[2];
    int done[2];
    if (pipe(channel) != 0 || pipe(done) != 0) return std::string("no pipes");
    CallsSeen seen;
    std::thread supervisor([&] {
      int listener = -1;
      if (read(channel[0], &listener, sizeof listener) == sizeof listener) {
        seen = WatchTheCalls(listener, done[0]);
      }
    });
    const int listener =
        Filter({SYS_statx, SYS_newfstatat, SYS_openat, SYS_openat2, SYS_open_by_handle_at},
               SECCOMP_RET_USER_NOTIF);
    [[maybe_unused]] ssize_t ignored = write(channel[1], &listener, sizeof listener);
    PosixFilePort port;
    const std::string update = UpdateTheCount(&port);
    ignored = write(done[1], "x", 1);
    supervisor.join();
    if (listener < 0) return std::string("no filter");
    return update + " looks:" + std::to_string(seen.looks > 3) +
           " with times:" + std::to_string(seen.looks_with_times) +
           " opens of the name:" + std::to_string(seen.opens_of_the_name) +
           " by handle:" + std::to_string(seen.opens_by_handle) +
           " through /proc:" + std::to_string(seen.opens_through_proc);
  });
  // Root's own rights open the judged file by its handle; other rights through /proc.
  const std::string opened =
      geteuid() == 0 ? "by handle:1 through /proc:0" : "by handle:0 through /proc:1";
  EXPECT_EQ(result.report,
            "exists:1 read:9abc written:1 looks:1 with times:0 opens of the name:1 " + opened);
  EXPECT_EQ(ReadFile("MYSTIC.DAT"), "012345678WXYZdef");
}

// ---- the open by handle refused ----

struct HandleRefusal {
  const char* title;
  long call;
  int error;
};

// A filesystem that gives no handles (FUSE, say), a container whose root lacks the capability to
// open by handle, and a handle the filesystem no longer knows: the way through /proc serves.
const HandleRefusal kHandleRefusals[] = {
    {"no_handles_on_this_filesystem", SYS_name_to_handle_at, EOPNOTSUPP},
    {"capability_missing", SYS_open_by_handle_at, EPERM},
    {"stale_handle", SYS_open_by_handle_at, ESTALE},
};

void PrintTo(const HandleRefusal& refusal, std::ostream* out) {
  *out << refusal.title;
}

class PosixFileHandleRefusedTest : public testing::TestWithParam<HandleRefusal> {};

TEST_P(PosixFileHandleRefusedTest, TheOpenGoesThroughProc) {
  TempDirectory directory;
  WriteFile("MYSTIC.DAT", "0123456789abcdef");
  const HandleRefusal refusal = GetParam();
  const ChildResult result = RunInChild([refusal] {
    if (Filter({refusal.call}, SECCOMP_RET_ERRNO | static_cast<uint32_t>(refusal.error)) != 0) {
      return std::string("no filter");
    }
    PosixFilePort port;
    return UpdateTheCount(&port);
  });
  EXPECT_EQ(result.report, "exists:1 read:9abc written:1");
  EXPECT_EQ(ReadFile("MYSTIC.DAT"), "012345678WXYZdef");
}

INSTANTIATE_TEST_SUITE_P(Refusals, PosixFileHandleRefusedTest, testing::ValuesIn(kHandleRefusals),
                         [](const auto& info) { return std::string(info.param.title); });

}  // namespace
}  // namespace dunrovik
