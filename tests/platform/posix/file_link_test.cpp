// The file port and the way to the data file: which links and hard links it follows, also in a
// BBS folder that the BBS user attacks (where a run as root acts with the BBS user's rights), and
// that the file judged is the file opened. Needs root
// (CI runs as root) to give files and links to other users.
#include "platform/posix/file.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>

#include "platform/posix/file_walk.h"
#include "platform/posix/open_both_ways.h"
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
  const ChildResult result = RunAs(rule.runner, OpenBothWays);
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

// ---- a BBS folder attacked by the BBS user, run by root ----

// A file `name` with `bytes`, owned by `owner`, with `mode`.
bool MakeOwnFile(const std::string& name, const std::string& bytes, uid_t owner, mode_t mode) {
  WriteFile(name, bytes);
  return chmod(name.c_str(), mode) == 0 && chown(name.c_str(), owner, owner) == 0;
}

bool MakeFolder(const std::string& name, uid_t owner) {
  return mkdir(name.c_str(), 0755) == 0 && chown(name.c_str(), owner, owner) == 0;
}

constexpr char kBytes[] = "0123456789abcdef";
constexpr char kWritten[] = "012345678WXYZdef";

// Renames `from` to `to` as the BBS user, as the BBS user's `mv` does.
bool RenameAsTheBbsUser(const char* from, const char* to) {
  return RunAs(kUser, [from, to] {
           return std::string(std::rename(from, to) == 0 ? "renamed" : "not renamed");
         }).report == "renamed";
}

// What the BBS user (or the sysop) left in the BBS folder, the working folder; `top` is the
// folder above it, which holds `bbs/`, root's `root/` (with `root/mystic.dat`, a file of root's
// that the BBS user may not even read) and the BBS user's `attacker/`.
struct HostileCase {
  const char* title;
  bool (*arrange)(const std::string& top);
  const char* changed;  // the file under `top` that the run writes; nullptr: it is refused
  // The file under `top` that a refused run must not open, when not root/mystic.dat.
  const char* victim = nullptr;
};

