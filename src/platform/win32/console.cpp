#include "platform/win32/console.h"

#include <windows.h>

namespace dunrovik {
namespace {

HANDLE AsHandle(ConsoleHandle handle) {
  return reinterpret_cast<HANDLE>(handle);
}
ConsoleHandle FromHandle(HANDLE handle) {
  return reinterpret_cast<ConsoleHandle>(handle);
}

CHAR_INFO ToCharInfo(Cell cell) {
  CHAR_INFO info{};
  info.Char.AsciiChar = static_cast<CHAR>(cell.character);
  info.Attributes = cell.attribute;
  return info;
}

InputRecord FromInputRecord(const INPUT_RECORD& raw) {
  InputRecord record;
  if (raw.EventType != KEY_EVENT) return record;
  const KEY_EVENT_RECORD& key = raw.Event.KeyEvent;
  record.is_key_event = true;
  record.key_down = key.bKeyDown != FALSE;
  record.repeat_count = key.wRepeatCount;
  record.scan_code = key.wVirtualScanCode;
  record.character = static_cast<uint8_t>(key.uChar.AsciiChar);
  record.control_keys = key.dwControlKeyState;
  return record;
}

}  // namespace

ConsoleHandle Win32Console::StandardOutput() {
  return FromHandle(GetStdHandle(STD_OUTPUT_HANDLE));
}
ConsoleHandle Win32Console::StandardError() {
  return FromHandle(GetStdHandle(STD_ERROR_HANDLE));
}
ConsoleHandle Win32Console::StandardInput() {
  return FromHandle(GetStdHandle(STD_INPUT_HANDLE));
}

ConsoleHandle Win32Console::OpenKeyboard() {
  return FromHandle(
      CreateFileA("CONIN$", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
}

void Win32Console::CloseHandle(ConsoleHandle handle) {
  ::CloseHandle(AsHandle(handle));
}

bool Win32Console::IsConsole(ConsoleHandle handle) {
  DWORD mode = 0;
  return GetConsoleMode(AsHandle(handle), &mode) != FALSE;
}

bool Win32Console::SetMode(ConsoleHandle handle, uint32_t mode) {
  return SetConsoleMode(AsHandle(handle), mode) != FALSE;
}

bool Win32Console::GetScreenInfo(ConsoleHandle handle, ScreenInfo* info) {
  CONSOLE_SCREEN_BUFFER_INFO raw{};
  if (!GetConsoleScreenBufferInfo(AsHandle(handle), &raw)) return false;
  info->width = raw.dwSize.X;
  info->height = raw.dwSize.Y;
  info->cursor_x = raw.dwCursorPosition.X;
  info->cursor_y = raw.dwCursorPosition.Y;
  return true;
}

bool Win32Console::WriteRow(ConsoleHandle handle, const Cell* cells, int count, int x, int y) {
  if (count < 1 || count > kMaxRowWriteCells) return false;
  CHAR_INFO staged[kMaxRowWriteCells];
  for (int i = 0; i < count; ++i) staged[i] = ToCharInfo(cells[i]);
  SMALL_RECT region{static_cast<SHORT>(x), static_cast<SHORT>(y), static_cast<SHORT>(x + count - 1),
                    static_cast<SHORT>(y)};
  return WriteConsoleOutputA(AsHandle(handle), staged, COORD{static_cast<SHORT>(count), 1},
                             COORD{0, 0}, &region) != FALSE;
}

bool Win32Console::ScrollUp(ConsoleHandle handle, int width, int height, Cell fill) {
  const SMALL_RECT moved{0, 1, static_cast<SHORT>(width - 1), static_cast<SHORT>(height - 1)};
  const CHAR_INFO fill_cell = ToCharInfo(fill);
  return ScrollConsoleScreenBufferA(AsHandle(handle), &moved, nullptr, COORD{0, 0}, &fill_cell) !=
         FALSE;
}

bool Win32Console::SetCursorPosition(ConsoleHandle handle, int x, int y) {
  return SetConsoleCursorPosition(AsHandle(handle),
                                  COORD{static_cast<SHORT>(x), static_cast<SHORT>(y)}) != FALSE;
}

bool Win32Console::GetCursorInfo(ConsoleHandle handle, CursorInfo* info) {
  CONSOLE_CURSOR_INFO raw{};
  if (!GetConsoleCursorInfo(AsHandle(handle), &raw)) return false;
  info->size = raw.dwSize;
  info->visible = raw.bVisible != FALSE;
  return true;
}

bool Win32Console::SetCursorInfo(ConsoleHandle handle, const CursorInfo& info) {
  const CONSOLE_CURSOR_INFO raw{info.size, info.visible ? TRUE : FALSE};
  return SetConsoleCursorInfo(AsHandle(handle), &raw) != FALSE;
}

bool Win32Console::PeekInput(ConsoleHandle keyboard, InputRecord* record, bool* available) {
  INPUT_RECORD raw{};
  DWORD count = 0;
  *available = false;
  if (!PeekConsoleInputA(AsHandle(keyboard), &raw, 1, &count)) return false;
  *available = count > 0;
  if (*available) *record = FromInputRecord(raw);
  return true;
}

bool Win32Console::ReadInput(ConsoleHandle keyboard, InputRecord* record) {
  INPUT_RECORD raw{};
  DWORD count = 0;
  if (!ReadConsoleInputA(AsHandle(keyboard), &raw, 1, &count) || count == 0) return false;
  *record = FromInputRecord(raw);
  return true;
}

bool Win32Console::InputEnded(ConsoleHandle keyboard) {
  return keyboard == kInvalidConsoleHandle || keyboard == 0;
}

void Win32Console::WaitForInput(ConsoleHandle) {
  Sleep(1);
}

void Win32Console::Beep() {
  MessageBeep(0);
}

}  // namespace dunrovik
