// The error state of one run: the 16-bit error word and the trap target.
//
// Failures are recorded, never thrown: the failing operation raises an error number and returns as
// usual, the rest of its statement still runs, and the after-statement check that follows every
// statement decides whether the run goes on or is diverted to the armed trap.
#pragma once

#include <cstdint>

#include "platform/process_port.h"

namespace dunrovik {

using ErrorNumber = uint8_t;

// Error numbers the tool raises by name.
inline constexpr ErrorNumber kErrorOutOfMemory = 7;
inline constexpr ErrorNumber kErrorInternal = 51;
inline constexpr ErrorNumber kErrorBadFileNameOrNumber = 52;
inline constexpr ErrorNumber kErrorBadFileMode = 54;
inline constexpr ErrorNumber kErrorDiskFull = 61;
inline constexpr ErrorNumber kErrorPermissionDenied = 70;
inline constexpr ErrorNumber kFirstFatalError = 241;

// Where a diverted run resumes: a statement of the run sequence. kNoTrapTarget disarms.
using TrapTarget = int;
inline constexpr TrapTarget kNoTrapTarget = -1;

enum class CheckOutcome { kGoOn, kDivert };

class ErrorState {
 public:
  static constexpr uint16_t kNumberMask = 0x00FF;
  static constexpr uint16_t kInHandlerFlag = 0x4000;
  static constexpr uint16_t kPendingFlag = 0x8000;

  explicit ErrorState(ProcessPort& process) : process_(process) {}

  // Records error n (0 records kErrorInternal) with the pending flag set, replacing the whole word.
  // A fatal number ends the process at once through the process port, armed trap or not.
  void Raise(ErrorNumber n);
  // Runs after every statement. kDivert means: abandon the rest of the statement sequence and
  // resume at trap_target(); the in-handler flag is then set.
  CheckOutcome AfterStatementCheck();
  // Sets the trap target and clears only the pending flag.
  void ArmTrap(TrapTarget target);
  ErrorNumber CurrentErrorNumber() const { return word_ & kNumberMask; }
  // Returns the error number and clears the whole error word; the trap target stays.
  ErrorNumber TakeErrorNumber();

  uint16_t word() const { return word_; }
  TrapTarget trap_target() const { return trap_target_; }
  // True once a fatal raise asked the process to end. Only a test fake of the process port lets
  // the run observe this; the caller then stops at once.
  bool ended() const { return ended_; }

 private:
  ProcessPort& process_;
  uint16_t word_ = 0;
  TrapTarget trap_target_ = kNoTrapTarget;
  bool ended_ = false;
};

}  // namespace dunrovik
