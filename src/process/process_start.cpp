#include "process/process_start.h"

#include <optional>
#include <string_view>

#include "console/console.h"
#include "errors/error_state.h"
#include "process/control_events.h"
#include "process/information_requests.h"
#include "text/command_tail.h"
#include "tool/run_sequence.h"
#include "tool/show_count.h"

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

void Answer(ProcessPort& process, std::string_view text) {
  process.WriteStandardOutput(text);
  process.Exit(0);
}

}  // namespace

void StartProcess(SystemPorts ports, const InformationTexts& texts) {
  switch (RequestOf(LocateCommandTail(ports.process).tail())) {
    case Request::kUsage:
      return Answer(ports.process, texts.usage);
    case Request::kVersion:
      return Answer(ports.process, texts.version);
    case Request::kShow:
      return ShowCallerCount(ports.files, ports.process, texts.line_end);
    case Request::kRun:
      break;
  }
  ConsoleContext console = OpenConsole(ports.console, [&](ConsoleContext& opened) {
    SetConsoleModesAndHandler(opened, ports.process);
  });
  const TailStart tail = LocateCommandTail(ports.process);
  ErrorState errors(ports.process);
  RunSequence({console, ports.files, ports.process, tail, errors});
}

}  // namespace dunrovik
