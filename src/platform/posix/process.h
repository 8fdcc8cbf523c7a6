// The process port on POSIX: the command line rebuilt from argv, console control events as
// signals, and endings that put the terminal back first.
#pragma once

#include <string>

#include "platform/process_port.h"

namespace dunrovik {

// `"<program>" arg1 arg2 ...`: the program name quoted (double quotes inside it dropped, so the
// name ends at the right quote) and the arguments joined by single blanks.
std::string JoinCommandLine(int argc, char** argv);

class PosixProcessPort : public ProcessPort {
 public:
  PosixProcessPort(int argc, char** argv) : command_line_(JoinCommandLine(argc, argv)) {}

  const char* CommandLine() override { return command_line_.c_str(); }
  // Asks the handler about Ctrl+C (SIGINT), Ctrl+Break (SIGQUIT) and close (SIGHUP); a signal
  // whose event it reports handled is ignored from then on. SIGPIPE is ignored too, so a
  // terminal that went away cannot end the run; SIGTERM keeps its default.
  void RegisterControlHandler(ControlHandler handler) override;
  void SetFloatingPointControl() override;
  // Both restore the terminal (modes, colours) and end without running exit handlers or
  // flushing anything: the tool writes no buffered output.
  [[noreturn]] void Exit(uint32_t exit_code) override;
  [[noreturn]] void FatalExit() override;

 private:
  std::string command_line_;
};

}  // namespace dunrovik
