// Whose rights a run as root uses to find, walk to and open the data file, and the switch of the
// file system user and group to them, so that the kernel itself judges every folder on the way
// and the open's access mode as those users.
//
// Parts: FolderWriters (who may write a folder: its mode, and an ACL's named users and groups);
// ChooseRights (the rule below); RightsSwitch (the checked switch and the way back).
//
// The rule, for the entry at the name in its folder:
// - a regular file with one name: its owner's rights (uid and the file's group), unless root owns
//   it and someone other than root may write the folder; then as for a link;
// - a link, an extra name or anything else: the rights that every writer of the folder has: the
//   folder owner's (uid and the folder's group) when only the owner may write it; the folder
//   group's (with a user that owns nothing) when its group may too; nobody's when anyone may, or
//   when an ACL lets named users or groups write it;
// - in a root-owned folder that no one else may write, root's own rights (no switch): there the
//   link rules of the walk judge links and extra names.
// A run as another user keeps its own rights: it cannot switch, and the kernel judges it anyway.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <vector>

namespace dunrovik {

enum class Writers {
  kRootAlone,  // a root-owned folder that no one else may write
  kOwner,      // only its (non-root) owner may write it
  kGroup,      // its group may write it too
  kAnyone,     // others, or users and groups named in an ACL, may write it
};

struct FileRights {
  bool switched = false;  // false: the runner's own rights
  uid_t uid = 0;
  gid_t gid = 0;
  bool operator==(const FileRights&) const = default;
};

// Who may write `folder` (`folder_fd` an O_PATH descriptor of it, for its ACL).
Writers FolderWriters(int folder_fd, const struct stat& folder);

// The rights for `entry` (as lstat shows it) in `folder`.
FileRights ChooseRights(int folder_fd, const struct stat& folder, const struct stat& entry);

// Switches the calling thread's file system user and group (supplementary groups cleared) and
// back, checking every step: setfsuid and setfsgid report nothing, so each is called again and
// its answer compared. Rights that a user namespace does not map cannot be taken.
class RightsSwitch {
 public:
  RightsSwitch() = default;
  ~RightsSwitch() { GiveBack(); }
  RightsSwitch(const RightsSwitch&) = delete;
  RightsSwitch& operator=(const RightsSwitch&) = delete;

  // 0 when `rights` are in effect (nothing to do for the runner's own), else EPERM with the
  // runner's rights kept.
  int Take(const FileRights& rights);
  // Back to the runner's rights. 0, or EPERM when the way back failed.
  int GiveBack();

 private:
  bool taken_ = false;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
  std::vector<gid_t> groups_;
};

}  // namespace dunrovik
