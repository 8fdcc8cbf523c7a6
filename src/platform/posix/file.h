// The file port over POSIX files. Failures are reported as the Windows error codes with the same
// meaning (see WindowsCodeFromErrno), and the open is exclusive the way a Windows open without
// sharing is, as far as Linux allows:
// - a lease (write lease for read-write, read lease for read-only) refuses the open while another
//   process has the file open, and keeps other openers waiting while the tool works on it (until
//   ReleaseLeases, at most for the kernel's lease-break time; the break signal is ignored so it
//   cannot end the tool);
// - an exclusive flock and an open-file-description lock refuse the open while another process
//   holds a lock, and make every other locker fail while the tool holds the file.
// Lookups go by exact name first and then case-insensitively, as installations on Linux often keep
// the data file in lower case.
// The existence test, the walk and the open act with the rights of those who may write the BBS
// folder (see file_rights.h and file_walk.h): a run as root switches the file system user and
// group to theirs, so whoever can change a BBS folder cannot turn a run as root against a file
// that those users could not open themselves. Rights that cannot be taken, and whatever the walk
// refuses, are refused as access denied. Nothing is ever created: both opens open an existing
// file only, and a file gone since the existence test is not found. A write of the count is all or
// nothing: it is on the disk when the write reports success, and a write that fails part way, or
// whose flush fails, leaves the file's bytes and length as they were. Only a regular
// file is opened: for a FIFO, device or socket Open hands out a descriptor that stands for it
// without opening it, which FileType tells apart and which reads and writes nothing. A regular file
// without any write bit is read-only for every user, root included, as the read-only attribute is
// on Windows.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/file_port.h"
#include "platform/posix/file_walk.h"

namespace dunrovik {

inline constexpr uint32_t kAttributeNormal = 0x80;  // FILE_ATTRIBUTE_NORMAL
inline constexpr uint32_t kFileTypeUnknown = 0;
inline constexpr uint32_t kFileTypeCharacter = 2;
inline constexpr uint32_t kFileTypePipe = 3;

class PosixFilePort : public FilePort {
 public:
  // Ignores SIGXFSZ (a file-size limit then fails the write instead of ending the process) and
  // SIGIO (the default lease-break signal).
  PosixFilePort();

  uint32_t SetErrorMode(uint32_t /*mode*/) override { return 0; }
  void SetLastError(uint32_t code) override { last_error_ = code; }
  uint32_t GetLastError() override { return last_error_; }

  FindHandle FindFirst(const char* name, FindData* found) override;
  bool FindClose(FindHandle find) override;

  FileHandle Open(const char* name, FileAccess access) override;
  // The same lookup, walk and rights as Open, then O_RDONLY | O_NONBLOCK: no lease, flock or lock;
  // a lease another program holds refuses the open at once (a sharing violation) instead of holding
  // it until the lease is given up. A name without an entry is not found.
  FileHandle OpenSharedReadOnly(const char* name) override;
  uint32_t FileType(FileHandle file) override;
  uint32_t SetPosition(FileHandle file, int32_t low, int32_t* high) override;
  bool Read(FileHandle file, void* destination, uint32_t count, uint32_t* transferred) override;
  bool Write(FileHandle file, const void* source, uint32_t count, uint32_t* transferred) override;
  bool Close(FileHandle file) override;

  // Gives up the leases of the files still open, so that other programs' opens no longer wait on
  // the tool; the locks stay and keep a second run of the tool out. For when the tool's own file
  // operations are over but a file stays open (after a trapped failure, until the process ends).
  void ReleaseLeases();

 private:
  // Records the Windows code for `error_number` and returns false.
  bool Fail(int error_number);
  FileHandle OpenFailed(int error_number);
  // Keeps the file that a refused read-write open judged, for the read-only retry of `name`.
  void KeepForRetry(const char* name, HeldFile* held);
  template <typename Step>
  bool TransferAll(uint32_t count, uint32_t* transferred, Step step);
  // The path that Open uses for `name`: the entry FindFirst found for it while it is there, else
  // the entry the lookup finds now. Returns 0, or the errno (ENOENT when there is none); `held`
  // gets FindFirst's judged file where that still holds (see StillFound).
  int OpenPath(const char* name, std::string* path, HeldFile* held);
  bool StillFound(const struct stat& entry) const;

  uint32_t last_error_ = 0;
  FindHandle finds_issued_ = 0;
  std::string found_name_;       // the name of the last successful FindFirst
  std::string found_path_;       // and the entry it found
  HeldFile found_held_;          // and the file it judged there, until the next open
  std::vector<int> leased_;      // open descriptors that may hold a lease
  std::vector<int> writable_;    // open descriptors that Open opened for reading and writing
  std::vector<int> disk_files_;  // and those it opened on a regular file
  HeldFile retry_;               // the file of the last refused read-write open
  std::string retry_name_;       // and the name it was opened by
};

// Looks `name` up: the exact name, else the single directory entry (of the name's directory) that
// matches it ignoring ASCII letter case; among several, the one first in byte order. Only names
// are looked at (an entry is found without following it). Returns 0 and the path, or the errno of
// the failure (ENOENT when nothing matches).
int ResolveFileName(const char* name, std::string* path);

}  // namespace dunrovik
