// Signal dispositions the POSIX ports set.
#pragma once

namespace dunrovik {

// The signal is ignored from now on: it neither ends the process nor interrupts it.
void IgnoreSignal(int signal_number);

// The signal puts the terminal back (see terminal_restore.h) and then ends the process by the same
// signal with its default action, so the exit status tells the shell what happened. A signal
// that the process inherited as ignored stays ignored.
void EndWithTerminalRestored(int signal_number);

// SIGTERM and the faults (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) end the process with the
// terminal put back; SIGTSTP puts it back and then stops the process, and SIGCONT takes up again
// the modes the run needs, so a pause goes on where it was.
void RestoreTerminalOnSignals();

}  // namespace dunrovik
