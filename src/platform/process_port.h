// The process services the tool needs: its command line, standard output and error for the
// answer to an information request, its console control events and the two ways to end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace dunrovik {

inline constexpr uint32_t kFatalExitCode = 255;

class ProcessPort {
 public:
  virtual ~ProcessPort() = default;

  // The whole command line, program name included, as one zero-terminated byte string.
  virtual const char* CommandLine() = 0;
  // Where the command tail starts in CommandLine() on a system that passes the arguments one by
  // one and so knows the tail exactly; nothing where the tail is located by the command-tail rule
  // in the line (Windows).
  virtual std::optional<std::size_t> TailOffset() { return std::nullopt; }
  // Writes `text` to standard output as it is, whatever that is (terminal, console, file, pipe):
  // the answer to an information request, given before any console is opened. Nothing is reported;
  // a reader that went away or takes nothing for a while loses the rest.
  virtual void WriteStandardOutput(std::string_view text) = 0;
  // The same for standard error: the report of a request that failed.
  virtual void WriteStandardError(std::string_view text) = 0;
  // Console control events: 0 Ctrl+C, 1 Ctrl+Break, 2 close, 5 log-off, 6 shut-down. The handler
  // returns true for an event it reports as handled; the port then keeps that event from ending
  // the process, and passes the others on to the system's default handling.
  using ControlHandler = bool (*)(uint32_t event);
  virtual void RegisterControlHandler(ControlHandler handler) = 0;
  // Ends the process with the exit code. A real port never returns; a test fake records the code
  // and returns, and the caller then stops as if the process had ended.
  virtual void Exit(uint32_t exit_code) = 0;
  // Ends the process at once with kFatalExitCode: the run prints and closes nothing more; the port
  // only puts the console's modes back, as on every way out. Same return rule as Exit.
  virtual void FatalExit() = 0;
};

}  // namespace dunrovik
