/*
 * Loads 0x133F whole, so earlier x87 control settings are replaced.
 */
#include "processor/floating_point_control.h"
#include "processor/x87_control.h"

namespace dunrovik {

void SetProcessorFloatingPointControl() {
  LoadX87ControlWord(kX87ControlWord);
}

}  // namespace dunrovik
