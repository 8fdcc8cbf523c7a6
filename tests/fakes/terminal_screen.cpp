/*
 * Turns a byte stream into screen state: Feed gathers bytes in pending_ until they form one
 * complete item, then moves the cursor itself, passes the item to Print or Control, or records it
 * in unknown. Print draws through Place and scrolls through LineFeed. Rows leaving the top go to
 * history_, from which Resize can take them back. wrap_pending_ links the steps: a glyph in the
 * last column sets it, and the next glyph wraps.
 */
#include "fakes/terminal_screen.h"

#include <algorithm>
#include <cstdlib>

namespace dunrovik {

TerminalScreen::TerminalScreen(int width, int height, int x, int y)
    : cursor_x(x),
      cursor_y(y),
      width_(width),
      height_(height),
      rows_(static_cast<size_t>(height),
            std::vector<std::string>(static_cast<size_t>(width), " ")) {}

void TerminalScreen::Put(int y, std::string_view text) {
  for (size_t x = 0; x < text.size() && x < rows_[y].size(); ++x) rows_[y][x] = text.substr(x, 1);
}

std::string TerminalScreen::Row(int y) const {
  std::string row;
  for (const std::string& glyph : rows_[y]) row += glyph;
  // On an all-blank row the search gives npos, and npos + 1 is 0, so the result is empty.
  return row.substr(0, row.find_last_not_of(' ') + 1);
}

void TerminalScreen::LineFeed() {
  if (cursor_y < height_ - 1) {
    ++cursor_y;
    return;
  }
  // The top row is saved before it is erased, and one row is added, so rows_ keeps height_
  // entries.
  history_.push_back(std::move(rows_.front()));
  rows_.erase(rows_.begin());
  rows_.emplace_back(static_cast<size_t>(width_), " ");
}

void TerminalScreen::WaitAtTheEndOf(int y) {
  cursor_x = width_ - 1;
  cursor_y = y;
  wrap_pending_ = true;
}

// A glyph in column x; the cell right of a wide glyph holds an empty string.
void TerminalScreen::Place(int x, std::string glyph) {
  std::vector<std::string>& row = rows_[cursor_y];
  // Drawn over half of a wide glyph: its other half is blanked.
  if (row[x].empty() && x > 0) row[x - 1] = " ";
  // Print places a wide glyph and then "" beside it; blanking an old right half here keeps that
  // second call from wiping the new glyph.
  if (x + 1 < width_ && row[x + 1].empty() && !row[x].empty()) row[x + 1] = " ";
  row[x] = std::move(glyph);
}

void TerminalScreen::Resize(int width, int height) {
  // Added rows still have the old width; the resize loop below evens out all rows, including those
  // from history_.
  for (; height_ < height; ++height_) {
    if (history_.empty()) {
      rows_.emplace_back(static_cast<size_t>(width_), " ");
      continue;
    }
    rows_.insert(rows_.begin(), std::move(history_.back()));
    history_.pop_back();
    ++cursor_y;
  }
  for (; height_ > height; --height_) {
    history_.push_back(std::move(rows_.front()));
    rows_.erase(rows_.begin());
    cursor_y = std::max(0, cursor_y - 1);
  }
  for (std::vector<std::string>& row : rows_) row.resize(static_cast<size_t>(width), " ");
  width_ = width;
  cursor_x = std::min(cursor_x, width - 1);
  saved_x_ = std::min(saved_x_, width - 1);
  saved_y_ = std::min(saved_y_, height - 1);
  wrap_pending_ = false;
}

void TerminalScreen::Print(std::string glyph) {
  const int columns = wide.count(glyph) > 0 ? 2 : 1;
  if (wrap_pending_ || (columns == 2 && cursor_x == width_ - 1 && autowrap_)) {
    cursor_x = 0;
    LineFeed();
    wrap_pending_ = false;
  }
  // At width 80 and column 79, a wide glyph needs 81 columns and is dropped, while a narrow one
  // overwrites the last cell.
  if (cursor_x + columns > width_) return;  // autowrap off: no room for it
  Place(cursor_x, std::move(glyph));
  if (columns == 2) Place(cursor_x + 1, "");
  if (cursor_x + columns < width_) {
    cursor_x += columns;
  } else {
    cursor_x = width_ - 1;
    wrap_pending_ = autowrap_;
  }
}

void TerminalScreen::Control(char final_byte, int count, std::string_view sequence) {
  // Every control sequence cancels the wait to wrap, even a colour change.
  wrap_pending_ = false;
  switch (final_byte) {
    case 'A':
      cursor_y = std::max(0, cursor_y - count);
      break;
    case 'B':
      cursor_y = std::min(height_ - 1, cursor_y + count);
      break;
    case 'C':
      cursor_x = std::min(width_ - 1, cursor_x + count);
      break;
    case 'D':
      cursor_x = std::max(0, cursor_x - count);
      break;
    case 'H':
    case 'f':
    case 'd':
    case 'G':
      ++absolute_moves;
      break;
    case 'h':
    case 'l':
      // substr(2) skips ESC and the bracket; other modes are accepted without effect.
      if (sequence.substr(2) == "?7h" || sequence.substr(2) == "?7l") autowrap_ = final_byte == 'h';
      break;
    case 'm':
      break;
    default:
      unknown.emplace_back(sequence);
  }
}

void TerminalScreen::Feed(std::string_view bytes) {
  for (char byte : bytes) {
    pending_.push_back(byte);
    const auto first = static_cast<unsigned char>(pending_[0]);
    const auto last = static_cast<unsigned char>(byte);
    if (first == 0x1B) {
      // A lone ESC [ gets past this test because '[' is itself in the final-byte range; the last
      // branch below keeps it waiting.
      if (pending_.size() == 1 ||
          (pending_.size() > 2 && pending_[1] == '[' && !(last >= 0x40 && last <= 0x7E))) {
        continue;  // the sequence goes on
      }
      if (pending_ ==
          "\x1b"
          "7") {
        saved_x_ = cursor_x;
        saved_y_ = cursor_y;
      } else if (pending_ ==
                 "\x1b"
                 "8") {
        cursor_x = saved_x_;
        cursor_y = saved_y_;
        wrap_pending_ = false;
      } else if (pending_.size() > 2 && pending_[1] == '[') {
        // A missing or zero count means 1: ESC [ A moves one row, ESC [ 5 A five.
        const int count = std::max(1, std::atoi(pending_.c_str() + 2));
        Control(static_cast<char>(last), count, pending_);
      } else if (pending_ != "\x1b[") {
        unknown.push_back(pending_);
      } else {
        continue;
      }
    } else if (eight_bit && first >= 0x80) {
      if (first < 0xA0) {
        unknown.push_back(pending_);  // a C1 control
      } else {
        Print(pending_);
      }
    } else if (first >= 0xC0) {
      // The lead byte gives the length, so 0xE2 waits for three bytes.
      const size_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : 2;
      if (pending_.size() < length) continue;
      Print(pending_);
    } else if (byte == '\r') {
      cursor_x = 0;
      wrap_pending_ = false;
    } else if (byte == '\n') {
      LineFeed();
      wrap_pending_ = false;
    } else if (last >= 0x20) {
      Print(pending_);
    } else {
      unknown.push_back(pending_);
    }
    // Reached only after a complete item, so one split across Feed calls resumes where it stopped.
    pending_.clear();
  }
}

}  // namespace dunrovik
