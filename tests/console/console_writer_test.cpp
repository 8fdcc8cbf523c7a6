/*
 * Checks cell-based console output against an in-memory screen: which cells change, where the
 * cursor ends and when rows scroll. The central rule is the owed scroll: filling the last cell of
 * the bottom row does not scroll but sets scroll_pending, and the next output settles it. The
 * tests put cursor and flag into a known state, make one or more writer calls, and compare cells,
 * recorded port calls and that same state. Separate suites cover the splitting of long texts,
 * cursors outside the screen, cursor moves and the number format.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "fakes/memory_console.h"

namespace dunrovik {
namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;

// A 10 x 4 console; rows 0..2 hold markers so scrolls can be seen.
class ConsoleWriterTest : public ::testing::Test {
 protected:
  ConsoleWriterTest() {
    screen.Put(0, 0, "row0");
    screen.Put(0, 1, "row1");
    screen.Put(0, 2, "row2");
    // OpenConsole has already run as a member initializer, so this drops its records together with
    // those of the markers.
    screen.ClearRecords();
  }

  // Sets the state directly instead of through SetCursor, which would clear the pending flag and
  // leave port calls in the records.
  void Place(int x, int y, bool pending = false) {
    screen.cursor_x = x;
    screen.cursor_y = y;
    console.scroll_pending = pending;
  }

  void ExpectCursor(int x, int y, bool pending) {
    EXPECT_EQ(screen.cursor_x, x);
    EXPECT_EQ(screen.cursor_y, y);
    EXPECT_EQ(console.scroll_pending, pending);
  }

  // Must be declared before `console`, whose initializer opens this screen.
  MemoryConsole screen{10, 4};
  ConsoleContext console = OpenConsole(screen);
};

TEST_F(ConsoleWriterTest, EmptyTextDoesNothing) {
  for (bool pending : {false, true}) {
    Place(3, 3, pending);
    PrintText(console, "");
    // Not even the screen geometry is asked for, and an owed scroll stays owed.
    EXPECT_TRUE(screen.calls.empty());
    ExpectCursor(3, 3, pending);
  }
}

TEST_F(ConsoleWriterTest, CellsTakeTheBytesAndAttributeSeven) {
  Place(2, 1);
  PrintText(console, "abc");
  // The text starts at column 2 of "row1", so "ro" survives and "w1" is overwritten.
  EXPECT_EQ(screen.Row(1), "roabc     ");
  for (int x = 2; x < 5; ++x) EXPECT_EQ(screen.At(x, 1).attribute, kTextAttribute);
  EXPECT_EQ(screen.At(1, 1).attribute, 0);  // untouched
  EXPECT_EQ(screen.At(5, 1).attribute, 0);
  ExpectCursor(5, 1, false);
  EXPECT_TRUE(screen.scrolls.empty());
}

TEST_F(ConsoleWriterTest, ControlBytesTakeOneCellEach) {
  Place(1, 1);
  // The sv literal carries its own length; as a plain C string the text would stop at the zero
  // byte. Its 7 bytes take columns 1 to 7, which leaves the cursor at 8.
  const auto bytes = "\r\n\t\a\b\0x"sv;
  PrintText(console, bytes);
  EXPECT_EQ(screen.Row(1), "r"s + std::string(bytes) + "  ");
  ExpectCursor(8, 1, false);
  EXPECT_TRUE(screen.scrolls.empty());
}

TEST_F(ConsoleWriterTest, ExactFillAboveBottomThenEndLineLeavesEmptyRow) {
  Place(3, 1);
  // Seven characters from column 3 fill the row up to column 9. Above the bottom row the cursor
  // wraps at once, so the EndLine that follows steps over row 2 and leaves it without new text.
  PrintText(console, "0123456");
  EXPECT_EQ(screen.Row(1), "row0123456");
  ExpectCursor(0, 2, false);
  EndLine(console);
  ExpectCursor(0, 3, false);
  EXPECT_EQ(screen.Row(2), "row2      ");  // nothing written there
  EXPECT_TRUE(screen.scrolls.empty());
}

TEST_F(ConsoleWriterTest, ExactFillOfBottomRowOwesTheScroll) {
  Place(0, 3);
  PrintText(console, "0123456789");
  EXPECT_EQ(screen.Row(3), "0123456789");
  // The cursor goes to column 0 but the full row has not moved up yet; only the flag tells this
  // state from an empty bottom row.
  ExpectCursor(0, 3, true);
  EXPECT_TRUE(screen.scrolls.empty());
}

TEST_F(ConsoleWriterTest, PrintAfterOwedScrollScrollsOnceThenWrites) {
  Place(0, 3);
  PrintText(console, "0123456789");
  PrintText(console, "xy");
  // The owed scroll is settled before "xy" is written; without it "xy" would overwrite the digits.
  ASSERT_EQ(screen.scrolls.size(), 1u);
  EXPECT_EQ(screen.TrimmedRow(1), "row2");
  EXPECT_EQ(screen.Row(2), "0123456789");
  EXPECT_EQ(screen.TrimmedRow(3), "xy");
  ExpectCursor(2, 3, false);
}

TEST_F(ConsoleWriterTest, EndLineAfterOwedScrollScrollsTwice) {
  Place(0, 3);
  PrintText(console, "0123456789");
  EndLine(console);
  // One scroll settles the debt and one is the line end itself, so the digits move from row 3 to
  // row 1.
  EXPECT_EQ(screen.scrolls.size(), 2u);
  EXPECT_EQ(screen.TrimmedRow(0), "row2");
  EXPECT_EQ(screen.Row(1), "0123456789");
  EXPECT_EQ(screen.TrimmedRow(2), "");
  EXPECT_EQ(screen.TrimmedRow(3), "");
  ExpectCursor(0, 3, false);
}

TEST_F(ConsoleWriterTest, ScrollMovesWholeBufferAndBlanksBottomInTextAttribute) {
  Place(4, 3);
  ScrollUp(console);
  ASSERT_EQ(screen.scrolls.size(), 1u);
  const MemoryConsole::ScrollCall& scroll = screen.scrolls[0];
  EXPECT_EQ(scroll.handle, console.output);
  EXPECT_EQ(scroll.width, 10);
  EXPECT_EQ(scroll.height, 4);
  EXPECT_EQ(scroll.fill.character, ' ');
  EXPECT_EQ(scroll.fill.attribute, kTextAttribute);
  EXPECT_EQ(screen.TrimmedRow(0), "row1");
  EXPECT_EQ(screen.At(0, 3).attribute, kTextAttribute);
  ExpectCursor(4, 3, false);
  // The scroll moves the contents only; the cursor is not even set again to the same place.
  EXPECT_TRUE(screen.cursor_moves.empty());
}

TEST_F(ConsoleWriterTest, LongTextWrapsAcrossRows) {
  Place(6, 0);
  // The 17 characters split into 4 + 10 + 3. The last three cover "row" of "row2", and its "2"
  // stays.
  PrintText(console, "abcdEFGHIJKLMNopq");
  EXPECT_EQ(screen.Row(0), "row0  abcd");
  EXPECT_EQ(screen.Row(1), "EFGHIJKLMN");
  EXPECT_EQ(screen.Row(2), "opq2      ");
  ExpectCursor(3, 2, false);
  EXPECT_TRUE(screen.scrolls.empty());
}

TEST_F(ConsoleWriterTest, EachWrapOnTheBottomRowCostsOneScroll) {
  Place(5, 3);
  // 5 cells to the row end, then three full rows, then 2 cells.
  PrintText(console, "aaaaa" + std::string(10, 'b') + std::string(10, 'c') + std::string(10, 'd'));
  // The text has 35 cells: 5, then three rows of 10. The scroll for a full row is made when the
  // next cell needs room, so the a, b and c rows cost one each, while the d row ends the text and
  // its scroll stays owed.
  EXPECT_EQ(screen.scrolls.size(), 3u);
  EXPECT_EQ(screen.Row(0), "     aaaaa");
  EXPECT_EQ(screen.Row(1), "bbbbbbbbbb");
  EXPECT_EQ(screen.Row(2), "cccccccccc");
  EXPECT_EQ(screen.Row(3), "dddddddddd");
  ExpectCursor(0, 3, true);
}

TEST(ConsoleWriterPieces, NeverAbove256NorPastTheRowEnd) {
  MemoryConsole screen{600, 5};
  ConsoleContext console = OpenConsole(screen);
  screen.cursor_x = 100;
  screen.cursor_y = 3;
  screen.ClearRecords();
  PrintText(console, std::string(1000, 'z'));

  struct Piece {
    int x, y, count;
  };
  // From column 100 the first row has 500 cells left, written as 256 + 244; the other 500
  // characters split the same way on row 4.
  const Piece expected[] = {{100, 3, 256}, {356, 3, 244}, {0, 4, 256}, {256, 4, 244}};
  ASSERT_EQ(screen.writes.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(screen.writes[i].x, expected[i].x) << i;
    EXPECT_EQ(screen.writes[i].y, expected[i].y) << i;
    EXPECT_EQ(screen.writes[i].count, expected[i].count) << i;
    EXPECT_EQ(screen.writes[i].handle, console.output);
  }
  EXPECT_EQ(screen.cursor_x, 500);
  EXPECT_EQ(screen.cursor_y, 4);
  EXPECT_TRUE(screen.scrolls.empty());
}

TEST(ConsoleWriterPieces, LongTextAtBottomKeepsPiecesInRows) {
  MemoryConsole screen{600, 2};
  ConsoleContext console = OpenConsole(screen);
  screen.cursor_x = 550;
  screen.cursor_y = 1;
  screen.ClearRecords();
  std::string text;
  // The 26-letter cycle divides neither 256 nor 600, so a piece taken from the wrong offset of one
  // of these sizes shows up as different text.
  for (int i = 0; i < 2000; ++i) text.push_back(static_cast<char>('a' + i % 26));
  PrintText(console, text);

  int written = 0;
  for (const MemoryConsole::WriteCall& write : screen.writes) {
    EXPECT_GE(write.count, 1);
    EXPECT_LE(write.count, 256);
    EXPECT_LE(write.x + write.count, 600);
    EXPECT_EQ(write.y, 1);
    // `written` is the offset where the previous piece stopped, so the pieces must join without
    // gap, overlap or change of order.
    EXPECT_EQ(write.text, text.substr(written, write.count));
    written += write.count;
  }
  EXPECT_EQ(written, 2000);
  // 50 cells fill the bottom row, then 1950 = 3 x 600 + 150: a scroll before each of 4 rows.
  EXPECT_EQ(screen.scrolls.size(), 4u);
  EXPECT_EQ(screen.cursor_x, 150);
  EXPECT_EQ(console.scroll_pending, false);
  // The last 150 characters start at 2000 - 150 = 1850, and the full row above holds the 600
  // before them, from 1250.
  EXPECT_EQ(screen.Row(1).substr(0, 150), text.substr(1850));
  EXPECT_EQ(screen.Row(0), text.substr(1250, 600));
}

// A console that tells of a cursor outside its own screen (10 x 4 here) tells an impossible
// geometry: the writer then writes, scrolls and moves nothing (and a print or a line end keeps
// the scroll it owes).
struct ImpossibleCursorCase {
  const char* name;
  int x, y;
};

class ImpossibleCursorTest : public ConsoleWriterTest,
                             public ::testing::WithParamInterface<ImpossibleCursorCase> {};

TEST_P(ImpossibleCursorTest, WriterDoesNothing) {
  const ImpossibleCursorCase c = GetParam();
  for (bool pending : {false, true}) {
    screen.ClearRecords();
    Place(c.x, c.y, pending);
    PrintText(console, "abc");
    PrintNumber(console, 5);
    EndLine(console);
    ScrollUp(console);
    // Checked before SetCursor and CursorBack run, so the flag is compared for the print, line end
    // and scroll calls alone.
    ExpectCursor(c.x, c.y, pending);
    SetCursor(console, 1, 1);
    CursorBack(console);
    // Each of the six calls asks for the geometry once and gives up on the answer; a write, scroll
    // or cursor move would add another entry.
    EXPECT_EQ(screen.calls, std::vector<std::string>(6, "GetScreenInfo"));
    EXPECT_EQ(screen.cursor_x, c.x);
    EXPECT_EQ(screen.cursor_y, c.y);
  }
}

// Each case lies one step outside one edge of the valid ranges, columns 0 to 9 and rows 0 to 3.
INSTANTIATE_TEST_SUITE_P(Bounds, ImpossibleCursorTest,
                         ::testing::Values(ImpossibleCursorCase{"LeftOfColumn0", -1, 1},
                                           ImpossibleCursorCase{"AtColumnW", 10, 1},
                                           ImpossibleCursorCase{"AboveRow0", 3, -1},
                                           ImpossibleCursorCase{"AtRowH", 3, 4}),
                         [](const auto& info) { return info.param.name; });

struct SetCursorCase {
  int x, y;
  int expected_x, expected_y;
};

class SetCursorTest : public ConsoleWriterTest,
                      public ::testing::WithParamInterface<SetCursorCase> {};

// The axes are judged separately: from (4, 2), the request (-1, 1) keeps column 4 but takes row 1.
// With both out of range the cursor stays, yet the owed scroll is still dropped.
TEST_P(SetCursorTest, OutOfRangeCoordinateKeepsCurrentAndClearsPending) {
  const SetCursorCase c = GetParam();
  Place(4, 2, true);
  SetCursor(console, c.x, c.y);
  ExpectCursor(c.expected_x, c.expected_y, false);
}

INSTANTIATE_TEST_SUITE_P(Cases, SetCursorTest,
                         ::testing::Values(SetCursorCase{9, 3, 9, 3}, SetCursorCase{0, 0, 0, 0},
                                           SetCursorCase{-1, 1, 4, 1}, SetCursorCase{10, 1, 4, 1},
                                           SetCursorCase{7, -1, 7, 2}, SetCursorCase{7, 4, 7, 2},
                                           SetCursorCase{-5, 99, 4, 2}));

struct CursorBackCase {
  int x, y;
  bool pending;
  int expected_x, expected_y;
};

class CursorBackTest : public ConsoleWriterTest,
                       public ::testing::WithParamInterface<CursorBackCase> {};

// From column 0 the step goes to the last column of the row above, or of row 0 itself when there
// is none above. With a scroll owed, column 0 stands for the place just past the full row, so (0,
// 3) goes back to (9, 3) on the same row.
TEST_P(CursorBackTest, OneCellBack) {
  const CursorBackCase c = GetParam();
  Place(c.x, c.y, c.pending);
  CursorBack(console);
  ExpectCursor(c.expected_x, c.expected_y, false);
  EXPECT_TRUE(screen.scrolls.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CursorBackTest,
    ::testing::Values(CursorBackCase{5, 2, false, 4, 2}, CursorBackCase{1, 0, false, 0, 0},
                      CursorBackCase{0, 2, false, 9, 1}, CursorBackCase{0, 3, false, 9, 2},
                      CursorBackCase{0, 0, false, 9, 0}, CursorBackCase{0, 3, true, 9, 3}));

TEST_F(ConsoleWriterTest, EndLineMovesDownOrScrollsOnce) {
  Place(6, 1);
  EndLine(console);
  ExpectCursor(0, 2, false);
  EXPECT_TRUE(screen.scrolls.empty());

  // On the bottom row the cursor cannot go down, so the contents move up instead and "row1"
  // reaches the top.
  Place(6, 3);
  EndLine(console);
  ExpectCursor(0, 3, false);
  EXPECT_EQ(screen.scrolls.size(), 1u);
  EXPECT_EQ(screen.TrimmedRow(0), "row1");
}

struct NumberCase {
  int32_t value;
  std::string_view text;
};

class FormatNumberTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(FormatNumberTest, SignCellDigitsAndOneBlank) {
  const NumberCase c = GetParam();
  const NumberText text = FormatNumber(c.value);
  EXPECT_EQ(text.view(), c.text);
  EXPECT_LE(text.length, NumberText::kMaxLength);
}

// INT32_MIN has no positive counterpart in 32 bits, so a plain negation before taking digits would
// overflow. With its sign, 10 digits and the blank it needs 12 characters, as does 2147483647 with
// a blank sign cell.
INSTANTIATE_TEST_SUITE_P(Cases, FormatNumberTest,
                         ::testing::Values(NumberCase{0, " 0 "}, NumberCase{5, " 5 "},
                                           NumberCase{-3, "-3 "}, NumberCase{255, " 255 "},
                                           NumberCase{2147483647, " 2147483647 "},
                                           NumberCase{INT32_MIN, "-2147483648 "},
                                           NumberCase{10, " 10 "}, NumberCase{-10, "-10 "},
                                           NumberCase{100000, " 100000 "},
                                           NumberCase{-2147483647, "-2147483647 "},
                                           NumberCase{731, " 731 "}, NumberCase{-1, "-1 "}));

TEST_F(ConsoleWriterTest, PrintNumberWritesItsText) {
  Place(0, 1);
  PrintNumber(console, -42);
  // The trailing blank is the fourth cell and covers the "1" of "row1".
  EXPECT_EQ(screen.Row(1), "-42       ");
  ExpectCursor(4, 1, false);
}

}  // namespace
}  // namespace dunrovik
