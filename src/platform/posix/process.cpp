#include "platform/posix/process.h"

#include <signal.h>
#include <unistd.h>

#include "platform/posix/signals.h"
#include "platform/posix/terminal_restore.h"
#include "processor/floating_point_control.h"

namespace dunrovik {
namespace {

struct ControlSignal {
  uint32_t event;
  int signal_number;
};

constexpr ControlSignal kControlSignals[] = {
    {0, SIGINT},   // Ctrl+C
    {1, SIGQUIT},  // Ctrl+Break
    {2, SIGHUP},   // the console goes away
};

}  // namespace

std::string JoinCommandLine(int argc, char** argv) {
  std::string line = "\"";
  if (argc > 0 && argv[0] != nullptr) {
    for (const char* c = argv[0]; *c != '\0'; ++c) {
      if (*c != '"') line.push_back(*c);
    }
  }
  line.push_back('"');
  for (int i = 1; i < argc && argv[i] != nullptr; ++i) {
    line.push_back(' ');
    line.append(argv[i]);
  }
  return line;
}

void PosixProcessPort::RegisterControlHandler(ControlHandler handler) {
  IgnoreSignal(SIGPIPE);
  if (handler == nullptr) return;
  for (const ControlSignal& control : kControlSignals) {
    if (handler(control.event)) IgnoreSignal(control.signal_number);
  }
}

void PosixProcessPort::SetFloatingPointControl() {
  SetProcessorFloatingPointControl();
}

void PosixProcessPort::Exit(uint32_t exit_code) {
  RestoreTerminal();
  _exit(static_cast<int>(exit_code));
}

void PosixProcessPort::FatalExit() {
  RestoreTerminal();
  _exit(static_cast<int>(kFatalExitCode));
}

}  // namespace dunrovik
