// The console port over a terminal. The screen is the terminal behind the handle (a file
// descriptor that isatty() accepts); cells are drawn with explicit cursor positioning in the colour
// of their attribute and each byte as its code page 437 glyph in UTF-8, so the terminal never
// wraps, scrolls or interprets anything by itself. The console's default attribute (7) is drawn in
// the terminal's own default colours (and rows scroll in with its default background); every other
// attribute gets its explicit colours. The port keeps the cursor position itself: it asks the
// terminal once where the cursor stands and from then on places the terminal's cursor. It also
// keeps where the terminal's own cursor stands and which attribute is in force there, and writes a
// cursor move only when the next cell is elsewhere and an attribute only when it changes; the
// terminal's cursor follows the tool's before a key is awaited and at the end.
//
// The keyboard is the controlling terminal (/dev/tty). It is raw only while the tool needs it: for
// the one cursor question and from the start of the pause to the end of the process. The question
// is followed by a device attributes request, which every terminal answers after the position, so
// the port waits for the answers as long as the terminal takes (up to kQuestionLimitMs); it is not
// asked with keys already waiting or of a terminal whose TERM is unset or "dumb". Keys typed while
// it is out go back to the terminal's input queue; answers that come after the limit are taken out
// of the keys the pause reads. Its bytes become key events through the KeyDecoder, one key at a
// time, so nothing after the Enter that ends the pause is taken from the shell.
//
// Job control: while the process is not in the foreground of its controlling terminal, every
// screen call fails (nothing is drawn, nothing asked) and the keyboard counts as ended, so a pause
// ends at once. After a stop the cursor position is asked again: the shell drew meanwhile.
#pragma once

#include <signal.h>

#include <deque>
#include <string>

#include "platform/console_port.h"
#include "terminal/key_decoder.h"

namespace dunrovik {

class PosixConsolePort : public ConsolePort {
 public:
  // The size reported to GetCursorInfo: a terminal does not tell its cursor's size.
  static constexpr uint32_t kCursorSize = 25;
  // How long a terminal that answers nothing is waited for.
  static constexpr int kQuestionLimitMs = 3000;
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
  // Size of the terminal on `fd` and the port's cursor within it; false in the background.
  bool Screen(ConsoleHandle fd, ScreenInfo* info);
  void LearnCursor(int fd, int height);
  bool AskCursorPosition(int fd, int* column, int* row);
  bool ReadAnswers(int* row, int* column);
  void GiveBackKeys(std::string typed);
  bool KeysWaiting() const;
  bool OpenTty();
  void CloseTty();
  // The first look at the keyboard starts the pause; raw mode from then on, in the foreground.
  void StartPause();
  // The screen as it is after a stop: the cursor asked again before the next key.
  void CatchUpAfterStop();
  bool KeyboardInForeground() const;
  // Waits up to `timeout_ms` (-1: no limit) for the next key and decodes it. `wait_mask`: the
  // signal mask while waiting for its first byte (nullptr: the present one).
  void Pump(int timeout_ms, const sigset_t* wait_mask = nullptr);
  // One byte from the keyboard within `timeout_ms`; -1 when none came (or a signal came first).
  int ReadKeyboardByte(int timeout_ms, const sigset_t* wait_mask = nullptr);
  void Decode(const std::string& bytes);
  std::string WithoutLateAnswer(std::string bytes);
  static constexpr size_t kMaxAnswerLength = 32;
  // Writes `bytes` (which may be empty) and records how the drawing ends.
  bool Draw(ConsoleHandle handle, const std::string& bytes);
  void ForgetTerminalState();
  void AppendMove(std::string* out, int x, int y);
  void AppendAttribute(std::string* out, int attribute);
  void AppendCells(std::string* out, const Cell* cells, int count);
  std::string Closing();
  void PublishClosing(int fd);
  void SyncCursor();

  struct TerminalCursor {
    bool known = false;
    int x = 0;
    int y = 0;
  };
  static constexpr int kUnknownAttribute = -1;

  void (*at_pause_)() = nullptr;
  bool pause_started_ = false;
  int tty_fd_ = -1;
  int screen_fd_ = -1;  // the terminal the cursor belongs to
  bool keyboard_open_ = false;
  bool input_ended_ = false;
  KeyDecoder decoder_;
  std::deque<InputRecord> queue_;
  bool cursor_known_ = false;
  bool answers_owed_ = false;  // a question was given up: its answers may still come
  int cursor_x_ = 0;
  int cursor_y_ = 0;
  bool cursor_visible_ = true;
  int width_ = 0;
  int height_ = 0;
  TerminalCursor terminal_;  // where the terminal's own cursor stands
  int terminal_attribute_ = kUnknownAttribute;
  int last_drawn_row_ = -1;  // the row of the last cells drawn, as the screen has moved since
};

}  // namespace dunrovik
