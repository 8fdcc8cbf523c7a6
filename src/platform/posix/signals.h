// Signal dispositions the POSIX ports set.
#pragma once

namespace dunrovik {

// The signal is ignored from now on: it neither ends the process nor interrupts it.
void IgnoreSignal(int signal_number);

// The signal puts the terminal back (see terminal_restore.h) and then ends the process by the same
// signal with its default action, so the exit status tells the shell what happened. A signal
// that the process inherited as ignored stays ignored. Until the first change to a terminal the
// default action does the same, and nothing is installed.
void EndWithTerminalRestored(int signal_number);

// Every signal whose default action ends the process, but the console control events (SIGINT,
// SIGQUIT, SIGHUP) and the ignored ones (SIGPIPE, SIGXFSZ, SIGIO), ends it with the terminal put
// back: SIGTERM, SIGUSR1 and the like, the real-time signals and the faults (SIGSEGV, SIGBUS,
// SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT). SIGTSTP puts the terminal back and then stops the
// process, and SIGCONT takes up again the modes the run needs, so a pause goes on where it was.
// SIGWINCH is noted: the console port draws the pause's line again. The handlers are installed at
// the first change to a terminal (InstallTerminalHandlers), or here when that came first: a run
// that never changes a terminal keeps every default action.
void RestoreTerminalOnSignals();

// A terminal was changed for the first time (terminal_restore.cpp calls it): the handlers asked
// for above are installed now.
void InstallTerminalHandlers();

}  // namespace dunrovik
