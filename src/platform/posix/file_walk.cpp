#include "platform/posix/file_walk.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <deque>
#include <vector>

#include "platform/posix/file_status.h"
#include "platform/posix/filesystem_owners.h"
#include "platform/posix/refused_call.h"

namespace dunrovik {
namespace {

constexpr int kHoldFlags = O_PATH | O_NOFOLLOW | O_CLOEXEC;

// Whether openat2 serves this process: decided by its first answer in each process, since a
// kernel without it answers ENOSYS and a sandbox's filter that does not know it answers EPERM or
// EINVAL, to every call alike. A child made by fork decides again: the decision is forgotten in
// it. Where that cannot be arranged, every step asks openat2 afresh.
struct Openat2Use {
  bool decided = false;
  bool serves = false;
};
Openat2Use openat2_use;

void ForgetOpenat2UseInChild() {
  openat2_use = {};
}
const bool kForgottenInChild = pthread_atfork(nullptr, nullptr, ForgetOpenat2UseInChild) == 0;

// Opens the single name `name` in `folder` without following it.
int OpenStep(int folder, const std::string& name, StepOpen step_open) {
  const bool undecided = !openat2_use.decided || !kForgottenInChild;
  if (step_open == StepOpen::kKernelChecked && (undecided || openat2_use.serves)) {
    open_how how = {};
    how.flags = kHoldFlags;
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const long fd = syscall(SYS_openat2, folder, name.c_str(), &how, sizeof how);
    if (undecided) openat2_use = {true, fd >= 0 || !RefusedAsUnknown(errno)};
    if (openat2_use.serves) return static_cast<int>(fd);
  }
  return openat(folder, name.c_str(), kHoldFlags);
}

// Puts the names of `path` in front of the names still to walk, in their order.
void PushNames(const std::string& path, std::deque<std::string>* names) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    const size_t slash = std::min(path.find('/', start), path.size());
    if (slash > start && path.compare(start, slash - start, ".") != 0) {
      parts.push_back(path.substr(start, slash - start));
    }
    start = slash + 1;
  }
  names->insert(names->begin(), parts.begin(), parts.end());
}

// The target text of the link that `link` (an O_PATH descriptor of the link itself) refers to.
int ReadHeldLink(int link, std::string* target) {
  char text[PATH_MAX];
  const ssize_t length = readlinkat(link, "", text, sizeof text);
  if (length < 0) return errno;
  if (static_cast<size_t>(length) == sizeof text) return ENAMETOOLONG;
  target->assign(text, static_cast<size_t>(length));
  return 0;
}

// Replaces the descriptor `*fd` by `replacement`.
void Replace(int* fd, int replacement) {
  if (*fd >= 0) close(*fd);
  *fd = replacement;
}

// A link met on the way: its owner, how its filesystem keeps owners, and that filesystem.
struct LinkMet {
  uid_t owner = 0;
  Owners owners = Owners::kKept;
  dev_t device = 0;
  bool confined() const { return owners != Owners::kKept; }
};

// The walk's state: the folder reached, the names still to walk, the links met, and what its
// first step found at the name (the entry itself, which the rights were chosen for).
struct Walk {
  int folder = -1;
  int start = -1;  // the folder the walk began in: the caller's, never closed here
  struct stat folder_status = {};
  std::deque<std::string> names;
  std::vector<LinkMet> links;
  int steps = 0;
  struct stat entry = {};
};

// Makes `fd` the folder the walk has reached, closing the one before unless it is the start.
void EnterFolder(Walk* walk, int fd) {
  if (walk->folder >= 0 && walk->folder != walk->start) close(walk->folder);
  walk->folder = fd;
}

