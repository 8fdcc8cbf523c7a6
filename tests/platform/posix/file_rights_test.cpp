// The rights a run as root takes for the data file: the layouts of BBS folders and what a run as
// root may do in each, judged by the kernel as those who may write the folder; and a run that
// cannot take those rights (a switch the kernel refuses, an owner a user namespace does not map)
// opening nothing. Needs root (CI runs as root) to give files and folders to other users.
#include "platform/posix/file_rights.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sched.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "platform/posix/file.h"
#include "platform/posix/open_both_ways.h"
#include "platform/posix/test_support.h"

namespace dunrovik {
namespace {

constexpr uid_t kRoot = 0;
constexpr uid_t kUser = 65534;   // the user a BBS runs as, and its group
constexpr uid_t kOther = 65533;  // another user
constexpr char kBytes[] = "0123456789abcdef";
constexpr char kWritten[] = "012345678WXYZdef";

bool MakeOwnFile(const std::string& name, uid_t owner, gid_t group, mode_t mode) {
  WriteFile(name, kBytes);
  return chown(name.c_str(), owner, group) == 0 && chmod(name.c_str(), mode) == 0;
}

bool MakeLink(const std::string& target, const char* name, uid_t owner) {
  return symlink(target.c_str(), name) == 0 && lchown(name, owner, owner) == 0;
}

bool SetFolder(const char* name, uid_t owner, gid_t group, mode_t mode) {
  return chown(name, owner, group) == 0 && chmod(name, mode) == 0;
}

// Gives `folder` an ACL that lets the user `writer` write it (the mode's group bits become the
// mask: rwx), in the xattr layout the kernel keeps: version 2, then tag, permissions and id.
bool LetWrite(const char* folder, uid_t writer) {
  const uint16_t entries[][2] = {{0x01, 7}, {0x02, 7}, {0x04, 5}, {0x10, 7}, {0x20, 5}};
  const uint32_t ids[] = {0xFFFFFFFF, writer, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
  std::vector<unsigned char> bytes = {2, 0, 0, 0};
  for (size_t i = 0; i < std::size(entries); ++i) {
    for (const uint32_t value : {uint32_t{entries[i][0]}, uint32_t{entries[i][1]}}) {
      bytes.push_back(static_cast<unsigned char>(value));
      bytes.push_back(static_cast<unsigned char>(value >> 8));
    }
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back((ids[i] >> shift) & 0xFF);
  }
  return setxattr(folder, "system.posix_acl_access", bytes.data(), bytes.size(), 0) == 0;
}

// The working folder `bbs` and its neighbours under a fresh top folder: root's `root/` (0700,
// with root's 0600 `root/mystic.dat`) and the BBS user's `own/` (with its 0644 `own/real.dat`).
class PosixFileRightsTest : public testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give files and folders to other users";
    ASSERT_EQ(chmod(top_.path().c_str(), 0755), 0);
    ASSERT_EQ(mkdir("bbs", 0755), 0);
    ASSERT_EQ(mkdir("root", 0700), 0);
    ASSERT_EQ(mkdir("own", 0755), 0);
    ASSERT_TRUE(SetFolder("bbs", kUser, kUser, 0755) && SetFolder("own", kUser, kUser, 0755));
    ASSERT_TRUE(MakeOwnFile("root/mystic.dat", kRoot, kRoot, 0600));
    ASSERT_TRUE(MakeOwnFile("own/real.dat", kUser, kUser, 0644));
    ASSERT_EQ(chdir("bbs"), 0);
  }
  std::string Top(const char* name) const { return top_.path() + "/" + name; }

