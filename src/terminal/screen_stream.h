// The bytes that make a terminal show what a console screen shows. A pure unit: no terminal, no
// clock. It joins two parts: TerminalCursor (terminal_cursor.h) tracks where the terminal's cursor
// is and writes the moves, colours and glyphs (those two by its CellPainter); TypedLine
// (typed_line.h) remembers the line being typed and its prompt, so the stream can draw them again
// after others moved the terminal's content.
//
// The console writer places cells at absolute positions and scrolls the whole screen; the stream
// reports the cursor on the bottom row until it has moved: a console writer then scrolls where the
// console would move down, and a line feed does the right thing either way (it moves down where the
// terminal has room below and scrolls on its bottom row). The rows the writer addresses are never
// above the row it started on, so each of them lies on the terminal, the same distance above the
// terminal's cursor as above the writer's.
#pragma once

#include <string>
#include <vector>

#include "platform/console_port.h"
#include "terminal/glyph_encoding.h"
#include "terminal/terminal_cursor.h"
#include "terminal/typed_line.h"

namespace dunrovik {

class ScreenStream {
 public:
  // The terminal's size, as it is now. The first size puts the cursor at the start of the bottom
  // row; a later one keeps the rows' distance from the bottom row and the cursor inside.
  void SetSize(int width, int height);
  // The character set the terminal shows glyphs in (UTF-8 unless told otherwise).
  void SetEncoding(GlyphEncoding encoding) { cursor_.SetEncoding(encoding); }
  int width() const { return cursor_.width(); }
  int height() const { return cursor_.height(); }
  int cursor_x() const { return cursor_.cursor_x(); }
  int cursor_y() const { return cursor_.cursor_y(); }

  // Appends to `out` what draws `count` cells on row `y` from column `x` on, clipped to the row.
  // False, and nothing appended, when the row or column lies outside the screen.
  bool WriteRow(const Cell* cells, int count, int x, int y, std::string* out);
  // Appends what moves the whole screen up one row and fills the bottom row with `fill`.
  void ScrollUp(Cell fill, std::string* out);
  // The cursor moves to (x, y) when the next cells are drawn or a key is awaited. False outside
  // the screen.
  bool SetCursor(int x, int y);
  // Appends what shows the terminal's cursor where the console shows its cursor, before a key is
  // awaited.
  void ShowCursor(std::string* out) { cursor_.ShowCursor(out); }
  // What ends the drawing: the terminal's cursor where the console's stands, the terminal's
  // default colours and, unless the cursor stands at the start of a row with nothing drawn on it,
  // a fresh line.
  std::string Closing() const;
  // Others drew on the terminal meanwhile (the run was stopped): the terminal's cursor stands at
  // the start of a fresh row, which becomes the bottom row, and nothing drawn before is known.
  // `line_end_first`: it stands where the stream left it, and the next bytes make the fresh row.
  void StartFreshRow(bool line_end_first = false);
  // The run starts to wait for a line at the cursor (see TypedLine for the prompt it keeps).
  void StartInput() { line_.StartInput(); }
  // Others may have moved the terminal's content or its cursor (a continue, a new size) while the
  // run waits for a line: appends what draws the kept prompt and its line end and the current line
  // up to the cursor again, from a fresh row on, as a console writer does at the bottom row, the
  // cursor after them with no scroll owed. `from_where_left`: the terminal's cursor is where the
  // stream left it, and a line end first makes the fresh row (it costs a row); else it stands at
  // the start of one.
  void RedrawLine(bool from_where_left, std::string* out);

 private:
  int bottom() const { return cursor_.bottom(); }
  void DrawOnBottomRows(const std::vector<Cell>& cells, std::string* out);

  TerminalCursor cursor_;
  TypedLine line_;
};

}  // namespace dunrovik
