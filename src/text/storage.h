// Storage for the tool's texts and records.
//
// Every dynamic allocation of the tool's own data goes through ObtainStorage, so running out of
// storage is an ordinary result (nullptr) that the callers turn into error 7, never an exception.
// Tests can make the N-th request fail to prove every caller handles it.
#pragma once

#include <cstddef>

namespace dunrovik {

void* ObtainStorage(std::size_t bytes);
void ReleaseStorage(void* storage);

// Fault injection for tests.
class StorageFaults {
 public:
  // Makes the n-th request from now on (1-based) fail; 0 turns failures off.
  static void FailRequest(int n);
  // Makes every request from now on fail (true) or none (false).
  static void FailAll(bool fail);
  // Requests made since the last FailRequest/FailAll/Reset.
  static int requests();
  static void Reset();
};

}  // namespace dunrovik
