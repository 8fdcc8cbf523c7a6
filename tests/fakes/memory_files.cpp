/*
 * Serves file calls from a map of named byte vectors and leaves a Windows error code behind when a
 * call is refused. The find and file operations go through one gate that logs the call, counts it
 * and may make it fail before anything else happens. Opens hand out numbered handles that hold a
 * name, an access and a position, and later calls look the file up again by that name, so tests
 * see changes in the map at once.
 */
#include "fakes/memory_files.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace dunrovik {
namespace {

constexpr uint32_t kNormalAttribute = 0x80;

}  // namespace

uint32_t MemoryFiles::SetErrorMode(uint32_t mode) {
  ++error_mode_changes;
  // Hands back the mode that was in force, so a caller can restore it.
  return std::exchange(current_error_mode, mode);
}

bool MemoryFiles::Begin(const std::string& call) {
  calls.push_back(call);
  // The count starts at 0 and is raised before the comparison, so the initial failing call of 0
  // never matches. It runs over the object's whole life: after three operations, FailCall(4, code)
  // hits the next one, and a number already passed has no effect.
  if (++call_count_ != failing_call_) return false;
  last_error_ = failing_code_;
  return true;
}

MemoryFiles::OpenFile* MemoryFiles::Find(FileHandle file) {
  auto it = open_.find(file);
  if (it == open_.end()) {
    last_error_ = kWindowsInvalidHandle;
    return nullptr;
  }
  return &it->second;
}

FindHandle MemoryFiles::FindFirst(const char* name, FindData* found) {
  if (Begin(std::string("FindFirst ") + name)) return kInvalidFindHandle;
  // The name is matched exactly as a map key, including its case, with no wildcards.
  auto it = files.find(name);
  if (it == files.end()) {
    last_error_ = kWindowsFileNotFound;
    return kInvalidFindHandle;
  }
  // As Windows reports them: "normal" only when no other attribute is set.
  const uint32_t bits = (it->second.directory ? kAttributeDirectory : 0) | it->second.attributes;
  found->attributes = bits != 0 ? bits : kNormalAttribute;
  // Finds and files draw from the same counter, so no number is handed out twice.
  const FindHandle find = next_handle_++;
  finds_[find] = name;
  return find;
}

bool MemoryFiles::FindClose(FindHandle find) {
  // A close made to fail leaves the find registered, as its effect must not happen.
  if (Begin("FindClose")) return false;
  if (finds_.erase(find) == 0) {
    last_error_ = kWindowsInvalidHandle;
    return false;
  }
  return true;
}

FileHandle MemoryFiles::Open(const char* name, FileAccess access) {
  const bool read_write = access == FileAccess::kReadWrite;
  if (Begin(std::string("Open ") + name + (read_write ? " rw" : " r"))) return kInvalidFileHandle;
  // The hook runs before the lookup, so a file it removes or renames is already gone for this
  // open. An open set to fail returns earlier and does not run it.
  if (before_open) before_open();
  auto it = files.find(name);
  if (it == files.end()) {
    last_error_ = kWindowsFileNotFound;  // opens an existing file only (OPEN_EXISTING)
    return kInvalidFileHandle;
  }
  {
    const MemoryFile& file = it->second;
    // This open is exclusive: any handle here on the same name refuses it, even a shared one.
    for (const auto& [handle, open] : open_) {
      if (open.name == name) {
        last_error_ = kWindowsSharingViolation;
        return kInvalidFileHandle;
      }
    }
    if (file.held_elsewhere) {
      last_error_ = kWindowsSharingViolation;
      return kInvalidFileHandle;
    }
    // Sharing is tested before access, so a directory held elsewhere reports the sharing
    // violation.
    if (file.directory || (file.read_only && read_write)) {
      last_error_ = kWindowsAccessDenied;
      return kInvalidFileHandle;
    }
  }
  const FileHandle handle = next_handle_++;
  open_[handle] = OpenFile{name, access};
  return handle;
}

