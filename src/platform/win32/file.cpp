#include "platform/win32/file.h"

#include <windows.h>

namespace dunrovik {
namespace {

HANDLE AsHandle(std::intptr_t handle) {
  return reinterpret_cast<HANDLE>(handle);
}
std::intptr_t FromHandle(HANDLE handle) {
  return reinterpret_cast<std::intptr_t>(handle);
}

DWORD DesiredAccess(FileAccess access) {
  return access == FileAccess::kReadWrite ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
}

bool IsReparsePoint(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// Whether an open handle is a reparse point itself (opened with FILE_FLAG_OPEN_REPARSE_POINT).
// A handle that cannot be asked counts as one: it is then opened again the ordinary way.
bool HandleIsReparsePoint(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION information{};
  return GetFileInformationByHandle(file, &information) == FALSE ||
         IsReparsePoint(information.dwFileAttributes);
}

// The bytes a write is about to replace, and the file's length before it, to put back when the
// write does not complete or does not reach the disk.
struct ReplacedBytes {
  bool saved = false;
  LONG position_low = 0;
  LONG position_high = 0;
  DWORD length_low = 0;
  DWORD length_high = 0;
  DWORD present = 0;  // bytes of the file at the position, up to the write's count
  char bytes[16];
};

bool Reposition(HANDLE file, const ReplacedBytes& replaced) {
  ::SetLastError(NO_ERROR);
  LONG high = replaced.position_high;
  return SetFilePointer(file, replaced.position_low, &high, FILE_BEGIN) !=
             INVALID_SET_FILE_POINTER ||
         ::GetLastError() == NO_ERROR;
}

ReplacedBytes SaveReplacedBytes(HANDLE file, uint32_t count) {
  ReplacedBytes replaced;
  if (count > sizeof(replaced.bytes) || GetFileType(file) != FILE_TYPE_DISK) return replaced;
  ::SetLastError(NO_ERROR);
  replaced.position_low =
      static_cast<LONG>(SetFilePointer(file, 0, &replaced.position_high, FILE_CURRENT));
  replaced.length_low = GetFileSize(file, &replaced.length_high);
  if (::GetLastError() != NO_ERROR) return replaced;
  replaced.saved = ReadFile(file, replaced.bytes, count, &replaced.present, nullptr) != FALSE &&
                   Reposition(file, replaced);
  return replaced;
}

// Puts back what a write that failed replaced: the old bytes, and the old length when the file
// grew. Best effort: the write's own failure is what gets reported, so these calls leave the
// last-error code as they found it. True when the file is as it was.
bool PutBack(HANDLE file, const ReplacedBytes& replaced) {
  if (!replaced.saved) return false;
  const DWORD error = ::GetLastError();
  DWORD written = 0;
  bool ok = Reposition(file, replaced) &&
            WriteFile(file, replaced.bytes, replaced.present, &written, nullptr) &&
            written == replaced.present;
  if (ok) {
    ReplacedBytes end = replaced;
    end.position_low = static_cast<LONG>(replaced.length_low);
    end.position_high = static_cast<LONG>(replaced.length_high);
    ok = Reposition(file, end) && SetEndOfFile(file) && FlushFileBuffers(file);
  }
  ok = Reposition(file, replaced) && ok;
  ::SetLastError(error);
  return ok;
}

// Whether a reparse point (a symbolic link, a junction) leads nowhere: opening what it leads to
// finds no file or no path. An open refused for any other reason (sharing, rights) means there is
// something there. Asks for no access, so it touches neither the target's data nor its sharing.
bool LeadsNowhere(const char* name) {
  const DWORD before = ::GetLastError();
  const HANDLE target = CreateFileA(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (target == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
  }
  CloseHandle(target);
  ::SetLastError(before);
  return false;
}

}  // namespace

uint32_t Win32Files::SetErrorMode(uint32_t mode) {
  return ::SetErrorMode(mode);
}
void Win32Files::SetLastError(uint32_t code) {
  ::SetLastError(code);
}
uint32_t Win32Files::GetLastError() {
  return ::GetLastError();
}

FindHandle Win32Files::FindFirst(const char* name, FindData* found) {
  WIN32_FIND_DATAA data{};
  const HANDLE find = FindFirstFileA(name, &data);
  if (find == INVALID_HANDLE_VALUE) return kInvalidFindHandle;
  // The lookup reports a link itself; one that leads nowhere is no data file.
  if (IsReparsePoint(data.dwFileAttributes) && LeadsNowhere(name)) {
    ::FindClose(find);
    ::SetLastError(ERROR_FILE_NOT_FOUND);
    return kInvalidFindHandle;
  }
  found->attributes = data.dwFileAttributes;
  return FromHandle(find);
}

bool Win32Files::FindClose(FindHandle find) {
  return ::FindClose(AsHandle(find)) != FALSE;
}

FileHandle Win32Files::Open(const char* name, FileAccess access) {
  // Inheritable handle, no security descriptor; no sharing while the file is open. Only an
  // existing file is opened, never created: a file gone since the existence test is not found.
  // The first open takes a reparse point itself instead of what it leads to, and only a handle
  // that is no reparse point is kept as the data file; a link is then opened again, followed.
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE file = CreateFileA(name, DesiredAccess(access), 0, &inheritable, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file != INVALID_HANDLE_VALUE && HandleIsReparsePoint(file)) {
    CloseHandle(file);
    file = CreateFileA(name, DesiredAccess(access), 0, &inheritable, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  if (file != INVALID_HANDLE_VALUE && held_ == kInvalidFileHandle) held_ = FromHandle(file);
  return FromHandle(file);
}

FileHandle Win32Files::OpenSharedReadOnly(const char* name) {
  return FromHandle(CreateFileA(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

uint32_t Win32Files::FileType(FileHandle file) {
  return GetFileType(AsHandle(file));
}

uint32_t Win32Files::SetPosition(FileHandle file, int32_t low, int32_t* high) {
  if (high == nullptr) return SetFilePointer(AsHandle(file), low, nullptr, FILE_BEGIN);
  LONG high_part = *high;
  const DWORD result = SetFilePointer(AsHandle(file), low, &high_part, FILE_BEGIN);
  *high = high_part;
  return result;
}

bool Win32Files::Read(FileHandle file, void* destination, uint32_t count, uint32_t* transferred) {
  DWORD done = 0;
  const BOOL ok = ReadFile(AsHandle(file), destination, count, &done, nullptr);
  *transferred = done;
  return ok != FALSE;
}

// A write counts once it is on the disk: after a complete write the file's buffers are flushed,
// so that a failure the system would only find later (a network share writing behind) ends the
// run with its error instead of a success. A write that fails, falls short or cannot be flushed
// puts the old bytes back.
bool Win32Files::Write(FileHandle file, const void* source, uint32_t count, uint32_t* transferred) {
  const ReplacedBytes replaced = SaveReplacedBytes(AsHandle(file), count);
  DWORD done = 0;
  BOOL ok = WriteFile(AsHandle(file), source, count, &done, nullptr);
  if (ok && done == count) ok = FlushFileBuffers(AsHandle(file));
  if ((!ok || done < count) && PutBack(AsHandle(file), replaced)) done = 0;
  *transferred = done;
  return ok != FALSE;
}

bool Win32Files::Close(FileHandle file) {
  if (file == held_) held_ = kInvalidFileHandle;
  return CloseHandle(AsHandle(file)) != FALSE;
}

void Win32Files::ReleaseOpenFiles() {
  if (held_ == kInvalidFileHandle) return;
  CloseHandle(AsHandle(held_));
  held_ = kInvalidFileHandle;
}

}  // namespace dunrovik
