#include "platform/posix/terminal_restore.h"

#include <unistd.h>

#include <cstdlib>

namespace dunrovik {
namespace {

// Plain static storage: RestoreTerminal may run from exit handlers after other objects are gone.
int mode_fd = -1;
termios original_modes;
int output_fd = -1;
bool colours_changed = false;
bool cursor_hidden = false;

void WriteQuietly(int fd, const char* bytes, size_t length) {
  while (length > 0) {
    const ssize_t written = write(fd, bytes, length);
    if (written <= 0) return;
    bytes += written;
    length -= static_cast<size_t>(written);
  }
}

void RegisterAtExitOnce() {
  static bool registered = false;
  if (!registered) registered = std::atexit(RestoreTerminal) == 0;
}

}  // namespace

void RecordTerminalModes(int fd, const termios& original) {
  if (mode_fd >= 0) return;  // the first record holds the modes from before the tool
  mode_fd = fd;
  original_modes = original;
  RegisterAtExitOnce();
}

void RestoreTerminalModes() {
  if (mode_fd < 0) return;
  tcsetattr(mode_fd, TCSANOW, &original_modes);
  mode_fd = -1;
}

void RecordTerminalColours(int fd) {
  output_fd = fd;
  colours_changed = true;
  RegisterAtExitOnce();
}

void RecordCursorHidden(int fd, bool hidden) {
  output_fd = fd;
  cursor_hidden = hidden;
  RegisterAtExitOnce();
}

void RestoreTerminal() {
  RestoreTerminalModes();
  if (output_fd < 0) return;
  static constexpr char kResetColours[] = "\x1b[0m";
  static constexpr char kShowCursor[] = "\x1b[?25h";
  if (colours_changed) WriteQuietly(output_fd, kResetColours, sizeof kResetColours - 1);
  if (cursor_hidden) WriteQuietly(output_fd, kShowCursor, sizeof kShowCursor - 1);
  colours_changed = false;
  cursor_hidden = false;
}

}  // namespace dunrovik
