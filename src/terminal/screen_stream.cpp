#include "terminal/screen_stream.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "terminal/glyph_encoding.h"

namespace dunrovik {
namespace {

constexpr std::string_view kIntroducer = "\x1b[";  // CSI: parameters and a final byte follow
constexpr char kCursorUpFinal = 'A';               // CUU: stops at the top row
constexpr char kCursorDownFinal = 'B';             // CUD: stops at the bottom row, never scrolls
constexpr char kCursorForwardFinal = 'C';          // CUF
constexpr char kCursorBackFinal = 'D';             // CUB
constexpr char kAttributesFinal = 'm';             // SGR
constexpr std::string_view kDefaultAttributes = "\x1b[0m";  // the terminal's own colours
constexpr std::string_view kSaveCursor =
    "\x1b"
    "7";  // DECSC
constexpr std::string_view kRestoreCursor =
    "\x1b"
    "8";  // DECRC
constexpr std::string_view kAutowrapOff =
    "\x1b[?7l";  // DECAWM reset: no wrap after the last column
constexpr std::string_view kAutowrapOn = "\x1b[?7h";
constexpr std::string_view kEndOfRowWait = " \r";  // a blank, back to the row's start
constexpr std::string_view kRowStart = "\r";
constexpr std::string_view kNextRowStart = "\r\n";  // scrolls on the bottom row

// The console's default attribute (light grey on black) stands for the terminal's own default
// colours, so the tool's cells look like any other program's output on every terminal theme.
constexpr int kDefaultAttribute = 7;

// CSI count final; a count of 1 is left out.
void AppendCountedMove(int count, char final_byte, std::string* out) {
  out->append(kIntroducer);
  if (count > 1) out->append(std::to_string(count));
  out->push_back(final_byte);
}

// Windows colour bits (blue 1, green 2, red 4, intensity 8) as an ANSI colour index (red 1,
// green 2, blue 4).
int AnsiColour(int windows_colour) {
  return ((windows_colour & 1) << 2) | (windows_colour & 2) | ((windows_colour & 4) >> 2);
}

// SGR for a Windows attribute: the terminal's defaults for the default attribute; otherwise the
// foreground in the low nibble, the background in the next one.
void AppendAttributeSequence(int attribute, std::string* out) {
  if (attribute == kDefaultAttribute) {
    out->append(kDefaultAttributes);
    return;
  }
  const int foreground = attribute & 0x0F;
  const int background = (attribute >> 4) & 0x0F;
  out->append(kIntroducer);
  out->append("0;");
  out->append(std::to_string(((foreground & 8) ? 90 : 30) + AnsiColour(foreground)));
  out->push_back(';');
  out->append(std::to_string(((background & 8) ? 100 : 40) + AnsiColour(background)));
  out->push_back(kAttributesFinal);
}

}  // namespace

void ScreenStream::SetSize(int width, int height) {
  if (cursor_saved_ && (width != width_ || height != height_)) {
    cursor_saved_ = false;  // the terminal's cursor stays at the start of a row, a row is unsure
    terminal_x_ = 0;
  }
  if (height_ == 0) {
    terminal_y_ = cursor_y_ = height - 1;
  } else if (height != height_) {
    // Rows keep their distance from the bottom row.
    const int shift = height - height_;
    cursor_y_ += shift;
    terminal_y_ += shift;
    if (last_drawn_row_ != kUnknown) last_drawn_row_ += shift;
    line_y_ += shift;
    terminal_x_ = kUnknown;
  }
  const bool new_width = width != width_;
  if (new_width) terminal_x_ = kUnknown;
  width_ = width;
  height_ = height;
  cursor_x_ = std::clamp(cursor_x_, 0, width - 1);
  cursor_y_ = std::clamp(cursor_y_, 0, height - 1);
  terminal_y_ = std::clamp(terminal_y_, 0, height - 1);
  if (new_width) AnchorLineAtCursor();
}

// The line keeps its cells and the cursor its place in it; the line's start moves so that the
// cursor's cell at the present width is that place.
void ScreenStream::AnchorLineAtCursor() {
  if (line_cursor_ < 0) return;
  const int before_cursor_row = line_cursor_ - cursor_x_;
  line_x_ = ((-before_cursor_row) % width_ + width_) % width_;
  line_y_ = cursor_y_ - (before_cursor_row + line_x_) / width_;
}

// Cells that continue the current line (or overwrite some of it) join it; cells elsewhere begin a
// new one.
void ScreenStream::TrackLine(const Cell* cells, int count, int x, int y) {
  long offset = static_cast<long>(y - line_y_) * width_ + x - line_x_;
  if (line_.empty() || offset < 0 || offset > static_cast<long>(line_.size())) {
    line_.clear();
    line_x_ = x;
    line_y_ = y;
    offset = 0;
  }
  const size_t end = static_cast<size_t>(offset) + static_cast<size_t>(count);
  if (end > line_.size()) line_.resize(end);
  std::copy(cells, cells + count, line_.begin() + offset);
}

void ScreenStream::Begin(std::string* out) {
  if (begun_) return;
  begun_ = true;
  out->append(kEndOfRowWait);
  terminal_x_ = 0;
}

// Back to the saved place first; then up, or down one line end at a time.
void ScreenStream::MoveToRow(int y, std::string* out) {
  Begin(out);
  if (cursor_saved_) {
    out->append(kRestoreCursor);
    cursor_saved_ = false;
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
void ScreenStream::MoveTo(int x, int y, std::string* out) {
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

void ScreenStream::AppendAttribute(int attribute, std::string* out) {
  if (attribute == terminal_attribute_) return;
  AppendAttributeSequence(attribute, out);
  terminal_attribute_ = attribute;
}

// The cells of row `y` from the terminal's cursor on. After a glyph that may be wide the next cell
// is moved to; a cell in the last column leaves the cursor waiting to wrap: after either, the
// terminal's cursor column counts as unknown.
void ScreenStream::AppendCells(const Cell* cells, int count, int y, std::string* out) {
  const int x = terminal_x_;
  for (int i = 0; i < count; ++i) {
    MoveTo(x + i, y, out);
    AppendAttribute(cells[i].attribute, out);
    AppendGlyph(cells[i].character, out);
  }
  if (terminal_x_ >= width_) terminal_x_ = kUnknown;
}

// One glyph at the terminal's cursor, whose column is known.
void ScreenStream::AppendGlyph(uint8_t character, std::string* out) {
  const std::string_view glyph = GlyphBytes(encoding_, character);
  if (glyph.size() == 1 && static_cast<uint8_t>(glyph[0]) < 0x80) {
    out->append(glyph);
    ++terminal_x_;
    return;
  }
  if (terminal_x_ == width_ - 1) {
    out->append(kAutowrapOff);
    out->append(glyph);
    out->append(kAutowrapOn);
    autowrap_switched_ = true;
  } else {
    out->append(glyph);
  }
  terminal_x_ = kUnknown;
}

bool ScreenStream::WriteRow(const Cell* cells, int count, int x, int y, std::string* out) {
  if (y < 0 || y >= height_ || x >= width_) return false;
  const int first = std::max(0, -x);
  const int end = std::min(count, width_ - x);
  if (first >= end) return true;
  MoveTo(x + first, y, out);
  AppendCells(cells + first, end - first, y, out);
  TrackLine(cells + first, end - first, x + first, y);
  last_drawn_row_ = y;
  filled_bottom_ = y == bottom() && x + end == width_;
  scroll_owed_ = false;
  return true;
}

void ScreenStream::ScrollUp(Cell fill, std::string* out) {
  // A terminal that erases in the current colour uses it for the row that scrolls in: the default
  // background for the default attribute, which needs no more. Other fills are drawn.
  Begin(out);
  AppendAttribute(fill.attribute, out);
  MoveToRow(bottom(), out);
  out->append(kNextRowStart);
  terminal_x_ = 0;
  if (last_drawn_row_ != kUnknown) --last_drawn_row_;
  --line_y_;
  filled_bottom_ = false;
  scroll_owed_ = false;
  if (fill.character != ' ' || fill.attribute != kDefaultAttribute) {
    const std::vector<Cell> row(static_cast<size_t>(width_), fill);
    AppendCells(row.data(), width_, bottom(), out);
    last_drawn_row_ = bottom();
  }
}

bool ScreenStream::SetCursor(int x, int y) {
  if (x < 0 || x >= width_ || y < 0 || y >= height_) return false;
  cursor_x_ = x;
  cursor_y_ = y;
  scroll_owed_ = filled_bottom_ && x == 0 && y == bottom();
  filled_bottom_ = false;
  // An owed scroll puts the cursor's place after the whole bottom row.
  const long place = static_cast<long>(y - line_y_ + (scroll_owed_ ? 1 : 0)) * width_ + x - line_x_;
  const bool in_line = !line_.empty() && place >= 0 && place <= static_cast<long>(line_.size());
  line_cursor_ = in_line ? static_cast<int>(place) : -1;
  return true;
}

void ScreenStream::ShowCursor(std::string* out) {
  if (cursor_saved_ && scroll_owed_) return;  // shown there already
  MoveTo(cursor_x_, cursor_y_, out);
  if (!scroll_owed_) return;
  out->append(kSaveCursor);
  AppendCountedMove(1, kCursorDownFinal, out);
  cursor_saved_ = true;
}

std::string ScreenStream::Closing() const {
  ScreenStream end = *this;
  std::string out;
  end.MoveTo(cursor_x_, cursor_y_, &out);
  if (terminal_attribute_ != kDefaultAttribute) out.append(kDefaultAttributes);
  if (autowrap_switched_) out.append(kAutowrapOn);  // a stop or an end in the middle of a glyph
  if (cursor_x_ != 0 || last_drawn_row_ == cursor_y_) out.append(kNextRowStart);
  return out;
}

void ScreenStream::StartFreshRow() {
  cursor_x_ = 0;
  cursor_y_ = terminal_y_ = bottom();
  terminal_x_ = kUnknown;
  terminal_attribute_ = kUnknown;
  last_drawn_row_ = kUnknown;
  filled_bottom_ = scroll_owed_ = cursor_saved_ = false;
  line_.clear();
  line_cursor_ = -1;
}

void ScreenStream::StartInput() {
  prompt_ = line_cursor_ < 0 ? line_ : std::vector<Cell>();
}

// From the start of the bottom row, as a console writer draws: each full row scrolled up before
// the next; after cells that end at the last column the cursor goes to the start of the next row
// at once, so nothing is owed.
void ScreenStream::DrawOnBottomRows(const std::vector<Cell>& cells, std::string* out) {
  const Cell blank{' ', kDefaultAttribute};
  const int length = static_cast<int>(cells.size());
  for (int at = 0; at < length; at += width_) {
    if (at > 0) ScrollUp(blank, out);
    WriteRow(cells.data() + at, std::min(width_, length - at), 0, bottom(), out);
  }
  if (length > 0 && length % width_ == 0) ScrollUp(blank, out);
}

void ScreenStream::RedrawLine(bool from_where_left, std::string* out) {
  const std::vector<Cell> typed(line_.begin(), line_.begin() + std::max(line_cursor_, 0));
  if (from_where_left) out->append(kNextRowStart);
  StartFreshRow();
  if (!prompt_.empty()) {
    DrawOnBottomRows(prompt_, out);
    ScrollUp(Cell{' ', kDefaultAttribute}, out);  // its line end
  }
  DrawOnBottomRows(typed, out);
  SetCursor(static_cast<int>(typed.size()) % width_, bottom());
}

}  // namespace dunrovik
