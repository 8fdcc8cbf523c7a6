/*
 * Tests whether a file exists and performs open, seek, read, write and close on a single open
 * file, reporting failures through the error state. An open must come first: it fills the record
 * that the other operations fetch through OpenRecord, which raises an error when there is none.
 * System calls go through GuardedSystemCall, and their outcome decides what is raised. Closing or
 * destroying the object gives the record's storage back.
 */
#include "tool/data_file.h"

#include <cstring>
#include <new>

#include "allocator/allocator.h"
#include "errors/guarded_call.h"

namespace dunrovik {
namespace {

constexpr uint32_t kFieldSize = 4;

// Refuses an empty name, a wildcard, which could match some other file, and a trailing colon. The
// length test comes first so that name[length - 1] is not evaluated for an empty name.
bool NameCannotBeLookedUp(const char* name) {
  const size_t length = std::strlen(name);
  return length == 0 || std::strpbrk(name, "?*") != nullptr || name[length - 1] == ':';
}

}  // namespace

bool FileExists(FilePort& files, const char* name) {
  if (NameCannotBeLookedUp(name)) return false;
  FindData found;
  const auto find = GuardedSystemCall(files, [&] { return files.FindFirst(name, &found); });
  if (find.value == kInvalidFindHandle) return false;
  // The search handle is closed before the result is judged, so a match that turns out to be a
  // directory does not leave it open.
  const auto close = GuardedSystemCall(files, [&] { return files.FindClose(find.value); });
  const bool is_file = (found.attributes & (kAttributeDirectory | kAttributeVolumeLabel)) == 0;
  return find.ok() && close.ok() && is_file;
}

void DataFileAccess::OpenDataFile(const char* name) {
  // Storage comes before the open, so running out of it leaves no handle to close.
  void* storage = Allocate(sizeof(DataFile));
  if (storage == nullptr) {
    errors_.Raise(kErrorOutOfMemory);
    return;
  }
  // Judged by the handle, not by the last-error code. Both attempts open only an existing file:
  // one gone since the existence test ends the open with "File not found", nothing created.
  auto open = GuardedSystemCall(files_, [&] { return files_.Open(name, FileAccess::kReadWrite); });
  if (open.value == kInvalidFileHandle) {
    // This result replaces the first one, so when both attempts fail the error raised is that of
    // the read-only open.
    open = GuardedSystemCall(files_, [&] { return files_.Open(name, FileAccess::kReadOnly); });
  }
  KeepOpened(storage, open);
}

void DataFileAccess::OpenDataFileToLook(const char* name) {
  void* storage = Allocate(sizeof(DataFile));
  if (storage == nullptr) {
    errors_.Raise(kErrorOutOfMemory);
    return;
  }
  KeepOpened(storage, GuardedSystemCall(files_, [&] { return files_.OpenSharedReadOnly(name); }));
}

// Takes over `storage` on both paths. No record may be open yet, because file_ is overwritten.
void DataFileAccess::KeepOpened(void* storage, const Guarded<FileHandle>& open) {
  if (open.value == kInvalidFileHandle) {
    Deallocate(storage);
    errors_.Raise(open.error);
    return;
  }
  file_ = new (storage) DataFile{open.value, false};
  const auto type = GuardedSystemCall(files_, [&] { return files_.FileType(file_->handle); });
  // Anything but a disk file is still kept open; SeekDataFile is what later rejects it.
  file_->is_disk_file = type.value == kFileTypeDisk;
  int32_t high = 0;
  RaiseOnFailure(errors_, GuardedSystemCall(
                              files_, [&] { return files_.SetPosition(file_->handle, 0, &high); }));
}

DataFile* DataFileAccess::OpenRecord() {
  if (file_ == nullptr) errors_.Raise(kErrorBadFileNameOrNumber);
  return file_;
}

void DataFileAccess::SeekDataFile(int64_t position) {
  DataFile* file = OpenRecord();
  if (file == nullptr) return;
  if (!file->is_disk_file) {
    errors_.Raise(kErrorBadFileMode);
    return;
  }
  // Position 10 gives offset 9 with high part 0; position 4294967297 gives high part 1 and low
  // part 0.
  const uint64_t offset = static_cast<uint64_t>(position - 1);
  int32_t high = static_cast<int32_t>(offset >> 32);
  RaiseOnFailure(errors_, GuardedSystemCall(files_, [&] {
                   return files_.SetPosition(file->handle, static_cast<int32_t>(offset), &high);
                 }));
}

void DataFileAccess::ReadDataField(uint8_t (&destination)[4]) {
  DataFile* file = OpenRecord();
  if (file == nullptr) return;
  uint32_t arrived = 0;
  RaiseOnFailure(errors_, GuardedSystemCall(files_, [&] {
                   return files_.Read(file->handle, destination, kFieldSize, &arrived);
                 }));
  // Also runs after a failed read, so the field holds no stale bytes: if 3 bytes arrived, the last
  // one becomes 0.
  if (arrived < kFieldSize) std::memset(destination + arrived, 0, kFieldSize - arrived);
}

void DataFileAccess::WriteDataField(const uint8_t (&source)[4]) {
  DataFile* file = OpenRecord();
  if (file == nullptr) return;
  uint32_t written = 0;
  const auto write = GuardedSystemCall(
      files_, [&] { return files_.Write(file->handle, source, kFieldSize, &written); });
  // A failed call keeps its own error; "Disk full" is only for a call that succeeded but wrote too
  // little.
  if (!RaiseOnFailure(errors_, write)) return;
  if (written < kFieldSize) errors_.Raise(kErrorDiskFull);
}

void DataFileAccess::CloseDataFile() {
  DataFile* file = OpenRecord();
  if (file == nullptr) return;
  // Copied out because ReleaseRecord frees the record. The record is gone even if the close then
  // fails.
  const FileHandle handle = file->handle;
  ReleaseRecord();
  RaiseOnFailure(errors_, GuardedSystemCall(files_, [&] { return files_.Close(handle); }));
}

DataFileAccess::~DataFileAccess() {
  if (file_ != nullptr) ReleaseRecord();
}

void DataFileAccess::ReleaseRecord() {
  file_->~DataFile();
  Deallocate(file_);
  // Makes is_open() false and keeps the destructor from releasing the record twice.
  file_ = nullptr;
}

}  // namespace dunrovik
