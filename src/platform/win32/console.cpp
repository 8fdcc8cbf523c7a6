#include "platform/win32/console.h"

#include "platform/win32/character_cells.h"
#include "platform/win32/code_page_glyphs.h"

namespace dunrovik {

const CellCalls kSystemCellCalls{GetConsoleOutputCP,         GetOEMCP,
                                 WriteConsoleOutputA,        WriteConsoleOutputW,
                                 ScrollConsoleScreenBufferA, ScrollConsoleScreenBufferW};

bool RefusesGlyphConversion(UINT code_page) {
  return code_page == 42 || (code_page >= 50220 && code_page <= 50229) || code_page == 52936 ||
         code_page == 54936 || (code_page >= 57002 && code_page <= 57011) || code_page == 65000 ||
         code_page == 65001;
}

namespace {

constexpr DWORD kInputWaitMs = 1000;

static_assert(kGenericRead == GENERIC_READ && kGenericWrite == GENERIC_WRITE);
static_assert(kShareRead == FILE_SHARE_READ && kShareWrite == FILE_SHARE_WRITE);

// The modes found on the handles whose mode the tool changed: the output handle and standard
// input. Written during the start only, before the control handler is registered.
struct SavedMode {
  HANDLE handle;
  DWORD mode;
};
constexpr int kMaxSavedModes = 4;
SavedMode saved_modes[kMaxSavedModes];
int saved_mode_count = 0;

void RememberMode(HANDLE handle) {
  DWORD mode = 0;
  for (int i = 0; i < saved_mode_count; ++i) {
    if (saved_modes[i].handle == handle) return;
  }
  if (saved_mode_count == kMaxSavedModes || !GetConsoleMode(handle, &mode)) return;
  saved_modes[saved_mode_count++] = SavedMode{handle, mode};
}

HANDLE AsHandle(ConsoleHandle handle) {
  return reinterpret_cast<HANDLE>(handle);
}
ConsoleHandle FromHandle(HANDLE handle) {
  return reinterpret_cast<ConsoleHandle>(handle);
}

// The glyph tables in use, made at first use and again when their code page changes.
struct GlyphCache {
  UINT code_page = 0;  // the code page asked for; 0: none yet
  bool made = false;
  CodePageGlyphs glyphs;
};
GlyphCache oem_glyphs;
GlyphCache output_glyphs;

// The OEM code page's glyphs, with which the port converts cells itself, or code page 437's when
// that code page has no table (it refuses the conversion, or is UTF-8 by the system-wide setting).
// A double-byte OEM code page has a table: code page 437's glyphs are never shown there.
const CodePageGlyphs& OemGlyphs(UINT oem) {
  if (oem_glyphs.code_page != oem) {
    if (RefusesGlyphConversion(oem) || !oem_glyphs.glyphs.Make(oem)) oem_glyphs.glyphs.MakeCp437();
    oem_glyphs.code_page = oem;
  }
  return oem_glyphs.glyphs;
}

// The table of the cells as a console of `output` shows the port's: the host's conversion on the
// code pages that take it, the port's own where it writes characters instead. Typed keys are
// looked up in it, so that a key echoes as what was typed whatever the code page.
const CodePageGlyphs& ShownGlyphs(UINT output, UINT oem) {
  if (RefusesGlyphConversion(output)) return OemGlyphs(oem);
  if (output_glyphs.code_page != output) {
    output_glyphs.made = output_glyphs.glyphs.Make(output);
    output_glyphs.code_page = output;
  }
  return output_glyphs.made ? output_glyphs.glyphs : OemGlyphs(oem);
}

InputRecord FromInputRecord(const INPUT_RECORD& raw, const CellCalls& cell_calls) {
  InputRecord record;
  if (raw.EventType != KEY_EVENT) return record;
  const KEY_EVENT_RECORD& key = raw.Event.KeyEvent;
  record.is_key_event = true;
  record.key_down = key.bKeyDown != FALSE;
  record.repeat_count = key.wRepeatCount;
  record.scan_code = key.wVirtualScanCode;
  if (record.key_down && key.uChar.UnicodeChar != 0) {
    record.character = ShownGlyphs(cell_calls.output_code_page(), cell_calls.oem_code_page())
                           .ByteOf(key.uChar.UnicodeChar);
  }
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

ConsoleHandle Win32Console::OpenKeyboard(const DeviceOpen& open) {
  return FromHandle(
      CreateFileA("CONIN$", open.access, open.share, nullptr, OPEN_EXISTING, 0, nullptr));
}

void Win32Console::CloseHandle(ConsoleHandle handle) {
  ::CloseHandle(AsHandle(handle));
}

bool Win32Console::IsConsole(ConsoleHandle handle) {
  DWORD mode = 0;
  return GetConsoleMode(AsHandle(handle), &mode) != FALSE;
}

bool Win32Console::SetMode(ConsoleHandle handle, uint32_t mode) {
  RememberMode(AsHandle(handle));
  return SetConsoleMode(AsHandle(handle), mode) != FALSE;
}

void RestoreConsoleModes() {
  for (int i = 0; i < saved_mode_count; ++i) {
    SetConsoleMode(saved_modes[i].handle, saved_modes[i].mode);
  }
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

bool Win32Console::WritesCharacters() {
  return RefusesGlyphConversion(cell_calls_.output_code_page());
}

// 8-bit cells as they are, or the characters the port decides on (character_cells.h).
void Win32Console::ToCharInfo(const Cell* cells, int count, bool characters, CHAR_INFO* out) {
  if (characters) {
    ToCharacterCells(OemGlyphs(cell_calls_.oem_code_page()), cells, count, out);
    return;
  }
  for (int i = 0; i < count; ++i) {
    out[i] = CHAR_INFO{};
    out[i].Char.AsciiChar = static_cast<CHAR>(cells[i].character);
    out[i].Attributes = cells[i].attribute;
  }
}

bool Win32Console::WriteRow(ConsoleHandle handle, const Cell* cells, int count, int x, int y) {
  if (count < 1 || count > kMaxRowWriteCells) return false;
  const bool characters = WritesCharacters();
  CHAR_INFO staged[kMaxRowWriteCells];
  ToCharInfo(cells, count, characters, staged);
  SMALL_RECT region{static_cast<SHORT>(x), static_cast<SHORT>(y), static_cast<SHORT>(x + count - 1),
                    static_cast<SHORT>(y)};
  const auto write = characters ? cell_calls_.write_characters : cell_calls_.write_bytes;
  return write(AsHandle(handle), staged, COORD{static_cast<SHORT>(count), 1}, COORD{0, 0},
               &region) != FALSE;
}

bool Win32Console::ScrollUp(ConsoleHandle handle, int width, int height, Cell fill) {
  const SMALL_RECT moved{0, 1, static_cast<SHORT>(width - 1), static_cast<SHORT>(height - 1)};
  const bool characters = WritesCharacters();
  CHAR_INFO fill_cell;
  ToCharInfo(&fill, 1, characters, &fill_cell);
  const auto scroll = characters ? cell_calls_.scroll_characters : cell_calls_.scroll_bytes;
  return scroll(AsHandle(handle), &moved, nullptr, COORD{0, 0}, &fill_cell) != FALSE;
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

// The pause: what the system's build does there runs once.
void Win32Console::BeginLineInput(ConsoleHandle /*keyboard*/) {
  if (at_pause_ == nullptr) return;
  void (*const at_pause)() = at_pause_;
  at_pause_ = nullptr;
  at_pause();
}

bool Win32Console::PeekInput(ConsoleHandle keyboard, InputRecord* record, bool* available) {
  INPUT_RECORD raw{};
  DWORD count = 0;
  *available = false;
  look_failed_ = !PeekConsoleInputW(AsHandle(keyboard), &raw, 1, &count);
  if (look_failed_) return false;
  *available = count > 0;
  if (*available) *record = FromInputRecord(raw, cell_calls_);
  return true;
}

bool Win32Console::ReadInput(ConsoleHandle keyboard, InputRecord* record) {
  INPUT_RECORD raw{};
  DWORD count = 0;
  look_failed_ = !ReadConsoleInputW(AsHandle(keyboard), &raw, 1, &count);
  if (look_failed_ || count == 0) return false;
  *record = FromInputRecord(raw, cell_calls_);
  return true;
}

// An empty queue is a successful look with no record; a look that fails (invalid handle, broken
// pipe, a console whose host has ended) will not succeed later either.
bool Win32Console::InputEnded(ConsoleHandle keyboard) {
  return keyboard == kInvalidConsoleHandle || keyboard == 0 || look_failed_ || wait_failed_;
}

// Sleeps until the console's input buffer holds a record: the handle is signalled while it is not
// empty (the line input takes every record off, key-ups and focus events too, so it does not stay
// signalled). The wait is bounded: a handle that is no console input may never be signalled, and
// the look that follows finds that out. A handle that cannot be waited on at all has ended.
void Win32Console::WaitForInput(ConsoleHandle keyboard) {
  if (keyboard == kInvalidConsoleHandle || keyboard == 0) return;
  wait_failed_ = WaitForSingleObject(AsHandle(keyboard), kInputWaitMs) == WAIT_FAILED;
}

}  // namespace dunrovik