  TempDirectory top_;
};

// ---- the layouts ----

struct LayoutCase {
  const char* title;
  bool (*arrange)(const std::string& top);  // in the BBS folder, the working folder
  const char* report;                       // what the read-write and read-only opens give
  const char* file;                         // the file under the top folder they lead to
};

const LayoutCase kLayouts[] = {
    {"the_bbs_users_own_file",
     [](const std::string&) { return MakeOwnFile("MYSTIC.DAT", kUser, kUser, 0644); },
     "opened opened ", "bbs/MYSTIC.DAT"},
    {"the_bbs_users_link_to_its_own_file",
     [](const std::string& top) { return MakeLink(top + "/own/real.dat", "MYSTIC.DAT", kUser); },
     "opened opened ", "own/real.dat"},
    {"roots_link_to_the_bbs_users_file",
     [](const std::string& top) { return MakeLink(top + "/own/real.dat", "MYSTIC.DAT", kRoot); },
     "opened opened ", "own/real.dat"},
    {"roots_link_to_roots_own_file",
     [](const std::string& top) { return MakeLink(top + "/root/mystic.dat", "MYSTIC.DAT", kRoot); },
     "refused:5 refused:5 ", "root/mystic.dat"},
    // The BBS user could read it, and so may the run; not write it.
    {"roots_own_file_in_the_bbs_users_folder",
     [](const std::string&) { return MakeOwnFile("MYSTIC.DAT", kRoot, kRoot, 0644); },
     "refused:5 opened ", "bbs/MYSTIC.DAT"},
    {"the_bbs_users_file_in_roots_folder_the_bbs_group_writes",
     [](const std::string&) {
       return SetFolder(".", kRoot, kUser, 02775) && MakeOwnFile("MYSTIC.DAT", kUser, kUser, 0644);
     },
     "opened opened ", "bbs/MYSTIC.DAT"},
    {"roots_group_file_in_roots_folder_the_bbs_group_writes",
     [](const std::string&) {
       return SetFolder(".", kRoot, kUser, 02775) && MakeOwnFile("MYSTIC.DAT", kRoot, kUser, 0664);
     },
     "opened opened ", "bbs/MYSTIC.DAT"},
    {"hard_link_to_roots_file_in_roots_folder_the_bbs_group_writes",
     [](const std::string& top) {
       return SetFolder(".", kRoot, kUser, 02775) &&
              link((top + "/root/mystic.dat").c_str(), "MYSTIC.DAT") == 0;
     },
     "refused:5 refused:5 ", "root/mystic.dat"},
    // The group's rights are no single member's: a link to one member's private file is refused.
    {"link_to_a_members_private_file_in_a_folder_the_group_writes",
     [](const std::string& top) {
       return SetFolder(".", kRoot, kUser, 02775) &&
              MakeOwnFile(top + "/own/private.dat", kUser, kUser, 0600) &&
              MakeLink(top + "/own/private.dat", "MYSTIC.DAT", kUser);
     },
     "refused:5 refused:5 ", "own/private.dat"},
    {"roots_own_file_in_roots_own_folder",
     [](const std::string&) {
       return SetFolder(".", kRoot, kRoot, 0755) && MakeOwnFile("MYSTIC.DAT", kRoot, kRoot, 0644);
     },
     "opened opened ", "bbs/MYSTIC.DAT"},
    // An ACL's named user may write root's folder: its file there is judged as nobody's.
    {"roots_file_in_roots_folder_an_acl_lets_the_bbs_user_write",
     [](const std::string&) {
       return SetFolder(".", kRoot, kRoot, 0755) && LetWrite(".", kUser) &&
              MakeOwnFile("MYSTIC.DAT", kRoot, kRoot, 0600);
     },
     "refused:5 refused:5 ", "bbs/MYSTIC.DAT"},
    // Anyone may write the folder: nobody's rights, which may read the file but not write it.
    {"the_bbs_users_link_in_a_folder_anyone_writes",
     [](const std::string& top) {
       return SetFolder(".", kRoot, kRoot, 01777) &&
              MakeLink(top + "/own/real.dat", "MYSTIC.DAT", kUser);
     },
     "refused:5 opened ", "own/real.dat"},
};

void PrintTo(const LayoutCase& layout, std::ostream* out) {
  *out << layout.title;
}

class PosixFileLayoutTest : public PosixFileRightsTest,
                            public testing::WithParamInterface<LayoutCase> {};

TEST_P(PosixFileLayoutTest, ARootRunDoesWhatTheFoldersWritersMay) {
  ASSERT_TRUE(GetParam().arrange(top_.path()));
  const bool written = std::string(GetParam().report) == "opened opened ";
  EXPECT_EQ(OpenBothWays(), GetParam().report);
  EXPECT_EQ(ReadFile(Top(GetParam().file)), written ? kWritten : kBytes);
}

INSTANTIATE_TEST_SUITE_P(Layouts, PosixFileLayoutTest, testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.title); });

