#include "process/process_start.h"

#include <algorithm>
#include <optional>
#include <string_view>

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

// The tail's first word: blanks and tabs before it skipped, up to the next blank or tab.
std::string_view FirstWord(std::string_view tail) {
  constexpr std::string_view kBlanks = " \t";
  const std::size_t start = std::min(tail.find_first_not_of(kBlanks), tail.size());
  const std::string_view rest = tail.substr(start);
  return rest.substr(0, rest.find_first_of(kBlanks));
}

// The answer when the tail's first word is an information request.
std::optional<std::string_view> AnswerTo(const TailStart& tail, InformationRequests requests) {
  const std::string_view word = FirstWord(tail.tail());
  for (const InformationRequest& request : requests) {
    if (word == request.word) return request.answer;
  }
  return std::nullopt;
}

}  // namespace

void StartProcess(SystemPorts ports, InformationRequests requests) {
  if (const auto answer = AnswerTo(LocateCommandTail(ports.process), requests)) {
    ports.process.WriteStandardOutput(*answer);
    ports.process.Exit(0);
    return;
  }
  ConsoleContext console = OpenConsole(ports.console, [&](ConsoleContext& opened) {
    SetConsoleModesAndHandler(opened, ports.process);
  });
  const TailStart tail = LocateCommandTail(ports.process);
  ErrorState errors(ports.process);
  RunSequence({console, ports.files, ports.process, tail, errors});
}

}  // namespace dunrovik
