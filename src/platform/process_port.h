// The process services the tool needs: its command line, its console control events, the
// floating-point control and the two ways to end.
#pragma once

#include <cstdint>

namespace dunrovik {

inline constexpr uint32_t kFatalExitCode = 255;

class ProcessPort {
 public:
  virtual ~ProcessPort() = default;

  // The whole command line, program name included, as one zero-terminated byte string.
  virtual const char* CommandLine() = 0;
  // Makes console control events reach HandleControlEvent (process/control_events.h) so that
  // Ctrl+C, Ctrl+Break and closing the console do not end the run.
  virtual void RegisterControlHandler() = 0;
  // 64-bit significand, round to nearest even, every floating-point exception masked.
  virtual void SetFloatingPointControl() = 0;
  // Ends the process with the exit code. A real port never returns; a test fake records the code
  // and returns, and the caller then stops as if the process had ended.
  virtual void Exit(uint32_t exit_code) = 0;
  // Ends the process at once with kFatalExitCode: nothing is printed, closed or restored by the
  // tool. Same return rule as Exit.
  virtual void FatalExit() = 0;
};

}  // namespace dunrovik
