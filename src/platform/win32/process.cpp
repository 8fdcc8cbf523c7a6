#include "platform/win32/process.h"

#include "platform/win32/console.h"

namespace dunrovik {
namespace {

// Windows calls the control handler on a thread of its own; the portable handler it asks reads
// only its argument, so a plain pointer set once at start is enough.
ProcessPort::ControlHandler registered_handler = nullptr;

// WriteFile serves a console, a file and a pipe alike; it stops at the first write that fails or
// takes nothing.
void WriteAllTo(DWORD standard_handle, std::string_view text) {
  const HANDLE output = GetStdHandle(standard_handle);
  while (!text.empty()) {
    DWORD written = 0;
    if (!WriteFile(output, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
        written == 0) {
      return;
    }
    text.remove_prefix(written);
  }
}

}  // namespace

// An event that ends the process (closing the console, one passed on to the system's default
// handling) puts the console modes back first: the system ends the process once the handler
// returns.
BOOL WINAPI ControlHandlerThunk(DWORD event) {
  const bool handled = registered_handler != nullptr && registered_handler(event);
  if (!handled || event == CTRL_CLOSE_EVENT) RestoreConsoleModes();
  return handled ? TRUE : FALSE;
}

const char* Win32Process::CommandLine() {
  return GetCommandLineA();
}

void Win32Process::WriteStandardOutput(std::string_view text) {
  WriteAllTo(STD_OUTPUT_HANDLE, text);
}

void Win32Process::WriteStandardError(std::string_view text) {
  WriteAllTo(STD_ERROR_HANDLE, text);
}

void Win32Process::RegisterControlHandler(ControlHandler handler) {
  registered_handler = handler;
  SetConsoleCtrlHandler(ControlHandlerThunk, TRUE);
}

void Win32Process::Exit(uint32_t exit_code) {
  RestoreConsoleModes();
  ExitProcess(exit_code);
}

// The console modes are the console's, not the run's: they go back on this way out too.
void Win32Process::FatalExit() {
  RestoreConsoleModes();
  ExitProcess(kFatalExitCode);
}

}  // namespace dunrovik