const HostileCase kHostileCases[] = {
    // The sysop's link for a BBS that writes lower-case names; the BBS user replaced the file
    // it names with a link of its own.
    {"bridged_chain_through_roots_relative_link",
     [](const std::string& top) {
       return MakeLink("mystic.dat", "MYSTIC.DAT", kRoot) &&
              MakeLink((top + "/root/mystic.dat").c_str(), "mystic.dat", kUser);
     },
     nullptr},
    // Root's link into the BBS's data folder, and that folder replaced by the BBS user's link.
    {"data_folder_swapped_for_a_link_to_roots_folder",
     [](const std::string& top) {
       return MakeLink((top + "/bbs/data/mystic.dat").c_str(), "MYSTIC.DAT", kRoot) &&
              MakeLink((top + "/root").c_str(), "data", kUser);
     },
     nullptr},
    {"data_folder_swapped_for_the_attackers_folder",
     [](const std::string& top) {
       return MakeLink((top + "/bbs/data/mystic.dat").c_str(), "MYSTIC.DAT", kRoot) &&
              MakeLink((top + "/attacker").c_str(), "data", kUser) &&
              MakeLink((top + "/root/mystic.dat").c_str(), (top + "/attacker/mystic.dat").c_str(),
                       kUser);
     },
     nullptr},
    // Made as root, standing in for a system where any user may link any file
    // (fs.protected_hardlinks = 0).
    {"hard_link_to_roots_file",
     [](const std::string& top) {
       return link((top + "/root/mystic.dat").c_str(), "MYSTIC.DAT") == 0;
     },
     nullptr},
    {"hard_link_to_roots_file_found_ignoring_case",
     [](const std::string& top) {
       return link((top + "/root/mystic.dat").c_str(), "mystic.dat") == 0;
     },
     nullptr},
    // Root's own BBS folder, which others may write: the BBS user's group (set-group-id, the
    // common layout) or everyone (sticky, as /tmp). That the file's owner owns the folder too
    // proves nothing there.
    {"hard_link_in_roots_folder_that_the_bbs_group_writes",
     [](const std::string& top) {
       return chown(".", kRoot, kUser) == 0 && chmod(".", 02775) == 0 &&
              link((top + "/root/mystic.dat").c_str(), "MYSTIC.DAT") == 0;
     },
     nullptr},
    {"hard_link_in_roots_folder_that_everyone_writes",
     [](const std::string& top) {
       return chown(".", kRoot, kRoot) == 0 && chmod(".", 01777) == 0 &&
              link((top + "/root/mystic.dat").c_str(), "MYSTIC.DAT") == 0;
     },
     nullptr},
    // The controls: what a BBS folder holds without an attack.
    {"roots_file_with_a_second_name_in_roots_own_folder",
     [](const std::string& top) {
       return chown(".", kRoot, kRoot) == 0 && chmod(".", 0755) == 0 &&
              link((top + "/root/mystic.dat").c_str(), "MYSTIC.DAT") == 0;
     },
     "root/mystic.dat"},
    {"the_bbs_users_own_file",
     [](const std::string&) { return MakeOwnFile("MYSTIC.DAT", kBytes, kUser, 0644); },
     "bbs/MYSTIC.DAT"},
    {"the_bbs_users_link_to_its_own_file",
     [](const std::string&) {
       return MakeOwnFile("real.dat", kBytes, kUser, 0644) &&
              MakeLink("real.dat", "MYSTIC.DAT", kUser);
     },
     "bbs/real.dat"},
    {"the_bbs_users_own_file_with_a_second_name",
     [](const std::string&) {
       return MakeOwnFile("real.dat", kBytes, kUser, 0644) && link("real.dat", "MYSTIC.DAT") == 0;
     },
     "bbs/real.dat"},
    // The sysop's link in the BBS folder to a file of root's: the BBS user could make the same by
    // renaming any root link it finds (a restore with tar -xp or cp -a makes root's links too).
    {"roots_link_to_a_root_file",
     [](const std::string& top) {
       return MakeLink((top + "/root/mystic.dat").c_str(), "MYSTIC.DAT", kRoot);
     },
     nullptr},
    {"roots_link_renamed_by_the_bbs_user",
     [](const std::string& top) {
       return MakeLink((top + "/root/mystic.dat").c_str(), "ADMIN.LOG", kRoot) &&
              RenameAsTheBbsUser("ADMIN.LOG", "MYSTIC.DAT");
     },
     nullptr},
    // A second name of root's own link (fs.protected_hardlinks = 0, stood in for by root).
    {"hard_link_to_roots_link",
     [](const std::string& top) {
       return MakeLink((top + "/root/mystic.dat").c_str(), (top + "/root/alias").c_str(), kRoot) &&
              link((top + "/root/alias").c_str(), "MYSTIC.DAT") == 0;
     },
     nullptr},
    // Root's file that the BBS user renamed into the BBS folder from a folder of its own.
    {"roots_file_renamed_in_by_the_bbs_user",
     [](const std::string& top) {
       return MakeOwnFile(top + "/attacker/root.log", kBytes, kRoot, 0600) &&
              RenameAsTheBbsUser((top + "/attacker/root.log").c_str(), "MYSTIC.DAT");
     },
     nullptr, "bbs/MYSTIC.DAT"},
    // The BBS user's own file in a spool that it may not enter (root:65533 1730, as crontabs).
    {"the_bbs_users_own_file_in_a_spool_it_cannot_enter",
     [](const std::string& top) {
       const std::string spool = top + "/spool";
       return mkdir(spool.c_str(), 0700) == 0 && chown(spool.c_str(), kRoot, kOther) == 0 &&
              chmod(spool.c_str(), 01730) == 0 &&
              MakeOwnFile(spool + "/own.dat", kBytes, kUser, 0600) &&
              MakeLink((spool + "/own.dat").c_str(), "MYSTIC.DAT", kUser);
     },
     nullptr, "spool/own.dat"},
    {"roots_link_through_the_bbs_users_data_folder",
     [](const std::string& top) {
       return MakeFolder("data", kUser) && MakeOwnFile("data/mystic.dat", kBytes, kUser, 0644) &&
              MakeLink((top + "/bbs/data/mystic.dat").c_str(), "MYSTIC.DAT", kRoot);
     },
     "bbs/data/mystic.dat"},
};

void PrintTo(const HostileCase& hostile, std::ostream* out) {
  *out << hostile.title;
}

class PosixFileHostileFolderTest : public PosixFileLinkTest,
                                   public testing::WithParamInterface<HostileCase> {
 protected:
  void SetUp() override {
    PosixFileLinkTest::SetUp();
    if (IsSkipped()) return;
    ASSERT_TRUE(MakeFolder("bbs", kUser) && MakeFolder("attacker", kUser) &&
                MakeFolder("root", kRoot));
    ASSERT_TRUE(MakeOwnFile("root/mystic.dat", kBytes, kRoot, 0600));
    std::filesystem::current_path("bbs");
  }
};

