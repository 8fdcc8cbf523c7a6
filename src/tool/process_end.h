// Process end: close the keyboard handle, then end with the exit code.
#pragma once

#include <cstdint>

#include "console/console.h"
#include "platform/process_port.h"

namespace dunrovik {

// The run undoes nothing else: a data file still open is released by the end of the process
// itself, and the console modes are put back by the process port. Never returns on a real process
// port.
void EndProcess(ConsoleContext& console, ProcessPort& process, uint32_t exit_code);

}  // namespace dunrovik