FileHandle MemoryFiles::OpenSharedReadOnly(const char* name) {
  if (Begin(std::string("OpenShared ") + name)) return kInvalidFileHandle;
  auto it = files.find(name);
  if (it == files.end()) {
    last_error_ = kWindowsFileNotFound;
    return kInvalidFileHandle;
  }
  // Other shared handles do not count, so several shared opens of one file can coexist.
  const bool held_here = std::ranges::any_of(
      open_, [&](const auto& entry) { return entry.second.name == name && !entry.second.shared; });
  if (held_here || it->second.held_elsewhere) {
    last_error_ = kWindowsSharingViolation;
    return kInvalidFileHandle;
  }
  if (it->second.directory) {
    last_error_ = kWindowsAccessDenied;
    return kInvalidFileHandle;
  }
  const FileHandle handle = next_handle_++;
  open_[handle] = OpenFile{name, FileAccess::kReadOnly, 0, true};
  return handle;
}

uint32_t MemoryFiles::FileType(FileHandle file) {
  if (Begin("FileType")) return 0;
  OpenFile* open = Find(file);
  return open == nullptr ? 0 : files[open->name].type;
}

uint32_t MemoryFiles::SetPosition(FileHandle file, int32_t low, int32_t* high) {
  if (Begin("SetPosition " + std::to_string(low))) return kInvalidSetFilePointer;
  OpenFile* open = Find(file);
  if (open == nullptr) return kInvalidSetFilePointer;
  // The two halves form one 64-bit position: high 1 and low 4 give 4294967300. Low is cast to
  // unsigned so that a negative value does not spread its sign into the upper half, and a null
  // high counts as 0. The position may lie beyond the end of the file.
  const int64_t upper = high == nullptr ? 0 : *high;
  open->position =
      static_cast<int64_t>(static_cast<uint64_t>(upper) << 32) | static_cast<uint32_t>(low);
  return static_cast<uint32_t>(low);
}

bool MemoryFiles::Read(FileHandle file, void* destination, uint32_t count, uint32_t* transferred) {
  *transferred = 0;
  if (Begin("Read " + std::to_string(count))) return false;
  OpenFile* open = Find(file);
  if (open == nullptr) return false;
  const std::vector<uint8_t>& bytes = files[open->name].bytes;
  // Clamped to 0 when the position is past the end, so such a read succeeds with no bytes. With 10
  // bytes and position 8, a read of 4 yields 2.
  const int64_t available =
      std::max<int64_t>(0, static_cast<int64_t>(bytes.size()) - open->position);
  const uint32_t n = static_cast<uint32_t>(std::min<int64_t>({count, available, read_limit}));
  if (n > 0) std::memcpy(destination, bytes.data() + open->position, n);
  open->position += n;
  *transferred = n;
  return true;
}

bool MemoryFiles::Write(FileHandle file, const void* source, uint32_t count,
                        uint32_t* transferred) {
  *transferred = 0;
  if (Begin("Write " + std::to_string(count))) return false;
  OpenFile* open = Find(file);
  if (open == nullptr) return false;
  if (open->access == FileAccess::kReadOnly) {
    last_error_ = kWindowsAccessDenied;
    return false;
  }
  std::vector<uint8_t>& bytes = files[open->name].bytes;
  // A write cut short by the limit still returns true; only the transferred count shows it.
  const uint32_t n = std::min(count, write_limit);
  // Like a real file, a write of no bytes does not extend the file to the position.
  if (n > 0 && bytes.size() < static_cast<size_t>(open->position) + n) {
    // The gap up to the position is filled with zeros: 4 bytes, position 6 and a write of 2 give 8
    // bytes, with bytes 4 and 5 zero.
    bytes.resize(open->position + n);
  }
  std::memcpy(bytes.data() + open->position, source, n);
  open->position += n;
  *transferred = n;
  return true;
}

bool MemoryFiles::Close(FileHandle file) {
  // A close made to fail keeps the handle open, and open_handles still counts it.
  if (Begin("Close")) return false;
  if (open_.erase(file) == 0) {
    last_error_ = kWindowsInvalidHandle;
    return false;
  }
  return true;
}

}  // namespace dunrovik
