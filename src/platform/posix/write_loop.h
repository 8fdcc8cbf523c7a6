// The one loop that writes bytes to a descriptor, for files and terminals alike. It goes on after
// interruptions and partial writes; a descriptor that takes no bytes for now (a non-blocking one
// that is full) is waited on with poll for a bounded time. It uses only async-signal-safe calls
// (write, poll, clock_gettime), so signal handlers may use it.
#pragma once

#include <cstddef>

namespace dunrovik {

struct WriteResult {
  std::size_t written = 0;  // the bytes the descriptor took
  int error = 0;            // errno of the failure that stopped the loop; 0 when none did
};

enum class WaitLimit {
  kWithoutProgress,  // the wait starts afresh whenever the descriptor takes bytes
  kInAll,            // one wait for the whole call: its time is bounded whatever happens
};

// Writes the `length` bytes at `bytes` to `fd`. A descriptor that takes no bytes for now is waited
// on for up to `wait_ms` (0: not at all), then the loop gives up with EAGAIN. A write of 0 bytes
// (nothing more fits) ends the loop with no error and fewer bytes written.
WriteResult WriteAll(int fd, const void* bytes, std::size_t length, int wait_ms = 0,
                     WaitLimit limit = WaitLimit::kWithoutProgress);

}  // namespace dunrovik
