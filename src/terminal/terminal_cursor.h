// Where a terminal's cursor really is, as the bytes sent to it moved it, and the bytes that move
// it and draw cells there (their colours and glyphs: CellPainter). A pure unit. Moves are relative
// only (CR, LF, cursor up, forward, back): the cursor counts as standing on the bottom row until it
// has moved, rows keep their distance from it. A move is written only when the next cell is
// elsewhere. The console's cursor is kept beside the terminal's: the terminal's goes there before
// a key is awaited and at the end.
//
// A glyph sent as anything but one ASCII byte may take two columns (terminals differ), so the
// column after one counts as unknown and the next cell is reached from the row's start. Before the
// first bytes a blank and a CR end a wait at the end of a row that earlier output filled.
//
// The row-end wrap. A console whose writer filled the bottom row to its last column owes a scroll
// and shows its cursor at the start of that row (or of the next one, when there is room below); a
// terminal's cursor waits at the row's end. One state follows it (RowEnd):
//
//     kNone --cells fill the bottom row--> kFilled --cursor to (0, bottom)--> kScrollOwed
//                                            |  any other cursor, cells, scroll: kNone
//     kScrollOwed --key awaited--> kShownBelow: saved at the row start, moved one row down by a
//                                  move that stops at the bottom row, which gives either place
//     kShownBelow --cursor set--> kSaved: still saved, the scroll no longer owed
//     kShownBelow, kSaved --next bytes--> the saved place restored: kScrollOwed, kNone
//     kShownBelow, kSaved --new size--> kScrollOwed, kNone: a terminal may move its content on a
//                                       new size but not the saved place, which is dropped
#pragma once

#include <cstdint>
#include <string>

#include "platform/console_port.h"
#include "terminal/cell_painter.h"
#include "terminal/glyph_encoding.h"

namespace dunrovik {

class TerminalCursor {
 public:
  // The terminal's size, as it is now. The first size puts both cursors at the start of the bottom
  // row; a later one keeps the rows' distance from the bottom row and the cursors inside.
  void SetSize(int width, int height);
  void SetEncoding(GlyphEncoding encoding) { painter_.SetEncoding(encoding); }
  int width() const { return width_; }
  int height() const { return height_; }
  int bottom() const { return height_ - 1; }
  int cursor_x() const { return cursor_x_; }
  int cursor_y() const { return cursor_y_; }
  // The console's cursor went to the start of the bottom row after cells filled it.
  bool ScrollOwed() const { return row_end_ == RowEnd::kScrollOwed; }

  // Appends what draws the cells (inside row `y`, from column `x` on).
  void DrawCells(const Cell* cells, int count, int x, int y, std::string* out);
  // Appends what moves the whole screen up one row, the bottom row filled with `fill`.
  void ScrollUp(Cell fill, std::string* out);
  // The console's cursor, inside the screen.
  void SetCursor(int x, int y);
  // Appends what puts the terminal's cursor where the console shows its cursor.
  void ShowCursor(std::string* out);
  // Appends what ends the drawing: the terminal's cursor where the console's stands, the default
  // colours and, unless the cursor stands at the start of a row with nothing drawn on it, a fresh
  // line. Changes nothing.
  void Closing(std::string* out) const;
  // Others drew on the terminal: its cursor stands at the start of a fresh row (`line_end_first`:
  // where the run left it, and the next bytes begin with a line end that makes the fresh row),
  // which becomes the bottom row; nothing drawn before is known.
  void StartFreshRow(bool line_end_first);

 private:
  enum class RowEnd { kNone, kFilled, kScrollOwed, kShownBelow, kSaved };
  static constexpr int kUnknown = -1;

  void Begin(std::string* out);
  void MoveToRow(int y, std::string* out);
  void MoveTo(int x, int y, std::string* out);
  void AppendGlyph(uint8_t character, std::string* out);
  void AppendCells(const Cell* cells, int count, int y, std::string* out);

  int width_ = 0;
  int height_ = 0;
  int cursor_x_ = 0;  // the console's cursor
  int cursor_y_ = 0;
  int terminal_x_ = kUnknown;  // the terminal's cursor column; its row is always known
  int terminal_y_ = 0;
  int last_drawn_row_ = kUnknown;  // the row of the last cells drawn, as the screen has moved since
  RowEnd row_end_ = RowEnd::kNone;
  CellPainter painter_;
  bool begun_ = false;          // the first bytes are out
  bool line_end_owed_ = false;  // the next bytes begin with a line end (StartFreshRow)
};

}  // namespace dunrovik
