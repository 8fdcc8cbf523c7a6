// The process-wide record of what the tool changed on its terminal, so that every way out of the
// process (normal end, fatal end, exit()) can put the terminal back: its input modes as they were
// before the keyboard went raw, its colours reset and its cursor shown. The cursor stays where the
// tool left it. Restoring uses only tcsetattr() and write(), so it is safe at any point.
#pragma once

#include <termios.h>

namespace dunrovik {

// The terminal `fd` is about to leave `original` modes; remembered until they are put back.
void RecordTerminalModes(int fd, const termios& original);
// Puts the recorded modes back (if any) and forgets them.
void RestoreTerminalModes();
// The terminal on `fd` got colours set (and maybe its cursor hidden).
void RecordTerminalColours(int fd);
void RecordCursorHidden(int fd, bool hidden);
// Modes back, colours reset, cursor shown again if the tool hid it. Repeating it is harmless.
void RestoreTerminal();

}  // namespace dunrovik
