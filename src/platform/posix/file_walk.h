// The way from a name to the data file, walked one name at a time and judged before anything is
// opened for reading or writing.
//
// Each step opens one name relative to the folder reached so far, without following it, as an
// O_PATH descriptor (which reads nothing, breaks no lease and opens no device). A symbolic link met
// on the way, at the end or as a folder on the way to a link's target, is read through its own
// descriptor and its target walked in turn, up to the kernel's limit of 40 links. The file reached
// at the end is judged on its own fstat:
// - every link met belongs to the user the tool runs as, to root, or to the owner of that file (the
//   kernel's protected-symlinks rule, here in every folder and for every link);
//   but on a filesystem that does not keep owners (FUSE, CIFS, 9p, FAT ...: see file_walk.cpp),
//   where any link may seem to be root's, a link leads only to a file on its own filesystem;
// - a regular file with more than one name belongs to the owner of the folder that holds the name
//   used, and no one else may write that folder (so a hard link that another user made to a file
//   of root's is refused, whatever the kernel's protected-hardlinks setting).
// Only then is the file opened with the real access mode, through the same descriptor
// (/proc/self/fd), so what is opened is what was judged. Nothing but a regular file is opened
// for reading or writing: a FIFO, device or socket is never opened at all.
// The steps use openat2 where it serves; where the kernel lacks it or a sandbox's filter refuses
// it, openat with O_NOFOLLOW, which the judging makes just as safe.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>

namespace dunrovik {

inline constexpr int kLinkHopLimit = 40;  // the kernel's own limit of links in one lookup

// How one step of the walk is opened. Both refuse to follow anything.
enum class StepOpen {
  kKernelChecked,  // openat2 with RESOLVE_NO_SYMLINKS, or openat where openat2 does not serve
  kPortable,       // openat with O_NOFOLLOW only
};

// A file found and judged, not opened. Owns its descriptors.
class HeldFile {
 public:
  HeldFile() = default;
  ~HeldFile() { Reset(); }
  HeldFile(HeldFile&& other) noexcept { *this = std::move(other); }
  HeldFile& operator=(HeldFile&& other) noexcept;
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  void Reset();

  int folder = -1;   // O_PATH descriptor of the folder that holds `name`
  std::string name;  // the last name of the walk
  int file = -1;     // O_PATH descriptor of the judged file; -1 when `name` has no entry yet
};

// Walks `path` from the folder `start` (a descriptor, or AT_FDCWD). Returns 0 and the held file;
// with no entry at the end (`file` -1) only when no link was followed, so nothing is ever created
// through a link. Else EACCES for a refused link or hard link, ENOENT, ELOOP beyond the hop limit,
// or the errno of the failed step.
int HoldFile(int start, const std::string& path, HeldFile* held,
             StepOpen step_open = StepOpen::kKernelChecked);

// Opens the held file with `flags` (access mode and open flags, never O_CREAT) through its own
// descriptor. Anything but a regular file or a folder is not opened: `fd` is then a copy of its
// O_PATH descriptor, which tells its type and reads and writes nothing. A regular file without
// any write bit is refused for writing (EACCES), also to root. Where /proc is not mounted the name
// is opened again in its folder instead, but only in a folder that no one but the running user and
// root may change; elsewhere that is refused (EACCES), as the judged file could not be told from
// one swapped in. A held name without an entry is created (exclusively); when another process
// created it first (EEXIST), the new entry is held and judged like any other, then opened. Returns
// 0 and the descriptor, with `existed` false for a new file, else the errno.
int OpenHeldFile(HeldFile* held, int flags, int* fd, bool* existed);

}  // namespace dunrovik
