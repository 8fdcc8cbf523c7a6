#include "platform/posix/file_rights.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/fsuid.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/posix/proc_fd_path.h"

namespace dunrovik {
namespace {

constexpr uint32_t kNoId = 0xFFFFFFFF;       // (uid_t)-1: no such user or group
constexpr uint32_t kHighestId = 0xFFFFFFFE;  // the highest id of the initial user namespace
// The highest id taken as one that owns nothing: ids of 2^31 and more read as negative numbers
// to programs that take them as signed (user-mode emulators of 64-bit processors among them, which
// hand such an id back from setfsuid as an error, so that the switch could not be checked).
constexpr uint32_t kHighestIdReadAsPositive = 0x7FFFFFFE;
constexpr uint32_t kDefaultOverflowId = 65534;  // the kernel's default overflowuid and overflowgid

// The small text file `path` (a /proc file); empty when it cannot be read.
std::string ReadSmallFile(const char* path) {
  std::string text;
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buffer[512];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  close(fd);
  return text;
}

// The ids of a user namespace's map (/proc/self/uid_map or gid_map: lines of "inside outside
// count"), as far as they matter here.
struct IdMap {
  bool known = false;    // the map could be read
  bool initial = false;  // every id maps to itself: the initial user namespace
  uint32_t highest = 0;  // the highest id mapped inside
};

// Reads the decimal number at `*at` after any white space, and moves past it; false when no
// number comes.
bool ReadNumber(const char** at, unsigned long long* value) {
  const char* next = *at;
  while (*next == ' ' || *next == '\t' || *next == '\n') ++next;
  const auto [end, error] = std::from_chars(next, next + std::strlen(next), *value);
  if (error != std::errc()) return false;
  *at = end;
  return true;
}

IdMap ReadIdMap(const char* path) {
  IdMap map;
  const std::string text = ReadSmallFile(path);
  unsigned long long inside = 0, outside = 0, count = 0;
  int lines = 0;
  bool identity = false;
  for (const char* line = text.c_str();
       ReadNumber(&line, &inside) && ReadNumber(&line, &outside) && ReadNumber(&line, &count);) {
    ++lines;
    if (count > 0) {
      map.highest =
          static_cast<uint32_t>(std::max<unsigned long long>(map.highest, inside + count - 1));
    }
    identity = inside == 0 && outside == 0 && count == 0xFFFFFFFFull;
  }
  map.known = lines > 0;
  map.initial = lines == 1 && identity;
  return map;
}

uint32_t OverflowId(const char* path) {
  const std::string text = ReadSmallFile(path);
  const char* at = text.c_str();
  unsigned long long id = 0;
  if (text.empty()) return kDefaultOverflowId;
  return ReadNumber(&at, &id) ? static_cast<uint32_t>(id) : 0;
}

// An id that owns nothing: the highest the user namespace maps below 2^31, but not its overflow id
// (which stands for every unmapped owner) nor root; kNoId when the namespace has none.
uint32_t OwnsNothing(const IdMap& map, uint32_t overflow) {
  uint32_t id = std::min(map.known ? map.highest : kHighestId, kHighestIdReadAsPositive);
  if (id == overflow) --id;
  return id == 0 || id == overflow ? kNoId : id;
}

// Whether `id` can be taken: mapped, and not the overflow id of a user namespace (an owner the
// namespace does not map shows as that id).
bool Takeable(uint32_t id, const IdMap& map, uint32_t overflow) {
  return id != kNoId && (!map.known || map.initial || id != overflow);
}

// An access ACL, as far as writing goes: its entries are the version (4 bytes), then entries of a
// tag (2 bytes), the permissions (2) and an id (4).
struct AclWrite {
  bool known = true;  // false: the ACL could not be read
  bool extended = false;
  bool named = false;  // a named user or group may write
  bool group = false;  // the owning group may write
};

AclWrite ReadAcl(int folder_fd) {
  constexpr uint16_t kUser = 0x02, kGroupObject = 0x04, kGroup = 0x08, kWrite = 0x02;
  AclWrite acl;
  const ProcFdPath path(folder_fd);
  unsigned char bytes[4 + 8 * 64];
  const ssize_t length = getxattr(path.c_str(), "system.posix_acl_access", bytes, sizeof bytes);
  if (length < 0) {
    acl.known = errno == ENODATA || errno == EOPNOTSUPP;
    return acl;
  }
  acl.extended = true;
  for (ssize_t at = 4; at + 8 <= length; at += 8) {
    const uint16_t tag = static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
    const bool writes = (bytes[at + 2] & kWrite) != 0;
    if (writes && (tag == kUser || tag == kGroup)) acl.named = true;
    if (writes && tag == kGroupObject) acl.group = true;
  }
  return acl;
}

}  // namespace

Writers FolderWriters(int folder_fd, const struct stat& folder) {
  if ((folder.st_mode & S_IWOTH) != 0) return Writers::kAnyone;
  if ((folder.st_mode & S_IWGRP) != 0) {  // the group's bits, or an ACL's mask
    const AclWrite acl = ReadAcl(folder_fd);
    if (!acl.known || acl.named) return Writers::kAnyone;
    if (!acl.extended || acl.group) return Writers::kGroup;
  }
  return folder.st_uid == 0 ? Writers::kRootAlone : Writers::kOwner;
}

FileRights ChooseRights(int folder_fd, const struct stat& folder, const struct stat& entry) {
  if (geteuid() != 0) return {};
  const Writers writers = FolderWriters(folder_fd, folder);
  const bool one_name = S_ISREG(entry.st_mode) && entry.st_nlink == 1;
  if (one_name && entry.st_uid != 0) return {true, entry.st_uid, entry.st_gid};
  switch (writers) {
    case Writers::kRootAlone:
      return {};
    case Writers::kOwner:
      return {true, folder.st_uid, folder.st_gid};
    case Writers::kGroup:
      return {
          true,
          OwnsNothing(ReadIdMap("/proc/self/uid_map"), OverflowId("/proc/sys/kernel/overflowuid")),
          folder.st_gid};
    case Writers::kAnyone:
      break;
  }
  return {true,
          OwnsNothing(ReadIdMap("/proc/self/uid_map"), OverflowId("/proc/sys/kernel/overflowuid")),
          OwnsNothing(ReadIdMap("/proc/self/gid_map"), OverflowId("/proc/sys/kernel/overflowgid"))};
}

int RightsSwitch::Take(const FileRights& rights) {
  if (!rights.switched || taken_) return taken_ ? EPERM : 0;
  if (!Takeable(rights.uid, ReadIdMap("/proc/self/uid_map"),
                OverflowId("/proc/sys/kernel/overflowuid")) ||
      !Takeable(rights.gid, ReadIdMap("/proc/self/gid_map"),
                OverflowId("/proc/sys/kernel/overflowgid"))) {
    return EPERM;
  }
  const int count = getgroups(0, nullptr);
  if (count < 0) return EPERM;
  groups_.resize(static_cast<size_t>(count));
  if (getgroups(count, groups_.data()) != count) return EPERM;
  uid_ = static_cast<uid_t>(setfsuid(kNoId));  // an invalid id changes nothing: the present one
  gid_ = static_cast<gid_t>(setfsgid(kNoId));
  taken_ = true;
  if (count > 0 && (setgroups(0, nullptr) != 0 || getgroups(0, nullptr) != 0)) {
    GiveBack();
    return EPERM;
  }
  setfsgid(rights.gid);
  if (static_cast<gid_t>(setfsgid(rights.gid)) != rights.gid) {
    GiveBack();
    return EPERM;
  }
  setfsuid(rights.uid);
  if (static_cast<uid_t>(setfsuid(rights.uid)) != rights.uid) {
    GiveBack();
    return EPERM;
  }
  return 0;
}

int RightsSwitch::GiveBack() {
  if (!taken_) return 0;
  taken_ = false;
  setfsuid(uid_);
  bool ok = static_cast<uid_t>(setfsuid(uid_)) == uid_;
  setfsgid(gid_);
  ok = static_cast<gid_t>(setfsgid(gid_)) == gid_ && ok;
  const int count = static_cast<int>(groups_.size());
  if (count > 0 && getgroups(0, nullptr) != count) {
    ok = setgroups(groups_.size(), groups_.data()) == 0 && getgroups(0, nullptr) == count && ok;
  }
  return ok ? 0 : EPERM;
}

}  // namespace dunrovik
