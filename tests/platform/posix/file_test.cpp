#include "platform/posix/file.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <ostream>
#include <string>

#include "platform/posix/error_codes.h"
#include "platform/posix/test_support.h"

namespace dunrovik {
namespace {

class PosixFilePortTest : public testing::Test {
 protected:
  // Opens `name`, writes `bytes` at `offset`, closes; false on any failure.
  bool WriteAt(const char* name, int32_t offset, const std::string& bytes) {
    const FileHandle file = port_.Open(name, FileAccess::kReadWrite);
    if (file == kInvalidFileHandle) return false;
    uint32_t written = 0;
    const bool ok = port_.SetPosition(file, offset, nullptr) == static_cast<uint32_t>(offset) &&
                    port_.Write(file, bytes.data(), static_cast<uint32_t>(bytes.size()), &written);
    return port_.Close(file) && ok && written == bytes.size();
  }

  TempDirectory directory_;
  PosixFilePort port_;
};

TEST_F(PosixFilePortTest, FindsTheExactNameFirst) {
  WriteFile("MYSTIC.DAT", "upper");
  WriteFile("mystic.dat", "lower");
  FindData found;
  const FindHandle find = port_.FindFirst("MYSTIC.DAT", &found);
  ASSERT_NE(find, kInvalidFindHandle);
  EXPECT_EQ(found.attributes, kAttributeNormal);
  EXPECT_TRUE(port_.FindClose(find));
  ASSERT_TRUE(WriteAt("MYSTIC.DAT", 0, "U"));
  EXPECT_EQ(ReadFile("MYSTIC.DAT"), "Upper");
  EXPECT_EQ(ReadFile("mystic.dat"), "lower");
}

TEST_F(PosixFilePortTest, FindsAndOpensTheNameInAnotherLetterCase) {
  WriteFile("mystic.dat", "0123456789abcdef");
  FindData found;
  const FindHandle find = port_.FindFirst("MYSTIC.DAT", &found);
  ASSERT_NE(find, kInvalidFindHandle);
  EXPECT_EQ(found.attributes & (kAttributeDirectory | kAttributeVolumeLabel), 0u);
  port_.FindClose(find);
  ASSERT_TRUE(WriteAt("MYSTIC.DAT", 9, "WXYZ"));
  EXPECT_EQ(ReadFile("mystic.dat"), "012345678WXYZdef");
  EXPECT_FALSE(std::filesystem::exists("MYSTIC.DAT"));
}

TEST_F(PosixFilePortTest, OpenResolvesTheCaseWithoutAFindFirst) {
  WriteFile("Mystic.Dat", "abc");
  ASSERT_TRUE(WriteAt("MYSTIC.DAT", 1, "X"));
  EXPECT_EQ(ReadFile("Mystic.Dat"), "aXc");
  EXPECT_FALSE(std::filesystem::exists("MYSTIC.DAT"));
}

TEST_F(PosixFilePortTest, LooksUpInTheNamedDirectory) {
  std::filesystem::create_directory("sub");
  WriteFile("sub/mystic.dat", "x");
  FindData found;
  EXPECT_NE(port_.FindFirst("sub/MYSTIC.DAT", &found), kInvalidFindHandle);
  port_.SetLastError(0);
  EXPECT_EQ(port_.FindFirst("nothere/MYSTIC.DAT", &found), kInvalidFindHandle);
  EXPECT_EQ(port_.GetLastError(), 2u);
}

// Both opens open an existing file only (OPEN_EXISTING): a missing one is not found, nothing is
// created; an existing one opens with no code left behind.
TEST_F(PosixFilePortTest, MissingNameIsNotFoundAndTheOpenCreatesNothing) {
  FindData found;
  EXPECT_EQ(port_.FindFirst("MYSTIC.DAT", &found), kInvalidFindHandle);
  EXPECT_EQ(port_.GetLastError(), 2u);
  for (const FileAccess access : {FileAccess::kReadWrite, FileAccess::kReadOnly}) {
    port_.SetLastError(0);
    EXPECT_EQ(port_.Open("MYSTIC.DAT", access), kInvalidFileHandle);
    EXPECT_EQ(port_.GetLastError(), kWindowsFileNotFound);
  }
  EXPECT_FALSE(std::filesystem::exists("MYSTIC.DAT"));
  WriteFile("MYSTIC.DAT", "x");
  const FileHandle file = port_.Open("MYSTIC.DAT", FileAccess::kReadWrite);
  ASSERT_NE(file, kInvalidFileHandle);
  EXPECT_EQ(port_.GetLastError(), 0u);
  EXPECT_TRUE(port_.Close(file));
}

TEST_F(PosixFilePortTest, DirectoryIsReportedAsDirectory) {
  std::filesystem::create_directory("mystic.dat");
  FindData found;
  const FindHandle find = port_.FindFirst("MYSTIC.DAT", &found);
  ASSERT_NE(find, kInvalidFindHandle);
  EXPECT_EQ(found.attributes, kAttributeDirectory);
  port_.FindClose(find);
}

TEST_F(PosixFilePortTest, FindCloseOfAnUnknownHandleFails) {
  EXPECT_FALSE(port_.FindClose(kInvalidFindHandle));
  EXPECT_EQ(port_.GetLastError(), kWindowsInvalidHandle);
  EXPECT_FALSE(port_.FindClose(12345));
}

// ---- what is neither a file nor a folder ----

struct SpecialFileCase {
  const char* title;
  bool (*make)(const char* name);
  uint32_t type;  // what FileType says of the handle
};

const SpecialFileCase kSpecialFiles[] = {
    {"fifo", [](const char* name) { return mkfifo(name, 0666) == 0; }, kFileTypePipe},
    // The null device's numbers: opening it changes nothing, and the watch sees any open.
    {"character_device",
     [](const char* name) { return mknod(name, S_IFCHR | 0666, makedev(1, 3)) == 0; },
     kFileTypeCharacter},
    {"socket",
     [](const char* name) {
       sockaddr_un address = {};
       address.sun_family = AF_UNIX;
       std::snprintf(address.sun_path, sizeof address.sun_path, "%s", name);
       const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
       return bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
     },
     kFileTypePipe},
};

void PrintTo(const SpecialFileCase& special, std::ostream* out) {
  *out << special.title;
}

class PosixSpecialFileTest : public PosixFilePortTest,
                             public testing::WithParamInterface<SpecialFileCase> {};

// A FIFO, device or socket at the data file's name is never opened (opening alone arms a
// watchdog, rewinds a tape, gives a FIFO a writer): the handle only tells that it is no disk file,
// at once; a move is quietly ignored, as on a pipe, and nothing is read or written.
TEST_P(PosixSpecialFileTest, IsNoDiskFileAndIsNeverOpened) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make a device node";
  ASSERT_TRUE(GetParam().make("MYSTIC.DAT"));
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(inotify_add_watch(watch, "MYSTIC.DAT", IN_OPEN | IN_ACCESS | IN_MODIFY), 0);
  for (FileAccess access : {FileAccess::kReadWrite, FileAccess::kReadOnly}) {
    const auto start = std::chrono::steady_clock::now();
    const FileHandle file = port_.Open("MYSTIC.DAT", access);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    ASSERT_NE(file, kInvalidFileHandle) << port_.GetLastError();
    EXPECT_EQ(port_.FileType(file), GetParam().type);
    port_.SetLastError(0);
    EXPECT_EQ(port_.SetPosition(file, 0, nullptr), 0u) << "a move is quietly ignored";
    EXPECT_EQ(port_.GetLastError(), 0u);
    char byte = 'x';
    uint32_t count = 7;
    EXPECT_FALSE(port_.Read(file, &byte, 1, &count));
    EXPECT_EQ(count, 0u);
    EXPECT_FALSE(port_.Write(file, &byte, 1, &count));
    EXPECT_TRUE(port_.Close(file));
  }
  struct inotify_event events[8];
  EXPECT_EQ(read(watch, events, sizeof events), -1) << "the special file was opened";
  close(watch);
}

INSTANTIATE_TEST_SUITE_P(Kinds, PosixSpecialFileTest, testing::ValuesIn(kSpecialFiles),
                         [](const auto& info) { return std::string(info.param.title); });

TEST_F(PosixFilePortTest, FileTypes) {
  WriteFile("plain", "x");
  const FileHandle plain = port_.Open("plain", FileAccess::kReadWrite);
  EXPECT_EQ(port_.FileType(plain), kFileTypeDisk);
  port_.Close(plain);

  const int null_device = open("/dev/null", O_RDONLY);
  EXPECT_EQ(port_.FileType(null_device), kFileTypeCharacter);
  close(null_device);

  int sockets[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
  EXPECT_EQ(port_.FileType(sockets[0]), kFileTypePipe);
  close(sockets[0]);
  close(sockets[1]);

  port_.SetLastError(0);
  EXPECT_EQ(port_.FileType(kInvalidFileHandle), kFileTypeUnknown);
  EXPECT_EQ(port_.GetLastError(), kWindowsInvalidHandle);
}

TEST_F(PosixFilePortTest, ReadsFewerBytesAtTheEndWithoutFailure) {
  WriteFile("data", std::string("\0\1\2\3\4\5\6\7\x08\x09\x0A", 11));
  const FileHandle file = port_.Open("data", FileAccess::kReadWrite);
  ASSERT_NE(file, kInvalidFileHandle);
  char field[4] = {'?', '?', '?', '?'};
  uint32_t got = 0;
  EXPECT_EQ(port_.SetPosition(file, 9, nullptr), 9u);
  EXPECT_TRUE(port_.Read(file, field, 4, &got));
  EXPECT_EQ(got, 2u);
  EXPECT_EQ(field[0], 9);
  EXPECT_EQ(field[1], 10);
  EXPECT_EQ(port_.SetPosition(file, 100, nullptr), 100u);  // beyond the end: allowed
  EXPECT_TRUE(port_.Read(file, field, 4, &got));
  EXPECT_EQ(got, 0u);
  EXPECT_TRUE(port_.Close(file));
}

TEST_F(PosixFilePortTest, PositionsWithSixtyFourBitOffsets) {
  WriteFile("data", "x");
  const FileHandle file = port_.Open("data", FileAccess::kReadWrite);
  int32_t high = 1;
  EXPECT_EQ(port_.SetPosition(file, 16, &high), 16u);
  EXPECT_EQ(high, 1);
  EXPECT_EQ(lseek(static_cast<int>(file), 0, SEEK_CUR), (int64_t{1} << 32) + 16);
  port_.SetLastError(0);
  EXPECT_EQ(port_.SetPosition(file, -1, nullptr), kInvalidSetFilePointer);
  EXPECT_EQ(port_.GetLastError(), kWindowsNegativeSeek);
  EXPECT_TRUE(port_.Close(file));
  EXPECT_EQ(port_.SetPosition(file, 0, nullptr), kInvalidSetFilePointer);
  EXPECT_EQ(port_.GetLastError(), kWindowsInvalidHandle);
}

TEST_F(PosixFilePortTest, MoveOnAnInvalidHandleFailsWhateverErrnoHeldBefore) {
  // Past the largest descriptor, where a handle is wider than a descriptor (64-bit systems); the
  // largest handle, never an open descriptor, where both are 32 bits wide.
  constexpr FileHandle kBeyondDescriptors = static_cast<FileHandle>(
      std::min<int64_t>(int64_t{INT32_MAX} + 1, std::numeric_limits<FileHandle>::max()));
  for (const FileHandle file : {kInvalidFileHandle, kBeyondDescriptors}) {
    errno = ESPIPE;  // left by an earlier call: no move was made on a pipe here
    port_.SetLastError(0);
    EXPECT_EQ(port_.SetPosition(file, 9, nullptr), kInvalidSetFilePointer);
    EXPECT_EQ(port_.GetLastError(), kWindowsInvalidHandle);
  }
}

TEST_F(PosixFilePortTest, AmongNamesThatDifferOnlyInCaseTheFirstInByteOrderIsUsed) {
  // No exact match; readdir gives these in an order of its own. "MYSTIC.dat" sorts first.
  const char* const kNames[] = {"mystic.dat", "Mystic.Dat", "mYSTIC.DAT", "MYSTIC.dat",
                                "MyStIc.DaT"};
  for (const char* name : kNames) WriteFile(name, name);
  std::string path;
  EXPECT_EQ(ResolveFileName("MYSTIC.DAT", &path), 0);
  EXPECT_EQ(path, "MYSTIC.dat");
  ASSERT_TRUE(WriteAt("MYSTIC.DAT", 0, "*"));
  EXPECT_EQ(ReadFile("MYSTIC.dat"), "*YSTIC.dat");
  EXPECT_EQ(ReadFile("mystic.dat"), "mystic.dat");
}

TEST_F(PosixFilePortTest, WriteOnAReadOnlyHandleIsAccessDenied) {
  WriteFile("data", "0123456789abcd");
  const FileHandle file = port_.Open("data", FileAccess::kReadOnly);
  ASSERT_NE(file, kInvalidFileHandle);
  uint32_t written = 9;
  EXPECT_FALSE(port_.Write(file, "WXYZ", 4, &written));
  EXPECT_EQ(port_.GetLastError(), kWindowsAccessDenied);
  EXPECT_EQ(written, 0u);
  EXPECT_TRUE(port_.Close(file));
  EXPECT_EQ(ReadFile("data"), "0123456789abcd");
}

TEST_F(PosixFilePortTest, CloseTwiceFails) {
  WriteFile("data", "x");
  const FileHandle file = port_.Open("data", FileAccess::kReadWrite);
  EXPECT_TRUE(port_.Close(file));
  EXPECT_FALSE(port_.Close(file));
  EXPECT_EQ(port_.GetLastError(), kWindowsInvalidHandle);
}

// The error mode means nothing here, and setting it changes nothing the port keeps or does: the
// last error stays, and a call that fails reports the same in either mode.
TEST_F(PosixFilePortTest, ErrorModeIsANoOp) {
  WriteFile("data", "x");
  for (uint32_t mode : {kQuietErrorMode, 0u}) {
    port_.SetLastError(kWindowsAccessDenied);
    port_.SetErrorMode(mode);
    EXPECT_EQ(port_.GetLastError(), kWindowsAccessDenied) << mode;
    const FileHandle file = port_.Open("data", FileAccess::kReadWrite);
    ASSERT_NE(file, kInvalidFileHandle) << mode;
    EXPECT_TRUE(port_.Close(file)) << mode;
    EXPECT_FALSE(port_.Close(file)) << mode;
    EXPECT_EQ(port_.GetLastError(), kWindowsInvalidHandle) << mode;
  }
}

// ---- exclusivity ----

struct HolderCase {
  const char* name;
  std::function<bool()> hold;  // runs in another process
};

const HolderCase kHolders[] = {
    {"open_for_reading", [] { return open("MYSTIC.DAT", O_RDONLY) >= 0; }},
    {"open_for_writing", [] { return open("MYSTIC.DAT", O_WRONLY) >= 0; }},
    {"flock_shared",
     [] {
       const int fd = open("MYSTIC.DAT", O_RDONLY);
       return fd >= 0 && flock(fd, LOCK_SH) == 0;
     }},
    {"posix_record_lock",
     [] {
       const int fd = open("MYSTIC.DAT", O_RDWR);
       return fd >= 0 && lockf(fd, F_TLOCK, 0) == 0;
     }},
};

class PosixFileSharingTest : public testing::TestWithParam<HolderCase> {};

TEST_P(PosixFileSharingTest, OpenFailsWhileAnotherProcessHoldsTheFile) {
  TempDirectory directory;
  WriteFile("MYSTIC.DAT", "0123456789abc");
  HoldingChild holder(GetParam().hold);
  ASSERT_TRUE(holder.held());
  PosixFilePort port;
  EXPECT_EQ(port.Open("MYSTIC.DAT", FileAccess::kReadWrite), kInvalidFileHandle);
  EXPECT_EQ(port.GetLastError(), kWindowsSharingViolation);
  holder.Release();
  const FileHandle file = port.Open("MYSTIC.DAT", FileAccess::kReadWrite);
  EXPECT_NE(file, kInvalidFileHandle);
  port.Close(file);
}

INSTANTIATE_TEST_SUITE_P(Holders, PosixFileSharingTest, testing::ValuesIn(kHolders),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PosixFileHoldTest, ReadOnlyFallbackFailsWhileAnotherProcessWrites) {
  TempDirectory directory;
  WriteFile("MYSTIC.DAT", "x");
  HoldingChild writer([] { return open("MYSTIC.DAT", O_WRONLY) >= 0; });
  ASSERT_TRUE(writer.held());
  PosixFilePort port;
  EXPECT_EQ(port.Open("MYSTIC.DAT", FileAccess::kReadOnly), kInvalidFileHandle);
  EXPECT_EQ(port.GetLastError(), kWindowsSharingViolation);
}

TEST(PosixFileHoldTest, NoOtherProcessGetsTheFileWhileThePortHoldsIt) {
  TempDirectory directory;
  WriteFile("MYSTIC.DAT", "x");
  PosixFilePort port;
  const FileHandle file = port.Open("MYSTIC.DAT", FileAccess::kReadWrite);
  ASSERT_NE(file, kInvalidFileHandle);

  const ChildResult second_tool = RunInChild([] {
    PosixFilePort other;
    const FileHandle attempt = other.Open("MYSTIC.DAT", FileAccess::kReadWrite);
    const FileHandle fallback = other.Open("MYSTIC.DAT", FileAccess::kReadOnly);
    return std::to_string(attempt) + " " + std::to_string(fallback) + " " +
           std::to_string(other.GetLastError());
  });
  EXPECT_EQ(second_tool.report, "-1 -1 32");

  const ChildResult locker = RunInChild([] {
    // Open without waiting for a lease break, then try every kind of lock.
    const int fd = open("MYSTIC.DAT", O_RDONLY | O_NONBLOCK);
    if (fd < 0) return std::string(errno == EWOULDBLOCK ? "lease" : "open failed");
    struct flock whole = {};
    whole.l_type = F_RDLCK;
    const bool flocked = flock(fd, LOCK_SH | LOCK_NB) == 0;
    const bool record_locked = fcntl(fd, F_SETLK, &whole) == 0;
    return std::string(flocked || record_locked ? "got a lock" : "locks refused");
  });
  // Root may take a lease on any file: then an opener is refused by the lease before it can even
  // try a lock. Another user owns the file it made here, but a filesystem may refuse leases.
  if (geteuid() == 0) {
    EXPECT_EQ(locker.report, "lease");
  } else {
    EXPECT_TRUE(locker.report == "lease" || locker.report == "locks refused") << locker.report;
  }
  EXPECT_TRUE(WIFEXITED(locker.status));

  EXPECT_TRUE(port.Close(file));
  const ChildResult after = RunInChild([] {
    const int fd = open("MYSTIC.DAT", O_RDONLY | O_NONBLOCK);
    return std::string(fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 ? "free" : "held");
  });
  EXPECT_EQ(after.report, "free");
}

// Drops root privileges in a child so that file permissions apply, as they do to users.
bool BecomeUnprivileged() {
  if (geteuid() != 0) return true;
  return setgroups(0, nullptr) == 0 && setgid(65534) == 0 && setuid(65534) == 0;
}

// ---- the locks alone ----

// A user who neither owns the file nor is root cannot take a lease: then the flock and the
// open-file-description lock are all that keep a second opener out, and each must do it alone.
struct LockHolderCase {
  const char* name;
  std::function<bool()> hold;  // runs in another process, which keeps the file open
};

const LockHolderCase kLockHolders[] = {
    {"flock_alone",
     [] {
       const int fd = open("MYSTIC.DAT", O_RDONLY);
       return fd >= 0 && flock(fd, LOCK_SH) == 0;
     }},
    {"ofd_lock_alone",
     [] {
       const int fd = open("MYSTIC.DAT", O_RDONLY);
       struct flock whole_file = {};
       whole_file.l_type = F_RDLCK;
       whole_file.l_whence = SEEK_SET;
       return fd >= 0 && fcntl(fd, F_OFD_SETLK, &whole_file) == 0;
     }},
};

// An unprivileged opener's report: whether a lease is refused to it, then its open's result.
std::string OpenWithoutLease() {
  if (!BecomeUnprivileged()) return "could not drop privileges";
  const int probe = open("MYSTIC.DAT", O_RDONLY);
  const bool lease_refused = fcntl(probe, F_SETLEASE, F_RDLCK) != 0 && errno == EACCES;
  close(probe);
  PosixFilePort port;
  const FileHandle file = port.Open("MYSTIC.DAT", FileAccess::kReadWrite);
  return std::string(lease_refused ? "no lease" : "lease") + ", open " +
         (file == kInvalidFileHandle ? std::to_string(port.GetLastError()) : "ok");
}

class PosixFileLockTest : public testing::TestWithParam<LockHolderCase> {};

TEST_P(PosixFileLockTest, EachLockAloneRefusesAnOpenerThatHasNoLease) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to open a file of another user";
  TempDirectory directory;
  WriteFile("MYSTIC.DAT", "0123456789abc");
  ASSERT_EQ(chmod(directory.path().c_str(), 0777), 0);
  ASSERT_EQ(chmod("MYSTIC.DAT", 0666), 0);
  EXPECT_EQ(RunInChild(OpenWithoutLease).report, "no lease, open ok");
  HoldingChild holder(GetParam().hold);
  ASSERT_TRUE(holder.held());
  EXPECT_EQ(RunInChild(OpenWithoutLease).report, "no lease, open 32");
  holder.Release();
  EXPECT_EQ(RunInChild(OpenWithoutLease).report, "no lease, open ok");
}

INSTANTIATE_TEST_SUITE_P(Holders, PosixFileLockTest, testing::ValuesIn(kLockHolders),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- what exclusivity covers ----

// The BBS runs as its own user (65534), owns MYSTIC.DAT (mode 0666) and holds it open read-write
// without a lock. A run by root or by the file's owner takes a lease, sees the open and changes
// nothing (32, shown as 70); a run by a third user can take no lease, cannot see the open, and
// writes, as the documents say.
struct RunnerCase {
  const char* name;
  uid_t uid;
  const char* report;
  const char* file_after;
};

class PosixFileExclusivityTest : public testing::TestWithParam<RunnerCase> {};

TEST_P(PosixFileExclusivityTest, AnOpenByTheBbsIsSeenOnlyByRootAndTheFilesOwner) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to run as three users";
  constexpr uid_t kBbsUser = 65534;
  TempDirectory directory;
  WriteFile("MYSTIC.DAT", "012345678abcdef");
  ASSERT_EQ(chmod(directory.path().c_str(), 0777), 0);
  ASSERT_EQ(chown("MYSTIC.DAT", kBbsUser, kBbsUser), 0);
  ASSERT_EQ(chmod("MYSTIC.DAT", 0666), 0);
  HoldingChild bbs([] {
    return setgid(kBbsUser) == 0 && setuid(kBbsUser) == 0 && open("MYSTIC.DAT", O_RDWR) >= 0;
  });
  ASSERT_TRUE(bbs.held());
  const uid_t uid = GetParam().uid;
  const ChildResult run = RunInChild([uid] {
    if (uid != 0 && (setgroups(0, nullptr) != 0 || setgid(uid) != 0 || setuid(uid) != 0)) {
      return std::string("could not change user");
    }
    PosixFilePort port;
    const FileHandle file = port.Open("MYSTIC.DAT", FileAccess::kReadWrite);
    if (file == kInvalidFileHandle) return std::to_string(port.GetLastError());
    uint32_t written = 0;
    const bool wrote = port.SetPosition(file, 9, nullptr) == 9 &&
                       port.Write(file, "WXYZ", 4, &written) && written == 4;
    return std::string(port.Close(file) && wrote ? "written" : "write failed");
  });
  EXPECT_EQ(run.report, GetParam().report);
  EXPECT_EQ(ReadFile("MYSTIC.DAT"), GetParam().file_after);
}

INSTANTIATE_TEST_SUITE_P(Runners, PosixFileExclusivityTest,
                         testing::Values(RunnerCase{"root", 0, "32", "012345678abcdef"},
                                         RunnerCase{"owner", 65534, "32", "012345678abcdef"},
                                         RunnerCase{"another_user", 65533, "written",
                                                    "012345678WXYZef"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- permissions and limits (in children) ----

// A file without any write bit is read-only for every user, root included, as the read-only
// attribute is on Windows. The parameter: whether root runs it.
class PosixFileReadOnlyTest : public testing::TestWithParam<bool> {};

TEST_P(PosixFileReadOnlyTest, ReadOnlyFileOpensForReadingOnly) {
  TempDirectory directory;
  WriteFile("MYSTIC.DAT", "0123456789abcd");
  ASSERT_EQ(chmod(directory.path().c_str(), 0755), 0);
  ASSERT_EQ(chmod("MYSTIC.DAT", 0444), 0);
  const bool as_root = GetParam();
  if (as_root && geteuid() != 0) GTEST_SKIP() << "needs root";
  const ChildResult result = RunInChild([as_root] {
    if (!as_root && !BecomeUnprivileged()) return std::string("could not drop privileges");
    PosixFilePort port;
    std::string report;
    const FileHandle denied = port.Open("MYSTIC.DAT", FileAccess::kReadWrite);
    report += "rw:" + std::to_string(denied) + "/" + std::to_string(port.GetLastError());
    const FileHandle file = port.Open("MYSTIC.DAT", FileAccess::kReadOnly);
    report += " ro:" + std::string(file >= 0 ? "ok" : "failed");
    char field[4];
    uint32_t count = 0;
    port.SetPosition(file, 9, nullptr);
    const bool read = port.Read(file, field, 4, &count);
    report += " read:" + std::to_string(read) + "/" + std::to_string(count);
    port.SetPosition(file, 9, nullptr);
    const bool wrote = port.Write(file, "WXYZ", 4, &count);
    report += " write:" + std::to_string(wrote) + "/" + std::to_string(port.GetLastError());
    return report;
  });
  EXPECT_EQ(result.report, "rw:-1/5 ro:ok read:1/4 write:0/5");
  EXPECT_EQ(ReadFile("MYSTIC.DAT"), "0123456789abcd");
}

INSTANTIATE_TEST_SUITE_P(Runners, PosixFileReadOnlyTest, testing::Bool(),
                         [](const auto& info) { return info.param ? "root" : "bbs_user"; });

// A file-size limit that lets only part of the count in: the write fails with disk full and
// leaves the file byte for byte as it was, its length included.
struct SizeLimitCase {
  rlim_t limit;
  const char* file;
};

const SizeLimitCase kSizeLimits[] = {
    {10, "0123456789abcdef"}, {11, "0123456789abcdef"}, {12, "0123456789abcdef"},
    {10, "012345678"},        {12, "0123456789a"},
};

class PosixFileSizeLimitTest : public testing::TestWithParam<SizeLimitCase> {};

TEST_P(PosixFileSizeLimitTest, APartWriteLeavesTheFileAsItWas) {
  TempDirectory directory;
  WriteFile("MYSTIC.DAT", GetParam().file);
  const rlim_t size_limit = GetParam().limit;
  const ChildResult result = RunInChild([&] {
    const rlimit limit = {size_limit, size_limit};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("no limit");
    PosixFilePort port;
    const FileHandle file = port.Open("MYSTIC.DAT", FileAccess::kReadWrite);
    uint32_t written = 9;
    port.SetPosition(file, 9, nullptr);
    const bool ok = port.Write(file, "WXYZ", 4, &written);
    return "write:" + std::to_string(ok) + " count:" + std::to_string(written) +
           " code:" + std::to_string(port.GetLastError());
  });
  ASSERT_TRUE(WIFEXITED(result.status)) << "the child was ended by a signal";
  EXPECT_EQ(result.report, "write:0 count:0 code:112");
  EXPECT_EQ(ReadFile("MYSTIC.DAT"), GetParam().file);
}

INSTANTIATE_TEST_SUITE_P(Limits, PosixFileSizeLimitTest, testing::ValuesIn(kSizeLimits),
                         [](const auto& info) {
                           return "limit_" + std::to_string(info.param.limit) + "_file_of_" +
                                  std::to_string(std::string(info.param.file).size());
                         });

}  // namespace
}  // namespace dunrovik
