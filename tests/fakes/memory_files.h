// In-memory file port: named files as byte vectors, Windows-style results and last-error codes,
// and switches to make any call fail.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/file_port.h"

namespace dunrovik {

struct MemoryFile {
  std::vector<uint8_t> bytes;
  bool directory = false;
  uint32_t attributes = 0;        // more attribute bits that FindFirst reports (a volume label...)
  bool read_only = false;         // a read-write open is refused with ERROR_ACCESS_DENIED
  bool held_elsewhere = false;    // another process has it open: ERROR_SHARING_VIOLATION
  uint32_t type = kFileTypeDisk;  // what GetFileType reports
};

class MemoryFiles : public FilePort {
 public:
  uint32_t SetErrorMode(uint32_t mode) override;
  void SetLastError(uint32_t code) override { last_error_ = code; }
  uint32_t GetLastError() override { return last_error_; }

  FindHandle FindFirst(const char* name, FindData* found) override;
  bool FindClose(FindHandle find) override;
  FileHandle Open(const char* name, FileAccess access) override;
  // Read-only and shared: refused only while the file is held without sharing (by another process
  // or an exclusive open here), as Windows refuses it.
  FileHandle OpenSharedReadOnly(const char* name) override;
  uint32_t FileType(FileHandle file) override;
  uint32_t SetPosition(FileHandle file, int32_t low, int32_t* high) override;
  bool Read(FileHandle file, void* destination, uint32_t count, uint32_t* transferred) override;
  bool Write(FileHandle file, const void* source, uint32_t count, uint32_t* transferred) override;
  bool Close(FileHandle file) override;

  // Makes the n-th file operation (1-based, counting every call above except the error-mode and
  // last-error ones) fail with `code` and no effect.
  void FailCall(int n, uint32_t code) {
    failing_call_ = n;
    failing_code_ = code;
  }

  std::map<std::string, MemoryFile> files;
  std::vector<std::string> calls;  // "Open MYSTIC.DAT rw", "Read 4", ... in order
                                   // ("OpenShared MYSTIC.DAT" for a shared open)
  int error_mode_changes = 0;
  uint32_t read_limit = UINT32_MAX;   // at most this many bytes per Read
  uint32_t write_limit = UINT32_MAX;  // at most this many bytes per Write
  uint32_t current_error_mode = 0;
  // What another program does at the start of every Open (renames the file away ...).
  std::function<void()> before_open;

  int open_handles() const { return static_cast<int>(open_.size()); }

 private:
  struct OpenFile {
    std::string name;
    FileAccess access;
    int64_t position = 0;
    bool shared = false;
  };

  // Records the call; true when it is the one set to fail (the code is then left behind).
  bool Begin(const std::string& call);
  OpenFile* Find(FileHandle file);

  uint32_t last_error_ = 0;
  int call_count_ = 0;
  int failing_call_ = 0;
  uint32_t failing_code_ = 0;
  FileHandle next_handle_ = 100;
  std::map<FileHandle, OpenFile> open_;
  std::map<FindHandle, std::string> finds_;
};

}  // namespace dunrovik
