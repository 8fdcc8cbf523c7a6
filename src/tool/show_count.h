// The show request: the caller count of MYSTIC.DAT as one line on standard output, nothing changed.
#pragma once

#include <string_view>

#include "platform/file_port.h"
#include "platform/process_port.h"

namespace dunrovik {

// Looks the data file up as a run does, opens it for reading only, shared with every other
// program and without a lock, reads the count as a run reads it (bytes past the end of a short
// file count as zero; the value signed) and prints it in decimal, then `line_end`, in one write.
// Ends the process: 0 after the count was printed; 2 with the not-found report on standard error
// when there is no data file; else the error number, with the report the run would show for it
// (54 for a FIFO or device, 70 for a refused open, ...). Draws nothing on the console. A fatal
// error number ends the process at once, as anywhere.
void ShowCallerCount(FilePort& files, ProcessPort& process, std::string_view line_end);

}  // namespace dunrovik
