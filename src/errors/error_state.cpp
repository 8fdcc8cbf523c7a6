/*
 * Packs the pending flag, in-handler flag and error number into one word: a raise fills it, and
 * the after-statement check consumes the pending flag, diverting only when a trap is armed.
 */
#include "errors/error_state.h"

namespace dunrovik {

void ErrorState::Raise(ErrorNumber n) {
  if (n == 0) n = kErrorInternal;
  word_ = static_cast<uint16_t>(kPendingFlag | n);
  if (n >= kFirstFatalError) {
    ended_ = true;
    process_.FatalExit();
  }
}

CheckOutcome ErrorState::AfterStatementCheck() {
  if ((word_ & kPendingFlag) == 0) return CheckOutcome::kGoOn;
  // Cleared even without a trap, so one raise is acted on once.
  word_ &= static_cast<uint16_t>(~kPendingFlag);
  if (trap_target_ == kNoTrapTarget) return CheckOutcome::kGoOn;
  word_ |= kInHandlerFlag;
  return CheckOutcome::kDivert;
}

void ErrorState::ArmTrap(TrapTarget target) {
  trap_target_ = target;
  word_ &= static_cast<uint16_t>(~kPendingFlag);
}

ErrorNumber ErrorState::TakeErrorNumber() {
  const ErrorNumber n = CurrentErrorNumber();
  word_ = 0;
  return n;
}

}  // namespace dunrovik
