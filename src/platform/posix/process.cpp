#include "platform/posix/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "platform/posix/signals.h"
#include "platform/posix/terminal_restore.h"
#include "platform/posix/write_loop.h"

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

// How long a reader that takes nothing for now may hold up the answer.
constexpr int kAnswerWaitMs = 1000;

// From here on no signal reaches the process: a stop or continue cannot undo the restore.
void RestoreTerminalForTheEnd() {
  sigset_t all;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, nullptr);
  RestoreTerminalAtEnd();
}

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

std::size_t TailOffsetOf(int argc, char** argv) {
  const std::size_t quoted_name = JoinCommandLine(std::min(argc, 1), argv).size();
  return argc > 1 && argv[1] != nullptr ? quoted_name + 1 : quoted_name;
}

void PosixProcessPort::WriteStandardOutput(std::string_view text) {
  IgnoreSignal(SIGPIPE);
  WriteAll(STDOUT_FILENO, text.data(), text.size(), kAnswerWaitMs);
}

void PosixProcessPort::WriteStandardError(std::string_view text) {
  IgnoreSignal(SIGPIPE);
  WriteAll(STDERR_FILENO, text.data(), text.size(), kAnswerWaitMs);
}

namespace {

// Whether the standard descriptor `standard` is closed; `polled` holds one poll's look at all
// three (POLLNVAL for a closed one), or nothing where that poll failed.
bool IsClosed(int standard, const pollfd* polled) {
  if (polled != nullptr) return (polled[standard].revents & POLLNVAL) != 0;
  return fcntl(standard, F_GETFD) < 0 && errno == EBADF;
}

}  // namespace

void OpenClosedStandardDescriptors() {
  pollfd standards[3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  const bool polled = poll(standards, 3, 0) >= 0;
  for (int standard = 0; standard <= 2; ++standard) {
    if (!IsClosed(standard, polled ? standards : nullptr)) continue;
    // The lowest free number is this one: every lower one is open by now.
    const int opened = open("/dev/null", standard == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != standard) close(opened);
  }
}

void PosixProcessPort::RegisterControlHandler(ControlHandler handler) {
  IgnoreSignal(SIGPIPE);
  for (const ControlSignal& control : kControlSignals) {
    if (handler != nullptr && handler(control.event)) {
      IgnoreSignal(control.signal_number);
    } else {
      EndWithTerminalRestored(control.signal_number);
    }
  }
  RestoreTerminalOnSignals();
}

void PosixProcessPort::Exit(uint32_t exit_code) {
  RestoreTerminalForTheEnd();
  _exit(static_cast<int>(exit_code));
}

void PosixProcessPort::FatalExit() {
  RestoreTerminalForTheEnd();
  _exit(static_cast<int>(kFatalExitCode));
}

}  // namespace dunrovik
