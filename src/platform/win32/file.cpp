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
  // Inheritable handle, no security descriptor; no sharing while the file is open. A missing file
  // is created, but never through a link: a reparse point is opened only when its target exists.
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const DWORD disposition = IsReparsePoint(GetFileAttributesA(name)) ? OPEN_EXISTING : OPEN_ALWAYS;
  const FileHandle file = FromHandle(CreateFileA(name, DesiredAccess(access), 0, &inheritable,
                                                 disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file != kInvalidFileHandle && held_ == kInvalidFileHandle) held_ = file;
  return file;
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

bool Win32Files::Write(FileHandle file, const void* source, uint32_t count, uint32_t* transferred) {
  DWORD done = 0;
  const BOOL ok = WriteFile(AsHandle(file), source, count, &done, nullptr);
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
