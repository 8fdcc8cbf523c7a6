#include "platform/posix/file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/posix/error_codes.h"
#include "platform/posix/signals.h"
#include "platform/posix/write_loop.h"

namespace dunrovik {
namespace {

bool IsValid(FileHandle file) {
  return file >= 0 && file <= INT32_MAX;
}
int Fd(FileHandle file) {
  return static_cast<int>(file);
}

// The entry of `directory` equal to `base` ignoring case; the first in byte order among several.
int FindIgnoringCase(const std::string& directory, const char* base, std::string* entry) {
  DIR* listing = opendir(directory.c_str());
  if (listing == nullptr) return errno;
  entry->clear();
  bool found = false;
  while (const dirent* item = readdir(listing)) {
    if (strcasecmp(item->d_name, base) != 0) continue;
    if (!found || std::strcmp(item->d_name, entry->c_str()) < 0) *entry = item->d_name;
    found = true;
  }
  closedir(listing);
  return found ? 0 : ENOENT;
}

// 32 when another process holds the file (open or locked), else 0. Holds that a filesystem or an
// ownership rule refuses are skipped: they protect nothing there.
uint32_t HoldExclusively(int fd, FileAccess access) {
  struct stat status;
  const bool regular = fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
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

// Opened non-blocking so that neither a FIFO nor another process's lease can stall the open;
// only a FIFO stays non-blocking, so its reads cannot hang.
void MakeBlockingUnlessFifo(int fd) {
  struct stat status;
  if (fstat(fd, &status) == 0 && S_ISFIFO(status.st_mode)) return;
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

// The rule for following a symbolic link to the data file: the link belongs to the user the tool
// runs as, to root, or to the owner of the file it leads to.
bool MayFollow(uid_t link_owner, const struct stat& leads_to) {
  return link_owner == geteuid() || link_owner == 0 || link_owner == leads_to.st_uid;
}

// The target text of the link that `held` (an O_PATH descriptor of the link itself) refers to.
int ReadHeldLink(int held, std::string* target) {
  char text[PATH_MAX];
  const ssize_t length = readlinkat(held, "", text, sizeof text);
  if (length < 0) return errno;
  if (static_cast<size_t>(length) == sizeof text) return ENAMETOOLONG;
  target->assign(text, static_cast<size_t>(length));
  return 0;
}

// Opens `base` in `directory`: the entry itself when it is no symbolic link, what a link leads to
// when it may be followed, and a new file only where there is no entry at all. Returns 0 and the
// descriptor, with `existed` false for a new file, else the errno.
int OpenInDirectory(int directory, const char* base, int flags, int* fd, bool* existed) {
  *existed = true;
  *fd = openat(directory, base, flags | O_NOFOLLOW);
  if (*fd >= 0) return 0;
  if (errno == ENOENT) {
    *existed = false;
    // O_EXCL creates neither through a link nor over an entry that appeared meanwhile.
    *fd = openat(directory, base, flags | O_CREAT | O_EXCL, 0666);
    return *fd >= 0 ? 0 : errno;
  }
  if (errno != ELOOP) return errno;  // ELOOP: the entry is a symbolic link
  LinkLook link;
  const int error = LookAtLink(directory, base, &link);
  if (error == EINVAL) return EAGAIN;  // no longer a link: another process is changing the entry
  return error != 0 ? error : OpenThroughLink(directory, link, flags, fd);
}

// OpenInDirectory for a path, in the directory the path names.
int OpenEntry(const std::string& path, int flags, int* fd, bool* existed) {
  const size_t slash = path.rfind('/');
  const std::string directory_name = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  const int directory = open(directory_name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (directory < 0) return errno;
  const int error = OpenInDirectory(directory, base.c_str(), flags, fd, existed);
  close(directory);
  return error;
}

}  // namespace

int LookAtLink(int directory, const char* base, LinkLook* link) {
  const int held = openat(directory, base, O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (held < 0) return errno;
  struct stat status;
  int error = fstat(held, &status) != 0 ? errno : S_ISLNK(status.st_mode) ? 0 : EINVAL;
  if (error == 0) error = ReadHeldLink(held, &link->target);
  close(held);
  if (error != 0) return error;
  link->owner = status.st_uid;
  // Judged before anything is opened, so that a refused link opens nothing (no lease break, no
  // device opened); OpenThroughLink judges again on what it opens.
  struct stat leads_to;
  if (fstatat(directory, link->target.c_str(), &leads_to, 0) != 0) return errno;
  return MayFollow(link->owner, leads_to) ? 0 : EACCES;
}

int OpenThroughLink(int directory, const LinkLook& link, int flags, int* fd) {
  *fd = openat(directory, link.target.c_str(), flags & ~O_CREAT);
  if (*fd < 0) return errno;
  struct stat opened;
  const int error = fstat(*fd, &opened) != 0 ? errno : MayFollow(link.owner, opened) ? 0 : EACCES;
  if (error != 0) {
    close(*fd);
    *fd = -1;
  }
  return error;
}

int ResolveFileName(const char* name, std::string* path) {
  struct stat status;
  if (stat(name, &status) == 0) {
    *path = name;
    return 0;
  }
  if (errno != ENOENT) return errno;
  const char* slash = std::strrchr(name, '/');
  const char* base = slash == nullptr ? name : slash + 1;
  if (*base == '\0') return ENOENT;
  const std::string prefix(name, static_cast<size_t>(base - name));  // "" or ".../"
  std::string entry;
  if (int error = FindIgnoringCase(prefix.empty() ? "." : prefix, base, &entry)) return error;
  *path = prefix + entry;
  return 0;
}

PosixFilePort::PosixFilePort() {
  IgnoreSignal(SIGXFSZ);
  IgnoreSignal(SIGIO);
}

bool PosixFilePort::Fail(int error_number) {
  last_error_ = WindowsCodeFromErrno(error_number);
  return false;
}

FindHandle PosixFilePort::FindFirst(const char* name, FindData* found) {
  std::string path;
  struct stat status;
  int error = ResolveFileName(name, &path);
  if (error == 0 && stat(path.c_str(), &status) != 0) error = errno;
  if (error != 0) {
    Fail(error);
    return kInvalidFindHandle;
  }
  found->attributes = S_ISDIR(status.st_mode) ? kAttributeDirectory : kAttributeNormal;
  found_name_ = name;
  found_path_ = path;
  return ++finds_issued_;
}

bool PosixFilePort::FindClose(FindHandle find) {
  if (find > 0 && find <= finds_issued_) return true;
  last_error_ = kWindowsInvalidHandle;
  return false;
}

std::string PosixFilePort::OpenPath(const char* name) {
  struct stat status;
  if (found_name_ == name && stat(found_path_.c_str(), &status) == 0) return found_path_;
  std::string path;
  if (ResolveFileName(name, &path) == 0) return path;
  return name;
}

FileHandle PosixFilePort::Open(const char* name, FileAccess access) {
  const int mode = access == FileAccess::kReadWrite ? O_RDWR : O_RDONLY;
  int fd = -1;
  bool existed = false;
  if (const int error =
          OpenEntry(OpenPath(name), mode | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, &fd, &existed)) {
    Fail(error);  // EWOULDBLOCK: another process's lease, a sharing violation too
    return kInvalidFileHandle;
  }
  if (const uint32_t refusal = HoldExclusively(fd, access)) {
    close(fd);
    last_error_ = refusal;
    return kInvalidFileHandle;
  }
  MakeBlockingUnlessFifo(fd);
  leased_.push_back(fd);
  last_error_ = existed ? kWindowsAlreadyExists : 0;  // as an OPEN_ALWAYS open reports it
  return fd;
}

uint32_t PosixFilePort::FileType(FileHandle file) {
  struct stat status;
  if (!IsValid(file) || fstat(Fd(file), &status) != 0) {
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
  // A pipe, terminal or socket has no file pointer; Windows quietly ignores a move on such a
  // handle, and so does this port. Telling it from a disk file is the caller's job (FileType).
  if (position < 0 && errno == ESPIPE) return static_cast<uint32_t>(low);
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
  const auto* bytes = static_cast<const char*>(source);
  if (transferred != nullptr) *transferred = 0;
  const int flags = IsValid(file) ? fcntl(Fd(file), F_GETFL) : -1;
  if (flags < 0) return Fail(IsValid(file) ? errno : EBADF);
  if ((flags & O_ACCMODE) == O_RDONLY) {
    last_error_ = kWindowsAccessDenied;  // a handle opened for reading only, as Windows says
    return false;
  }
  const WriteResult result = WriteAll(Fd(file), bytes, count);
  if (transferred != nullptr) *transferred = static_cast<uint32_t>(result.written);
  return result.error == 0 || Fail(result.error);
}

bool PosixFilePort::Close(FileHandle file) {
  if (!IsValid(file)) return Fail(EBADF);
  std::erase(leased_, Fd(file));
  // Linux releases the descriptor even when close reports EINTR.
  if (close(Fd(file)) != 0 && errno != EINTR) return Fail(errno);
  return true;
}

void PosixFilePort::ReleaseLeases() {
  for (const int fd : leased_) fcntl(fd, F_SETLEASE, F_UNLCK);
  leased_.clear();
}

}  // namespace dunrovik
