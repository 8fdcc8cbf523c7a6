// Map: the guard that holds signals back; the first change and the entering of a layer; the
// restore's own descriptor and the closing bytes; the public calls.
#include "platform/posix/terminal_restore.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "platform/posix/proc_fd_path.h"
#include "platform/posix/signals.h"
#include "platform/posix/terminal_modes.h"
#include "platform/posix/terminal_sequences.h"
#include "platform/posix/write_loop.h"

namespace dunrovik {
namespace {

// How long a full terminal may take to accept more bytes before the writer gives up.
constexpr int kFullTerminalWaitMs = 1000;

TerminalState& state = TheTerminal();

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

// The first change to a terminal: from now on every way out puts it back.
void TerminalChanged() {
  static bool registered = false;
  if (registered) return;
  registered = std::atexit(RestoreTerminal) == 0;
  InstallTerminalHandlers();
}

bool EnterLayer(ModeLayer& layer, const LayerModes& modes, int fd) {
  if (state.ending) return false;
  if (layer.applied) return true;
  SignalsHeld held;
  layer.fd = fd;
  if (!ApplyLayer(layer, modes)) return false;
  layer.wanted = 1;
  TerminalChanged();
  return true;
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
  return open(ProcFdPath(fd).c_str(), kFlags);
}

// The tool draws on the terminal `fd` (the caller holds the signals back).
void UseOutput(int fd) {
  TerminalChanged();
  if (fd == state.output_fd) return;
  if (state.restore_fd >= 0) close(state.restore_fd);
  state.restore_fd = OpenRestoreDescriptor(fd);
  state.output_fd = fd;
}

// Writes what the terminal takes of `bytes` within kRestoreWaitMs in all, through the restore's
// own non-blocking descriptor: neither a suspended terminal nor another writer holding it can stop
// the caller. Descriptor 0 is as good as any (a run started with standard input closed).
void WriteWithoutBlocking(const char* bytes, std::size_t length) {
  if (state.restore_fd < 0) return;
  WriteAll(state.restore_fd, bytes, length, kRestoreWaitMs, WaitLimit::kInAll);
}

// The closing bytes owed and the cursor shown, in one write.
void EndDrawing() {
  char bytes[kMaxClosing + sequences::kShowCursor.size()];
  std::size_t length = 0;
  if (state.drawn) {
    std::memcpy(bytes, state.closing, state.closing_length);
    length = state.closing_length;
  }
  state.drawn = 0;
  if (state.cursor_hidden) {
    std::memcpy(bytes + length, sequences::kShowCursor.data(), sequences::kShowCursor.size());
    length += sequences::kShowCursor.size();
    state.cursor_hidden = 0;
    state.hide_on_resume = 1;
  }
  if (length > 0) WriteWithoutBlocking(bytes, length);
  state.at_fresh_row = 1;
}

}  // namespace

bool WriteToTerminal(int fd, const char* bytes, std::size_t length) {
  return WriteAll(fd, bytes, length, kFullTerminalWaitMs).written == length;
}

bool EnterRawMode(int fd) {
  if (RoleOf(fd) == TerminalRole::kBackground) return false;
  return EnterLayer(state.raw, kRawModes, fd);
}

bool EnterQuietKeyboard(int fd) {
  if (RoleOf(fd) != TerminalRole::kForeground) return false;
  return EnterLayer(state.quiet, kQuietModes, fd);
}

void LeaveRawMode() {
  SignalsHeld held;
  state.raw.wanted = 0;
  PutLayerBack(state.raw, kRawModes);
  state.raw.applied = 0;
}

void RecordClosing(int fd, const char* bytes, std::size_t length) {
  if (length > kMaxClosing) length = kMaxClosing;
  SignalsHeld held;
  UseOutput(fd);
  std::memcpy(state.closing, bytes, length);
  state.closing_length = length;
  state.drawn = 1;
  state.at_fresh_row = 0;
}

void RecordCursorHidden(int fd, bool hidden) {
  SignalsHeld held;
  UseOutput(fd);
  state.cursor_hidden = hidden ? 1 : 0;
  state.hide_on_resume = 0;
}

void RestoreTerminal() {
  const int saved_errno = errno;
  PutLayerBack(state.raw, kRawModes);
  PutLayerBack(state.quiet, kQuietModes);
  if (MayUseTerminal(state.output_fd)) EndDrawing();
  errno = saved_errno;
}

void RestoreTerminalAtEnd() {
  state.ending = 1;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  RestoreTerminal();
}

void ResumeTerminal() {
  if (state.ending) return;
  const int saved_errno = errno;
  state.resumed = 1;
  ResumeLayer(state.quiet, kQuietModes);
  ResumeLayer(state.raw, kRawModes);
  if (state.hide_on_resume && MayUseTerminal(state.output_fd)) {
    WriteWithoutBlocking(sequences::kHideCursor.data(), sequences::kHideCursor.size());
    state.cursor_hidden = 1;
    state.hide_on_resume = 0;
  }
  errno = saved_errno;
}

}  // namespace dunrovik
