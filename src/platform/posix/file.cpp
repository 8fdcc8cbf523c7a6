#include "platform/posix/file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/posix/error_codes.h"
#include "platform/posix/file_status.h"
#include "platform/posix/file_walk.h"
#include "platform/posix/file_write.h"
#include "platform/posix/signals.h"

namespace dunrovik {
namespace {

bool IsValid(FileHandle file) {
  return file >= 0 && file <= INT32_MAX;
}
int Fd(FileHandle file) {
  return static_cast<int>(file);
}

// 32 when another process holds the file (open or locked), else 0. Holds that a filesystem or an
// ownership rule refuses are skipped: they protect nothing there.
// `regular` tells whether the file is a regular one (the walk has seen its type).
uint32_t HoldExclusively(int fd, FileAccess access, bool regular) {
  const bool writing = access == FileAccess::kReadWrite;
  if (regular && fcntl(fd, F_SETLEASE, writing ? F_WRLCK : F_RDLCK) != 0 &&
      (errno == EAGAIN || errno == EBUSY)) {
    return kWindowsSharingViolation;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) return kWindowsSharingViolation;
  struct flock whole_file = {};
  whole_file.l_type = writing ? F_WRLCK : F_RDLCK;
  whole_file.l_whence = SEEK_SET;
  if (regular && fcntl(fd, F_OFD_SETLK, &whole_file) != 0 && (errno == EAGAIN || errno == EACCES)) {
    return kWindowsSharingViolation;
  }
  return 0;
}

// Opened non-blocking so that another process's lease cannot stall the open. The open sets no
// other status flag, so clearing them all clears just that one.
void MakeBlocking(int fd) {
  fcntl(fd, F_SETFL, 0);
}

// True for the O_PATH descriptor that stands for a FIFO, device or socket (see OpenHeldFile).
bool StandsIn(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  return flags >= 0 && (flags & O_PATH) != 0;
}

// Whether two looks (without times) show the same file with the same type, mode, owners and
// number of names.
bool SameFileAlike(const struct stat& one, const struct stat& other) {
  return one.st_dev == other.st_dev && one.st_ino == other.st_ino && one.st_mode == other.st_mode &&
         one.st_nlink == other.st_nlink && one.st_uid == other.st_uid && one.st_gid == other.st_gid;
}

// Whether two looks show the same folder, unchanged (its change time moves with any change of
// owner, mode or ACL, and with every entry added or removed).
bool SameFolderUnchanged(const struct stat& one, const struct stat& other) {
  return one.st_dev == other.st_dev && one.st_ino == other.st_ino &&
         one.st_ctim.tv_sec == other.st_ctim.tv_sec && one.st_ctim.tv_nsec == other.st_ctim.tv_nsec;
}

// Whether a walk's failure says that there is no data file at the name (as a lookup that finds
// nothing says it), rather than that the file there is refused to the run's rights.
bool FindsNothing(int error) {
  return error != EACCES && error != EPERM && error != EAGAIN;
}

}  // namespace

PosixFilePort::PosixFilePort() {
  IgnoreSignal(SIGXFSZ);
  IgnoreSignal(SIGIO);
}

bool PosixFilePort::Fail(int error_number) {
  last_error_ = WindowsCodeFromErrno(error_number);
  return false;
}

// The existence test walks to the file as the open does, with the same rights: a name whose way
// ends nowhere is not found; one that those rights may not follow or open is found, and the open
// then reports the refusal.
FindHandle PosixFilePort::FindFirst(const char* name, FindData* found) {
  std::string path;
  HeldFile held;
  int error = ResolveFileName(name, &path);
  if (error == 0) error = HoldFile(AT_FDCWD, path, &held);
  if (error != 0 && FindsNothing(error)) {
    Fail(error);
    return kInvalidFindHandle;
  }
  found->attributes =
      error == 0 && S_ISDIR(held.status.st_mode) ? kAttributeDirectory : kAttributeNormal;
  found_name_ = name;
  found_path_ = path;
  found_held_ = std::move(held);
  return ++finds_issued_;
}

bool PosixFilePort::FindClose(FindHandle find) {
  if (find > 0 && find <= finds_issued_) return true;
  last_error_ = kWindowsInvalidHandle;
  return false;
}

int PosixFilePort::OpenPath(const char* name, std::string* path, HeldFile* held) {
  struct stat status;
  if (found_name_ == name &&
      LookAt(AT_FDCWD, found_path_.c_str(), AT_SYMLINK_NOFOLLOW, &status) == 0) {
    *path = found_path_;
    if (StillFound(status)) *held = std::move(found_held_);
    found_held_.Reset();
    return 0;
  }
  found_held_.Reset();
  return ResolveFileName(name, path);
}

// The existence test's walk still holds for the open when it was a single step to a name in the
// current folder, the name still shows the same file with the same type, mode, owners and number
// of names, and the folder has not changed at all since (same change time: same owners, mode and
// ACL): the rights to choose and the judgement are the same.
bool PosixFilePort::StillFound(const struct stat& entry) const {
  const HeldFile& held = found_held_;
  struct stat folder;
  return held.file >= 0 && held.direct && found_path_.find('/') == std::string::npos &&
         SameFileAlike(entry, held.status) && fstat(held.folder, &folder) == 0 &&
         SameFolderUnchanged(folder, held.folder_status);
}

FileHandle PosixFilePort::Open(const char* name, FileAccess access) {
  const bool writing = access == FileAccess::kReadWrite;
  HeldFile held;
  // The read-only retry opens the very file that the read-write attempt judged.
  if (!writing && retry_name_ == name) held = std::move(retry_);
  retry_.Reset();
  retry_name_.clear();
  if (held.folder < 0) {
    std::string path;
    int error = OpenPath(name, &path, &held);
    if (error == 0 && held.folder < 0) error = HoldFile(AT_FDCWD, path, &held);
    if (error != 0) return OpenFailed(error);  // gone since the existence test: nothing created
  }
  int fd = -1;
  const int flags = (writing ? O_RDWR : O_RDONLY) | O_NOCTTY | O_NONBLOCK;
  uint32_t refusal = 0;  // EWOULDBLOCK (another process's lease) is a sharing violation too
  if (const int error = OpenHeldFile(&held, flags, &fd)) {
    refusal = WindowsCodeFromErrno(error);
  } else {
    MakeBlocking(fd);
    refusal = HoldExclusively(fd, access, S_ISREG(held.status.st_mode));
    if (refusal != 0) close(fd);
  }
  if (refusal != 0) {
    if (writing) KeepForRetry(name, &held);
    last_error_ = refusal;
    return kInvalidFileHandle;
  }
  leased_.push_back(fd);
  if (writing) writable_.push_back(fd);
  if (S_ISREG(held.status.st_mode)) disk_files_.push_back(fd);
  last_error_ = 0;
  return fd;
}

FileHandle PosixFilePort::OpenSharedReadOnly(const char* name) {
  std::string path;
  HeldFile held;
  int fd = -1;
  int error = OpenPath(name, &path, &held);
  if (error == 0 && held.folder < 0) error = HoldFile(AT_FDCWD, path, &held);
  if (error == 0) error = OpenHeldFile(&held, O_RDONLY | O_NOCTTY | O_NONBLOCK, &fd);
  if (error != 0) return OpenFailed(error);  // a name without an entry: nothing is created
  last_error_ = 0;
  return fd;
}

FileHandle PosixFilePort::OpenFailed(int error_number) {
  Fail(error_number);
  return kInvalidFileHandle;
}

void PosixFilePort::KeepForRetry(const char* name, HeldFile* held) {
  retry_ = std::move(*held);
  retry_name_ = name;
}

uint32_t PosixFilePort::FileType(FileHandle file) {
  if (IsValid(file) && std::ranges::count(disk_files_, Fd(file)) > 0) return kFileTypeDisk;
  struct stat status;
  if (!IsValid(file) || LookAt(Fd(file), &status) != 0) {
    Fail(IsValid(file) ? errno : EBADF);
    return kFileTypeUnknown;
  }
  if (S_ISREG(status.st_mode)) return kFileTypeDisk;
  if (S_ISCHR(status.st_mode)) return kFileTypeCharacter;
  if (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode)) return kFileTypePipe;
  return kFileTypeUnknown;
}

