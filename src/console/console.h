// The console writer and line input.
//
// Output is not a character stream: every print item goes straight into the cells of the console
// screen buffer at the console's cursor, in one fixed attribute, and the wrapping and scrolling
// are done here. No byte is interpreted: CR, LF, TAB, BEL, BS and NUL each take one cell. Keys are
// read as raw input records from the console's own keyboard, never from standard input.
//
// None of these operations raises an error number or touches the error state. Results of console
// calls are ignored, so a missing or redirected console makes output silently ineffective.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/console_port.h"
#include "text/text.h"

namespace dunrovik {

// Light grey on black: red, green and blue foreground without intensity, background 0.
inline constexpr uint16_t kTextAttribute = 7;
// Bytes one input line keeps; further printable keys are neither kept nor shown.
inline constexpr std::size_t kInputLineCapacity = 10000;
// NextKeyChar's answer when no key can ever arrive.
inline constexpr int kInputEnded = -1;

// The process-wide record of the console writer. Geometry and cursor position are not kept: each
// operation reads them afresh from the console.
struct ConsoleContext {
  explicit ConsoleContext(ConsolePort& console_port) : port(console_port) {}

  ConsolePort& port;
  // Standard output when it is a console, otherwise standard error (whatever that is).
  ConsoleHandle output = kInvalidConsoleHandle;
  // The console's own input device; kept even when its open failed.
  ConsoleHandle keyboard = kInvalidConsoleHandle;
  uint16_t attribute = kTextAttribute;
  // The last cell written was the last cell of the bottom row; the scroll that makes room for
  // the next row is still owed.
  bool scroll_pending = false;
  // The console's cursor as found at the start.
  CursorInfo cursor_record;
  // InputLine shows a cursor that the record says is hidden, and hides it again at its end.
  bool restore_cursor = false;
};

// The first half of OpenConsole: the standard handles, the keyboard and the choice of the output
// handle; attribute 7, both flags false.
ConsoleContext OpenConsoleHandles(ConsolePort& port);
// The second half: the cursor record, taken from the output handle, else from standard output,
// else size 10 visible (then applied to the output handle).
void ReadCursorRecord(ConsoleContext& console);

ConsoleContext OpenConsole(ConsolePort& port);
// Process start sets the console modes and its control handler between the choice of the output
// handle and the reading of the cursor record; `between` runs exactly there.
template <typename Step>
requires std::invocable<Step&, ConsoleContext&> ConsoleContext OpenConsole(ConsolePort& port,
                                                                           Step&& between) {
  ConsoleContext console = OpenConsoleHandles(port);
  between(console);
  ReadCursorRecord(console);
  return console;
}

// The text of a number: sign cell (" " or "-"), the decimal digits, one blank.
struct NumberText {
  static constexpr std::size_t kMaxLength = 12;  // "-2147483648 "
  std::array<char, kMaxLength> chars{};
  std::size_t length = 0;
  std::string_view view() const { return {chars.data(), length}; }
};
NumberText FormatNumber(int32_t value);

// Writes the bytes as cells at the cursor; an empty text does nothing.
void PrintText(ConsoleContext& console, std::string_view text);
void PrintNumber(ConsoleContext& console, int32_t value);
// Column 0 of the next row, scrolling at the bottom (twice when a scroll was owed).
void EndLine(ConsoleContext& console);
// Waits for a line ended by Enter and returns the typed bytes (0 to 10000, without the Enter).
Text InputLine(ConsoleContext& console);

// The steps the operations above are made of.

// Writes the bytes as cells from the cursor on, wrapping at the row end; filling the last cell of
// the bottom row owes a scroll instead of taking it.
void WriteCells(ConsoleContext& console, std::string_view bytes);
// Moves rows 1 .. H-1 up by one and blanks the bottom row; the cursor stays.
void ScrollUp(ConsoleContext& console);
// A coordinate out of the screen keeps the current one. Clears the owed scroll.
void SetCursor(ConsoleContext& console, int x, int y);
// One cell back, to the end of the previous row from column 0; onto the last cell of the bottom
// row when a scroll is owed.
void CursorBack(ConsoleContext& console);
// The next character typed (1 .. 255), or kInputEnded.
int NextKeyChar(ConsoleContext& console);

}  // namespace dunrovik