TEST_P(PosixFileHostileFolderTest, ARootRunWritesOnlyWhereTheFolderMayLead) {
  const std::string top = directory_.path();
  ASSERT_TRUE(GetParam().arrange(top));
  const std::string victim =
      top + "/" + (GetParam().victim != nullptr ? GetParam().victim : "root/mystic.dat");
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, victim.c_str(), IN_OPEN | IN_MODIFY), 0);
  const std::string report = OpenBothWays();
  const char* changed = GetParam().changed;
  EXPECT_EQ(report, changed != nullptr ? "opened opened " : "refused:5 refused:5 ");
  if (changed != nullptr) {
    EXPECT_EQ(ReadFile(top + "/" + changed), kWritten);
  }
  if (changed == nullptr || std::string(changed) != "root/mystic.dat") {
    struct inotify_event events[8];
    EXPECT_EQ(read(watch, events, sizeof events), -1) << "the refused file was opened";
    EXPECT_EQ(ReadFile(victim), kBytes);
  }
  close(watch);
}

// Both ways of opening a step of the walk judge alike (in the walk, or with the rights the open
// takes): openat2 where the kernel has it, and the portable walk of kernels before it (and of
// systems whose filters refuse it).
TEST_P(PosixFileHostileFolderTest, BothWaysOfOpeningTheStepsJudgeAlike) {
  ASSERT_TRUE(GetParam().arrange(directory_.path()));
  std::string path;
  ASSERT_EQ(ResolveFileName("MYSTIC.DAT", &path), 0);
  for (const StepOpen step_open : {StepOpen::kKernelChecked, StepOpen::kPortable}) {
    HeldFile held;
    int error = HoldFile(AT_FDCWD, path, &held, step_open);
    int fd = -1;
    if (error == 0) error = OpenHeldFile(&held, O_RDWR | O_NONBLOCK, &fd);
    if (fd >= 0) close(fd);
    EXPECT_EQ(error, GetParam().changed != nullptr ? 0 : EACCES);
  }
}

INSTANTIATE_TEST_SUITE_P(Folders, PosixFileHostileFolderTest, testing::ValuesIn(kHostileCases),
                         [](const auto& info) { return std::string(info.param.title); });

// ---- the hop limit ----

TEST_F(PosixFileLinkTest, FortyLinksAreFollowedAndNoMore) {
  for (const int links : {40, 41}) {
    SCOPED_TRACE(std::to_string(links) + " links");
    TempDirectory folder;
    ASSERT_TRUE(MakeFile("link0", kBytes, kRoot));
    for (int i = 1; i < links; ++i) {
      ASSERT_EQ(
          symlink(("link" + std::to_string(i - 1)).c_str(), ("link" + std::to_string(i)).c_str()),
          0);
    }
    ASSERT_EQ(symlink(("link" + std::to_string(links - 1)).c_str(), "MYSTIC.DAT"), 0);
    PosixFilePort port;
    const FileHandle file = port.Open("MYSTIC.DAT", FileAccess::kReadWrite);
    EXPECT_EQ(file != kInvalidFileHandle, links == 40);
    if (file != kInvalidFileHandle) {
      port.Close(file);
    } else {
      EXPECT_EQ(port.GetLastError(), 1921u);  // as ELOOP gives it
    }
  }
}

// ---- the read-only retry ----

TEST_F(PosixFileLinkTest, TheReadOnlyRetryOpensTheFileTheFirstAttemptJudged) {
  ASSERT_EQ(chown(directory_.path().c_str(), kUser, kUser), 0);
  ASSERT_TRUE(MakeOwnFile("MYSTIC.DAT", "judged", kRoot, 0444));
  ASSERT_TRUE(MakeOwnFile("other", "swapped", kUser, 0644));
  const ChildResult result = RunAs(kUser, [] {
    PosixFilePort port;
    const FileHandle refused = port.Open("MYSTIC.DAT", FileAccess::kReadWrite);
    std::string report =
        "rw:" + std::to_string(refused) + "/" + std::to_string(port.GetLastError());
    if (std::rename("other", "MYSTIC.DAT") != 0) return std::string("could not swap");
    const FileHandle file = port.Open("MYSTIC.DAT", FileAccess::kReadOnly);
    char bytes[6] = {};
    uint32_t count = 0;
    port.Read(file, bytes, sizeof bytes, &count);
    return report + " ro:" + std::string(bytes, count);
  });
  EXPECT_EQ(result.report, "rw:-1/5 ro:judged");
}

// ---- no /proc ----

// Runs `body` as root where /proc is not mounted (a mount namespace of its own, /proc covered).
ChildResult RunWithoutProc(const std::function<std::string()>& body) {
  return RunInChild([&] {
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("none", "/proc", "tmpfs", 0, nullptr) != 0) {
      return std::string("could not cover /proc");
    }
    return body();
  });
}

