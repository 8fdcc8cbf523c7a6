// A terminal as the tool's tests need one: it takes the bytes a program sends and keeps the grid
// of glyphs they show and the cursor. It understands what a video terminal does with printable
// UTF-8 characters (one cell each), carriage return, line feed (scrolling on the bottom row), the
// cursor moves up, down, forward and back (stopping at the edges), saving and restoring the cursor,
// and the wait to wrap after the last column, autowrap on and off, and a new size. Colours and
// cursor visibility change no cell; an absolute cursor move is counted, so a test can require that
// none was sent.
//
// Two models of a terminal's character set: UTF-8 (the default), where the glyphs listed in `wide`
// take two columns, as xterm -cjk_width and tmux with wide ambiguous widths draw them (a wide
// glyph that does not fit before the row's end wraps first, or with autowrap off is left out, as
// tmux does; a cell drawn over half of one blanks the other half); or an 8-bit set, where each
// byte from 0xA0 up is a glyph of one column and 0x80 to 0x9F are C1 controls, which count as
// unknown.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace dunrovik {

class TerminalScreen {
 public:
  TerminalScreen(int width, int height, int cursor_x, int cursor_y);

  // The cursor waits at the end of row y, as after output that filled the row.
  void WaitAtTheEndOf(int y);

  void Feed(std::string_view bytes);
  // A new size, as xterm takes it: a taller screen takes rows back from the history above it,
  // moving the content and the cursor down with them (blank rows come at the bottom once the
  // history is used up); a shorter one gives its top rows to the history, the cursor moving up
  // with the content. The saved cursor position stays where it was, as a place on the screen.
  void Resize(int width, int height);
  // Puts text (one byte per cell) straight into row y from column 0, as earlier output.
  void Put(int y, std::string_view text);

  int width() const { return width_; }
  int height() const { return height_; }
  // The glyphs of row y, without trailing blanks.
  std::string Row(int y) const;

  int cursor_x = 0;
  int cursor_y = 0;
  int absolute_moves = 0;            // cursor positioning sequences (CSI ... H, f, d, G) received
  std::vector<std::string> unknown;  // sequences it does not understand, as received
  std::set<std::string> wide;        // UTF-8 glyphs drawn two columns wide
  bool eight_bit = false;            // an 8-bit character set instead of UTF-8

 private:
  void Print(std::string glyph);
  void Place(int x, std::string glyph);
  void LineFeed();
  void Control(char final_byte, int count, std::string_view sequence);

  int width_;
  int height_;
  std::vector<std::vector<std::string>> rows_;
  std::vector<std::vector<std::string>> history_;  // rows scrolled off the top, the last newest
  bool wrap_pending_ = false;
  bool autowrap_ = true;
  int saved_x_ = 0;
  int saved_y_ = 0;
  std::string pending_;  // an escape sequence or UTF-8 character not finished yet
};

}  // namespace dunrovik
