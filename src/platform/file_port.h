// The file operations the tool needs, shaped like the Windows file API they stand for.
//
// Every operation reports failure the Windows way: it leaves a Windows error code in the port's
// last-error slot (0 = success), which the guarded system call clears before and reads after each
// call. Implementations that are not Windows translate their own failures into the Windows code
// with the same meaning, so the one failure mapping serves every platform.
#pragma once

#include <cstdint>

namespace dunrovik {

using FileHandle = std::intptr_t;
using FindHandle = std::intptr_t;
inline constexpr FileHandle kInvalidFileHandle = -1;  // INVALID_HANDLE_VALUE
inline constexpr FindHandle kInvalidFindHandle = -1;

// Windows file attribute bits that the existence test looks at.
inline constexpr uint32_t kAttributeVolumeLabel = 0x08;
inline constexpr uint32_t kAttributeDirectory = 0x10;

// GetFileType's answer for a file on a disk.
inline constexpr uint32_t kFileTypeDisk = 1;
// SetFilePointer's failure result.
inline constexpr uint32_t kInvalidSetFilePointer = 0xFFFFFFFF;
// SetErrorMode: no critical-error box, no open-file error box.
inline constexpr uint32_t kQuietErrorMode = 0x8001;

// Windows error codes that the ports leave for failures of their own making (the failure mapping
// knows them all).
inline constexpr uint32_t kWindowsFileNotFound = 2;       // ERROR_FILE_NOT_FOUND
inline constexpr uint32_t kWindowsPathNotFound = 3;       // ERROR_PATH_NOT_FOUND
inline constexpr uint32_t kWindowsAccessDenied = 5;       // ERROR_ACCESS_DENIED
inline constexpr uint32_t kWindowsInvalidHandle = 6;      // ERROR_INVALID_HANDLE
inline constexpr uint32_t kWindowsSharingViolation = 32;  // ERROR_SHARING_VIOLATION
inline constexpr uint32_t kWindowsNegativeSeek = 131;     // ERROR_NEGATIVE_SEEK
inline constexpr uint32_t kWindowsAlreadyExists = 183;    // ERROR_ALREADY_EXISTS

enum class FileAccess { kReadWrite, kReadOnly };

struct FindData {
  uint32_t attributes = 0;
};

class FilePort {
 public:
  virtual ~FilePort() = default;

  // Process error mode; returns the previous mode. Meaningful on Windows only.
  virtual uint32_t SetErrorMode(uint32_t mode) = 0;
  virtual void SetLastError(uint32_t code) = 0;
  virtual uint32_t GetLastError() = 0;

  // Looks a name up in its directory (FindFirstFileA). kInvalidFindHandle when nothing is found.
  virtual FindHandle FindFirst(const char* name, FindData* found) = 0;
  virtual bool FindClose(FindHandle find) = 0;

  // Opens the named existing file exclusively (no sharing), with an inheritable handle; never
  // creates it (OPEN_EXISTING). kInvalidFileHandle on failure.
  virtual FileHandle Open(const char* name, FileAccess access) = 0;
  // Opens the named file for reading only and only when it exists (OPEN_EXISTING), shared with
  // every other program (FILE_SHARE_READ | FILE_SHARE_WRITE) and without a lock or lease of its
  // own, so that it neither waits for anyone nor keeps anyone out; the name is looked up, and the
  // way to the file judged, as for Open. Creates nothing. kInvalidFileHandle on failure.
  virtual FileHandle OpenSharedReadOnly(const char* name) = 0;
  // GetFileType: kFileTypeDisk for a disk file, other values for pipes, devices and unknown.
  virtual uint32_t FileType(FileHandle file) = 0;
  // Sets the byte offset from the start of the file (SetFilePointer, FILE_BEGIN). `high` carries
  // the upper 32 bits in and out. Returns the new low 32 bits or kInvalidSetFilePointer.
  virtual uint32_t SetPosition(FileHandle file, int32_t low, int32_t* high) = 0;
  virtual bool Read(FileHandle file, void* destination, uint32_t count, uint32_t* transferred) = 0;
  virtual bool Write(FileHandle file, const void* source, uint32_t count,
                     uint32_t* transferred) = 0;
  virtual bool Close(FileHandle file) = 0;
};

}  // namespace dunrovik
