#include "platform/posix/terminal_restore.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "platform/posix/terminal_sequences.h"
#include "platform/posix/write_loop.h"

namespace dunrovik {
namespace {

// How long a full terminal may take to accept more bytes before the writer gives up.
constexpr int kFullTerminalWaitMs = 1000;

// Plain static storage: the record is read by signal handlers and exit handlers, after other
// objects may be gone. Flags are sig_atomic_t; a fence orders them against the saved modes.
int keyboard_fd = -1;
termios saved_modes;                    // the modes to put back
volatile sig_atomic_t raw_wanted = 0;   // the tool needs raw mode now (query or pause)
volatile sig_atomic_t raw_applied = 0;  // raw mode is on the terminal; saved_modes are valid
int output_fd = -1;                     // the terminal the tool draws on
int restore_fd = -1;  // the restore's own descriptor on that terminal (see OpenRestoreDescriptor)
volatile sig_atomic_t drawn = 0;  // cells drawn since the last restore: the closing is owed
char closing[kMaxClosing];
std::size_t closing_length = 0;
volatile sig_atomic_t ending = 0;         // the process is ending: raw mode never comes back
volatile sig_atomic_t cursor_hidden = 0;  // the tool's cursor is hidden on the terminal
volatile sig_atomic_t hide_on_resume = 0;
volatile sig_atomic_t resumed = 0;
volatile sig_atomic_t at_fresh_row = 0;  // a restore ended the drawing; nothing drawn since
volatile sig_atomic_t resized = 0;
// The quiet keyboard (echo off, NOFLSH on) on the terminal behind quiet_fd.
constexpr tcflag_t kQuietFlags = ECHO | NOFLSH;
int quiet_fd = -1;
tcflag_t quiet_saved = 0;                 // ECHO and NOFLSH as they were before, in c_lflag
volatile sig_atomic_t quiet_wanted = 0;   // the tool draws in the foreground
volatile sig_atomic_t quiet_applied = 0;  // the flags are set; quiet_saved is valid

void Fence() {
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

// Keeps the asynchronous signals out while the main flow changes the record, so a handler never
// sees it half changed. Faults stay deliverable.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t held;
    sigfillset(&held);
    for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS}) sigdelset(&held, fault);
    sigprocmask(SIG_BLOCK, &held, &previous_);
  }
  ~SignalsHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

termios RawModes(termios modes) {
  modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  modes.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP | BRKINT);
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  return modes;
}

// Saves the terminal's present modes for their return and sets raw mode over them.
bool ApplyRawMode(int fd) {
  termios present;
  if (tcgetattr(fd, &present) != 0) return false;
  keyboard_fd = fd;
  saved_modes = present;
  Fence();
  raw_applied = 1;
  const termios raw = RawModes(present);
  if (tcsetattr(fd, TCSANOW, &raw) == 0) return true;
  raw_applied = 0;
  return false;
}

// Saves the terminal's present echo and NOFLSH and sets the quiet keyboard over its modes.
bool ApplyQuietKeyboard(int fd) {
  termios present;
  if (tcgetattr(fd, &present) != 0) return false;
  quiet_fd = fd;
  quiet_saved = present.c_lflag & kQuietFlags;
  Fence();
  quiet_applied = 1;
  termios quiet = present;
  quiet.c_lflag = (quiet.c_lflag & ~kQuietFlags) | NOFLSH;
  if (tcsetattr(fd, TCSANOW, &quiet) == 0) return true;
  quiet_applied = 0;
  return false;
}

// Echo and NOFLSH as they were, on the modes the terminal has now.
void RestoreQuietKeyboard() {
  termios present;
  if (!quiet_applied || !MayUseTerminal(quiet_fd) || tcgetattr(quiet_fd, &present) != 0) return;
  present.c_lflag = (present.c_lflag & ~kQuietFlags) | quiet_saved;
  tcsetattr(quiet_fd, TCSANOW, &present);
  quiet_applied = 0;
}

// A non-blocking descriptor of the restore's own on the terminal behind `fd`. Its open file
// description is no one else's: `fd` shares its own with the shell, which must never find it
// changed, not even after a kill in the middle of a restore. The controlling terminal is opened as
// /dev/tty, which asks no permission of the terminal's device (a run as another user than the
// terminal's owner); any other terminal through the process's own link to it. -1 when neither
// opens: the restore then writes nothing, and the modes still go back.
int OpenRestoreDescriptor(int fd) {
  constexpr int kFlags = O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK;
  if (RoleOf(fd) != TerminalRole::kOther) return open("/dev/tty", kFlags);
  char link[32];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  return open(link, kFlags);
}

// The tool draws on the terminal `fd` (the caller holds the signals back).
void UseOutput(int fd) {
  if (fd == output_fd) return;
  if (restore_fd >= 0) close(restore_fd);
  restore_fd = OpenRestoreDescriptor(fd);
  output_fd = fd;
}

// Writes what the terminal takes of `bytes` within kRestoreWaitMs in all, through the restore's
// own non-blocking descriptor: neither a suspended terminal nor another writer holding it can stop
// the caller. Descriptor 0 is as good as any (a run started with standard input closed).
void WriteWithoutBlocking(const char* bytes, std::size_t length) {
  if (restore_fd < 0) return;
  WriteAll(restore_fd, bytes, length, kRestoreWaitMs, WaitLimit::kInAll);
}

