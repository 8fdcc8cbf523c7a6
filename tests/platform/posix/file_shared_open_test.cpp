// The shared read-only open of the show request: the lookup and the walk of a run's open, but no
// lease, flock or lock of its own, a lease elsewhere refusing it at once, and nothing created.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>

#include "platform/posix/file.h"
#include "platform/posix/test_support.h"

namespace dunrovik {
namespace {

constexpr char kBytes[] = "0123456789abcdef";

// Opens MYSTIC.DAT shared and reads the four bytes at offset 9: "read <bytes>" or "refused:<code>".
std::string ReadCountBytes(PosixFilePort& port) {
  const FileHandle file = port.OpenSharedReadOnly("MYSTIC.DAT");
  if (file == kInvalidFileHandle) return "refused:" + std::to_string(port.GetLastError());
  char field[4] = {};
  uint32_t arrived = 0;
  port.SetPosition(file, 9, nullptr);
  port.Read(file, field, 4, &arrived);
  port.Close(file);
  return "read " + std::string(field, arrived);
}

TEST(PosixSharedOpenTest, ReadsWhileTheBbsHoldsTheFileWithEveryLockItMayTake) {
  const struct {
    const char* what;
    std::function<bool()> hold;  // runs in another process, which keeps the file open
  } kHolders[] = {
      {"open for writing", [] { return open("MYSTIC.DAT", O_WRONLY) >= 0; }},
      {"exclusive flock",
       [] {
         const int fd = open("MYSTIC.DAT", O_RDWR);
         return fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0;
       }},
      {"record write lock",
       [] {
         const int fd = open("MYSTIC.DAT", O_RDWR);
         return fd >= 0 && lockf(fd, F_TLOCK, 0) == 0;
       }},
      {"open-file-description write lock",
       [] {
         const int fd = open("MYSTIC.DAT", O_RDWR);
         struct flock whole = {};
         whole.l_type = F_WRLCK;
         return fd >= 0 && fcntl(fd, F_OFD_SETLK, &whole) == 0;
       }},
      {"read lease",
       [] {
         const int fd = open("MYSTIC.DAT", O_RDONLY);
         return fd >= 0 && fcntl(fd, F_SETLEASE, F_RDLCK) == 0;
       }},
  };
  for (const auto& holder : kHolders) {
    TempDirectory directory;
    WriteFile("MYSTIC.DAT", kBytes);
    HoldingChild bbs(holder.hold);
    ASSERT_TRUE(bbs.held()) << holder.what;
    PosixFilePort port;
    EXPECT_EQ(ReadCountBytes(port), "read 9abc") << holder.what;
    // A run's own open is kept out by the same holder (the control).
    EXPECT_EQ(port.Open("MYSTIC.DAT", FileAccess::kReadWrite), kInvalidFileHandle) << holder.what;
  }
}

TEST(PosixSharedOpenTest, TakesNoLockThatWouldKeepTheBbsOut) {
  TempDirectory directory;
  WriteFile("MYSTIC.DAT", kBytes);
  PosixFilePort port;
  const FileHandle file = port.OpenSharedReadOnly("MYSTIC.DAT");
  ASSERT_NE(file, kInvalidFileHandle);
  const ChildResult bbs = RunInChild([] {
    const int fd = open("MYSTIC.DAT", O_RDWR | O_NONBLOCK);
    if (fd < 0) return std::string(errno == EWOULDBLOCK ? "lease" : "open failed");
    struct flock whole = {};
    whole.l_type = F_WRLCK;
    const bool flocked = flock(fd, LOCK_EX | LOCK_NB) == 0;
    const bool ofd_locked = fcntl(fd, F_OFD_SETLK, &whole) == 0;
    return std::string(flocked && ofd_locked ? "locked" : "refused");
  });
  EXPECT_EQ(bbs.report, "locked");
  port.Close(file);
}

// A lease holder that ignores the break signal would keep a blocking open waiting for the kernel's
// whole lease-break time (45 s by default); the shared open is refused at once instead.
TEST(PosixSharedOpenTest, AnotherProgramsWriteLeaseRefusesAtOnce) {
  TempDirectory directory;
  WriteFile("MYSTIC.DAT", kBytes);
  HoldingChild leaser([] {
    signal(SIGIO, SIG_IGN);
    const int fd = open("MYSTIC.DAT", O_RDWR);
    return fd >= 0 && fcntl(fd, F_SETLEASE, F_WRLCK) == 0;
  });
  if (!leaser.held()) GTEST_SKIP() << "this filesystem grants no leases";
  PosixFilePort port;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ReadCountBytes(port), "refused:32");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST(PosixSharedOpenTest, FindsTheNameInAnotherLetterCase) {
  TempDirectory directory;
  WriteFile("mystic.dat", kBytes);
  PosixFilePort port;
  EXPECT_EQ(ReadCountBytes(port), "read 9abc");
  EXPECT_FALSE(std::filesystem::exists("MYSTIC.DAT"));
}

TEST(PosixSharedOpenTest, CreatesNothingWhereThereIsNoFile) {
  TempDirectory directory;
  PosixFilePort port;
  EXPECT_EQ(ReadCountBytes(port), "refused:2");
  // Found, then gone before the open (renamed away by a saving BBS).
  WriteFile("MYSTIC.DAT", kBytes);
  FindData found;
  const FindHandle find = port.FindFirst("MYSTIC.DAT", &found);
  ASSERT_NE(find, kInvalidFindHandle);
  port.FindClose(find);
  ASSERT_EQ(std::rename("MYSTIC.DAT", "MYSTIC.BAK"), 0);
  EXPECT_EQ(ReadCountBytes(port), "refused:2");
  // A link that leads nowhere.
  ASSERT_EQ(symlink("elsewhere.dat", "MYSTIC.DAT"), 0);
  EXPECT_EQ(ReadCountBytes(port), "refused:2");
  EXPECT_FALSE(std::filesystem::exists("elsewhere.dat"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 2);  // the link, the .BAK
  EXPECT_EQ(ReadFile("MYSTIC.BAK"), kBytes);
}

TEST(PosixSharedOpenTest, AFifoIsNotOpened) {
  TempDirectory directory;
  ASSERT_EQ(mkfifo("MYSTIC.DAT", 0666), 0);
  PosixFilePort port;
  const FileHandle file = port.OpenSharedReadOnly("MYSTIC.DAT");
  ASSERT_NE(file, kInvalidFileHandle);
  EXPECT_EQ(port.FileType(file), kFileTypePipe);
  // A writer finds no reader: the FIFO was never opened.
  EXPECT_EQ(open("MYSTIC.DAT", O_WRONLY | O_NONBLOCK), -1);
  EXPECT_EQ(errno, ENXIO);
  port.Close(file);
}

// The walk is the run's: whatever a run's open refuses on the way, the shared open refuses too.
TEST(PosixSharedOpenTest, JudgesLinksAsARunsOpenDoes) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give files and links to other users";
  constexpr uid_t kRoot = 0;
  constexpr uid_t kUser = 65534;
  const struct {
    const char* what;
    uid_t folder_owner;
    uid_t link_owner;
    uid_t file_owner;
    mode_t file_mode;
    uid_t runner;
  } kCases[] = {
      {"the BBS user's link to root's file, run by root", kRoot, kUser, kRoot, 0666, kRoot},
      {"root's link to the BBS user's file, run by root", kRoot, kRoot, kUser, 0666, kRoot},
      {"the BBS user's link to its own file, run by it", kRoot, kUser, kUser, 0666, kUser},
      // A link root once made, renamed to the data file's name by the BBS user in its folder.
      {"root's link in the BBS user's folder to root's 0600 file, run by root", kUser, kRoot, kRoot,
       0600, kRoot},
  };
  int refused = 0;
  for (const auto& c : kCases) {
    TempDirectory directory;
    ASSERT_EQ(chmod(".", 0755), 0);
    WriteFile("file", kBytes);
    ASSERT_EQ(chmod("file", c.file_mode), 0);
    ASSERT_EQ(chown("file", c.file_owner, c.file_owner), 0);
    ASSERT_EQ(symlink("file", "MYSTIC.DAT"), 0);
    ASSERT_EQ(lchown("MYSTIC.DAT", c.link_owner, c.link_owner), 0);
    ASSERT_EQ(chown(".", c.folder_owner, c.folder_owner), 0);
    const ChildResult result = RunInChild([&] {
      if (c.runner != kRoot &&
          (setgroups(0, nullptr) != 0 || setgid(c.runner) != 0 || setuid(c.runner) != 0)) {
        return std::string("could not change user");
      }
      PosixFilePort port;
      const FileHandle run = port.Open("MYSTIC.DAT", FileAccess::kReadOnly);
      const std::string run_answer =
          run == kInvalidFileHandle ? "refused:" + std::to_string(port.GetLastError()) : "read";
      if (run != kInvalidFileHandle) port.Close(run);
      const std::string shared = ReadCountBytes(port);
      return run_answer + " / " + shared.substr(0, shared.find(' '));
    });
    EXPECT_TRUE(result.report == "read / read" || result.report == "refused:5 / refused:5")
        << c.what << ": " << result.report;
    refused += result.report.starts_with("refused") ? 1 : 0;
  }
  EXPECT_EQ(refused, 2);  // the first and the last case: both answers occur
}

}  // namespace
}  // namespace dunrovik
