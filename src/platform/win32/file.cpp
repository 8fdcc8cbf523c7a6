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
  found->attributes = data.dwFileAttributes;
  return FromHandle(find);
}

bool Win32Files::FindClose(FindHandle find) {
  return ::FindClose(AsHandle(find)) != FALSE;
}

FileHandle Win32Files::Open(const char* name, FileAccess access) {
  // Inheritable handle, no security descriptor; no sharing while the file is open.
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const FileHandle file = FromHandle(CreateFileA(name, DesiredAccess(access), 0, &inheritable,
                                                 OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file != kInvalidFileHandle) open_.push_back(file);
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
  std::erase(open_, file);
  return CloseHandle(AsHandle(file)) != FALSE;
}

void Win32Files::ReleaseOpenFiles() {
  for (const FileHandle file : open_) CloseHandle(AsHandle(file));
  open_.clear();
}

}  // namespace dunrovik