// Whether a step may be on its filesystem: after a link on a filesystem that does not keep
// owners, off that filesystem only a folder that everyone may search, or a link (judged itself).
bool StaysConfined(const Walk& walk, const struct stat& status, bool last) {
  for (const LinkMet& link : walk.links) {
    if (!link.confined() || status.st_dev == link.device || S_ISLNK(status.st_mode)) continue;
    if (last || !S_ISDIR(status.st_mode) || (status.st_mode & S_IXOTH) == 0) return false;
  }
  return true;
}

// Follows the link `fd` (with `status`): puts its target's names in front, from the root for an
// absolute target. Returns 0 or the errno that ends the walk.
int FollowLink(Walk* walk, int fd, const struct stat& status) {
  std::string target;
  const int error =
      static_cast<int>(walk->links.size()) >= kLinkHopLimit ? ELOOP : ReadHeldLink(fd, &target);
  const Owners owners = OwnersOf(fd);
  close(fd);
  if (error != 0) return error;
  walk->links.push_back({status.st_uid, owners, status.st_dev});
  if (target.starts_with('/')) {
    EnterFolder(walk, open("/", kHoldFlags | O_DIRECTORY));
    if (walk->folder < 0 || fstat(walk->folder, &walk->folder_status) != 0) return errno;
    if (!StaysConfined(*walk, walk->folder_status, false)) return EACCES;
  }
  PushNames(target, &walk->names);
  return walk->names.empty() ? ENOENT : 0;  // a link to a folder itself is no data file
}

// Takes one step: the next name in the walk's folder. A link puts its target's names in front; a
// folder becomes the walk's folder; the last name ends the walk in `held`. Returns 0, or the
// errno that ends the walk (ENOENT for a name without an entry: nothing is created).
int Step(Walk* walk, StepOpen step_open, HeldFile* held) {
  const std::string name = walk->names.front();
  walk->names.pop_front();
  const bool last = walk->names.empty();
  const int fd = OpenStep(walk->folder, name, step_open);
  if (fd < 0) return errno;
  struct stat status;
  if (LookAt(fd, &status) != 0) {
    const int error = errno;
    close(fd);
    return error;
  }
  if (walk->steps++ == 0) walk->entry = status;
  if (!StaysConfined(*walk, status, last)) {
    close(fd);
    return EACCES;
  }
  if (S_ISLNK(status.st_mode)) return FollowLink(walk, fd, status);
  if (!last) {
    EnterFolder(walk, fd);
    walk->folder_status = status;
    return S_ISDIR(status.st_mode) ? 0 : ENOTDIR;
  }
  held->name = name;
  held->file = fd;
  held->status = status;
  held->folder_status = walk->folder_status;
  held->direct = walk->steps == 1;
  return 0;
}

// Whether the link may lead to `file` where the rights are the runner's own: when it belongs to
// the runner, to root or to the file's owner; on a filesystem whose owners are made up that
// tells nothing, and only the confinement holds.
bool MayLead(const LinkMet& link, const struct stat& file) {
  if (link.owners == Owners::kMadeUp) return true;
  return link.owner == geteuid() || link.owner == 0 || link.owner == file.st_uid;
}

