#include "platform/posix/file_walk.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <deque>
#include <vector>

namespace dunrovik {
namespace {

constexpr int kHoldFlags = O_PATH | O_NOFOLLOW | O_CLOEXEC;

// Whether openat2 serves this process: decided by its first answer in each process, since a
// kernel without it answers ENOSYS and a sandbox's filter that does not know it answers EPERM or
// EINVAL, to every call alike.
struct Openat2Use {
  pid_t decided_in = 0;  // the process that decided; a child decides again
  bool serves = false;
};
Openat2Use openat2_use;

bool RefusedAsUnknown(int error) {
  return error == ENOSYS || error == EPERM || error == EINVAL;
}

// Opens the single name `name` in `folder` without following it.
int OpenStep(int folder, const std::string& name, StepOpen step_open) {
  const bool undecided = openat2_use.decided_in != getpid();
  if (step_open == StepOpen::kKernelChecked && (undecided || openat2_use.serves)) {
    open_how how = {};
    how.flags = kHoldFlags;
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const long fd = syscall(SYS_openat2, folder, name.c_str(), &how, sizeof how);
    if (undecided) openat2_use = {getpid(), fd >= 0 || !RefusedAsUnknown(errno)};
    if (openat2_use.serves) return static_cast<int>(fd);
  }
  return openat(folder, name.c_str(), kHoldFlags);
}

// Filesystems that do not keep an owner per file in the kernel: FUSE (ntfs-3g, bindfs, sshfs,
// virtiofs), CIFS and SMB2, 9p, vboxsf, and FAT, exFAT and NTFS, whose owners come from mount
// options. The owner of a link there tells nothing about who made it.
bool OwnersAreMadeUp(int fd) {
  constexpr uint32_t kMadeUpOwners[] = {
      0x65735546,  // FUSE
      0xFF534D42,  // CIFS
      0xFE534D42,  // SMB2
      0x517B,      // SMB
      0x01021997,  // 9p
      0x786F4256,  // vboxsf
      0x4D44,      // FAT
      0x2011BAB0,  // exFAT
      0x5346544E,  // NTFS, NTFS3
  };
  struct statfs filesystem;
  if (fstatfs(fd, &filesystem) != 0) return true;  // unknown: judged the stricter way
  return std::ranges::find(kMadeUpOwners, static_cast<uint32_t>(filesystem.f_type)) !=
         std::end(kMadeUpOwners);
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

// A link met on the way: its owner, and on a filesystem whose owners are made up, its
// filesystem, which the walk must then not leave.
struct LinkMet {
  uid_t owner = 0;
  bool confined = false;
  dev_t device = 0;
};

// The walk's state: the folder reached, the names still to walk, the links met.
struct Walk {
  int folder = -1;
  std::deque<std::string> names;
  std::vector<LinkMet> links;
};

// Takes one step: the next name in the walk's folder. A link puts its target's names in front
// (from the root for an absolute target); a folder becomes the walk's folder; the last name ends
// the walk in `held`. Returns 0, or the errno that ends the walk.
int Step(Walk* walk, StepOpen step_open, HeldFile* held) {
  const std::string name = walk->names.front();
  walk->names.pop_front();
  const bool last = walk->names.empty();
  const int fd = OpenStep(walk->folder, name, step_open);
  if (fd < 0) {
    if (errno != ENOENT || !last || !walk->links.empty()) return errno;
    held->name = name;  // no entry: one may be created here
    return 0;
  }
  struct stat status;
  if (fstat(fd, &status) != 0) {
    const int error = errno;
    close(fd);
    return error;
  }
  if (S_ISLNK(status.st_mode)) {
    std::string target;
    const int error =
        static_cast<int>(walk->links.size()) >= kLinkHopLimit ? ELOOP : ReadHeldLink(fd, &target);
    const bool confined = OwnersAreMadeUp(fd);
    close(fd);
    if (error != 0) return error;
    walk->links.push_back({status.st_uid, confined, status.st_dev});
    if (target.starts_with('/')) Replace(&walk->folder, open("/", kHoldFlags | O_DIRECTORY));
    if (walk->folder < 0) return errno;
    PushNames(target, &walk->names);
    return walk->names.empty() ? ENOENT : 0;  // a link to a folder itself is no data file
  }
  if (!last) {
    Replace(&walk->folder, fd);
    return S_ISDIR(status.st_mode) ? 0 : ENOTDIR;
  }
  held->name = name;
  held->file = fd;
  return 0;
}

// Whether the link may lead to `file`: on a filesystem whose owners are made up, only when the
// file is on that filesystem; elsewhere when it belongs to the runner, to root or to the file's
// owner.
bool MayLead(const LinkMet& link, const struct stat& file) {
  if (link.confined) return link.device == file.st_dev;
  return link.owner == geteuid() || link.owner == 0 || link.owner == file.st_uid;
}

// Whether no one but its owner could have given `file` the name it has in `folder`: the folder's
// owner owns the file and no one else may write the folder (with an ACL the group bits are its
// mask, so the mode alone decides).
bool NamedByTheFoldersOwner(const struct stat& file, const struct stat& folder) {
  return file.st_uid == folder.st_uid && (folder.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The rule for the links met on the way and for a file with more than one name.
int Judge(const std::vector<LinkMet>& links, const HeldFile& held) {
  if (held.file < 0) return 0;
  struct stat file;
  struct stat folder;
  if (fstat(held.file, &file) != 0 || fstat(held.folder, &folder) != 0) return errno;
  for (const LinkMet& link : links) {
    if (!MayLead(link, file)) return EACCES;
  }
  if (S_ISREG(file.st_mode) && file.st_nlink > 1 && !NamedByTheFoldersOwner(file, folder)) {
    return EACCES;
  }
  return 0;
}

// True when no one but the running user and root may change the entries of `folder`.
bool OnlyTheRunnerChanges(int folder) {
  struct stat status;
  return fstat(folder, &status) == 0 && (status.st_uid == geteuid() || status.st_uid == 0) &&
         (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Opens the held file again by its name in its folder, for a system without /proc.
int OpenByName(const HeldFile& held, int flags) {
  if (!OnlyTheRunnerChanges(held.folder)) {
    errno = EACCES;
    return -1;
  }
  return openat(held.folder, held.name.c_str(), flags | O_NOFOLLOW);
}

bool SameFile(int first, int second) {
  struct stat a;
  struct stat b;
  return fstat(first, &a) == 0 && fstat(second, &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

// Opens the judged file through its O_PATH descriptor. Anything but a regular file or a folder
// is not opened: a copy of the O_PATH descriptor stands for it. A regular file that no one may
// write is refused for writing, to root too.
int Reopen(const HeldFile& held, int flags, int* fd) {
  struct stat status;
  if (fstat(held.file, &status) != 0) return errno;
  if (!S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)) {
    *fd = fcntl(held.file, F_DUPFD_CLOEXEC, 0);
    return *fd < 0 ? errno : 0;
  }
  if ((flags & O_ACCMODE) != O_RDONLY && S_ISREG(status.st_mode) &&
      (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    return EACCES;
  }
  char path[32];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", held.file);
  *fd = open(path, flags | O_CLOEXEC);
  if (*fd < 0 && errno == ENOENT && access("/proc/self/fd", F_OK) != 0) {
    *fd = OpenByName(held, flags | O_CLOEXEC);
  }
  if (*fd < 0) return errno;
  if (SameFile(*fd, held.file)) return 0;
  Replace(fd, -1);  // another file took the name meanwhile
  return EAGAIN;
}

}  // namespace

HeldFile& HeldFile::operator=(HeldFile&& other) noexcept {
  if (this == &other) return *this;
  Reset();
  folder = other.folder;
  file = other.file;
  name = std::move(other.name);
  other.folder = other.file = -1;
  return *this;
}

void HeldFile::Reset() {
  Replace(&folder, -1);
  Replace(&file, -1);
  name.clear();
}

int HoldFile(int start, const std::string& path, HeldFile* held, StepOpen step_open) {
  held->Reset();
  Walk walk;
  walk.folder = openat(start, path.starts_with('/') ? "/" : ".", kHoldFlags | O_DIRECTORY);
  if (walk.folder < 0) return errno;
  PushNames(path, &walk.names);
  int error = walk.names.empty() ? ENOENT : 0;
  while (error == 0 && !walk.names.empty()) error = Step(&walk, step_open, held);
  held->folder = walk.folder;
  if (error == 0) error = Judge(walk.links, *held);
  if (error != 0) held->Reset();
  return error;
}

int OpenHeldFile(HeldFile* held, int flags, int* fd, bool* existed) {
  *existed = held->file >= 0;
  if (*existed) return Reopen(*held, flags, fd);
  *fd = openat(held->folder, held->name.c_str(), flags | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (*fd >= 0) return 0;
  if (errno != EEXIST) return errno;
  // Another process created the name first: what it made is judged like any found file.
  HeldFile found;
  if (const int error = HoldFile(held->folder, held->name, &found)) return error;
  if (found.file < 0) return EAGAIN;  // gone again: another process is changing the entry
  *held = std::move(found);
  *existed = true;
  return Reopen(*held, flags, fd);
}

}  // namespace dunrovik
