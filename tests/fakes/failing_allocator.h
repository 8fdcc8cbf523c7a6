// The allocator the tests link instead of the tool's: the same heap, but a test can make the N-th
// request, or every request, fail to prove that every caller handles a missing block.
#pragma once

#include <cstddef>

namespace dunrovik {

class AllocationFaults {
 public:
  // Makes the n-th request from now on (1-based) fail; 0 turns failures off.
  static void FailRequest(int n);
  // Makes every request from now on fail (true) or none (false).
  static void FailAll(bool fail);
  // Makes every request of exactly `bytes` bytes from now on fail; 0 turns failures off.
  static void FailSize(std::size_t bytes);
  // Requests made since the last FailRequest/FailAll/Reset.
  static int requests();
  static void Reset();
};

}  // namespace dunrovik
