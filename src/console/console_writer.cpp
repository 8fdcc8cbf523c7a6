#include <algorithm>
#include <array>

#include "console/console.h"

namespace dunrovik {
namespace {

// Reads W, H, X and Y. False when the output is no console (or tells an impossible geometry):
// the caller then does nothing.
bool ReadScreen(const ConsoleContext& console, ScreenInfo* screen) {
  if (!console.port.GetScreenInfo(console.output, screen)) return false;
  return screen->width > 0 && screen->height > 0 && screen->cursor_x >= 0 &&
         screen->cursor_x < screen->width && screen->cursor_y >= 0 &&
         screen->cursor_y < screen->height;
}

void ScrollScreen(ConsoleContext& console, const ScreenInfo& screen) {
  console.port.ScrollUp(console.output, screen.width, screen.height, Cell{' ', console.attribute});
}

// Writes the next piece of `bytes` at (x, y): at most the rest of the row and at most what one
// row write takes, staged in a fixed area. Returns the number of cells written.
int WritePiece(ConsoleContext& console, std::string_view bytes, int x, int y, int width) {
  std::array<Cell, kMaxRowWriteCells> staging;
  const int piece = std::min(
      {static_cast<int>(std::min<std::size_t>(bytes.size(), kMaxRowWriteCells)), width - x});
  for (int i = 0; i < piece; ++i) {
    staging[i] = Cell{static_cast<uint8_t>(bytes[i]), console.attribute};
  }
  console.port.WriteRow(console.output, staging.data(), piece, x, y);
  return piece;
}

}  // namespace

void WriteCells(ConsoleContext& console, std::string_view bytes) {
  ScreenInfo screen;
  if (bytes.empty() || !ReadScreen(console, &screen)) return;
  int x = screen.cursor_x;
  int y = screen.cursor_y;
  while (!bytes.empty()) {
    if (console.scroll_pending) {
      console.scroll_pending = false;
      ScrollScreen(console, screen);
    }
    const int piece = WritePiece(console, bytes, x, y, screen.width);
    bytes.remove_prefix(piece);
    x += piece;
    if (x == screen.width) {
      x = 0;
      if (y + 1 < screen.height) {
        ++y;
      } else {
        console.scroll_pending = true;
      }
    }
  }
  // The cursor moves to column 0 of the bottom row, yet the scroll stays owed.
  const bool owed = console.scroll_pending;
  SetCursor(console, x, y);
  console.scroll_pending = owed;
}

void ScrollUp(ConsoleContext& console) {
  ScreenInfo screen;
  if (ReadScreen(console, &screen)) ScrollScreen(console, screen);
}

void SetCursor(ConsoleContext& console, int x, int y) {
  console.scroll_pending = false;
  ScreenInfo screen;
  if (!ReadScreen(console, &screen)) return;
  if (x < 0 || x >= screen.width) x = screen.cursor_x;
  if (y < 0 || y >= screen.height) y = screen.cursor_y;
  console.port.SetCursorPosition(console.output, x, y);
}

void EndLine(ConsoleContext& console) {
  ScreenInfo screen;
  if (!ReadScreen(console, &screen)) return;
  const int bottom = screen.height - 1;
  if (screen.cursor_y != bottom) {
    SetCursor(console, 0, screen.cursor_y + 1);
    return;
  }
  const bool owed = console.scroll_pending;
  console.scroll_pending = false;
  if (owed) ScrollScreen(console, screen);
  ScrollScreen(console, screen);
  SetCursor(console, 0, bottom);
}

void CursorBack(ConsoleContext& console) {
  ScreenInfo screen;
  if (!ReadScreen(console, &screen)) return;
  if (console.scroll_pending) {
    console.scroll_pending = false;
    SetCursor(console, screen.width - 1, screen.height - 1);
  } else if (screen.cursor_x > 0) {
    SetCursor(console, screen.cursor_x - 1, screen.cursor_y);
  } else {
    // On the top row SetCursor keeps the row: (W-1, 0).
    SetCursor(console, screen.width - 1, screen.cursor_y - 1);
  }
}

NumberText FormatNumber(int32_t value) {
  // The magnitude in unsigned arithmetic, so the most negative value keeps all its digits.
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  std::array<char, 10> digits;
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  NumberText text;
  text.chars[text.length++] = value < 0 ? '-' : ' ';
  while (count > 0) text.chars[text.length++] = digits[--count];
  text.chars[text.length++] = ' ';
  return text;
}

void PrintText(ConsoleContext& console, std::string_view text) {
  WriteCells(console, text);
}

void PrintNumber(ConsoleContext& console, int32_t value) {
  WriteCells(console, FormatNumber(value).view());
}

}  // namespace dunrovik
