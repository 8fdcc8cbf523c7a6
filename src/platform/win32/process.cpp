#include "platform/win32/process.h"

namespace dunrovik {
namespace {

// Windows calls the control handler on a thread of its own; the portable handler it asks reads
// only its argument, so a plain pointer set once at start is enough.
ProcessPort::ControlHandler registered_handler = nullptr;

}  // namespace

BOOL WINAPI ControlHandlerThunk(DWORD event) {
  return registered_handler != nullptr && registered_handler(event) ? TRUE : FALSE;
}

const char* Win32Process::CommandLine() {
  return GetCommandLineA();
}

void Win32Process::RegisterControlHandler(ControlHandler handler) {
  registered_handler = handler;
  SetConsoleCtrlHandler(ControlHandlerThunk, TRUE);
}

void Win32Process::Exit(uint32_t exit_code) {
  ExitProcess(exit_code);
}

void Win32Process::FatalExit() {
  ExitProcess(kFatalExitCode);
}

}  // namespace dunrovik