uint32_t PosixFilePort::SetPosition(FileHandle file, int32_t low, int32_t* high) {
  // Without a high part the low part is a signed distance, as SetFilePointer takes it.
  const int64_t offset =
      high == nullptr
          ? low
          : static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(*high)) << 32) |
                                 static_cast<uint32_t>(low));
  if (offset < 0) {
    last_error_ = kWindowsNegativeSeek;
    return kInvalidSetFilePointer;
  }
  if (!IsValid(file)) {
    Fail(EBADF);
    return kInvalidSetFilePointer;
  }
  const off_t position = lseek(Fd(file), offset, SEEK_SET);
  // A pipe, terminal or socket has no file pointer (nor has the descriptor standing for one);
  // Windows quietly ignores a move on such a handle, and so does this port. Telling it from a disk
  // file is the caller's job (FileType).
  if (position < 0 && (errno == ESPIPE || StandsIn(Fd(file)))) return static_cast<uint32_t>(low);
  if (position < 0) {
    Fail(errno);
    return kInvalidSetFilePointer;
  }
  if (high != nullptr) *high = static_cast<int32_t>(static_cast<uint64_t>(position) >> 32);
  return static_cast<uint32_t>(position);
}

// Repeats `step` (a read of the bytes from `done` on) until `count` bytes have moved, the
// file ends or nothing more fits (a step of 0), or a failure other than an interruption.
template <typename Step>
bool PosixFilePort::TransferAll(uint32_t count, uint32_t* transferred, Step step) {
  uint32_t done = 0;
  bool ok = true;
  while (ok && done < count) {
    const ssize_t n = step(done);
    if (n == 0) break;
    if (n > 0) {
      done += static_cast<uint32_t>(n);
    } else if (errno != EINTR) {
      ok = Fail(errno);
    }
  }
  if (transferred != nullptr) *transferred = done;
  return ok;
}

