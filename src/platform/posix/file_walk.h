// The way from a name to the data file, walked one name at a time and judged before anything is
// opened for reading or writing, with the rights of those who may write the folder that holds
// the name (see file_rights.h): for a run as root the file system user and group are switched to
// theirs for the walk and again for the open, so the kernel judges every folder on the way and
// the open's access mode as those users.
//
// Each step opens one name relative to the folder reached so far, without following it, as an
// O_PATH descriptor (which reads nothing, breaks no lease and opens no device). A symbolic link met
// on the way, at the end or as a folder on the way to a link's target, is read through its own
// descriptor and its target walked in turn, up to the kernel's limit of 40 links. What the kernel
// cannot judge is judged here:
// - on a filesystem that does not keep owners (FUSE, CIFS, 9p, FAT ...; and overlays, whose
//   layers may be such: see filesystem_owners.h), the owners shown tell nothing about who made a
//   link, so a link there leads only to a file on its own filesystem, and off it only through
//   folders that everyone may search;
// - where the rights are the runner's own (a run as another user, or root's in a root-owned folder
//   no one else may write), every link met belongs to the runner, to root or to the owner of the
//   file at the end (but on a filesystem that does not keep owners only the rule above holds),
//   and a regular file with more than one name belongs to the owner of the folder that holds the
//   name used, and no one else may write that folder.
// Only then is the file opened with the real access mode, through the same descriptor
// (/proc/self/fd), so what is opened is what was judged. Nothing but a regular file is opened
// for reading or writing: a FIFO, device or socket is never opened at all. Nothing is ever
// created: a name without an entry is not found.
// The steps use openat2 where it serves; where the kernel lacks it or a sandbox's filter refuses
// it, openat with O_NOFOLLOW, which the judging makes just as safe.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <utility>

#include "platform/posix/file_rights.h"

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

  int folder = -1;    // O_PATH descriptor of the folder that holds `name`
  std::string name;   // the last name of the walk
  int file = -1;      // O_PATH descriptor of the judged file
  FileRights rights;  // the rights it was walked with, and is opened with
  // The judged file as the walk found it (its type, device and number never change).
  struct stat status {};
  struct stat folder_status {};  // and its folder
  bool direct = false;           // the walk was one step: the name itself, no link on the way
};

// Walks `path` from the folder `start` (a descriptor, or AT_FDCWD) with the rights of the writers
// of the folder that holds its last name (the folders before it are the caller's choice, opened
// as the runner). Returns 0 and the held file; else EACCES for a refused link, hard link, folder
// or file, EPERM when the rights cannot be taken or given back, ENOENT (also for a name without
// an entry), ELOOP beyond the hop limit, EAGAIN when the entry keeps changing what rights it
// needs, or the errno of the failed step.
int HoldFile(int start, const std::string& path, HeldFile* held,
             StepOpen step_open = StepOpen::kKernelChecked);

// Opens the held file with `flags` (access mode and open flags, never O_CREAT) through its own
// descriptor, with the rights it was walked with. Anything but a regular file or a folder is not
// opened: `fd` is then a copy of its O_PATH descriptor, which tells its type and reads and writes
// nothing. A regular file without any write bit is refused for writing (EACCES), also to root.
// Where /proc is not mounted the name is opened again in its folder instead, but only in a folder
// that no one but the running user and root may change; elsewhere that is refused (EACCES), as the
// judged file could not be told from one swapped in. Returns 0 and the descriptor, else the errno
// (EPERM when the rights cannot be taken or given back).
int OpenHeldFile(HeldFile* held, int flags, int* fd);

}  // namespace dunrovik
