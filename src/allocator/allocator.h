// The allocator of the tool's own data (texts, the data-file record).
//
// Every dynamic allocation of that data goes through Allocate, so running out of storage is an
// ordinary result (nullptr) that the callers turn into error 7, never an exception. The core only
// declares these two functions; the executable links the definition: the plain allocator of
// malloc_allocator.cpp in the tool, the failing allocator of tests/fakes in the tests.
#pragma once

#include <cstddef>

namespace dunrovik {

// A block of at least `bytes` bytes (also for 0), or nullptr when there is no storage.
void* Allocate(std::size_t bytes);
void Deallocate(void* block);

}  // namespace dunrovik
