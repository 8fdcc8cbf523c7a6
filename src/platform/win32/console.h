// The console port over the Windows console API (kernel32).
//
// The console modes it changes are remembered as they were before, so that every way out of the
// process can put them back (RestoreConsoleModes): another program reading the same console
// afterwards must not get raw input. The keyboard counts as gone once a look at it fails: a
// console whose host went away never answers again.
#pragma once

#include "platform/console_port.h"

namespace dunrovik {

class Win32Console : public ConsolePort {
 public:
  // `at_pause` runs once, when the tool first waits for a key (its pause).
  explicit Win32Console(void (*at_pause)() = nullptr) : at_pause_(at_pause) {}

  ConsoleHandle StandardOutput() override;
  ConsoleHandle StandardError() override;
  ConsoleHandle StandardInput() override;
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
  void (*at_pause_)();
  bool look_failed_ = false;  // the last look at the keyboard failed
};

// Sets every console mode that a Win32Console changed back to what it was before the first
// change. Safe to call from the console control handler's thread once the start is over.
void RestoreConsoleModes();

}  // namespace dunrovik