// Whether no one but its owner could have given `file` the name it has in `folder`: the folder's
// owner owns the file and no one else may write the folder (with an ACL the group bits are its
// mask, so the mode alone decides).
bool NamedByTheFoldersOwner(const struct stat& file, const struct stat& folder) {
  return file.st_uid == folder.st_uid && (folder.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// What the kernel does not judge: a confined link's file stays on the link's filesystem; with the
// runner's own rights, the link rules and the rule for a file with more than one name.
int Judge(const Walk& walk, const HeldFile& held) {
  const struct stat& file = held.status;  // as the walk's last step found it just now
  for (const LinkMet& link : walk.links) {
    if (link.confined() && link.device != file.st_dev) return EACCES;
    if (!held.rights.switched && !MayLead(link, file)) return EACCES;
  }
  if (!held.rights.switched && S_ISREG(file.st_mode) && file.st_nlink > 1) {
    struct stat folder;
    if (fstat(held.folder, &folder) != 0) return errno;
    if (!NamedByTheFoldersOwner(file, folder)) return EACCES;
  }
  return 0;
}

// Walks `name` from `folder` (with `folder_status`) with `rights` into `held`; `entry` gets what
// the first step found.
int WalkWithRights(int folder, const struct stat& folder_status, const std::string& name,
                   const FileRights& rights, StepOpen step_open, HeldFile* held,
                   struct stat* entry) {
  held->Reset();
  held->rights = rights;
  RightsSwitch rights_switch;
  if (const int error = rights_switch.Take(rights)) return error;
  Walk walk;
  walk.folder = walk.start = folder;
  walk.folder_status = folder_status;
  PushNames(name, &walk.names);
  int error = 0;
  while (error == 0 && !walk.names.empty()) error = Step(&walk, step_open, held);
  held->folder = walk.folder;
  if (error == 0) error = Judge(walk, *held);
  if (rights_switch.GiveBack() != 0 && error == 0) error = EPERM;
  *entry = walk.entry;
  return error;
}

// Splits `path` into the folders before its last name ("" for none) and that name.
void SplitLastName(const std::string& path, std::string* folders, std::string* name) {
  const size_t slash = path.find_last_of('/');
  *folders = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  *name = slash == std::string::npos ? path : path.substr(slash + 1);
}

// Whether two looks at an entry show it alike as far as the choice of rights goes (ChooseRights
// reads nothing else of it), so that the rights chosen for the one hold for the other.
bool AsksTheSameRights(const struct stat& one, const struct stat& other) {
  return (one.st_mode & S_IFMT) == (other.st_mode & S_IFMT) && one.st_nlink == other.st_nlink &&
         one.st_uid == other.st_uid && one.st_gid == other.st_gid;
}

}  // namespace

HeldFile& HeldFile::operator=(HeldFile&& other) noexcept {
  if (this == &other) return *this;
  Reset();
  folder = other.folder;
  file = other.file;
  name = std::move(other.name);
  rights = other.rights;
  status = other.status;
  folder_status = other.folder_status;
  direct = other.direct;
  other.folder = other.file = -1;
  return *this;
}

void HeldFile::Reset() {
  Replace(&folder, -1);
  Replace(&file, -1);
  name.clear();
  rights = {};
  status = {};
  folder_status = {};
  direct = false;
}

// The rights are chosen for the entry at the name as it is now, and the walk's first step must
// find an entry that asks for the same rights; one that changed meanwhile is walked again once.
int HoldFile(int start, const std::string& path, HeldFile* held, StepOpen step_open) {
  held->Reset();
  std::string folders;
  std::string name;
  SplitLastName(path, &folders, &name);
  if (name.empty() || name == "." || name == "..") return ENOENT;
  const int folder =
      openat(start, folders.empty() ? "." : folders.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return errno;
  // The walk may end in `folder` itself: the held file then keeps it.
  int error = EAGAIN;
  for (int attempt = 0; attempt < 2 && error == EAGAIN; ++attempt) {
    struct stat folder_status;
    struct stat entry;
    if (fstat(folder, &folder_status) != 0 ||
        LookAt(folder, name.c_str(), AT_SYMLINK_NOFOLLOW, &entry) != 0) {
      error = errno;
      break;
    }
    const FileRights rights = ChooseRights(folder, folder_status, entry);
    struct stat walked;
    error = WalkWithRights(folder, folder_status, name, rights, step_open, held, &walked);
    if (error == 0 && !AsksTheSameRights(entry, walked) &&
        ChooseRights(folder, folder_status, walked) != rights) {
      error = EAGAIN;
    }
    if (error != 0 && held->folder == folder) held->folder = -1;  // not the held file's now
  }
  if (held->folder != folder) close(folder);
  if (error != 0) held->Reset();
  return error;
}

}  // namespace dunrovik
