// The console port over the Windows console API (kernel32) and MessageBeep (user32).
#pragma once

#include "platform/console_port.h"

namespace dunrovik {

class Win32Console : public ConsolePort {
 public:
  ConsoleHandle StandardOutput() override;
  ConsoleHandle StandardError() override;
  ConsoleHandle StandardInput() override;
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
};

}  // namespace dunrovik