// ---- rights that cannot be taken ----

// Takes the capability `capability` out of the process's effective set.
bool DropCapability(int capability) {
  __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2] = {};
  if (syscall(SYS_capget, &header, data) != 0) return false;
  data[capability / 32].effective &= ~(1u << (capability % 32));
  return syscall(SYS_capset, &header, data) == 0;
}

struct RefusalCase {
  const char* title;
  bool (*prepare)();  // in the running child, before the opens
  const char* report;
};

const RefusalCase kRefusals[] = {
    {"control", [] { return true; }, "opened opened "},
    // setfsuid and setfsgid report nothing: without the capability they change nothing.
    {"setfsuid_refused", [] { return DropCapability(CAP_SETUID); }, "refused:5 refused:5 "},
    {"setfsgid_refused", [] { return setgroups(0, nullptr) == 0 && DropCapability(CAP_SETGID); },
     "refused:5 refused:5 "},
    {"setgroups_refused",
     [] {
       const gid_t groups[] = {0};
       return setgroups(1, groups) == 0 && DropCapability(CAP_SETGID);
     },
     "refused:5 refused:5 "},
};

// A user namespace that maps root alone, as a container's: the BBS user shows as the overflow id,
// an owner whose rights no one in there has. User-mode emulation runs threads of its own, and a
// process with threads cannot enter a new user namespace: there the end-to-end container runs,
// which start the emulator inside the namespace, stand for this case.
const RefusalCase kUnmappedOwner = {
    "owner_unmapped_in_a_user_namespace",
    [] {
      const std::string maps[][2] = {{"/proc/self/setgroups", "deny"},
                                     {"/proc/self/uid_map", "0 0 1"},
                                     {"/proc/self/gid_map", "0 0 1"}};
      if (unshare(CLONE_NEWUSER) != 0) return false;
      for (const auto& [file, text] : maps) {
        const int fd = open(file.c_str(), O_WRONLY);
        const bool ok =
            fd >= 0 && write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        if (fd >= 0) close(fd);
        if (!ok) return false;
      }
      return true;
    },
    "refused:5 refused:5 "};

std::vector<RefusalCase> RefusalCases() {
  std::vector<RefusalCase> cases(std::begin(kRefusals), std::end(kRefusals));
  if (!DUNROVIK_UNDER_EMULATION) cases.push_back(kUnmappedOwner);
  return cases;
}

void PrintTo(const RefusalCase& refusal, std::ostream* out) {
  *out << refusal.title;
}

class PosixFileRefusedRightsTest : public PosixFileRightsTest,
                                   public testing::WithParamInterface<RefusalCase> {};

// The BBS user's own file, which anyone may write (so that only the switch can refuse it), run
// by root: a switch that fails ends the open with access denied, and the file is never opened.
TEST_P(PosixFileRefusedRightsTest, ASwitchThatFailsOpensNothing) {
  ASSERT_TRUE(MakeOwnFile("MYSTIC.DAT", kUser, kUser, 0666));
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, "MYSTIC.DAT", IN_OPEN), 0);
  const ChildResult result = RunInChild(
      [] { return GetParam().prepare() ? OpenBothWays() : std::string("could not prepare"); });
  EXPECT_EQ(result.report, GetParam().report);
  struct inotify_event events[8];
  const bool opened = read(watch, events, sizeof events) > 0;
  EXPECT_EQ(opened, std::string(GetParam().report) == "opened opened ");
  EXPECT_EQ(ReadFile("MYSTIC.DAT"), opened ? kWritten : kBytes);
  close(watch);
}

INSTANTIATE_TEST_SUITE_P(Switches, PosixFileRefusedRightsTest, testing::ValuesIn(RefusalCases()),
                         [](const auto& info) { return std::string(info.param.title); });

}  // namespace
}  // namespace dunrovik