bool PosixFilePort::Read(FileHandle file, void* destination, uint32_t count,
                         uint32_t* transferred) {
  auto* bytes = static_cast<char*>(destination);
  if (transferred != nullptr) *transferred = 0;
  if (!IsValid(file)) return Fail(EBADF);
  return TransferAll(count, transferred,
                     [&](uint32_t done) { return read(Fd(file), bytes + done, count - done); });
}

bool PosixFilePort::Write(FileHandle file, const void* source, uint32_t count,
                          uint32_t* transferred) {
  if (transferred != nullptr) *transferred = 0;
  // A descriptor that Open opened for writing needs no asking.
  const bool opened_writable = IsValid(file) && std::ranges::count(writable_, Fd(file)) > 0;
  const int flags = opened_writable ? O_RDWR : IsValid(file) ? fcntl(Fd(file), F_GETFL) : -1;
  if (flags < 0) return Fail(IsValid(file) ? errno : EBADF);
  if ((flags & O_ACCMODE) == O_RDONLY) {
    last_error_ = kWindowsAccessDenied;  // a handle opened for reading only, as Windows says
    return false;
  }
  const WriteResult result = WriteDurably(Fd(file), source, count);
  if (transferred != nullptr) *transferred = static_cast<uint32_t>(result.written);
  return result.error == 0 || Fail(result.error);
}

bool PosixFilePort::Close(FileHandle file) {
  if (!IsValid(file)) return Fail(EBADF);
  std::erase(leased_, Fd(file));
  std::erase(writable_, Fd(file));
  std::erase(disk_files_, Fd(file));
  // Linux releases the descriptor even when close reports EINTR.
  if (close(Fd(file)) != 0 && errno != EINTR) return Fail(errno);
  return true;
}

void PosixFilePort::ReleaseLeases() {
  for (const int fd : leased_) fcntl(fd, F_SETLEASE, F_UNLCK);
  leased_.clear();
}

}  // namespace dunrovik
