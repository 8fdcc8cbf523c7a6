/*
 * Asks statx for a chosen set of fields and copies them into a plain struct stat, so callers need
 * not know which call answered; fstatat steps in only when statx itself is refused.
 */
#include "platform/posix/file_status.h"

#include <fcntl.h>
#include <sys/sysmacros.h>

#include <cerrno>

#include "platform/posix/refused_call.h"

namespace dunrovik {
namespace {

// Device numbers and block size need no bit here: statx fills them in regardless.
constexpr unsigned kWithoutTimes = STATX_TYPE | STATX_MODE | STATX_NLINK | STATX_UID | STATX_GID |
                                   STATX_INO | STATX_SIZE | STATX_BLOCKS;

// Clearing `to` first is what leaves the times at zero, since no line below sets them.
void CopyStatus(const struct statx& from, struct stat* to) {
  *to = {};
  to->st_dev = makedev(from.stx_dev_major, from.stx_dev_minor);
  to->st_ino = from.stx_ino;
  to->st_mode = from.stx_mode;
  to->st_nlink = from.stx_nlink;
  to->st_uid = from.stx_uid;
  to->st_gid = from.stx_gid;
  to->st_rdev = makedev(from.stx_rdev_major, from.stx_rdev_minor);
  to->st_size = static_cast<off_t>(from.stx_size);
  to->st_blksize = from.stx_blksize;
  to->st_blocks = static_cast<blkcnt_t>(from.stx_blocks);
}

}  // namespace

int LookAt(int folder, const char* name, int flags, struct stat* status) {
  struct statx found;
  if (statx(folder, name, flags, kWithoutTimes, &found) == 0) {
    CopyStatus(found, status);
    return 0;
  }
  // Any other error, such as ENOENT, is the answer about the file, so fstatat is not tried.
  if (!RefusedAsUnknown(errno)) return -1;
  // On this way the times are filled in, so no caller may count on zeros.
  return fstatat(folder, name, status, flags);
}

int LookAt(int fd, struct stat* status) {
  return LookAt(fd, "", AT_EMPTY_PATH, status);
}

}  // namespace dunrovik
