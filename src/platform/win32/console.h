// The console port over the Windows console API (kernel32).
//
// The console modes it changes are remembered as they were before, so that every way out of the
// process can put them back (RestoreConsoleModes): another program reading the same console
// afterwards must not get raw input. The keyboard counts as gone once a look at it fails: a
// console whose host went away never answers again.
//
// The pause begins where line input says so (BeginLineInput): the port runs `at_pause` once. The
// looks at the keyboard (PeekInput, InputEnded) and ReadInput answer from the console's input
// buffer; WaitForInput waits for the next record.
//
// Cells are bytes of the console's output code page. The console host turns the cells of
// WriteConsoleOutputA into characters with MultiByteToWideChar(code page, MB_USEGLYPHCHARS), a flag
// that some code pages refuse (UTF-8 among them): there every cell would stay blank. On those code
// pages the port converts the bytes itself, by the OEM code page's rule (character_cells.h; code
// page 437's glyphs when the OEM code page refuses the flag too), and writes characters with
// WriteConsoleOutputW.
//
// On a double-byte code page of its own (932, 936, 949, 950) the host decides what 8-bit cells
// show, and hosts differ where a lead byte is involved: the console host of Windows 10 and later
// pairs a lead byte with the byte after it within one WriteConsoleOutputA call and shows a blank
// for a lead byte in the last cell of the call; Wine converts cell by cell (every lead byte
// shows U+30FB, the byte after it as a byte of its own); hosts before Windows 10 may show the
// pair's glyph in both cells. Bytes that stand alone show alike on all of them.
//
// A typed character arrives as the byte whose cell shows it, as a console of the output code page
// shows the port's cells; only bytes that stand alone qualify (no lead byte, and the byte
// converts by itself), so a character that needs two bytes, or that no byte shows, is passed over
// like a key without a character.
#pragma once

#include <windows.h>

#include "platform/console_port.h"

namespace dunrovik {

// The kernel32 calls that put cells into a screen buffer. The tool uses kernel32's own
// (kSystemCellCalls); the port's tests put a model of the console host in their place.
struct CellCalls {
  UINT(WINAPI* output_code_page)();
  UINT(WINAPI* oem_code_page)();
  BOOL(WINAPI* write_bytes)(HANDLE, const CHAR_INFO*, COORD, COORD, PSMALL_RECT);
  BOOL(WINAPI* write_characters)(HANDLE, const CHAR_INFO*, COORD, COORD, PSMALL_RECT);
  BOOL(WINAPI* scroll_bytes)(HANDLE, const SMALL_RECT*, const SMALL_RECT*, COORD, const CHAR_INFO*);
  BOOL(WINAPI* scroll_characters)
  (HANDLE, const SMALL_RECT*, const SMALL_RECT*, COORD, const CHAR_INFO*);
};
extern const CellCalls kSystemCellCalls;

// True for the code pages on which MultiByteToWideChar refuses MB_USEGLYPHCHARS, as its
// documentation lists them: the console host cannot show 8-bit cells there.
bool RefusesGlyphConversion(UINT code_page);

class Win32Console : public ConsolePort {
 public:
  // `at_pause` runs once, when line input begins (the pause).
  explicit Win32Console(void (*at_pause)() = nullptr,
                        const CellCalls& cell_calls = kSystemCellCalls)
      : at_pause_(at_pause), cell_calls_(cell_calls) {}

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

  void BeginLineInput(ConsoleHandle keyboard) override;
  bool PeekInput(ConsoleHandle keyboard, InputRecord* record, bool* available) override;
  bool ReadInput(ConsoleHandle keyboard, InputRecord* record) override;
  bool InputEnded(ConsoleHandle keyboard) override;
  void WaitForInput(ConsoleHandle keyboard) override;

 private:
  // Whether cells go out as characters (the output code page refuses the host's conversion).
  bool WritesCharacters();
  void ToCharInfo(const Cell* cells, int count, bool characters, CHAR_INFO* out);

  void (*at_pause_)();
  const CellCalls& cell_calls_;
  bool look_failed_ = false;  // the last look at the keyboard failed
  bool wait_failed_ = false;  // the keyboard cannot be waited on
};

// Sets every console mode that a Win32Console changed back to what it was before the first
// change. Safe to call from the console control handler's thread once the start is over.
void RestoreConsoleModes();

}  // namespace dunrovik
