#include "fakes/failing_allocator.h"

#include <cstdlib>

#include "allocator/allocator.h"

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

void* Allocate(std::size_t bytes) {
  if (ShouldFail()) return nullptr;
  return std::malloc(bytes == 0 ? 1 : bytes);
}

void Deallocate(void* block) {
  std::free(block);
}

void AllocationFaults::FailRequest(int n) {
  Reset();
  failing_request = n;
}

void AllocationFaults::FailAll(bool fail) {
  Reset();
  fail_all = fail;
}

int AllocationFaults::requests() {
  return request_count;
}

void AllocationFaults::Reset() {
  failing_request = 0;
  fail_all = false;
  request_count = 0;
}

}  // namespace dunrovik
