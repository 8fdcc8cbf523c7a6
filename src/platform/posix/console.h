// The console port over a terminal. The screen is the terminal behind the handle (a file
// descriptor that isatty() accepts); cells are drawn with explicit cursor positioning in the colour
// of their attribute and each byte as its code page 437 glyph in UTF-8, so the terminal never
// wraps, scrolls or interprets anything by itself. The console's default attribute (7) is drawn in
// the terminal's own default colours (and rows scroll in with its default background); every other
// attribute gets its explicit colours. The port keeps the cursor position itself: it asks the
// terminal once where the cursor stands and from then on places the terminal's cursor.
//
// The keyboard is the controlling terminal (/dev/tty), put into raw mode while it is open; its
// bytes become key events through the KeyDecoder.
#pragma once

#include <deque>
#include <string>

#include "platform/console_port.h"
#include "terminal/key_decoder.h"

namespace dunrovik {

class PosixConsolePort : public ConsolePort {
 public:
  // The size reported to GetCursorInfo: a terminal does not tell its cursor's size.
  static constexpr uint32_t kCursorSize = 25;
  // How long the terminal may take to answer where its cursor stands.
  static constexpr int kCursorReportWaitMs = 200;
  // How long the rest of a key's byte sequence may take after its first byte.
  static constexpr int kSequenceWaitMs = 30;

  PosixConsolePort() = default;
  ~PosixConsolePort() override;
  PosixConsolePort(const PosixConsolePort&) = delete;
  PosixConsolePort& operator=(const PosixConsolePort&) = delete;

  ConsoleHandle StandardOutput() override { return 1; }
  ConsoleHandle StandardError() override { return 2; }
  ConsoleHandle StandardInput() override { return 0; }
  ConsoleHandle OpenKeyboard() override;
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

  void Beep() override;

 private:
  bool IsKeyboard(ConsoleHandle handle) const;
  // Size of the terminal on `fd` and the port's cursor within it (asked of the terminal once).
  bool Screen(ConsoleHandle fd, ScreenInfo* info);
  void LearnCursor(int fd, int height);
  bool AskCursorPosition(int fd, int* column, int* row);
  bool OpenTty();
  void CloseTty();
  bool EnterRawMode();
  void LeaveRawMode();
  // Waits up to `timeout_ms` (-1: no limit) for keyboard bytes and decodes what arrives.
  void Pump(int timeout_ms);
  // Reads what the keyboard has within `timeout_ms`; false when nothing came.
  bool ReadKeyboard(int timeout_ms, std::string* bytes);
  void Decode(const std::string& bytes);

  int tty_fd_ = -1;
  bool keyboard_open_ = false;
  bool raw_ = false;
  bool input_ended_ = false;
  KeyDecoder decoder_;
  std::deque<InputRecord> queue_;
  bool cursor_known_ = false;
  int cursor_x_ = 0;
  int cursor_y_ = 0;
  bool cursor_visible_ = true;
};

}  // namespace dunrovik
