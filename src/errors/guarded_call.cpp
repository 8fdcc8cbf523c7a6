/*
 * Holds the single spin flag that all GuardedCallLock objects share.
 */
#include "errors/guarded_call.h"

namespace dunrovik {

std::atomic_flag& GuardedCallLock::Flag() {
  static std::atomic_flag flag;
  return flag;
}

}  // namespace dunrovik
