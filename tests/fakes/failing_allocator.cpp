/*
 * Serves Allocate and Deallocate from malloc and free, with failures on demand. AllocationFaults
 * sets the shared state below and ShouldFail consults it on each request; the state outlives a
 * test, so a test that sets a fault must reset it.
 */
#include "fakes/failing_allocator.h"

#include <cstdlib>

#include "allocator/allocator.h"

namespace dunrovik {
namespace {

int failing_request = 0;
bool fail_all = false;
std::size_t failing_size = 0;
int request_count = 0;

bool ShouldFail(std::size_t bytes) {
  // Counting comes first, so requests number from 1 and a failing_request of 0 matches none.
  ++request_count;
  return fail_all || request_count == failing_request || (bytes != 0 && bytes == failing_size);
}

}  // namespace

void* Allocate(std::size_t bytes) {
  if (ShouldFail(bytes)) return nullptr;
  // malloc(0) may return null, which a caller would take for a failure.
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

void AllocationFaults::FailSize(std::size_t bytes) {
  Reset();
  failing_size = bytes;
}

int AllocationFaults::requests() {
  return request_count;
}

void AllocationFaults::Reset() {
  failing_request = 0;
  fail_all = false;
  failing_size = 0;
  request_count = 0;
}

}  // namespace dunrovik
