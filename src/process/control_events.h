// The console control handler: which control events the tool reports as handled.
#pragma once

#include <cstdint>

namespace dunrovik {

inline constexpr uint32_t kCtrlCEvent = 0;
inline constexpr uint32_t kCtrlBreakEvent = 1;
inline constexpr uint32_t kCtrlCloseEvent = 2;
inline constexpr uint32_t kCtrlLogoffEvent = 5;
inline constexpr uint32_t kCtrlShutdownEvent = 6;

// True (handled) for Ctrl+C, Ctrl+Break and closing the console; false for every other event
// (log-off, shut-down), which the system then handles as usual. After Ctrl+C and Ctrl+Break the run
// goes on to its own end. Closing the console does not let it: once the handler has returned for
// that event, Windows ends the process (exit status 0xC000013A). Touches no state: the system may
// call it on a thread of its own.
bool HandleControlEvent(uint32_t event);

}  // namespace dunrovik
