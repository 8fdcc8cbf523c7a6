// The keyboard side of the terminal console: the controlling terminal (/dev/tty) opened as the
// console's keyboard, raw mode from the pause on, the wait for a byte and the decoding of the
// bytes into key events, one key at a time, so nothing after the Enter that ends the pause is taken
// from the shell.
//
// Keys typed before the pause wait in the terminal's input queue, as the terminal's modes left
// them, and are the pause's keys. While the process is not in the foreground of its controlling
// terminal the keyboard counts as ended.
#pragma once

#include <signal.h>

#include <deque>

#include "platform/console_port.h"
#include "terminal/key_decoder.h"

namespace dunrovik {

// A stop and continue or a new size between showing the cursor and the wait must still end the
// wait: the signals that report them are held back while this lives, and the wait lets them in
// (Pump with `outside()`).
class StopsHeld {
 public:
  StopsHeld();
  ~StopsHeld();
  StopsHeld(const StopsHeld&) = delete;
  StopsHeld& operator=(const StopsHeld&) = delete;
  const sigset_t* outside() const { return &outside_; }

 private:
  sigset_t outside_;
};

class TerminalKeyboard {
 public:
  // How long the rest of a key's byte sequence may take after its first byte.
  static constexpr int kSequenceWaitMs = 30;

  TerminalKeyboard() = default;
  ~TerminalKeyboard() { Close(); }
  TerminalKeyboard(const TerminalKeyboard&) = delete;
  TerminalKeyboard& operator=(const TerminalKeyboard&) = delete;

  // Opens the controlling terminal; its descriptor, or -1 when the process has none.
  int Open();
  // The modes from before raw mode back, and the descriptor closed.
  void Close();
  bool IsOpen(ConsoleHandle handle) const { return fd_ >= 0 && handle == fd_; }

  // Raw mode, unless the keyboard has ended or the process is in the background.
  void GoRaw();
  // No key can come any more: none waits decoded, and the terminal ended, failed or is another
  // process group's.
  bool Ended() const;
  // Waits up to `timeout_ms` (-1: no limit) for the next key and decodes it. `wait_mask`: the
  // signal mask while waiting for its first byte (nullptr: the present one).
  void Pump(int timeout_ms, const sigset_t* wait_mask = nullptr);
  // The key events decoded and not yet taken, and notices the console port puts in front of them.
  std::deque<InputRecord>& events() { return events_; }

 private:
  bool InForeground() const;
  // One byte from the keyboard within `timeout_ms`; -1 when none came (or a signal came first).
  int ReadByte(int timeout_ms, const sigset_t* wait_mask = nullptr);
  // Decodes the key that starts with `first_byte`, reading the rest of its sequence.
  void DecodeKey(uint8_t first_byte);
  void TakeLineFeedOfEnter();

  int fd_ = -1;
  bool ended_ = false;
  KeyDecoder decoder_;
  std::deque<InputRecord> events_;
};

}  // namespace dunrovik
