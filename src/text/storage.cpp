/*
 * Allocates and frees heap memory, counting each request first so that a chosen one, or every one,
 * can be refused on demand.
 */
#include "text/storage.h"

#include <cstdlib>

namespace dunrovik {
namespace {

int failing_request = 0;
bool fail_all = false;
int request_count = 0;

bool ShouldFail() {
  ++request_count;
  return fail_all || request_count == failing_request;
}

}  // namespace

void* ObtainStorage(std::size_t bytes) {
  if (ShouldFail()) return nullptr;
  // malloc(0) may return null, which a caller would take for exhausted storage, so a request for
  // nothing asks for one byte.
  return std::malloc(bytes == 0 ? 1 : bytes);
}

void ReleaseStorage(void* storage) {
  std::free(storage);
}

void StorageFaults::FailRequest(int n) {
  Reset();
  failing_request = n;
}

void StorageFaults::FailAll(bool fail) {
  Reset();
  fail_all = fail;
}

int StorageFaults::requests() {
  return request_count;
}

void StorageFaults::Reset() {
  failing_request = 0;
  fail_all = false;
  request_count = 0;
}

}  // namespace dunrovik
