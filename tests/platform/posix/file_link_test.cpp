// The file port and symbolic links at the data file's name: which links it follows, and that the
// decision holds for the file actually opened. Needs root (CI runs as root) to give files and
// links to other users.
#include "platform/posix/file.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>

#include "platform/posix/test_support.h"

namespace dunrovik {
namespace {

constexpr uid_t kRoot = 0;
constexpr uid_t kUser = 65534;   // the user a BBS runs as
constexpr uid_t kOther = 65533;  // another user

// A file `name` with `bytes`, owned by `owner`, that every user may read and write (so that only
// the link rule can refuse it).
bool MakeFile(const char* name, const std::string& bytes, uid_t owner) {
  WriteFile(name, bytes);
  return chmod(name, 0666) == 0 && chown(name, owner, owner) == 0;
}

// A symbolic link `name` to `target`, owned by `owner`.
bool MakeLink(const char* target, const char* name, uid_t owner) {
  return symlink(target, name) == 0 && lchown(name, owner, owner) == 0;
}

// Runs `body` in a child whose user is `runner` (root stays root).
ChildResult RunAs(uid_t runner, const std::function<std::string()>& body) {
  return RunInChild([&] {
    if (runner != kRoot &&
        (setgroups(0, nullptr) != 0 || setgid(runner) != 0 || setuid(runner) != 0)) {
      return std::string("could not change user");
    }
    return body();
  });
}

class PosixFileLinkTest : public testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give files and links to other users";
    ASSERT_EQ(chmod(directory_.path().c_str(), 0755), 0);
  }

  TempDirectory directory_;
};

// ---- the rule ----

struct RuleCase {
  const char* title;
  const char* link_name;
  uid_t link_owner;
  uid_t file_owner;
  uid_t runner;
  bool follows;
};

const RuleCase kRuleCases[] = {
    {"own_link_to_another_users_file", "MYSTIC.DAT", kUser, kRoot, kUser, true},
    {"root_link_to_another_users_file", "MYSTIC.DAT", kRoot, kOther, kUser, true},
    {"link_of_the_files_owner_run_by_root", "MYSTIC.DAT", kUser, kUser, kRoot, true},
    {"stranger_link_run_by_root", "MYSTIC.DAT", kUser, kRoot, kRoot, false},
    {"stranger_link_found_ignoring_case", "mystic.dat", kUser, kRoot, kRoot, false},
    {"stranger_link_run_by_a_user", "MYSTIC.DAT", kOther, kRoot, kUser, false},
    {"stranger_link_to_the_runners_own_file", "MYSTIC.DAT", kOther, kUser, kUser, false},
};

void PrintTo(const RuleCase& rule, std::ostream* out) {
  *out << rule.title;
}

class PosixFileLinkRuleTest : public PosixFileLinkTest,
                              public testing::WithParamInterface<RuleCase> {};

TEST_P(PosixFileLinkRuleTest, FollowsALinkOnlyWhenTheRuleAllowsIt) {
  const RuleCase& rule = GetParam();
  ASSERT_TRUE(MakeFile("file", "0123456789abcdef", rule.file_owner));
  ASSERT_TRUE(MakeLink("file", rule.link_name, rule.link_owner));
  const ChildResult result = RunAs(rule.runner, [] {
    PosixFilePort port;
    std::string report;
    for (const FileAccess access : {FileAccess::kReadWrite, FileAccess::kReadOnly}) {
      const FileHandle file = port.Open("MYSTIC.DAT", access);
      report += file == kInvalidFileHandle ? "refused:" + std::to_string(port.GetLastError()) + " "
                                           : "opened ";
      uint32_t count = 0;
      if (access == FileAccess::kReadWrite && file != kInvalidFileHandle) {
        port.SetPosition(file, 9, nullptr);
        port.Write(file, "WXYZ", 4, &count);
      }
      if (file != kInvalidFileHandle) port.Close(file);
    }
    return report;
  });
  EXPECT_EQ(result.report, rule.follows ? "opened opened " : "refused:5 refused:5 ");
  EXPECT_EQ(ReadFile("file"), rule.follows ? "012345678WXYZdef" : "0123456789abcdef");
}

INSTANTIATE_TEST_SUITE_P(Owners, PosixFileLinkRuleTest, testing::ValuesIn(kRuleCases),
                         [](const auto& info) { return std::string(info.param.title); });

