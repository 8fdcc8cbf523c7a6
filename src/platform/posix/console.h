// The console port over a terminal. The screen is the terminal behind the handle (a descriptor
// isatty() accepts; a standard descriptor is asked once); the ScreenStream turns the console
// writer's cells, scrolls and cursor into the bytes the terminal shows them by, so the port never
// asks the terminal anything and never reads from it outside the pause.
//
// The keyboard is the controlling terminal (TerminalKeyboard). The pause begins where line input
// says so (BeginLineInput): the port runs `at_pause` once and the keyboard is raw from then to the
// end of the process. The looks at the keyboard (PeekInput, InputEnded) answer from the keys
// decoded so far, and ReadInput waits for one; WaitForInput waits for the next key, and before it
// draws the line again where the terminal changed. While the run draws on its own terminal, echo
// is off and Ctrl+C flushes nothing, so keys typed ahead neither show nor get lost.
//
// Job control: in the background of its controlling terminal every screen call fails and the
// keyboard counts as ended. After a stop the drawing goes on at the start of the row where the
// shell left the cursor; after a continue that no seen stop came before, at the start of the next
// row. In line input a continue or a new size draws the prompt and the keys so far again there.
#pragma once

#include <string>

#include "platform/console_port.h"
#include "platform/posix/terminal_keyboard.h"
#include "platform/posix/terminal_restore.h"
#include "terminal/screen_stream.h"

namespace dunrovik {

class PosixConsolePort : public ConsolePort {
 public:
  // The size reported to GetCursorInfo: a terminal does not tell its cursor's size.
  static constexpr uint32_t kCursorSize = 25;

  // `at_pause` runs once, when line input begins (the pause).
  explicit PosixConsolePort(void (*at_pause)() = nullptr) : at_pause_(at_pause) {}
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

  void BeginLineInput(ConsoleHandle keyboard) override;
  bool PeekInput(ConsoleHandle keyboard, InputRecord* record, bool* available) override;
  bool ReadInput(ConsoleHandle keyboard, InputRecord* record) override;
  bool InputEnded(ConsoleHandle keyboard) override;
  void WaitForInput(ConsoleHandle keyboard) override;

 private:
  // The terminal on `handle` as it is now (its size; before line input, a continue met); false
  // when it is no terminal or the process is in its background.
  bool Follow(ConsoleHandle handle, TerminalRole* role);
  // As Follow, and the terminal made ready for cells: the keyboard quiet, its character set known.
  bool ReadyToDraw(ConsoleHandle handle);
  void FollowChanges();
  void RedrawLine();
  // Writes `bytes` (which may be empty) and records how the drawing ends.
  bool Draw(int fd, const std::string& bytes);
  void PublishClosing(int fd);
  // Before a key is awaited, the terminal's cursor shows where the echo goes.
  void ShowCursor();

  void (*at_pause_)() = nullptr;
  bool line_input_begun_ = false;
  signed char standard_terminal_[3] = {-1, -1, -1};  // isatty of 0, 1, 2; -1: not asked yet
  int screen_fd_ = -1;                               // the terminal the cursor belongs to
  bool cursor_visible_ = true;
  TerminalKeyboard keyboard_;
  ScreenStream stream_;
};

}  // namespace dunrovik
