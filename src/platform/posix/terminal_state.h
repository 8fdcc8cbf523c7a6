// The process-wide record of what the tool changed on its terminal: the part of the POSIX console
// that signal handlers and exit handlers read and change. Plain static storage (it must outlive
// every other object), flags of sig_atomic_t. Only terminal_restore.cpp changes it (the modes
// through terminal_modes.cpp), with the asynchronous signals held back while the main flow does,
// so a handler never finds it half changed; the signal handlers note the resize.
//
// Map: ModeLayer (one layer of terminal modes, used twice), TerminalState (the layers, the drawing,
// the cursor, the notices), TheTerminal(), and the continue and resize notices.
//
// States of a mode layer (raw mode at the pause, the quiet keyboard while drawing), as
// (wanted, applied); `saved` is valid while applied:
//
//                  Enter (foreground, not ending)
//      +---------+ -----------------------------> +---------+
//      |   Off   |                                |   On    | --+ Resume (a continue after a
//      | (0, 0)  | <----------------------------- | (1, 1)  | <-+ SIGSTOP): set again over the
//      +---------+       Leave (raw mode)         +---------+     modes the terminal has then
//           ^                                       |     ^
//           |                      Restore (a stop, |     | Resume (a continue, in the
//           |                       any way out)    v     | foreground, not ending)
//           |     Leave (raw mode)              +-----------+
//           +---------------------------------- | Put back  |
//                                               |  (1, 0)   |
//                                               +-----------+
//
//   Once `ending` is set (RestoreTerminalAtEnd) no layer is entered or resumed: each stays Off or
//   Put back to the end of the process.
//
// States of the drawing and the cursor:
//
//     Clean --RecordClosing--> Owed --Restore--> AtFreshRow --RecordClosing--> Owed
//     Shown --RecordCursorHidden--> Hidden --Restore--> ShownForStop --Resume--> Hidden
//
//   Owed: `drawn`, the closing bytes end the drawing at a restore; AtFreshRow: `at_fresh_row`, the
//   restore's line end left the cursor at the start of a row. Hidden: `cursor_hidden`;
//   ShownForStop: `hide_on_resume`, the restore showed the cursor and a continue hides it again.
//
// The notices: a continue sets `resumed` and a new size `resized` (from their signal handlers);
// the console port takes each once (TakeResumed, TakeResized).
#pragma once

#include <signal.h>
#include <termios.h>

#include <cstddef>

namespace dunrovik {

// One layer of modes the tool sets over the terminal's.
struct ModeLayer {
  int fd = -1;                        // the terminal the layer is set on
  termios saved = {};                 // the modes before the layer, to put back
  volatile sig_atomic_t wanted = 0;   // the tool needs the layer now
  volatile sig_atomic_t applied = 0;  // the layer is on the terminal; `saved` is valid
};

// The most closing bytes a drawing records.
constexpr std::size_t kMaxClosing = 48;

struct TerminalState {
  ModeLayer raw;    // raw mode, from the pause on
  ModeLayer quiet;  // echo off and NOFLSH on, while the run draws in the foreground
  volatile sig_atomic_t ending = 0;  // the process is ending: no layer comes back

  int output_fd = -1;               // the terminal the tool draws on
  int restore_fd = -1;              // the restore's own non-blocking descriptor on that terminal
  volatile sig_atomic_t drawn = 0;  // cells drawn since the last restore: the closing is owed
  char closing[kMaxClosing] = {};
  std::size_t closing_length = 0;
  volatile sig_atomic_t at_fresh_row = 0;  // a restore ended the drawing; nothing drawn since

  volatile sig_atomic_t cursor_hidden = 0;   // the tool's cursor is hidden on the terminal
  volatile sig_atomic_t hide_on_resume = 0;  // a restore showed it; a continue hides it again

  volatile sig_atomic_t resumed = 0;  // a continue came
  volatile sig_atomic_t resized = 0;  // a new size came
};

// The one record of the process.
TerminalState& TheTerminal();

// Once after each continue: the screen may have changed meanwhile, and where the terminal's cursor
// stands. After a stop that put the terminal back, at the start of a fresh row (the restore ended
// the drawing with a line end and the shell's lines end with one); after a continue without it
// (a SIGSTOP, which cannot be seen, or a continue of a run that never stopped) where the run left
// it.
enum class Resumed { kNo, kAtFreshRow, kWhereLeft };
Resumed TakeResumed();

// The terminal got a new size (SIGWINCH). TakeResized: true once after each.
void NoteResized();
bool TakeResized();

}  // namespace dunrovik
