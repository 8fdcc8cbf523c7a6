/*
 * Gives a test its own directory under the Windows temporary directory and moves whole files to
 * and from disk as byte strings. The constructor and the destructor share one recursive delete,
 * which clears leftovers before the directory is made and empties it at the end. No function
 * reports a failed system call; a file that cannot be opened reads as an empty string.
 */
#include "platform/win32/temp_directory.h"

#include <atomic>

namespace dunrovik {
namespace {

void RemoveTree(const std::string& path) {
  WIN32_FIND_DATAA entry{};
  const HANDLE find = FindFirstFileA((path + "\\*").c_str(), &entry);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = entry.cFileName;
      // Following "." would recurse into this same directory, and ".." would delete the parent's
      // contents.
      if (name == "." || name == "..") continue;
      const std::string full = path + "\\" + name;
      if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(full);
      } else {
        // DeleteFileA refuses a read-only file, so the attribute goes first.
        SetFileAttributesA(full.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(full.c_str());
      }
    } while (FindNextFileA(find, &entry));
    FindClose(find);
  }
  RemoveDirectoryA(path.c_str());
}

}  // namespace

TempDirectory::TempDirectory() {
  static std::atomic<int> counter{0};
  char base[MAX_PATH + 1] = {};
  GetTempPathA(sizeof(base), base);
  path_ = std::string(base) + "dunrovik-test-" + std::to_string(GetCurrentProcessId()) + "-" +
          std::to_string(counter++);
  // Process ids are reused, so a run that ended without cleanup may have left this name behind.
  RemoveTree(path_);
  CreateDirectoryA(path_.c_str(), nullptr);
}

TempDirectory::~TempDirectory() {
  RemoveTree(path_);
}

void WriteWholeFile(const std::string& name, const std::string& bytes) {
  const HANDLE file = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
}

std::string ReadWholeFile(const std::string& name) {
  const HANDLE file = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  std::string bytes(GetFileSize(file, nullptr), '\0');
  DWORD read = 0;
  ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
  CloseHandle(file);
  bytes.resize(read);
  return bytes;
}

}  // namespace dunrovik
