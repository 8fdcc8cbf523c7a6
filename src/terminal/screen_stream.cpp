#include "terminal/screen_stream.h"

#include <algorithm>
#include <vector>

#include "terminal/control_sequences.h"

namespace dunrovik {
namespace {

constexpr Cell kBlank{' ', control::kDefaultAttribute};

}  // namespace

void ScreenStream::SetSize(int width, int height) {
  const int old_width = cursor_.width();
  const int old_height = cursor_.height();
  cursor_.SetSize(width, height);
  if (old_height != 0 && height != old_height) line_.Shift(height - old_height);
  if (width != old_width) line_.Anchor(cursor_.cursor_x(), cursor_.cursor_y(), width);
}

bool ScreenStream::WriteRow(const Cell* cells, int count, int x, int y, std::string* out) {
  if (y < 0 || y >= height() || x >= width()) return false;
  const int first = std::max(0, -x);
  const int end = std::min(count, width() - x);
  if (first >= end) return true;
  cursor_.DrawCells(cells + first, end - first, x + first, y, out);
  line_.Track(cells + first, end - first, x + first, y, width());
  return true;
}

void ScreenStream::ScrollUp(Cell fill, std::string* out) {
  cursor_.ScrollUp(fill, out);
  line_.Shift(-1);
}

// An owed scroll puts the cursor's place after the whole bottom row.
bool ScreenStream::SetCursor(int x, int y) {
  if (x < 0 || x >= width() || y < 0 || y >= height()) return false;
  cursor_.SetCursor(x, y);
  line_.PlaceCursor(x, y, width(), cursor_.ScrollOwed());
  return true;
}

std::string ScreenStream::Closing() const {
  std::string out;
  cursor_.Closing(&out);
  return out;
}

void ScreenStream::StartFreshRow(bool line_end_first) {
  cursor_.StartFreshRow(line_end_first);
  line_.Forget();
}

// From the start of the bottom row, as a console writer draws: each full row scrolled up before
// the next; after cells that end at the last column the cursor goes to the start of the next row
// at once, so nothing is owed.
void ScreenStream::DrawOnBottomRows(const std::vector<Cell>& cells, std::string* out) {
  const int length = static_cast<int>(cells.size());
  for (int at = 0; at < length; at += width()) {
    if (at > 0) ScrollUp(kBlank, out);
    WriteRow(cells.data() + at, std::min(width(), length - at), 0, bottom(), out);
  }
  if (length > 0 && length % width() == 0) ScrollUp(kBlank, out);
}

void ScreenStream::RedrawLine(bool from_where_left, std::string* out) {
  const std::vector<Cell> typed = line_.Typed();
  const std::vector<Cell>& prompt = line_.prompt();
  if (from_where_left) out->append(control::kNextRowStart);
  StartFreshRow();
  if (!prompt.empty()) {
    DrawOnBottomRows(prompt, out);
    ScrollUp(kBlank, out);  // its line end
  }
  DrawOnBottomRows(typed, out);
  SetCursor(static_cast<int>(typed.size()) % width(), bottom());
}

}  // namespace dunrovik
