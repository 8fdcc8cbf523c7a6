#include "process/process_start.h"

#include "console/console.h"
#include "errors/error_state.h"
#include "process/control_events.h"
#include "text/command_tail.h"
#include "tool/run_sequence.h"

namespace dunrovik {
namespace {

// Runs between the choice of the console output handle and the reading of the cursor record.
void SetConsoleModesAndHandler(ConsoleContext& console, ProcessPort& process) {
  ConsolePort& port = console.port;
  const ConsoleHandle standard_input = port.StandardInput();
  port.SetMode(console.output, kOutputModeProcessedWrap);
  port.SetMode(standard_input, kInputModeRaw);
  process.RegisterControlHandler(&HandleControlEvent);
}

// The system's own tail start where it knows one, else the command-tail rule.
TailStart LocateCommandTail(ProcessPort& process) {
  const char* command_line = process.CommandLine();
  if (const std::optional<std::size_t> offset = process.TailOffset()) {
    return TailStart(command_line, *offset);
  }
  return TailStart(command_line);
}

}  // namespace

void StartProcess(SystemPorts ports) {
  ConsoleContext console = OpenConsole(ports.console, [&](ConsoleContext& opened) {
    SetConsoleModesAndHandler(opened, ports.process);
  });
  const TailStart tail = LocateCommandTail(ports.process);
  ErrorState errors(ports.process);
  RunSequence({console, ports.files, ports.process, tail, errors});
}

}  // namespace dunrovik
