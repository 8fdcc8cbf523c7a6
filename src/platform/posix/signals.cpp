#include "platform/posix/signals.h"

#include <signal.h>

#include <cerrno>
#include <initializer_list>

#include "platform/posix/terminal_restore.h"
#include "platform/posix/terminal_state.h"

namespace dunrovik {
namespace {

using Handler = void (*)(int);

// The signals whose default action ends the process, other than the faults below, the real-time
// signals and those decided elsewhere: SIGINT, SIGQUIT and SIGHUP are console control events,
// SIGPIPE is ignored, and so are SIGXFSZ (a file-size limit fails the write instead) and SIGIO (a
// lease broken by another program's open must not end a run mid-update).
constexpr int kEndingSignals[] = {SIGTERM, SIGUSR1, SIGUSR2,   SIGALRM, SIGVTALRM,
                                  SIGPROF, SIGXCPU, SIGSTKFLT, SIGPWR};
// Raised for the process's own instruction (a bad access, a breakpoint, a system call a filter
// refuses) or by abort(): ignoring them does not keep them from ending the process, so their
// handler is set whatever the process inherited.
constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT};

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

void NoteNewSize(int /*signal_number*/) {
  NoteResized();
}

void InstallUnlessIgnored(int signal_number, Handler handler) {
  if (!InheritedAsIgnored(signal_number)) SetDisposition(signal_number, handler);
}

// What the process port asked for, kept until a terminal is changed; main flow only.
struct Wanted {
  bool terminal_handlers = false;
  bool terminal_changed = false;
  sigset_t ending_controls;  // the control events that end the process
  bool any_ending_control = false;
};
Wanted wanted;

void InstallEndingSignals() {
  for (int ending : kEndingSignals) InstallUnlessIgnored(ending, EndAfterRestoring);
  for (int ending = SIGRTMIN; ending <= SIGRTMAX; ++ending) {
    InstallUnlessIgnored(ending, EndAfterRestoring);
  }
  for (int fault : kFaultSignals) SetDisposition(fault, EndAfterRestoring);
  InstallUnlessIgnored(SIGTSTP, StopAfterRestoring);
  SetDisposition(SIGCONT, ResumeAfterStop);
  SetDisposition(SIGWINCH, NoteNewSize);
}

}  // namespace

void IgnoreSignal(int signal_number) {
  SetDisposition(signal_number, SIG_IGN);
}

void EndWithTerminalRestored(int signal_number) {
  if (wanted.terminal_changed) {
    InstallUnlessIgnored(signal_number, EndAfterRestoring);
    return;
  }
  if (!wanted.any_ending_control) sigemptyset(&wanted.ending_controls);
  wanted.any_ending_control = true;
  sigaddset(&wanted.ending_controls, signal_number);
}

void RestoreTerminalOnSignals() {
  wanted.terminal_handlers = true;
  if (wanted.terminal_changed) InstallEndingSignals();
}

void InstallTerminalHandlers() {
  if (wanted.terminal_changed) return;
  wanted.terminal_changed = true;
  if (wanted.any_ending_control) {
    for (int control = 1; control < SIGRTMIN; ++control) {
      if (sigismember(&wanted.ending_controls, control) == 1) {
        InstallUnlessIgnored(control, EndAfterRestoring);
      }
    }
  }
  if (wanted.terminal_handlers) InstallEndingSignals();
}

}  // namespace dunrovik
