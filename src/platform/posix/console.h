// The console port over a terminal. The screen is the terminal behind the handle (a file
// descriptor that isatty() accepts); the ScreenStream turns the console writer's cells, scrolls and
// cursor into the bytes the terminal shows them by (relative moves only, each cell byte as its
// code page 437 glyph in the terminal's character set), so the port never asks the terminal
// anything and never reads from it outside the pause.
//
// The keyboard is the controlling terminal (/dev/tty). It is raw only from the start of the pause
// to the end of the process; keys typed before the pause wait in the terminal's input queue, as
// the terminal's modes left them, and are the pause's keys. While the run draws on that terminal
// its echo is off and Ctrl+C flushes nothing, so those keys neither show in the drawing nor get
// lost. Its bytes become key events through the KeyDecoder, one key at a time, so nothing after
// the Enter that ends the pause is taken from the shell.
//
// Job control: while the process is not in the foreground of its controlling terminal, every
// screen call fails (nothing is drawn) and the keyboard counts as ended, so a pause ends at once.
// After a stop the drawing goes on at the start of the row where the shell left the cursor; after a
// continue that no seen stop came before, at the start of the next row. At the pause a continue or
// a new size draws the prompt and the keys typed so far again from there.
#pragma once

#include <signal.h>

#include <deque>
#include <string>

#include "platform/console_port.h"
#include "terminal/key_decoder.h"
#include "terminal/screen_stream.h"

namespace dunrovik {

class PosixConsolePort : public ConsolePort {
 public:
  // The size reported to GetCursorInfo: a terminal does not tell its cursor's size.
  static constexpr uint32_t kCursorSize = 25;
  // How long the rest of a key's byte sequence may take after its first byte.
  static constexpr int kSequenceWaitMs = 30;

  // `at_pause` runs once, when the tool first looks at the keyboard (its pause).
  explicit PosixConsolePort(void (*at_pause)() = nullptr) : at_pause_(at_pause) {}
  ~PosixConsolePort() override;
  PosixConsolePort(const PosixConsolePort&) = delete;
  PosixConsolePort& operator=(const PosixConsolePort&) = delete;

  ConsoleHandle StandardOutput() override { return 1; }
  ConsoleHandle StandardError() override { return 2; }
  ConsoleHandle StandardInput() override { return 0; }
  ConsoleHandle OpenKeyboard(const DeviceOpen& open) override;
  void CloseHandle(ConsoleHandle handle) override;

  bool IsConsole(ConsoleHandle handle) override;
  bool SetMode(ConsoleHandle handle, uint32_t mode) override;

  bool GetScreenInfo(ConsoleHandle handle, ScreenInfo* info) override;
  bool WriteRow(ConsoleHandle handle, const Cell* cells, int count, int x, int y) override;
  bool ScrollUp(ConsoleHandle handle, int width, int height, Cell fill) override;
  bool SetCursorPosition(ConsoleHandle handle, int x, int y) override;
  bool GetCursorInfo(ConsoleHandle handle, CursorInfo* info) override;
  bool SetCursorInfo(ConsoleHandle handle, const CursorInfo& info) override;

  bool PeekInput(ConsoleHandle keyboard, InputRecord* record, bool* available) override;
  bool ReadInput(ConsoleHandle keyboard, InputRecord* record) override;
  bool InputEnded(ConsoleHandle keyboard) override;
  void WaitForInput(ConsoleHandle keyboard) override;

 private:
  bool IsKeyboard(ConsoleHandle handle) const;
  // Size of the terminal on `handle` and the stream's cursor within it; false in the background.
  bool Screen(ConsoleHandle handle, ScreenInfo* info);
  bool OpenTty();
  void CloseTty();
  // The first look at the keyboard starts the pause; raw mode from then on, in the foreground.
  void StartPause();
  bool KeyboardInForeground() const;
  // Waits up to `timeout_ms` (-1: no limit) for the next key and decodes it. `wait_mask`: the
  // signal mask while waiting for its first byte (nullptr: the present one).
  void Pump(int timeout_ms, const sigset_t* wait_mask = nullptr);
  // One byte from the keyboard within `timeout_ms`; -1 when none came (or a signal came first).
  int ReadKeyboardByte(int timeout_ms, const sigset_t* wait_mask = nullptr);
  void Decode(uint8_t byte);
  // Decodes the key that starts with `first_byte`, reading the rest of its sequence.
  void DecodeKey(uint8_t first_byte);
  void TakeLineFeedOfEnter();
  // Writes `bytes` (which may be empty) and records how the drawing ends.
  bool Draw(ConsoleHandle handle, const std::string& bytes);
  void PublishClosing(int fd);
  // Before a key is awaited, the terminal's cursor shows where the echo goes.
  void ShowCursor();
  void FollowChanges(int fd);
  void RedrawLine();

  void (*at_pause_)() = nullptr;
  bool pause_started_ = false;
  int tty_fd_ = -1;
  int screen_fd_ = -1;  // the terminal the cursor belongs to
  bool keyboard_open_ = false;
  bool input_ended_ = false;
  KeyDecoder decoder_;
  std::deque<InputRecord> queue_;
  bool cursor_visible_ = true;
  ScreenStream stream_;
};

}  // namespace dunrovik
