// The C++ runtime's allocation and failure reports, for a tool built without exceptions.
//
// The tool never throws (failures are error numbers), yet the library's own operator new and the
// reports its containers and strings make for impossible sizes (std::__throw_length_error and the
// rest of that family) would throw, and with them come the whole exception machinery: unwinder,
// personality routine, terminate handler with its name demangler, and the exception classes with
// their strings, a fifth of the executable, mapped at every start. Here each of them ends the
// process at once instead, as an exception that nothing catches would. The tool's own data goes
// through Allocate (allocator.h), which reports a failure as an ordinary result.
#include <cstdlib>
#include <new>

void* operator new(std::size_t bytes) {
  void* block = std::malloc(bytes == 0 ? 1 : bytes);
  if (block == nullptr) std::abort();
  return block;
}

void operator delete(void* block) noexcept {
  std::free(block);
}

void operator delete(void* block, std::size_t /*bytes*/) noexcept {
  std::free(block);
}

// The library's whole family of failure reports, so that none of it is taken from the library.
namespace std {
[[noreturn]] void __throw_bad_exception() {
  std::abort();
}
[[noreturn]] void __throw_bad_alloc() {
  std::abort();
}
[[noreturn]] void __throw_bad_array_new_length() {
  std::abort();
}
[[noreturn]] void __throw_bad_cast() {
  std::abort();
}
[[noreturn]] void __throw_bad_typeid() {
  std::abort();
}
[[noreturn]] void __throw_logic_error(const char*) {
  std::abort();
}
[[noreturn]] void __throw_domain_error(const char*) {
  std::abort();
}
[[noreturn]] void __throw_invalid_argument(const char*) {
  std::abort();
}
[[noreturn]] void __throw_length_error(const char*) {
  std::abort();
}
[[noreturn]] void __throw_out_of_range(const char*) {
  std::abort();
}
[[noreturn]] void __throw_out_of_range_fmt(const char*, ...) {
  std::abort();
}
[[noreturn]] void __throw_runtime_error(const char*) {
  std::abort();
}
[[noreturn]] void __throw_range_error(const char*) {
  std::abort();
}
[[noreturn]] void __throw_overflow_error(const char*) {
  std::abort();
}
[[noreturn]] void __throw_underflow_error(const char*) {
  std::abort();
}
}  // namespace std