TEST_F(PosixFileLinkTest, ALinkToAnotherLinkIsJudgedByTheFileAtTheEnd) {
  ASSERT_TRUE(MakeFile("secret", "root only", kRoot));
  ASSERT_TRUE(MakeLink("secret", "step", kUser));
  ASSERT_TRUE(MakeLink("step", "MYSTIC.DAT", kUser));
  PosixFilePort port;
  EXPECT_EQ(port.Open("MYSTIC.DAT", FileAccess::kReadWrite), kInvalidFileHandle);
  EXPECT_EQ(port.GetLastError(), kWindowsAccessDenied);
}

TEST_F(PosixFileLinkTest, DanglingLinkIsNotFoundAndNothingIsCreated) {
  std::filesystem::create_directory("elsewhere");
  for (const uid_t owner : {kUser, kRoot}) {
    ASSERT_TRUE(MakeLink("elsewhere/new.dat", "MYSTIC.DAT", owner));
    PosixFilePort port;
    EXPECT_EQ(port.Open("MYSTIC.DAT", FileAccess::kReadWrite), kInvalidFileHandle);
    EXPECT_EQ(port.GetLastError(), kWindowsFileNotFound);
    EXPECT_FALSE(std::filesystem::exists("elsewhere/new.dat"));
    std::remove("MYSTIC.DAT");
  }
}

TEST_F(PosixFileLinkTest, ARefusedLinkOpensNothing) {
  ASSERT_TRUE(MakeFile("secret", "root only", kRoot));
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, "secret", IN_OPEN), 0);
  struct inotify_event events[8];
  PosixFilePort port;

  ASSERT_TRUE(MakeLink("secret", "MYSTIC.DAT", kUser));
  EXPECT_EQ(port.Open("MYSTIC.DAT", FileAccess::kReadWrite), kInvalidFileHandle);
  EXPECT_EQ(read(watch, events, sizeof events), -1) << "the refused link's file was opened";

  std::remove("MYSTIC.DAT");
  ASSERT_TRUE(MakeLink("secret", "MYSTIC.DAT", kRoot));
  const FileHandle file = port.Open("MYSTIC.DAT", FileAccess::kReadWrite);
  EXPECT_NE(file, kInvalidFileHandle);
  EXPECT_GT(read(watch, events, sizeof events), 0) << "the watch sees opens";
  port.Close(file);
  close(watch);
}

// ---- a swap between the look at the link and the open ----

struct SwapCase {
  const char* title;
  uid_t link_owner;
  bool (*swap)();  // what another process does between the look and the open
  int error;       // what the open then gives
};

const SwapCase kSwapCases[] = {
    // The link's own file is replaced by a root file: the open lands on a file the link may not
    // lead to.
    {"target_replaced", kUser, [] { return std::rename("secret", "mine") == 0; }, EACCES},
    // A root link is replaced by a stranger's link to a root file: the open still goes where the
    // looked-at link leads.
    {"link_replaced", kRoot,
     [] {
       return MakeLink("secret", "planted", kUser) && std::rename("planted", "MYSTIC.DAT") == 0;
     },
     0},
};

void PrintTo(const SwapCase& swap, std::ostream* out) {
  *out << swap.title;
}

class PosixFileLinkSwapTest : public PosixFileLinkTest,
                              public testing::WithParamInterface<SwapCase> {};

TEST_P(PosixFileLinkSwapTest, TheDecisionHoldsForTheFileActuallyOpened) {
  ASSERT_TRUE(MakeFile("mine", "the user's", kUser));
  ASSERT_TRUE(MakeFile("secret", "root only", kRoot));
  ASSERT_TRUE(MakeLink("mine", "MYSTIC.DAT", GetParam().link_owner));
  const int directory = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  LinkLook link;
  ASSERT_EQ(LookAtLink(directory, "MYSTIC.DAT", &link), 0);
  struct stat looked_at;
  ASSERT_EQ(stat("mine", &looked_at), 0);

  ASSERT_TRUE(GetParam().swap());
  int fd = -1;
  EXPECT_EQ(OpenThroughLink(directory, link, O_RDWR, &fd), GetParam().error);
  struct stat opened;
  if (GetParam().error == 0) {
    ASSERT_EQ(fstat(fd, &opened), 0);
    EXPECT_EQ(opened.st_ino, looked_at.st_ino);
    close(fd);
  } else {
    EXPECT_EQ(fd, -1);
  }
  close(directory);
}

INSTANTIATE_TEST_SUITE_P(Swaps, PosixFileLinkSwapTest, testing::ValuesIn(kSwapCases),
                         [](const auto& info) { return std::string(info.param.title); });

}  // namespace
}  // namespace dunrovik
