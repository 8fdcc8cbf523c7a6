/*
 * Sorts the filesystem behind a descriptor into one of three ownership kinds by the type number
 * fstatfs reports, keeping nothing between calls.
 */
#include "platform/posix/filesystem_owners.h"

#include <sys/statfs.h>

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace dunrovik {

Owners OwnersOf(int fd) {
  constexpr uint32_t kMadeUpOwners[] = {
      0x65735546,  // FUSE
      0xFF534D42,  // CIFS
      0xFE534D42,  // SMB2
      0x517B,      // SMB
      0x01021997,  // 9p
      0x786F4256,  // vboxsf
      0x4D44,      // FAT
      0x2011BAB0,  // exFAT
      0x5346544E,  // NTFS, NTFS3
  };
  constexpr uint32_t kOverlay = 0x794C7630;
  struct statfs filesystem;
  if (fstatfs(fd, &filesystem) != 0) return Owners::kMadeUp;  // unknown: judged the stricter way
  // The type field is signed and its width varies by architecture; as 32 unsigned bits, 0xFF534D42
  // matches even where it would read as negative.
  const auto type = static_cast<uint32_t>(filesystem.f_type);
  if (type == kOverlay) return Owners::kLayered;
  // A type not in the table counts as kept, the less strict answer.
  return std::ranges::find(kMadeUpOwners, type) != std::end(kMadeUpOwners) ? Owners::kMadeUp
                                                                           : Owners::kKept;
}

}  // namespace dunrovik
