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

}  // namespace

void StartProcess(SystemPorts ports) {
  ConsoleContext console = OpenConsole(ports.console, [&](ConsoleContext& opened) {
    SetConsoleModesAndHandler(opened, ports.process);
  });
  const TailStart tail(ports.process.CommandLine());
  ports.process.SetFloatingPointControl();
  ErrorState errors(ports.process);
  RunSequence({console, ports.files, ports.process, tail, errors});
}

}  // namespace dunrovik
