#include "platform/posix/file_write.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "platform/posix/file_status.h"

namespace dunrovik {
namespace {

// What a write is about to replace: the position, the bytes there, and the length that a file
// that grows is cut back to (only regular files are written); `saved` is false when they could not
// be read. Where the whole count of bytes is there, the file does not grow, and its length is not
// asked.
struct ReplacedBytes {
  bool saved = false;
  off_t length = 0;
  off_t position = 0;
  std::string bytes;
};

ReplacedBytes SaveReplacedBytes(int fd, uint32_t count) {
  ReplacedBytes replaced;
  replaced.position = lseek(fd, 0, SEEK_CUR);
  if (replaced.position < 0) return replaced;
  replaced.bytes.resize(count);
  const ssize_t read_bytes = pread(fd, replaced.bytes.data(), count, replaced.position);
  if (read_bytes < 0) return replaced;
  replaced.bytes.resize(static_cast<size_t>(read_bytes));
  if (read_bytes == static_cast<ssize_t>(count)) {
    replaced.length = replaced.position + static_cast<off_t>(count);
    replaced.saved = true;
    return replaced;
  }
  struct stat status;
  if (LookAt(fd, &status) != 0) return replaced;
  replaced.length = status.st_size;
  const off_t present = std::clamp<off_t>(replaced.length - replaced.position, 0, count);
  replaced.saved = read_bytes == present;
  return replaced;
}

// Undoes a write of `written` bytes that did not complete: the old bytes go back, a file that
// grew gets its old length again. Failures here are not reported: the write's own failure is.
// True when the file is as it was.
bool PutBack(int fd, const ReplacedBytes& replaced, size_t written) {
  if (!replaced.saved) return false;
  const size_t back = std::min(written, replaced.bytes.size());
  bool ok = lseek(fd, replaced.position, SEEK_SET) == replaced.position &&
            WriteAll(fd, replaced.bytes.data(), back).written == back;
  if (replaced.length < replaced.position + static_cast<off_t>(written)) {
    ok = ftruncate(fd, replaced.length) == 0 && ok;
  }
  return lseek(fd, replaced.position, SEEK_SET) == replaced.position && ok;
}

// Waits until the data written is on the disk. Only regular files are written, so every failure
// counts, with its own number (EIO, ENOSPC, EDQUOT, and EROFS or EINVAL where the filesystem
// cannot sync).
int FlushToDisk(int fd) {
  return fdatasync(fd) == 0 ? 0 : errno;
}

}  // namespace

WriteResult WriteDurably(int fd, const void* source, uint32_t count) {
  const ReplacedBytes replaced = SaveReplacedBytes(fd, count);
  WriteResult result = WriteAll(fd, source, count);
  if (result.error == 0 && result.written == count) result.error = FlushToDisk(fd);
  if ((result.error != 0 || result.written < count) && PutBack(fd, replaced, result.written)) {
    FlushToDisk(fd);     // the old bytes too; the first failure is the one reported
    result.written = 0;  // nothing of the new bytes is left
  }
  return result;
}

}  // namespace dunrovik
