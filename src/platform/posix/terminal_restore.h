// The one place that changes the terminal's modes and records the drawing (the record itself is
// terminal_state.h). The keyboard goes raw only while the tool needs it (from the pause on), and
// before that its echo is off while the tool draws; every way out of the process (normal end,
// fatal end, exit(), a signal) and every stop puts back what the tool changed: the modes as they
// were before, the colours at the terminal's default, the cursor shown, and the cursor at the start
// of a fresh line below the drawn cells (the console port says which bytes do that: RecordClosing).
//
// Job control: a process that is not in its terminal's foreground process group never changes the
// terminal's modes and writes nothing to it, so it is never stopped for terminal access.
//
// The restore writes through a non-blocking descriptor of its own on the terminal, opened when the
// tool first draws: the open file description the tool shares with the shell never changes. The
// first change to a terminal registers the exit handler and the terminal's signal handlers
// (signals.h): a run that never meets a terminal installs neither.
//
// RestoreTerminal, RestoreTerminalAtEnd, ResumeTerminal and WriteToTerminal use only
// async-signal-safe calls (tcgetattr, tcsetattr, tcgetpgrp, getpgrp, write, poll), so signal
// handlers may call them.
#pragma once

#include <cstddef>

#include "platform/posix/terminal_modes.h"
#include "platform/posix/terminal_state.h"

namespace dunrovik {

// Writes all bytes to the terminal on `fd`, waiting out interruptions and a full terminal (up to a
// second without progress). False when the bytes could not all be written.
bool WriteToTerminal(int fd, const char* bytes, std::size_t length);

// Raw mode on the terminal `fd`: no echo, no line editing, no signal keys, no flow control, no
// input translation. The modes from before are kept for their return. False, and nothing changed,
// in the background, when the terminal refuses or once the process is ending.
bool EnterRawMode(int fd);
// The modes from before raw mode, back on the terminal.
void LeaveRawMode();

// While a run in the foreground draws on its controlling terminal `fd`, keys typed meanwhile are
// neither echoed into the drawing nor thrown away by Ctrl+C or Ctrl+\ (the signals stay, and the
// run ignores them): echo off and NOFLSH on, everything else as the user had it. The two flags
// as they were go back at every way out and every stop, each on the modes the terminal has then,
// so a program that changed the modes meanwhile keeps its own. Once set, this holds until the end
// of the process (a continue sets it again). False in the background, on a terminal that is not
// the controlling one, when the terminal refuses or once the process is ending.
bool EnterQuietKeyboard(int fd);

// Cells were drawn on the terminal `fd`; `closing` are the bytes that end the drawing at exit or
// at a stop: the cursor back where the tool keeps it, the default colours and, unless the cursor
// stands at the start of an empty row, a fresh line (at most kMaxClosing bytes; empty: none owed).
void RecordClosing(int fd, const char* closing, std::size_t length);
// The tool's cursor on `fd` is hidden (or shown again).
void RecordCursorHidden(int fd, bool hidden);

// Puts back everything the tool changed (see above: raw mode first, then echo and NOFLSH) and
// forgets the drawing, so a repeat does nothing more. Raw mode and the quiet keyboard stay wanted:
// ResumeTerminal takes them up again after a stop. It never blocks on the terminal: the modes go
// back without waiting for output, and the bytes are written only while the terminal takes them,
// for at most kRestoreWaitMs in all.
constexpr int kRestoreWaitMs = 400;
void RestoreTerminal();
// As RestoreTerminal, for a process that is ending: from now on nothing sets raw mode again, not
// even a continue that arrives meanwhile.
void RestoreTerminalAtEnd();
// After a stop (unless the process is ending): in the foreground, echo off and NOFLSH on again and
// raw mode again if the tool was in them (over the modes the terminal has now) and the cursor
// hidden again if the tool hid it. Notes the continue (TakeResumed).
void ResumeTerminal();

}  // namespace dunrovik
