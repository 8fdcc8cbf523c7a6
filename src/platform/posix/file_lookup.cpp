// The name lookup of the file port: the exact name, else the entry that matches it ignoring case.
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/posix/file.h"
#include "platform/posix/file_status.h"

namespace dunrovik {
namespace {

// The entry of `directory` equal to `base` ignoring case; the first in byte order among several.
int FindIgnoringCase(const std::string& directory, const char* base, std::string* entry) {
  DIR* listing = opendir(directory.c_str());
  if (listing == nullptr) return errno;
  entry->clear();
  bool found = false;
  while (const dirent* item = readdir(listing)) {
    if (strcasecmp(item->d_name, base) != 0) continue;
    if (!found || std::strcmp(item->d_name, entry->c_str()) < 0) *entry = item->d_name;
    found = true;
  }
  closedir(listing);
  return found ? 0 : ENOENT;
}

}  // namespace

int ResolveFileName(const char* name, std::string* path) {
  struct stat status;
  if (LookAt(AT_FDCWD, name, AT_SYMLINK_NOFOLLOW, &status) == 0) {
    *path = name;
    return 0;
  }
  if (errno != ENOENT) return errno;
  const char* slash = std::strrchr(name, '/');
  const char* base = slash == nullptr ? name : slash + 1;
  if (*base == '\0') return ENOENT;
  const std::string prefix(name, static_cast<size_t>(base - name));  // "" or ".../"
  std::string entry;
  if (int error = FindIgnoringCase(prefix.empty() ? "." : prefix, base, &entry)) return error;
  *path = prefix + entry;
  return 0;
}

}  // namespace dunrovik
