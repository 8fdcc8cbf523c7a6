// Map: the modes of each layer; setting a layer, putting it back, taking it up again; job control.
#include "platform/posix/terminal_modes.h"

#include <unistd.h>

#include <atomic>

namespace dunrovik {
namespace {

// Raw mode over the modes from before it; the modes from before come back whole.
termios RawOver(const termios& /*present*/, const termios& saved) {
  termios modes = saved;
  modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  modes.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP | BRKINT);
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  return modes;
}
termios RawBack(const termios& /*present*/, const termios& saved) {
  return saved;
}

// The quiet keyboard changes two flags of the present modes, and puts back only those two.
constexpr tcflag_t kQuietFlags = ECHO | NOFLSH;
termios QuietOver(const termios& present, const termios& /*saved*/) {
  termios modes = present;
  modes.c_lflag = (modes.c_lflag & ~kQuietFlags) | NOFLSH;
  return modes;
}
termios QuietBack(const termios& present, const termios& saved) {
  termios modes = present;
  modes.c_lflag = (modes.c_lflag & ~kQuietFlags) | (saved.c_lflag & kQuietFlags);
  return modes;
}

}  // namespace

const LayerModes kRawModes = {RawOver, RawBack};
const LayerModes kQuietModes = {QuietOver, QuietBack};

// Sets the layer over the terminal's present modes; they are saved first unless the layer is on
// already (a continue after a SIGSTOP, which no restore came before).
bool ApplyLayer(ModeLayer& layer, const LayerModes& modes) {
  termios present;
  if (tcgetattr(layer.fd, &present) != 0) return false;
  const bool fresh = !layer.applied;
  if (fresh) {
    layer.saved = present;
    std::atomic_signal_fence(std::memory_order_seq_cst);  // the modes before the flag
    layer.applied = 1;
  }
  const termios over = modes.over(present, layer.saved);
  if (tcsetattr(layer.fd, TCSANOW, &over) == 0) return true;
  if (fresh) layer.applied = 0;
  return false;
}

// TCSANOW: the modes change at once, without waiting for output to drain.
void PutLayerBack(ModeLayer& layer, const LayerModes& modes) {
  termios present;
  if (!layer.applied || !MayUseTerminal(layer.fd) || tcgetattr(layer.fd, &present) != 0) return;
  const termios back = modes.back(present, layer.saved);
  tcsetattr(layer.fd, TCSANOW, &back);
  layer.applied = 0;
}

void ResumeLayer(ModeLayer& layer, const LayerModes& modes) {
  if (layer.wanted && RoleOf(layer.fd) == TerminalRole::kForeground) ApplyLayer(layer, modes);
}

TerminalRole RoleOf(int fd) {
  if (fd < 0) return TerminalRole::kOther;
  const pid_t foreground = tcgetpgrp(fd);  // fails unless `fd` is the controlling terminal
  if (foreground < 0) return TerminalRole::kOther;
  return foreground == getpgrp() ? TerminalRole::kForeground : TerminalRole::kBackground;
}

bool MayUseTerminal(int fd) {
  return RoleOf(fd) != TerminalRole::kBackground;
}

}  // namespace dunrovik
