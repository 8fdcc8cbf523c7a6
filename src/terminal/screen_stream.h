// The bytes that make a terminal show what a console screen shows. A pure unit: no terminal, no
// clock.
//
// The console writer places cells at absolute positions and scrolls the whole screen; a terminal
// is driven here by relative moves only (carriage return, line feed, cursor up, forward and back),
// so the stream never needs to know on which row of the terminal the run started. It reports the
// cursor on the bottom row until it has moved: a console writer then scrolls where the console
// would move down, and a line feed does the right thing either way (it moves down where the
// terminal has room below and scrolls on its bottom row). The rows the writer addresses are never
// above the row it started on, so each of them lies on the terminal, the same distance above the
// terminal's cursor as above the writer's.
//
// One thing the row decides that a relative move cannot: where the cursor waits after cells
// filled the bottom row to its last column (the console then owes a scroll and shows its cursor
// at the start of that row when it is the screen's bottom row, or at the start of the next row
// when there is room below). There the cursor is saved and moved one row down with a move that
// stops at the terminal's bottom row, which gives either place; it is restored before the next
// bytes, unless the size changed meanwhile: a terminal may move its content on a new size but not
// the saved place, which is then dropped.
//
// The stream also keeps which attribute is in force on the terminal, and writes a move only when
// the next cell is elsewhere and an attribute only when it changes.
//
// Glyphs go out in the terminal's character set (UTF-8 unless told otherwise). A glyph sent as
// anything but one ASCII byte may take two columns: terminals differ (East Asian ambiguous width,
// as in xterm -cjk_width, emoji, fonts), so the next cell after one is reached from the row's start
// and each cell lands in its column whichever width the glyph took. Such a glyph in the last
// column is sent with autowrap off: a terminal that draws it two columns wide has no room for it
// there and leaves it out or draws it over the column before (terminals differ), but never wraps,
// so no row moves.
//
// Before the first bytes the stream draws a blank and returns to the row's start: after output
// that filled a whole row without a line end the terminal's cursor waits at the end of that row,
// where a console's stands at the start of the next one; the blank ends the wait (on the next
// row), so the run's first line end leaves the blank row a console leaves. Otherwise the blank
// lands where the terminal's cursor stands, after the shell's line, and nothing moves.
#pragma once

#include <string>
#include <vector>

#include "platform/console_port.h"
#include "terminal/glyph_encoding.h"

namespace dunrovik {

class ScreenStream {
 public:
  // The terminal's size, as it is now. The first size puts the cursor at the start of the bottom
  // row; a later one keeps the rows' distance from the bottom row and the cursor inside.
  void SetSize(int width, int height);
  // The character set the terminal shows glyphs in.
  void SetEncoding(GlyphEncoding encoding) { encoding_ = encoding; }
  int width() const { return width_; }
  int height() const { return height_; }
  int cursor_x() const { return cursor_x_; }
  int cursor_y() const { return cursor_y_; }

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
  void ShowCursor(std::string* out);
  // What ends the drawing: the terminal's cursor where the console's stands, the terminal's
  // default colours and, unless the cursor stands at the start of a row with nothing drawn on it,
  // a fresh line.
  std::string Closing() const;
  // Others drew on the terminal meanwhile (the run was stopped): the terminal's cursor stands at
  // the start of a fresh row, which becomes the bottom row, and nothing drawn before is known.
  void StartFreshRow();
  // The run starts to wait for a line at the cursor. The current line is the cells written one
  // after the other since a write elsewhere began it, wherever they wrapped: when the cursor is
  // not in it, it is the prompt, which a line end followed, and it is kept; else the prompt is the
  // start of the current line.
  void StartInput();
  // Others may have moved the terminal's content or its cursor (a continue, a new size) while the
  // run waits for a line: appends what draws the kept prompt and its line end and the current line
  // up to the cursor again, from a fresh row on, as a console writer does at the bottom row, the
  // cursor after them with no scroll owed. `from_where_left`: the terminal's cursor is where the
  // stream left it, and a line end first makes the fresh row (it costs a row); else it stands at
  // the start of one.
  void RedrawLine(bool from_where_left, std::string* out);

 private:
  void MoveTo(int x, int y, std::string* out);
  void MoveToRow(int y, std::string* out);
  void AppendAttribute(int attribute, std::string* out);
  void AppendCells(const Cell* cells, int count, int y, std::string* out);
  void AppendGlyph(uint8_t character, std::string* out);
  void Begin(std::string* out);
  int bottom() const { return height_ - 1; }
  void TrackLine(const Cell* cells, int count, int x, int y);
  void DrawOnBottomRows(const std::vector<Cell>& cells, std::string* out);
  void AnchorLineAtCursor();

  static constexpr int kUnknown = -1;

  int width_ = 0;
  int height_ = 0;
  int cursor_x_ = 0;
  int cursor_y_ = 0;
  int terminal_x_ = kUnknown;  // the terminal's cursor column; its row is always known
  int terminal_y_ = 0;
  int terminal_attribute_ = kUnknown;
  int last_drawn_row_ = kUnknown;  // the row of the last cells drawn, as the screen has moved since
  bool filled_bottom_ = false;     // the last cells drawn filled the bottom row to its end
  bool scroll_owed_ = false;       // ... and the cursor went to the start of the bottom row
  bool cursor_saved_ = false;      // the terminal's cursor is saved at the start of the bottom row
  GlyphEncoding encoding_ = GlyphEncoding::kUtf8;
  bool begun_ = false;              // the first bytes are out
  bool autowrap_switched_ = false;  // autowrap was turned off for a glyph (and on again)
  std::vector<Cell> line_;          // the current line (see RedrawLine)
  int line_x_ = 0;                  // where it starts; the row moves with the screen
  int line_y_ = 0;
  int line_cursor_ = -1;      // the cursor's place in the line; -1: elsewhere
  std::vector<Cell> prompt_;  // the line before the one being typed (see StartInput)
};

}  // namespace dunrovik