void RegisterAtExitOnce() {
  static bool registered = false;
  if (!registered) registered = std::atexit(RestoreTerminal) == 0;
}

}  // namespace

TerminalRole RoleOf(int fd) {
  if (fd < 0) return TerminalRole::kOther;
  const pid_t foreground = tcgetpgrp(fd);  // fails unless `fd` is the controlling terminal
  if (foreground < 0) return TerminalRole::kOther;
  return foreground == getpgrp() ? TerminalRole::kForeground : TerminalRole::kBackground;
}

bool MayUseTerminal(int fd) {
  return RoleOf(fd) != TerminalRole::kBackground;
}

bool WriteToTerminal(int fd, const char* bytes, std::size_t length) {
  return WriteAll(fd, bytes, length, kFullTerminalWaitMs).written == length;
}

bool EnterRawMode(int fd) {
  if (ending) return false;
  if (raw_applied) return true;
  if (RoleOf(fd) == TerminalRole::kBackground) return false;
  SignalsHeld held;
  if (!ApplyRawMode(fd)) return false;
  raw_wanted = 1;
  RegisterAtExitOnce();
  return true;
}

bool EnterQuietKeyboard(int fd) {
  if (ending) return false;
  if (quiet_applied) return true;
  if (RoleOf(fd) != TerminalRole::kForeground) return false;
  SignalsHeld held;
  if (!ApplyQuietKeyboard(fd)) return false;
  quiet_wanted = 1;
  RegisterAtExitOnce();
  return true;
}

void LeaveRawMode() {
  SignalsHeld held;
  raw_wanted = 0;
  if (raw_applied && MayUseTerminal(keyboard_fd)) tcsetattr(keyboard_fd, TCSANOW, &saved_modes);
  raw_applied = 0;
}

bool InRawMode() {
  return raw_applied != 0;
}

void RecordClosing(int fd, const char* bytes, std::size_t length) {
  if (length > kMaxClosing) length = kMaxClosing;
  SignalsHeld held;
  UseOutput(fd);
  std::memcpy(closing, bytes, length);
  closing_length = length;
  drawn = 1;
  at_fresh_row = 0;
  RegisterAtExitOnce();
}

void RecordCursorHidden(int fd, bool hidden) {
  SignalsHeld held;
  UseOutput(fd);
  cursor_hidden = hidden ? 1 : 0;
  hide_on_resume = 0;
  RegisterAtExitOnce();
}

void RestoreTerminal() {
  const int saved_errno = errno;
  // TCSANOW: the modes change at once, without waiting for output to drain.
  if (raw_applied && MayUseTerminal(keyboard_fd)) {
    tcsetattr(keyboard_fd, TCSANOW, &saved_modes);
    raw_applied = 0;
  }
  RestoreQuietKeyboard();
  if (MayUseTerminal(output_fd)) {
    char bytes[kMaxClosing + sequences::kShowCursor.size()];
    std::size_t length = 0;
    if (drawn) {
      std::memcpy(bytes, closing, closing_length);
      length = closing_length;
    }
    drawn = 0;
    if (cursor_hidden) {
      std::memcpy(bytes + length, sequences::kShowCursor.data(), sequences::kShowCursor.size());
      length += sequences::kShowCursor.size();
      cursor_hidden = 0;
      hide_on_resume = 1;
    }
    if (length > 0) WriteWithoutBlocking(bytes, length);
    at_fresh_row = 1;
  }
  errno = saved_errno;
}

void RestoreTerminalAtEnd() {
  ending = 1;
  Fence();
  RestoreTerminal();
}

void ResumeTerminal() {
  if (ending) return;
  const int saved_errno = errno;
  resumed = 1;
  if (quiet_wanted && RoleOf(quiet_fd) == TerminalRole::kForeground) {
    if (!quiet_applied) {
      ApplyQuietKeyboard(quiet_fd);  // over the modes the terminal has now
    } else {
      // Stopped without a restore (SIGSTOP): the shell may have reset the modes meanwhile.
      termios present;
      if (tcgetattr(quiet_fd, &present) == 0) {
        present.c_lflag = (present.c_lflag & ~kQuietFlags) | NOFLSH;
        tcsetattr(quiet_fd, TCSANOW, &present);
      }
    }
  }
  if (raw_wanted && RoleOf(keyboard_fd) == TerminalRole::kForeground) {
    if (!raw_applied) {
      ApplyRawMode(keyboard_fd);  // over the modes the terminal has now
    } else {
      // Stopped without a restore (SIGSTOP): the shell may have reset the modes meanwhile.
      const termios raw = RawModes(saved_modes);
      tcsetattr(keyboard_fd, TCSANOW, &raw);
    }
  }
  if (hide_on_resume && MayUseTerminal(output_fd)) {
    WriteWithoutBlocking(sequences::kHideCursor.data(), sequences::kHideCursor.size());
    cursor_hidden = 1;
    hide_on_resume = 0;
  }
  errno = saved_errno;
}

Resumed TakeResumed() {
  if (!resumed) return Resumed::kNo;
  resumed = 0;
  return at_fresh_row ? Resumed::kAtFreshRow : Resumed::kWhereLeft;
}

void NoteResized() {
  resized = 1;
}

bool TakeResized() {
  if (!resized) return false;
  resized = 0;
  return true;
}

}  // namespace dunrovik
