// A look at a file's status without its times. Where a filesystem keeps fine-grained times, a
// program that asks for a file's change or modification time marks the file, and the next write
// stamps it anew even within the same clock tick, which writes the file's inode to the journal
// with every data write. The walk and the open ask only what they judge: type, mode, owners,
// links, identity and size.
#pragma once

#include <sys/stat.h>

namespace dunrovik {

// As fstatat(folder, name, &status, flags), with the times left at zero. Where statx is refused
// (a kernel without it, or a sandbox's filter), fstatat itself. Returns 0, or -1 and errno.
int LookAt(int folder, const char* name, int flags, struct stat* status);

// The same for the file or folder that `fd` stands for (an O_PATH descriptor too).
int LookAt(int fd, struct stat* status);

}  // namespace dunrovik
