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
// A symbolic link at the name is followed only when it belongs to the user the tool runs as, to
// root, or to the owner of the file it leads to (the kernel's protected-symlinks rule, here in
// every directory): whoever can replace the file in a BBS directory cannot turn a run as root
// against another user's file. Anything else is refused as access denied.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/file_port.h"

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
  template <typename Step>
  bool TransferAll(uint32_t count, uint32_t* transferred, Step step);
  // The path that Open uses for `name`: the entry FindFirst found for it, else the entry the
  // lookup finds now, else the name itself (a new file).
  std::string OpenPath(const char* name);

  uint32_t last_error_ = 0;
  FindHandle finds_issued_ = 0;
  std::string found_name_;   // the name of the last successful FindFirst
  std::string found_path_;   // and the entry it found
  std::vector<int> leased_;  // open descriptors that may hold a lease
};

// Looks `name` up: the exact name, else the single directory entry (of the name's directory) that
// matches it ignoring ASCII letter case; among several, the one first in byte order. Returns 0 and
// the path, or the errno of the failure (ENOENT when nothing matches).
int ResolveFileName(const char* name, std::string* path);

// A symbolic link as looked at without following it: its owner and the target it names.
struct LinkLook {
  uid_t owner = 0;
  std::string target;
};

// Looks at the symbolic link `base` in `directory` (a descriptor) through a descriptor of the link
// itself, so that the owner and the target belong to the same link whatever replaces it later.
// Judges the link on the file its target names now, without opening that file. Returns 0, EACCES
// when the link may not be followed, EINVAL when the entry is no link, else the errno.
int LookAtLink(int directory, const char* base, LinkLook* link);

// Opens what `link` leads to, resolved from `directory`, with open flags `flags`, never creating
// it, and keeps it only when the link may be followed to the file actually opened, so that a
// target swapped since the look is refused (EACCES). Returns 0 and the descriptor, else the errno.
int OpenThroughLink(int directory, const LinkLook& link, int flags, int* fd);

}  // namespace dunrovik
