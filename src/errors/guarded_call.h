// The guarded system call: one file-port call made with the process error mode set quietly and
// the last-error code cleared before and read after, serialised process-wide.
#pragma once

#include <atomic>
#include <cstdint>

#include "errors/error_state.h"
#include "errors/failure_mapping.h"
#include "platform/file_port.h"

namespace dunrovik {

template <typename T>
struct Guarded {
  T value;                // the function's own result
  uint32_t code = 0;      // the last-error code read after the call
  ErrorNumber error = 0;  // the failure mapping of `code`; 0 when the call succeeded
  bool ok() const { return code == 0; }
};

// The process-wide lock of the guarded call; waiters spin.
class GuardedCallLock {
 public:
  GuardedCallLock() {
    while (Flag().test_and_set(std::memory_order_acquire)) {
    }
  }
  ~GuardedCallLock() { Flag().clear(std::memory_order_release); }
  GuardedCallLock(const GuardedCallLock&) = delete;
  GuardedCallLock& operator=(const GuardedCallLock&) = delete;

 private:
  static std::atomic_flag& Flag();
};

// Calls `call` (a callable taking no arguments that makes one file-port call) under the guard.
// Failure is judged by the last-error code alone, whatever the call returned.
template <typename Call>
auto GuardedSystemCall(FilePort& files, Call&& call) -> Guarded<decltype(call())> {
  Guarded<decltype(call())> result{};
  {
    GuardedCallLock lock;
    const uint32_t previous_mode = files.SetErrorMode(kQuietErrorMode);
    files.SetLastError(0);
    result.value = call();
    result.code = files.GetLastError();
    files.SetErrorMode(previous_mode);
  }
  if (result.code != 0) result.error = MapFailure(result.code);
  return result;
}

// Raises the mapped error number when a guarded call failed; returns whether it succeeded.
template <typename T>
bool RaiseOnFailure(ErrorState& errors, const Guarded<T>& result) {
  if (result.ok()) return true;
  errors.Raise(result.error);
  return false;
}

}  // namespace dunrovik
