// Signal dispositions the POSIX ports set.
#pragma once

namespace dunrovik {

// The signal is ignored from now on: it neither ends the process nor interrupts it.
void IgnoreSignal(int signal_number);

}  // namespace dunrovik
