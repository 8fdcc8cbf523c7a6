#include "platform/posix/signals.h"

#include <signal.h>

#include <cerrno>
#include <initializer_list>

#include "platform/posix/terminal_restore.h"

namespace dunrovik {
namespace {

using Handler = void (*)(int);

// The tool's handlers run with every catchable signal held back, so none of them interrupts
// another half way (a continue cannot take raw mode up again while an ending handler restores).
void SetDisposition(int signal_number, Handler handler) {
  struct sigaction action = {};
  action.sa_handler = handler;
  action.sa_flags = SA_RESTART;
  sigfillset(&action.sa_mask);
  sigaction(signal_number, &action, nullptr);
}

bool InheritedAsIgnored(int signal_number) {
  struct sigaction present = {};
  return sigaction(signal_number, nullptr, &present) == 0 && present.sa_handler == SIG_IGN;
}

// Delivers the signal now with its default action (the handler runs with it blocked).
void RaiseWithDefaultAction(int signal_number) {
  SetDisposition(signal_number, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal_number);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal_number);
}

void EndAfterRestoring(int signal_number) {
  RestoreTerminalAtEnd();
  RaiseWithDefaultAction(signal_number);
}

void StopAfterRestoring(int signal_number) {
  const int saved_errno = errno;
  RestoreTerminal();
  RaiseWithDefaultAction(signal_number);
  // Continued; or never stopped, as an orphaned process group ignores SIGTSTP.
  SetDisposition(signal_number, StopAfterRestoring);
  ResumeTerminal();
  errno = saved_errno;
}

void ResumeAfterStop(int /*signal_number*/) {
  ResumeTerminal();
}

void InstallUnlessIgnored(int signal_number, Handler handler) {
  if (!InheritedAsIgnored(signal_number)) SetDisposition(signal_number, handler);
}

}  // namespace

void IgnoreSignal(int signal_number) {
  SetDisposition(signal_number, SIG_IGN);
}

void EndWithTerminalRestored(int signal_number) {
  InstallUnlessIgnored(signal_number, EndAfterRestoring);
}

void RestoreTerminalOnSignals() {
  EndWithTerminalRestored(SIGTERM);
  for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
    SetDisposition(fault, EndAfterRestoring);
  }
  InstallUnlessIgnored(SIGTSTP, StopAfterRestoring);
  SetDisposition(SIGCONT, ResumeAfterStop);
}

}  // namespace dunrovik
