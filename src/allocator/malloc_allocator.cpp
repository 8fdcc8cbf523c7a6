// The tool's allocator: the C library's heap, nothing more.
#include <cstdlib>

#include "allocator/allocator.h"

namespace dunrovik {

void* Allocate(std::size_t bytes) {
  return std::malloc(bytes == 0 ? 1 : bytes);
}

void Deallocate(void* block) {
  std::free(block);
}

}  // namespace dunrovik
