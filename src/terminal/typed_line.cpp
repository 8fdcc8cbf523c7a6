/*
 * Turns screen positions into offsets from the current line's start, counting `width` cells per
 * row, so wrapped text stays one run; Anchor works that start back from the cursor's offset.
 */
#include "terminal/typed_line.h"

#include <algorithm>

namespace dunrovik {

void TypedLine::Track(const Cell* cells, int count, int x, int y, int width) {
  long offset = static_cast<long>(y - y_) * width + x - x_;
  // An offset equal to the size appends; a larger one would leave a gap.
  if (cells_.empty() || offset < 0 || offset > static_cast<long>(cells_.size())) {
    cells_.clear();
    x_ = x;
    y_ = y;
    offset = 0;
  }
  const size_t end = static_cast<size_t>(offset) + static_cast<size_t>(count);
  if (end > cells_.size()) cells_.resize(end);
  std::copy(cells, cells + count, cells_.begin() + offset);
}

void TypedLine::PlaceCursor(int x, int y, int width, bool after_row) {
  const long place = static_cast<long>(y - y_ + (after_row ? 1 : 0)) * width + x - x_;
  const bool in_line = !cells_.empty() && place >= 0 && place <= static_cast<long>(cells_.size());
  cursor_ = in_line ? static_cast<int>(place) : -1;
}

void TypedLine::Anchor(int cursor_x, int cursor_y, int width) {
  if (cursor_ < 0) return;
  const int before_cursor_row = cursor_ - cursor_x;
  // Width 10, cursor_ 25 at (3, 5): 22 cells precede the cursor's row, so the line starts at (8,
  // 2).
  x_ = ((-before_cursor_row) % width + width) % width;
  y_ = cursor_y - (before_cursor_row + x_) / width;
}

void TypedLine::Forget() {
  cells_.clear();
  cursor_ = -1;
}

void TypedLine::StartInput() {
  prompt_ = cursor_ < 0 ? cells_ : std::vector<Cell>();
}

std::vector<Cell> TypedLine::Typed() const {
  // A cursor elsewhere (-1) yields no cells.
  return std::vector<Cell>(cells_.begin(), cells_.begin() + std::max(cursor_, 0));
}

}  // namespace dunrovik
