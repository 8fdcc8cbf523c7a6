// The tool's access to the BBS system data file: an existence test and the operations on the one
// open DataFile. Failures are raised into the error state; nothing here prints.
#pragma once

#include <cstdint>

#include "errors/error_state.h"
#include "errors/guarded_call.h"
#include "platform/file_port.h"

namespace dunrovik {

inline constexpr char kDataFileName[] = "MYSTIC.DAT";

// The open system data file.
struct DataFile {
  FileHandle handle = kInvalidFileHandle;
  bool is_disk_file = false;
};

// True when `name` is an existing file (not a directory or volume label). Never raises.
bool FileExists(FilePort& files, const char* name);

// Owns the one DataFile from OpenDataFile until CloseDataFile.
class DataFileAccess {
 public:
  DataFileAccess(FilePort& files, ErrorState& errors) : files_(files), errors_(errors) {}
  // A file still open when the run ends stays open: ending the process releases its handle.
  // Only the record's storage is given back here.
  ~DataFileAccess();
  DataFileAccess(const DataFileAccess&) = delete;
  DataFileAccess& operator=(const DataFileAccess&) = delete;

  // Opens the existing file read-write, exclusive; falls back to read-only. Never creates it: a
  // file gone since the existence test fails both attempts ("File not found").
  void OpenDataFile(const char* name);
  // Opens an existing file for reading only, shared with every other program, without a lock:
  // for looking at the count while the BBS may be using the file.
  void OpenDataFileToLook(const char* name);
  // Sets the current offset to the 1-based `position` (position p is byte offset p - 1).
  void SeekDataFile(int64_t position);
  // Reads 4 bytes at the current offset; bytes past the end of the file read as zero.
  void ReadDataField(uint8_t (&destination)[4]);
  // Writes 4 bytes at the current offset; a short write raises "Disk full".
  void WriteDataField(const uint8_t (&source)[4]);
  // Releases the record, then closes the handle.
  void CloseDataFile();

  bool is_open() const { return file_ != nullptr; }

 private:
  // The open record, or nullptr after raising "Bad file name or number" when none is open.
  DataFile* OpenRecord();
  // Keeps the handle of a successful open in the record whose `storage` is allocated, and sets
  // the offset to the start; gives the storage back and raises the error of a failed one.
  void KeepOpened(void* storage, const Guarded<FileHandle>& open);
  void ReleaseRecord();

  FilePort& files_;
  ErrorState& errors_;
  DataFile* file_ = nullptr;
};

}  // namespace dunrovik
