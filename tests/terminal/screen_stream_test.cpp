#include "terminal/screen_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "console/console.h"
#include "fakes/memory_console.h"
#include "fakes/terminal_screen.h"

namespace dunrovik {
namespace {

// One call on a stream of 10 x 4 cells: w(rite) `text` at (x, y) in `attribute`, s(croll up),
// c(ursor to x, y), k(ey awaited), f(resh row after a stop), z (new size x by y), e(nd: the
// closing bytes), 8 (the terminal's set is ISO-8859-1), i(nput starts), r(edraw the line from
// where the stream left the cursor), R(edraw it from the start of a fresh row).
struct Op {
  char kind;
  std::string text = "";
  int x = 0;
  int y = 0;
  int attribute = 7;
};

std::string BytesOf(const std::vector<Op>& ops) {
  ScreenStream stream;
  stream.SetSize(10, 4);
  std::string out;
  for (const Op& op : ops) {
    std::vector<Cell> cells;
    for (char c : op.text) cells.push_back(Cell{static_cast<uint8_t>(c), uint16_t(op.attribute)});
    switch (op.kind) {
      case 'w':
        stream.WriteRow(cells.data(), static_cast<int>(cells.size()), op.x, op.y, &out);
        break;
      case 's':
        stream.ScrollUp(Cell{' ', uint16_t(op.attribute)}, &out);
        break;
      case 'c':
        stream.SetCursor(op.x, op.y);
        break;
      case 'k':
        stream.ShowCursor(&out);
        break;
      case 'f':
        stream.StartFreshRow();
        break;
      case 'z':
        stream.SetSize(op.x, op.y);
        break;
      case 'e':
        out += stream.Closing();
        break;
      case '8':
        stream.SetEncoding(GlyphEncoding::kLatin1);
        break;
      case 'i':
        stream.StartInput();
        break;
      case 'r':
      case 'R':
        stream.RedrawLine(op.kind == 'r', &out);
        break;
    }
  }
  return out;
}

struct StreamCase {
  const char* name;
  std::vector<Op> ops;
  std::string bytes;
};

// Every move is relative: carriage return, CR LF, cursor up (CSI A), down (CSI B, only for the
// waiting cursor), forward (CSI C) and back (CSI D), a count of 1 left out. Attribute 7 is the
// terminal's default colours (CSI 0 m).
const StreamCase kStreams[] = {
    {"first_cells_start_their_row", {{'w', "ab", 0, 3}}, " \r\x1b[0mab"},
    {"cells_right_after_need_no_move", {{'w', "ab", 0, 3}, {'w', "cd", 2, 3}}, " \r\x1b[0mabcd"},
    {"forward", {{'w', "ab", 0, 3}, {'w', "x", 5, 3}}, " \r\x1b[0mab\x1b[3Cx"},
    {"back_when_shorter", {{'w', "abcdef", 0, 3}, {'w', "x", 4, 3}}, " \r\x1b[0mabcdef\x1b[2Dx"},
    {"from_the_row_start_when_shorter",
     {{'w', "abcdef", 0, 3}, {'w', "x", 1, 3}},
     " \r\x1b[0mabcdef\r\x1b[Cx"},
    {"scroll_on_the_bottom_row", {{'w', "ab", 0, 3}, {'s'}}, " \r\x1b[0mab\r\n"},
    {"scroll_in_another_colour_draws_the_row",
     {{'s', "", 0, 0, 0x17}},
     " \r\x1b[0;37;44m\r\n          "},
    {"up_a_row_and_back_down",
     {{'w', "ab", 0, 3}, {'w', "x", 9, 2}, {'w', "y", 3, 3}},
     " \r\x1b[0mab\x1b[A\x1b[7Cx\r\n\x1b[3Cy"},
    {"down_by_line_ends", {{'w', "a", 0, 1}, {'w', "b", 0, 3}}, " \r\x1b[2A\x1b[0ma\r\n\r\nb"},
    {"a_full_row_leaves_the_column_unknown",
     {{'w', "abcdefghij", 0, 2}, {'w', "k", 3, 2}},
     " \r\x1b[A\x1b[0mabcdefghij\r\x1b[3Ck"},
    {"a_glyph_outside_ascii_leaves_the_column_unknown",
     {{'w', "\xB0", 0, 3}, {'w', "x", 1, 3}},
     " \r\x1b[0m\u2591\r\x1b[Cx"},
    {"after_a_glyph_that_may_be_wide_the_next_cell_is_moved_to",
     {{'w', "\xB0\xB1x", 0, 3}},
     " \r\x1b[0m\u2591\r\x1b[C\u2592\r\x1b[2Cx"},
    {"a_glyph_that_may_be_wide_in_the_last_column_goes_with_autowrap_off",
     {{'w', "abcdefghi\xB0", 0, 3}, {'e'}},
     " \r\x1b[0mabcdefghi\x1b[?7l\u2591\x1b[?7h\r\x1b[?7h\r\n"},
    {"glyphs_in_an_8_bit_set", {{'8'}, {'w', "\x82\xCDx\x01", 0, 3}}, " \r\x1b[0m\xE9\r\x1b[C?x?"},
    {"colours_only_where_they_change",
     {{'w', "a", 0, 3, 0x1E}, {'w', "b", 1, 3, 0x1E}, {'w', "c", 2, 3}},
     " \r\x1b[0;93;44mab\x1b[0mc"},
    {"cells_off_the_row_are_clipped",
     {{'w', "abcd", 8, 3}, {'w', "xy", -1, 3}},
     " \r\x1b[8C\x1b[0mab\ry"},
    {"the_waiting_cursor_moves_where_the_console_shows_it",
     {{'w', "ab", 0, 3}, {'c', "", 1, 3}, {'k'}},
     " \r\x1b[0mab\x1b[D"},
    {"after_the_bottom_row_filled_the_waiting_cursor_goes_down_unless_it_is_the_last",
     {{'w', "abcdefghij", 0, 3}, {'c', "", 0, 3}, {'k'}, {'k'}, {'s'}, {'w', "k", 0, 3}},
     " \r\x1b[0mabcdefghij\r\x1b"
     "7\x1b[B\x1b"
     "8\r\nk"},
    {"closing_after_text_a_fresh_line",
     {{'w', "abc", 0, 3}, {'c', "", 3, 3}, {'e'}},
     " \r\x1b[0mabc\r\n"},
    {"closing_at_the_start_of_a_drawn_row",
     {{'w', "abc", 0, 3}, {'c', "", 0, 3}, {'e'}},
     " \r\x1b[0mabc\r\r\n"},
    {"closing_at_the_start_of_an_empty_row",
     {{'w', "abc", 0, 3}, {'s'}, {'c', "", 0, 3}, {'e'}},
     " \r\x1b[0mabc\r\n"},
    {"closing_puts_the_colours_back",
     {{'w', "a", 0, 3, 0x1E}, {'e'}},
     " \r\x1b[0;93;44ma\r\x1b[0m\r\n"},
    {"closing_from_the_saved_cursor",
     {{'w', "abcdefghij", 0, 3}, {'c', "", 0, 3}, {'k'}, {'e'}},
     " \r\x1b[0mabcdefghij\r\x1b"
     "7\x1b[B"
     "\x1b"
     "8\r\n"},
    {"after_a_stop_a_fresh_row_in_unknown_colours",
     {{'w', "abc", 0, 3}, {'c', "", 3, 3}, {'f'}, {'w', "x", 0, 3}},
     " \r\x1b[0mabc\r\x1b[0mx"},
    {"a_taller_terminal_keeps_rows_from_the_bottom",
     {{'w', "ab", 0, 3}, {'z', "", 10, 6}, {'w', "c", 2, 5}},
     " \r\x1b[0mab\r\x1b[2Cc"},
    {"a_new_size_drops_the_saved_cursor",
     {{'w', "abcdefghij", 0, 3}, {'c', "", 0, 3}, {'k'}, {'z', "", 10, 6}, {'w', "k", 0, 5}},
     " \r\x1b[0mabcdefghij\r\x1b"
     "7\x1b[B\rk"},
    // The prompt with its line end, and the keys typed so far (wrapped), from a fresh row.
    {"the_prompt_and_the_keys_drawn_again",
     {{'w', "Pr", 0, 3},
      {'s'},
      {'c', "", 0, 3},
      {'i'},
      {'w', "abcdefghij", 0, 3},
      {'s'},
      {'w', "kl", 0, 3},
      {'c', "", 2, 3},
      {'r'},
      {'k'}},
     " \r\x1b[0mPr\r\nabcdefghij\r\nkl"
     "\r\n\r\x1b[0mPr\r\nabcdefghij\r\nkl"},
    // A prompt without a line end is the start of the typed line; an erased key is not drawn.
    {"a_prompt_on_the_typed_row_comes_with_it",
     {{'w', "Pr", 0, 3},
      {'c', "", 2, 3},
      {'i'},
      {'w', "ab", 2, 3},
      {'c', "", 3, 3},
      {'w', " ", 3, 3},
      {'c', "", 3, 3},
      {'R'},
      {'k'}},
     " \r\x1b[0mPrab\x1b[D \r\x1b[0mPra"},
    {"outside_the_screen_nothing",
     {{'w', "a", 0, 4}, {'w', "a", 10, 3}, {'c', "", 10, 0}, {'k'}},
     " \r"},
};

void PrintTo(const StreamCase& c, std::ostream* out) {
  *out << c.name;
}

class StreamBytesTest : public testing::TestWithParam<StreamCase> {};

TEST_P(StreamBytesTest, SendsTheseBytes) {
  EXPECT_EQ(BytesOf(GetParam().ops), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(Calls, StreamBytesTest, testing::ValuesIn(kStreams),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ScreenStreamTest, ReportsTheStartOfTheBottomRowAndKeepsTheCursorInside) {
  ScreenStream stream;
  stream.SetSize(10, 4);
  EXPECT_EQ(stream.cursor_x(), 0);
  EXPECT_EQ(stream.cursor_y(), 3);
  EXPECT_TRUE(stream.SetCursor(9, 1));
  EXPECT_FALSE(stream.SetCursor(10, 1));
  EXPECT_FALSE(stream.SetCursor(0, -1));
  stream.SetSize(5, 3);  // one row less: rows keep their distance from the bottom
  EXPECT_EQ(stream.cursor_x(), 4);
  EXPECT_EQ(stream.cursor_y(), 0);
}

// A console port whose screen is a terminal fed by the stream: what the console writer draws
// through it shows on the terminal, which started with its cursor on some row of earlier output.
class TerminalConsole : public MemoryConsole {
 public:
  TerminalConsole(int width, int height, int start_x, int start_y)
      : MemoryConsole(width, height), terminal(width, height, start_x, start_y) {
    stream_.SetSize(width, height);
  }
  bool GetScreenInfo(ConsoleHandle, ScreenInfo* info) override {
    *info = ScreenInfo{stream_.width(), stream_.height(), stream_.cursor_x(), stream_.cursor_y()};
    return true;
  }
  bool WriteRow(ConsoleHandle, const Cell* cells, int count, int x, int y) override {
    return Send(stream_.WriteRow(cells, count, x, y, &bytes_));
  }
  bool ScrollUp(ConsoleHandle, int, int, Cell fill) override {
    stream_.ScrollUp(fill, &bytes_);
    return Send(true);
  }
  bool SetCursorPosition(ConsoleHandle, int x, int y) override { return stream_.SetCursor(x, y); }
  void WaitForInput(ConsoleHandle keyboard) override {
    stream_.ShowCursor(&bytes_);
    Send(true);
    MemoryConsole::WaitForInput(keyboard);
  }

  TerminalScreen terminal;

 private:
  bool Send(bool result) {
    terminal.Feed(bytes_);
    bytes_.clear();
    return result;
  }
  ScreenStream stream_;
  std::string bytes_;
};

// Lines with glyphs of East Asian ambiguous width (box lines, shades, accented letters): inside a
// line, at its end, before the last column and in it, then plain lines. A terminal that draws
// those glyphs two columns wide keeps every row in place; a glyph drawn over by the next cell is
// lost there, and the one in the last column finds no room.
TEST(ScreenStreamTest, GlyphsDrawnWideMoveNoRow) {
  struct WidthCase {
    std::set<std::string> wide;
    std::vector<std::string> rows;
  };
  const WidthCase kCases[] = {
      {{}, {"", "a\u00E9", "b\u2550c", "12345678\u2550\u2591", "next", "end"}},
      {{"\u2550", "\u00E9", "\u2591"}, {"", "a\u00E9", "b c", "12345678\u2550", "next", "end"}},
  };
  for (const WidthCase& c : kCases) {
    TerminalConsole terminal(10, 6, 0, 5);
    terminal.terminal.wide = c.wide;
    ConsoleContext console = OpenConsole(terminal);
    EndLine(console);
    PrintText(console, "a\x82");
    EndLine(console);
    PrintText(console,
              "b\xCD"
              "c");
    EndLine(console);
    PrintText(console,
              "12345678\xCD\xB0"
              "next");
    EndLine(console);
    PrintText(console, "end");
    std::vector<std::string> rows;
    for (int y = 0; y < 6; ++y) rows.push_back(terminal.terminal.Row(y));
    EXPECT_EQ(rows, c.rows) << c.wide.size() << " wide glyphs";
    EXPECT_TRUE(terminal.terminal.unknown.empty());
  }
}

// What the stream sends for cells on a terminal of an 8-bit set holds no control byte but its own
// moves: no C0 control, no DEL and no C1 control (0x80 to 0x9F), which such a terminal would obey.
// Every cell byte is drawn, in rows of 16; the bytes outside the stream's escape sequences, CR and
// LF are its glyphs, one byte each.
TEST(ScreenStreamTest, NoControlByteOutsideUtf8) {
  for (GlyphEncoding encoding :
       {GlyphEncoding::kAscii, GlyphEncoding::kLatin1, GlyphEncoding::kLatin2,
        GlyphEncoding::kLatin9, GlyphEncoding::kKoi8R}) {
    ScreenStream stream;
    stream.SetSize(16, 20);
    stream.SetEncoding(encoding);
    std::string out;
    for (int row = 0; row < 16; ++row) {
      Cell cells[16];
      for (int i = 0; i < 16; ++i) cells[i] = Cell{static_cast<uint8_t>(row * 16 + i), 7};
      ASSERT_TRUE(stream.WriteRow(cells, 16, 0, row + 2, &out));
    }
    out += stream.Closing();
    int glyphs = 0;
    for (size_t i = 0; i < out.size(); ++i) {
      const auto byte = static_cast<uint8_t>(out[i]);
      if (byte == 0x1B && i + 1 < out.size() && out[i + 1] == '[') {  // CSI ... final
        for (i += 2; i < out.size() && !(out[i] >= 0x40 && out[i] <= 0x7E); ++i) {
        }
        continue;
      }
      if (byte == '\r' || byte == '\n') continue;
      EXPECT_TRUE((byte >= 0x20 && byte < 0x7F) || byte >= 0xA0)
          << "set " << static_cast<int>(encoding) << " byte " << int{byte} << " at " << i;
      ++glyphs;
    }
    EXPECT_EQ(glyphs, 256 + 1) << "set " << static_cast<int>(encoding);  // and the first blank
  }
}

// The property the relative moves rest on: for runs of the console writer from every start row,
// the terminal shows what a console shows (every row, after every call), and while a key is
// awaited its cursor stands where the console's stands; and nothing absolute is ever sent.
TEST(ScreenStreamTest, ATerminalShowsWhatTheConsoleShowsFromAnyStartRow) {
  std::mt19937 random(26);
  auto below = [&random](int bound) { return static_cast<int>(random() % bound); };
  for (int run = 0; run < 3000; ++run) {
    const int width = 3 + below(10);
    const int height = 2 + below(7);
    // The run starts after earlier output: its cursor stands after the text of its row, or that
    // text filled the row (the terminal's cursor waits at its end, a console's stands at the start
    // of the next row, which on the bottom row scrolled in).
    const bool after_full_row = below(4) == 0;
    const int start_x = after_full_row ? width : below(width);
    const int start_y = below(height);
    MemoryConsole console(width, height);
    TerminalConsole terminal(width, height, std::min(start_x, width - 1), start_y);
    for (int y = 0; y < height; ++y) {
      std::string earlier(static_cast<size_t>(width), static_cast<char>('0' + y));
      if (y == start_y) earlier.resize(static_cast<size_t>(start_x));
      if (after_full_row && y == start_y + 1) earlier.clear();  // where the output would go on
      terminal.terminal.Put(y, earlier);
      const int scrolled = after_full_row && start_y == height - 1 ? 1 : 0;
      if (y >= scrolled) console.Put(0, y - scrolled, earlier);
    }
    console.cursor_x = start_x % width;
    console.cursor_y = std::min(start_y + start_x / width, height - 1);
    if (after_full_row) terminal.terminal.WaitAtTheEndOf(start_y);
    ConsoleContext on_console = OpenConsole(console);
    ConsoleContext on_terminal = OpenConsole(terminal);
    const std::string where = "run " + std::to_string(run);
    auto expect_same_screen = [&](const std::string& after) {
      for (int y = 0; y < height; ++y) {
        EXPECT_EQ(terminal.terminal.Row(y), console.TrimmedRow(y)) << where << " after " << after;
      }
    };
    EndLine(on_console);
    EndLine(on_terminal);
    expect_same_screen("the first line end");
    for (int step = below(8); step > 0; --step) {
      if (below(2) == 0) {
        EndLine(on_console);
        EndLine(on_terminal);
      } else {
        const int lengths[] = {1, width - 1, width, 2 * width, 1 + below(3 * width)};
        std::string text;
        for (int i = lengths[below(5)]; i > 0; --i)
          text.push_back(static_cast<char>('a' + below(8)));
        PrintText(on_console, text);
        PrintText(on_terminal, text);
      }
      expect_same_screen("step " + std::to_string(step));
    }
    if (HasFailure()) return;
    if (below(2) == 0) continue;
    // The pause: keys typed one at a time, Backspace among them, then Enter. The console's
    // cursor and rows at each wait for a key, then the terminal's at the same waits.
    std::string keys;
    for (int i = below(4 * width); i > 0; --i) keys.push_back(below(3) == 0 ? '\b' : 'x');
    keys.push_back('\r');
    auto rows_of = [height](auto row) {
      std::vector<std::string> rows;
      for (int y = 0; y < height; ++y) rows.push_back(row(y));
      return rows;
    };
    std::vector<std::vector<std::string>> waits;
    size_t typed = 0;
    console.on_pause = [&] {
      std::vector<std::string> seen = rows_of([&](int y) { return console.TrimmedRow(y); });
      seen.push_back(std::to_string(console.cursor_x) + "," + std::to_string(console.cursor_y));
      waits.push_back(seen);
      if (console.input.empty() && typed < keys.size()) console.Type(keys.substr(typed++, 1));
    };
    InputLine(on_console);
    size_t wait = 0;
    typed = 0;
    terminal.on_pause = [&] {
      const TerminalScreen& shown = terminal.terminal;
      std::vector<std::string> seen = rows_of([&](int y) { return shown.Row(y); });
      seen.push_back(std::to_string(shown.cursor_x) + "," + std::to_string(shown.cursor_y));
      if (wait < waits.size() && seen != waits[wait]) {
        ADD_FAILURE() << where << " wait " << wait << ": " << testing::PrintToString(seen)
                      << " instead of " << testing::PrintToString(waits[wait]);
      }
      ++wait;
      if (terminal.input.empty() && typed < keys.size()) terminal.Type(keys.substr(typed++, 1));
    };
    InputLine(on_terminal);
    EXPECT_EQ(wait, waits.size()) << where;
    expect_same_screen("the pause");
    EXPECT_EQ(terminal.terminal.absolute_moves, 0) << where;
    EXPECT_TRUE(terminal.terminal.unknown.empty()) << where;
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace dunrovik
