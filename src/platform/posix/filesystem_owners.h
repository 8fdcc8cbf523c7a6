// How a filesystem keeps the owners of its files, for the walk's judging of links (file_walk.h).
#pragma once

namespace dunrovik {

// In the kernel per file; made up (FUSE: ntfs-3g, bindfs, sshfs, virtiofs; CIFS and SMB2, 9p,
// vboxsf; FAT, exFAT and NTFS, whose owners come from mount options), where the owner of a link
// tells nothing about who made it; or taken from layers that may make them up (overlay), where
// the owners shown count but the layers' own rule holds as well.
enum class Owners { kKept, kMadeUp, kLayered };

// How the filesystem of `fd` keeps owners; one that cannot be asked counts as making them up.
Owners OwnersOf(int fd);

}  // namespace dunrovik
