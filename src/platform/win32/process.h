// The process port over kernel32: command line, standard output and error, console control
// handler, exit.
#pragma once

#include <windows.h>

#include "platform/process_port.h"

namespace dunrovik {

class Win32Process : public ProcessPort {
 public:
  const char* CommandLine() override;
  void WriteStandardOutput(std::string_view text) override;
  void WriteStandardError(std::string_view text) override;
  void RegisterControlHandler(ControlHandler handler) override;
  void Exit(uint32_t exit_code) override;
  void FatalExit() override;
};

// The function registered with SetConsoleCtrlHandler: asks the registered portable handler and
// answers TRUE (handled) or FALSE (pass on). Without a registered handler every event passes on.
BOOL WINAPI ControlHandlerThunk(DWORD event);

}  // namespace dunrovik
