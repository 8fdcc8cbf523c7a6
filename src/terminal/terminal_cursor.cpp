// Map: size; the moves; cells (coloured and drawn by CellPainter); scroll, cursor, closing and
// fresh row.
#include "terminal/terminal_cursor.h"

#include <algorithm>
#include <vector>

#include "terminal/control_sequences.h"

namespace dunrovik {

using namespace control;

void TerminalCursor::SetSize(int width, int height) {
  const bool saved = row_end_ == RowEnd::kShownBelow || row_end_ == RowEnd::kSaved;
  if (saved && (width != width_ || height != height_)) {
    // The terminal's cursor stays at the start of a row; which row is unsure.
    row_end_ = row_end_ == RowEnd::kShownBelow ? RowEnd::kScrollOwed : RowEnd::kNone;
  }
  if (height_ == 0) {
    terminal_y_ = cursor_y_ = height - 1;
  } else if (height != height_) {
    // Rows keep their distance from the bottom row.
    const int shift = height - height_;
    cursor_y_ += shift;
    terminal_y_ += shift;
    if (last_drawn_row_ != kUnknown) last_drawn_row_ += shift;
  }
  if (width != width_ || height != height_) terminal_x_ = kUnknown;
  width_ = width;
  height_ = height;
  cursor_x_ = std::clamp(cursor_x_, 0, width - 1);
  cursor_y_ = std::clamp(cursor_y_, 0, height - 1);
  terminal_y_ = std::clamp(terminal_y_, 0, height - 1);
}

// The line end owed after a fresh row, then the blank that ends a wait at a row's end.
void TerminalCursor::Begin(std::string* out) {
  if (line_end_owed_) {
    out->append(kNextRowStart);
    line_end_owed_ = false;
    terminal_x_ = 0;
  }
  if (begun_) return;
  begun_ = true;
  out->append(kEndOfRowWait);
  terminal_x_ = 0;
}

// Back to the saved place first; then up, or down one line end at a time.
void TerminalCursor::MoveToRow(int y, std::string* out) {
  Begin(out);
  if (row_end_ == RowEnd::kShownBelow || row_end_ == RowEnd::kSaved) {
    out->append(kRestoreCursor);
    row_end_ = row_end_ == RowEnd::kShownBelow ? RowEnd::kScrollOwed : RowEnd::kNone;
    terminal_x_ = 0;
    terminal_y_ = bottom();
  }
  if (y < terminal_y_) AppendCountedMove(terminal_y_ - y, kCursorUpFinal, out);
  for (; terminal_y_ < y; ++terminal_y_) {
    out->append(kNextRowStart);
    terminal_x_ = 0;
  }
  terminal_y_ = y;
}

// Moves the terminal's cursor to (x, y) by the shortest relative means, and not at all when it is
// there. A column not known is reached from the row's start.
void TerminalCursor::MoveTo(int x, int y, std::string* out) {
  MoveToRow(y, out);
  if (terminal_x_ == x) return;
  if (x == 0) {
    out->append(kRowStart);
  } else if (terminal_x_ != kUnknown && x > terminal_x_) {
    AppendCountedMove(x - terminal_x_, kCursorForwardFinal, out);
  } else if (terminal_x_ != kUnknown && terminal_x_ - x <= x) {
    AppendCountedMove(terminal_x_ - x, kCursorBackFinal, out);
  } else {
    out->append(kRowStart);
    AppendCountedMove(x, kCursorForwardFinal, out);
  }
  terminal_x_ = x;
}

// The cells of row `y` from the terminal's cursor on. After a glyph that may be wide the next cell
// is moved to; a cell in the last column leaves the cursor waiting to wrap: after either, the
// terminal's cursor column counts as unknown.
void TerminalCursor::AppendCells(const Cell* cells, int count, int y, std::string* out) {
  const int x = terminal_x_;
  for (int i = 0; i < count; ++i) {
    MoveTo(x + i, y, out);
    painter_.Colour(cells[i].attribute, out);
    AppendGlyph(cells[i].character, out);
  }
  if (terminal_x_ >= width_) terminal_x_ = kUnknown;
}

// One glyph at the terminal's cursor, whose column is known; after a glyph that may be wide, it
// is not.
void TerminalCursor::AppendGlyph(uint8_t character, std::string* out) {
  if (painter_.Glyph(character, terminal_x_ == width_ - 1, out)) {
    ++terminal_x_;
  } else {
    terminal_x_ = kUnknown;
  }
}

void TerminalCursor::DrawCells(const Cell* cells, int count, int x, int y, std::string* out) {
  MoveTo(x, y, out);
  AppendCells(cells, count, y, out);
  last_drawn_row_ = y;
  row_end_ = y == bottom() && x + count == width_ ? RowEnd::kFilled : RowEnd::kNone;
}

// A terminal that erases in the current colour uses it for the row that scrolls in: the default
// background for the default attribute, which needs no more. Other fills are drawn.
void TerminalCursor::ScrollUp(Cell fill, std::string* out) {
  Begin(out);
  painter_.Colour(fill.attribute, out);
  MoveToRow(bottom(), out);
  out->append(kNextRowStart);
  terminal_x_ = 0;
  if (last_drawn_row_ != kUnknown) --last_drawn_row_;
  row_end_ = RowEnd::kNone;
  if (fill.character != ' ' || fill.attribute != kDefaultAttribute) {
    const std::vector<Cell> row(static_cast<size_t>(width_), fill);
    AppendCells(row.data(), width_, bottom(), out);
    last_drawn_row_ = bottom();
  }
}

void TerminalCursor::SetCursor(int x, int y) {
  cursor_x_ = x;
  cursor_y_ = y;
  if (row_end_ == RowEnd::kFilled && x == 0 && y == bottom()) {
    row_end_ = RowEnd::kScrollOwed;
  } else if (row_end_ == RowEnd::kFilled || row_end_ == RowEnd::kScrollOwed) {
    row_end_ = RowEnd::kNone;
  } else if (row_end_ == RowEnd::kShownBelow) {
    row_end_ = RowEnd::kSaved;
  }
}

void TerminalCursor::ShowCursor(std::string* out) {
  if (row_end_ == RowEnd::kShownBelow) return;  // shown there already
  MoveTo(cursor_x_, cursor_y_, out);
  if (row_end_ != RowEnd::kScrollOwed) return;
  out->append(kSaveCursor);
  AppendCountedMove(1, kCursorDownFinal, out);
  row_end_ = RowEnd::kShownBelow;
}

void TerminalCursor::Closing(std::string* out) const {
  TerminalCursor end = *this;
  end.MoveTo(cursor_x_, cursor_y_, out);
  painter_.Closing(out);
  if (cursor_x_ != 0 || last_drawn_row_ == cursor_y_) out->append(kNextRowStart);
}

void TerminalCursor::StartFreshRow(bool line_end_first) {
  cursor_x_ = 0;
  cursor_y_ = terminal_y_ = bottom();
  terminal_x_ = kUnknown;
  painter_.Forget();
  last_drawn_row_ = kUnknown;
  row_end_ = RowEnd::kNone;
  line_end_owed_ = line_end_first;
}

}  // namespace dunrovik
