#include "processor/floating_point_control.h"

namespace dunrovik {

// A processor without an x87 unit: nothing to set.
void SetProcessorFloatingPointControl() {}

}  // namespace dunrovik
