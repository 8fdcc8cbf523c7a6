// The file port's write of the count: all or nothing, and on the disk when it reports success.
#pragma once

#include <cstdint>

#include "platform/posix/write_loop.h"

namespace dunrovik {

// Writes the `count` bytes at `source` at the position of `fd` (a regular file) and waits until
// they are on the disk. A write that fails part way, or whose flush fails, puts the bytes it
// replaced and the file's length back where it can (and flushes them too): then nothing of the
// new bytes is left, and `written` is 0. `error` is the first failure's errno, 0 when none.
WriteResult WriteDurably(int fd, const void* source, uint32_t count);

}  // namespace dunrovik
