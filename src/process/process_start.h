// Process start: prepare the console, take the command line, set the floating-point control,
// create the error state and run the tool once.
#pragma once

#include "platform/system_ports.h"

namespace dunrovik {

// Never returns on real ports: the run ends the process. With test fakes it returns once the fake
// process port recorded the end.
void StartProcess(SystemPorts ports);

}  // namespace dunrovik
