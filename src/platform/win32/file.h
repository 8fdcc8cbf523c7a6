// The file port over the Windows file API (kernel32): each operation is one plain call, and the
// Windows last-error code is the port's last-error slot.
#pragma once

#include "platform/file_port.h"

namespace dunrovik {

class Win32Files : public FilePort {
 public:
  uint32_t SetErrorMode(uint32_t mode) override;
  void SetLastError(uint32_t code) override;
  uint32_t GetLastError() override;

  FindHandle FindFirst(const char* name, FindData* found) override;
  bool FindClose(FindHandle find) override;

  FileHandle Open(const char* name, FileAccess access) override;
  // GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING; a link is followed. Not kept
  // in the held slot: it keeps no one out.
  FileHandle OpenSharedReadOnly(const char* name) override;
  uint32_t FileType(FileHandle file) override;
  uint32_t SetPosition(FileHandle file, int32_t low, int32_t* high) override;
  bool Read(FileHandle file, void* destination, uint32_t count, uint32_t* transferred) override;
  bool Write(FileHandle file, const void* source, uint32_t count, uint32_t* transferred) override;
  bool Close(FileHandle file) override;

  // Closes the files still open, so that no other program's open fails on them: an open without
  // sharing keeps every other opener out for as long as the handle lives. For when the tool's own
  // file operations are over but a file stayed open (after a trapped failure, at the pause).
  void ReleaseOpenFiles();

 private:
  // The tool holds at most one file at a time (its data file), so one fixed slot is enough and the
  // port needs no allocation: a growing list would pull the C++ runtime's allocator, and with it
  // newer kernel32 functions than Windows XP has, into the executable.
  FileHandle held_ = kInvalidFileHandle;
};

}  // namespace dunrovik
