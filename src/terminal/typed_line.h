// The line a run waits for at its pause, remembered so it can be drawn again, and the prompt before
// it. A pure unit.
//
// The current line is the cells written one after the other since a write elsewhere began it,
// wherever they wrapped; its start is a place on the screen whose row moves with the screen. When
// line input begins and the cursor is not in the current line, that line is the prompt, which a
// line end followed, and it is kept; else the prompt is the start of the current line.
#pragma once

#include <vector>

#include "platform/console_port.h"

namespace dunrovik {

class TypedLine {
 public:
  // Cells drawn at (x, y) of a screen `width` wide: those that continue the current line (or
  // overwrite some of it) join it; cells elsewhere begin a new one.
  void Track(const Cell* cells, int count, int x, int y, int width);
  // The console's cursor went to (x, y); `after_row`: it stands for the place after the whole row
  // (a scroll is owed there).
  void PlaceCursor(int x, int y, int width, bool after_row);
  // The screen moved by `rows` (negative: up).
  void Shift(int rows) { y_ += rows; }
  // A new width: the line keeps its cells and the cursor its place in it; the line's start moves
  // so that the cursor's cell at (cursor_x, cursor_y) is that place.
  void Anchor(int cursor_x, int cursor_y, int width);
  // Nothing drawn before is known; the prompt stays.
  void Forget();
  void StartInput();

  const std::vector<Cell>& prompt() const { return prompt_; }
  // The cells of the current line before the cursor.
  std::vector<Cell> Typed() const;

 private:
  std::vector<Cell> cells_;  // the current line
  int x_ = 0;                // where it starts
  int y_ = 0;
  int cursor_ = -1;  // the cursor's place in the line; -1: elsewhere
  std::vector<Cell> prompt_;
};

}  // namespace dunrovik