// Without /proc the judged file can be opened only by its name again: allowed in a folder that
// no one but the runner and root may change, refused in one that another user may change.
TEST_F(PosixFileLinkTest, WithoutProcOnlyAFolderNoOtherUserChangesIsOpenedByName) {
  for (const uid_t folder_owner : {kRoot, kUser}) {
    SCOPED_TRACE("folder of " + std::to_string(folder_owner));
    TempDirectory folder;
    ASSERT_EQ(chmod(folder.path().c_str(), 0755), 0);
    ASSERT_EQ(chown(folder.path().c_str(), folder_owner, folder_owner), 0);
    ASSERT_TRUE(MakeOwnFile("MYSTIC.DAT", kBytes, kUser, 0644));
    const ChildResult result = RunWithoutProc([] {
      PosixFilePort port;
      const FileHandle file = port.Open("MYSTIC.DAT", FileAccess::kReadWrite);
      if (file == kInvalidFileHandle) return "refused:" + std::to_string(port.GetLastError());
      uint32_t count = 0;
      port.SetPosition(file, 9, nullptr);
      port.Write(file, "WXYZ", 4, &count);
      port.Close(file);
      return std::string("opened");
    });
    EXPECT_EQ(result.report, folder_owner == kRoot ? "opened" : "refused:5");
    EXPECT_EQ(ReadFile("MYSTIC.DAT"), folder_owner == kRoot ? kWritten : kBytes);
  }
}

// ---- a swap between the judging and the open ----

// Another process that holds `name` open with a read lease, as a program that reads the file
// does; it answers at the end whether the lease is still whole (no open for writing broke it).
class LeaseHolder {
 public:
  explicit LeaseHolder(const char* name)
      : holder_(
            [this, name] {
              signal(SIGIO, SIG_IGN);  // the break signal
              fd_ = open(name, O_RDONLY);
              return fd_ >= 0 && fcntl(fd_, F_SETLEASE, F_RDLCK) == 0;
            },
            [this] { return fcntl(fd_, F_GETLEASE) == F_RDLCK ? 'w' : 'b'; }) {}
  bool leased() const { return holder_.held(); }
  // Ends the holder: "whole", or "broken" when an open broke the lease.
  std::string Finish() {
    const char answer = holder_.Release();
    return answer == 0 ? "no answer" : answer == 'w' ? "whole" : "broken";
  }

 private:
  int fd_ = -1;  // the holding child's descriptor of the file (set in the child only)
  HoldingChild holder_;
};

struct SwapCase {
  const char* title;
  uid_t link_owner;
  bool (*swap)();  // what another process does between the judging and the open
};

const SwapCase kSwapCases[] = {
    // The link's own file is replaced by a root file.
    {"target_replaced", kUser, [] { return std::rename("secret", "mine") == 0; }},
    // A root link is replaced by a stranger's link to a root file.
    {"link_replaced", kRoot,
     [] {
       return MakeLink("secret", "planted", kUser) && std::rename("planted", "MYSTIC.DAT") == 0;
     }},
};

void PrintTo(const SwapCase& swap, std::ostream* out) {
  *out << swap.title;
}

class PosixFileLinkSwapTest : public PosixFileLinkTest,
                              public testing::WithParamInterface<SwapCase> {};

// What is opened is the file judged, whatever took its name since: the swapped-in file is not
// opened at all, so another holder's lease on it stays whole.
TEST_P(PosixFileLinkSwapTest, TheFileJudgedIsTheFileOpened) {
  ASSERT_TRUE(MakeFile("mine", "the user's", kUser));
  ASSERT_TRUE(MakeFile("secret", "root only", kRoot));
  ASSERT_TRUE(MakeLink("mine", "MYSTIC.DAT", GetParam().link_owner));
  LeaseHolder reader("secret");
  ASSERT_TRUE(reader.leased());
  HeldFile held;
  ASSERT_EQ(HoldFile(AT_FDCWD, "MYSTIC.DAT", &held), 0);
  struct stat judged;
  ASSERT_EQ(stat("mine", &judged), 0);

  ASSERT_TRUE(GetParam().swap());
  int fd = -1;
  EXPECT_EQ(OpenHeldFile(&held, O_RDWR | O_NONBLOCK, &fd), 0);
  struct stat opened;
  if (fd >= 0) {
    ASSERT_EQ(fstat(fd, &opened), 0);
    EXPECT_EQ(opened.st_ino, judged.st_ino);
    close(fd);
  }
  EXPECT_EQ(reader.Finish(), "whole");
}

INSTANTIATE_TEST_SUITE_P(Swaps, PosixFileLinkSwapTest, testing::ValuesIn(kSwapCases),
                         [](const auto& info) { return std::string(info.param.title); });

}  // namespace
}  // namespace dunrovik
