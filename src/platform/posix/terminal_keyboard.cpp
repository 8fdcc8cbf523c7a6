#include "platform/posix/terminal_keyboard.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/terminal_restore.h"

namespace dunrovik {

StopsHeld::StopsHeld() {
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGTSTP);
  sigaddset(&stops, SIGCONT);
  sigaddset(&stops, SIGWINCH);
  sigprocmask(SIG_BLOCK, &stops, &outside_);
}

StopsHeld::~StopsHeld() {
  sigprocmask(SIG_SETMASK, &outside_, nullptr);
}

int TerminalKeyboard::Open() {
  if (fd_ < 0) fd_ = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  ended_ = false;
  return fd_;
}

void TerminalKeyboard::Close() {
  if (fd_ < 0) return;
  LeaveRawMode();
  close(fd_);
  fd_ = -1;
  events_.clear();
}

bool TerminalKeyboard::InForeground() const {
  return RoleOf(fd_) == TerminalRole::kForeground;
}

void TerminalKeyboard::GoRaw() {
  if (!ended_ && InForeground()) EnterRawMode(fd_);
}

bool TerminalKeyboard::Ended() const {
  return events_.empty() && (ended_ || !InForeground());
}

int TerminalKeyboard::ReadByte(int timeout_ms, const sigset_t* wait_mask) {
  pollfd in = {fd_, POLLIN, 0};
  timespec timeout = {timeout_ms / 1000, (timeout_ms % 1000) * 1000000L};
  const int ready = ppoll(&in, 1, timeout_ms < 0 ? nullptr : &timeout, wait_mask);
  if (ready == 0 || (ready < 0 && errno == EINTR)) return -1;
  if (ready < 0) {
    ended_ = true;
    return -1;
  }
  uint8_t byte = 0;
  const ssize_t count = read(fd_, &byte, 1);
  if (count == 1) return byte;
  // End of file, a hang-up (EIO) or another failure: no key will ever come.
  if (count == 0 || (errno != EAGAIN && errno != EINTR)) ended_ = true;
  return -1;
}

void TerminalKeyboard::DecodeKey(uint8_t first_byte) {
  decoder_.Feed(&first_byte, 1, &events_);
  while (decoder_.HasPartial()) {
    const int byte = ReadByte(kSequenceWaitMs);
    if (byte < 0) {
      decoder_.Finish(&events_);
      break;
    }
    const auto next = static_cast<uint8_t>(byte);
    decoder_.Feed(&next, 1, &events_);
  }
}

// A terminal in newline mode sends CR LF for Enter, both at once: the LF is taken with the CR
// when it is the one byte waiting, so the next program does not get it as an empty line. Nothing
// is waited for. A terminal's input cannot be looked at without taking it: more bytes waiting are
// keys typed ahead (a pasted line), left whole to whoever reads next, while a lone other byte
// waiting is taken all the same and decoded as the key after Enter.
void TerminalKeyboard::TakeLineFeedOfEnter() {
  int waiting = 0;
  if (!decoder_.AfterCarriageReturn() || ioctl(fd_, FIONREAD, &waiting) != 0 || waiting != 1) {
    return;
  }
  const int byte = ReadByte(0);
  if (byte >= 0) DecodeKey(static_cast<uint8_t>(byte));
}

void TerminalKeyboard::Pump(int timeout_ms, const sigset_t* wait_mask) {
  if (ended_ || !InForeground()) return;
  const int byte = ReadByte(timeout_ms, wait_mask);
  if (byte < 0) return;
  DecodeKey(static_cast<uint8_t>(byte));
  TakeLineFeedOfEnter();
}

}  // namespace dunrovik
