// The open of a held file, with the rights it was walked with: through a handle of its own where
// root's own rights serve, else through its own descriptor, or by its name where /proc is not
// mounted.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/posix/file_status.h"
#include "platform/posix/file_walk.h"
#include "platform/posix/proc_fd_path.h"

namespace dunrovik {
namespace {

void Replace(int* fd, int replacement) {
  if (*fd >= 0) close(*fd);
  *fd = replacement;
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

// Opens the held file through a handle of its own (name_to_handle_at, open_by_handle_at): the
// same file, found by its filesystem and not by a path, at less cost than /proc. The kernel allows
// it only with root's own rights (CAP_DAC_READ_SEARCH), on a filesystem that gives handles; it is
// decoded on the working folder's mount, so only a file on that mount is opened so. -1 when any of
// that fails: the caller then takes the way through /proc.
int OpenByHandle(const HeldFile& held, int flags) {
  if (held.rights.switched || geteuid() != 0) return -1;
  alignas(file_handle) unsigned char storage[sizeof(file_handle) + MAX_HANDLE_SZ];
  auto* handle = reinterpret_cast<file_handle*>(storage);
  handle->handle_bytes = MAX_HANDLE_SZ;
  int mount_id = -1;
  struct statx here;
  if (name_to_handle_at(held.file, "", handle, &mount_id, AT_EMPTY_PATH) != 0 ||
      statx(AT_FDCWD, "", AT_EMPTY_PATH, STATX_MNT_ID, &here) != 0 ||
      (here.stx_mask & STATX_MNT_ID) == 0 || here.stx_mnt_id != static_cast<uint64_t>(mount_id)) {
    return -1;
  }
  return open_by_handle_at(AT_FDCWD, handle, flags);
}

// Whether `fd` is the file `judged` (a file's device and number stay what they were).
bool IsTheFile(int fd, const struct stat& judged) {
  struct stat status;
  return LookAt(fd, &status) == 0 && status.st_dev == judged.st_dev &&
         status.st_ino == judged.st_ino;
}

// Opens the judged file through its O_PATH descriptor. Anything but a regular file or a folder
// is not opened: a copy of the O_PATH descriptor stands for it. A regular file that no one may
// write is refused for writing, to root too. Type and mode are those the walk has just found.
int Reopen(const HeldFile& held, int flags, int* fd) {
  const struct stat& status = held.status;
  if (!S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)) {
    *fd = fcntl(held.file, F_DUPFD_CLOEXEC, 0);
    return *fd < 0 ? errno : 0;
  }
  if ((flags & O_ACCMODE) != O_RDONLY && S_ISREG(status.st_mode) &&
      (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    return EACCES;
  }
  *fd = OpenByHandle(held, flags | O_CLOEXEC);
  if (*fd >= 0 && IsTheFile(*fd, held.status)) return 0;
  Replace(fd, open(ProcFdPath(held.file).c_str(), flags | O_CLOEXEC));
  if (*fd < 0 && errno == ENOENT && access("/proc/self/fd", F_OK) != 0) {
    *fd = OpenByName(held, flags | O_CLOEXEC);
  }
  if (*fd < 0) return errno;
  if (IsTheFile(*fd, held.status)) return 0;
  Replace(fd, -1);  // another file took the name meanwhile
  return EAGAIN;
}

}  // namespace

int OpenHeldFile(HeldFile* held, int flags, int* fd) {
  *fd = -1;
  RightsSwitch rights_switch;
  if (const int error = rights_switch.Take(held->rights)) return error;
  const int error = Reopen(*held, flags, fd);
  if (rights_switch.GiveBack() != 0) {
    Replace(fd, -1);
    return EPERM;
  }
  return error;
}

}  // namespace dunrovik
