/*
 * Compares the event number with three constants: 2 gives true, 5 false.
 */
#include "process/control_events.h"

namespace dunrovik {

bool HandleControlEvent(uint32_t event) {
  return event == kCtrlCEvent || event == kCtrlBreakEvent || event == kCtrlCloseEvent;
}

}  // namespace dunrovik
