// The terminal modes of the two layers the tool sets (terminal_state.h), and job control: whose
// the terminal is. Every call here is async-signal-safe (tcgetattr, tcsetattr, tcgetpgrp, getpgrp).
#pragma once

#include <termios.h>

#include "platform/posix/terminal_state.h"

namespace dunrovik {

// What a layer sets over the terminal's present modes, and what it puts back on them.
struct LayerModes {
  termios (*over)(const termios& present, const termios& saved);
  termios (*back)(const termios& present, const termios& saved);
};
// Raw mode: no echo, no line editing, no signal keys, no flow control, no input translation; the
// modes from before come back whole.
extern const LayerModes kRawModes;
// The quiet keyboard: echo off and NOFLSH on over the present modes; only those two come back.
extern const LayerModes kQuietModes;

// Sets the layer over the terminal's present modes, saving them first unless the layer is on
// already (a continue after a SIGSTOP, which no restore came before). False when the terminal
// refuses.
bool ApplyLayer(ModeLayer& layer, const LayerModes& modes);
// The layer's modes back, unless the terminal is another process group's.
void PutLayerBack(ModeLayer& layer, const LayerModes& modes);
// A layer still wanted after a stop is set again, in the foreground.
void ResumeLayer(ModeLayer& layer, const LayerModes& modes);

enum class TerminalRole {
  kOther,       // not the controlling terminal: no job control applies to it
  kForeground,  // the controlling terminal, and the process's group is its foreground group
  kBackground,  // the controlling terminal, owned by another process group
};
TerminalRole RoleOf(int fd);
// True unless `fd` is the controlling terminal of a process in the background.
bool MayUseTerminal(int fd);

}  // namespace dunrovik
