// The console port over a terminal: the handles and modes, and the calls of the port handed to
// the two sides. The screen (TerminalOutput) is the terminal behind the handle, drawn on and never
// asked or read; the keyboard is the controlling terminal (TerminalKeyboard).
//
// The pause begins where line input says so (BeginLineInput): the port runs `at_pause` once and
// the keyboard is raw from then to the end of the process. The looks at the keyboard (PeekInput,
// InputEnded) answer from the keys decoded so far, and ReadInput waits for one; WaitForInput waits
// for the next key, and before it draws the line again where the terminal changed. While the run
// draws on its own terminal, echo is off and Ctrl+C flushes nothing, so keys typed ahead neither
// show nor get lost. In the background of its controlling terminal every screen call fails and
// the keyboard counts as ended.
#pragma once

#include "platform/console_port.h"
#include "platform/posix/terminal_keyboard.h"
#include "platform/posix/terminal_output.h"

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
  void (*at_pause_)() = nullptr;
  TerminalKeyboard keyboard_;
  TerminalOutput screen_;
};

}  // namespace dunrovik
