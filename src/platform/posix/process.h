// The process port on POSIX: the command line rebuilt from argv with the exact tail, console
// control events as signals, and endings that put the terminal back first.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/process_port.h"

namespace dunrovik {

// `"<program>"`, then, when there are arguments, one blank and the arguments joined by single
// blanks (the program name quoted, double quotes inside it dropped). The tail is everything after
// that first blank, exactly: blanks inside an argument stay and an empty argument still counts.
std::string JoinCommandLine(int argc, char** argv);
std::size_t TailOffsetOf(int argc, char** argv);

// Opens each of the descriptors 0, 1 and 2 that is closed on /dev/null, so the keyboard and the
// data file, opened later, never take a standard number (a keyboard on number 1 would be taken for
// the screen). The first thing a run does.
void OpenClosedStandardDescriptors();

class PosixProcessPort : public ProcessPort {
 public:
  PosixProcessPort(int argc, char** argv)
      : command_line_(JoinCommandLine(argc, argv)), tail_offset_(TailOffsetOf(argc, argv)) {}

  const char* CommandLine() override { return command_line_.c_str(); }
  std::optional<std::size_t> TailOffset() override { return tail_offset_; }
  // With SIGPIPE ignored, so that a reader that went away cannot turn the answer into a failure.
  void WriteStandardOutput(std::string_view text) override;
  void WriteStandardError(std::string_view text) override;
  // Asks the handler about Ctrl+C (SIGINT), Ctrl+Break (SIGQUIT) and close (SIGHUP): a signal
  // whose event it reports handled is ignored from then on, the others end the process with the
  // terminal put back. Every other signal that ends a process by default (SIGTERM, SIGUSR1, the
  // faults ...), SIGTSTP and SIGCONT get the terminal-restoring handlers (signals.h). SIGPIPE is
  // ignored, so a terminal that went away cannot end the run.
  void RegisterControlHandler(ControlHandler handler) override;
  // Both restore the terminal (modes, colours, cursor, a fresh line) and end without running exit
  // handlers or flushing anything: the tool writes no buffered output.
  [[noreturn]] void Exit(uint32_t exit_code) override;
  [[noreturn]] void FatalExit() override;

 private:
  std::string command_line_;
  std::size_t tail_offset_;
};

}  // namespace dunrovik
