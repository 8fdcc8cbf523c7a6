// The Windows console port's cells on a UTF-8 console of a system whose OEM code page is
// double-byte (932 Japanese, 936 Simplified Chinese, 949 Korean, 950 Traditional Chinese), where
// the port itself decides what each cell shows: within one piece of a row, a lead byte and the byte
// after it are one character over two cells (flagged leading and trailing), a lead byte that ends
// the piece and a pair that does not convert show blanks, and code page 437's glyphs never show.
// The console host is replaced by a recorder of the characters written.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "platform/win32/console.h"

namespace dunrovik {
namespace {

UINT oem_code_page = 932;
std::vector<CHAR_INFO> written;  // the character cells of the last write, or the scroll's fill
std::string calls;               // 'A' for each 8-bit write or scroll, 'W' for each of characters

UINT WINAPI Utf8() {
  return 65001;
}
UINT WINAPI OemCodePage() {
  return oem_code_page;
}
BOOL WINAPI WriteBytes(HANDLE, const CHAR_INFO*, COORD, COORD, PSMALL_RECT) {
  calls += 'A';
  return TRUE;
}
BOOL WINAPI WriteCharacters(HANDLE, const CHAR_INFO* cells, COORD size, COORD, PSMALL_RECT) {
  calls += 'W';
  written.assign(cells, cells + size.X);
  return TRUE;
}
BOOL WINAPI ScrollBytes(HANDLE, const SMALL_RECT*, const SMALL_RECT*, COORD, const CHAR_INFO*) {
  calls += 'A';
  return TRUE;
}
BOOL WINAPI ScrollCharacters(HANDLE, const SMALL_RECT*, const SMALL_RECT*, COORD,
                             const CHAR_INFO* fill) {
  calls += 'W';
  written.assign(fill, fill + 1);
  return TRUE;
}
const CellCalls kRecorder{Utf8,        OemCodePage,     WriteBytes, WriteCharacters,
                          ScrollBytes, ScrollCharacters};

// The characters of the cells written, and per cell '.', 'L' (leading) or 'T' (trailing) for
// the double-byte flags; attributes other than those must stay the cells' own 7.
std::wstring WrittenText() {
  std::wstring text;
  for (const CHAR_INFO& cell : written) text.push_back(cell.Char.UnicodeChar);
  return text;
}
std::string WrittenFlags() {
  std::string flags;
  for (const CHAR_INFO& cell : written) {
    const WORD dbcs = cell.Attributes & (COMMON_LVB_LEADING_BYTE | COMMON_LVB_TRAILING_BYTE);
    flags.push_back(dbcs == COMMON_LVB_LEADING_BYTE    ? 'L'
                    : dbcs == COMMON_LVB_TRAILING_BYTE ? 'T'
                    : dbcs == 0                        ? '.'
                                                       : '?');
    EXPECT_EQ(cell.Attributes & ~(COMMON_LVB_LEADING_BYTE | COMMON_LVB_TRAILING_BYTE), 7);
  }
  return flags;
}

void WritePiece(Win32Console& port, const std::string& bytes, int x) {
  std::vector<Cell> cells;
  for (char byte : bytes) cells.push_back(Cell{static_cast<uint8_t>(byte), 7});
  ASSERT_TRUE(port.WriteRow(1, cells.data(), static_cast<int>(cells.size()), x, 0));
}

struct PieceCase {
  const char* what;
  UINT oem_code_page;
  std::string bytes;  // one piece of a row
  std::wstring shown;
  std::string flags;
};

class DoubleBytePieceTest : public testing::TestWithParam<PieceCase> {
 protected:
  void SetUp() override {
    oem_code_page = GetParam().oem_code_page;
    written.clear();
    calls.clear();
  }
};

TEST_P(DoubleBytePieceTest, ShowsWhatTheOemCodePageHas) {
  Win32Console port(nullptr, kRecorder);
  WritePiece(port, GetParam().bytes, 0);
  EXPECT_EQ(calls, "W");
  EXPECT_EQ(WrittenText(), GetParam().shown);
  EXPECT_EQ(WrittenFlags(), GetParam().flags);
}

INSTANTIATE_TEST_SUITE_P(
    Pieces, DoubleBytePieceTest,
    testing::Values(
        // Single bytes as themselves (half-width katakana A and YU, not code page 437's shade and
        // box corner), a pair in between: U+65E5 over two cells.
        PieceCase{"932 single bytes and a pair", 932, "A\xB1\x93\xFA\xD5",
                  L"A\uFF71\u65E5\u65E5\uFF95", "..LT."},
        // Pairing goes from the left: 0x81 0x81 is one character, the 0x40 after it an at sign.
        PieceCase{"932 a lead byte as the trail byte", 932, "\x81\x81\x40", L"\uFF1D\uFF1D@",
                  "LT."},
        PieceCase{"932 a lead byte ending the piece", 932, "AB\x83", L"AB ", "..."},
        PieceCase{"932 a pair that does not convert", 932, "\x81\x20X", L"  X", "..."},
        // Under Wine 0xFD of 932 has no character alone (Windows maps it to U+F8F1).
        PieceCase{"932 a byte without a character alone", 932, "\xFD.", L" .", ".."},
        PieceCase{"936 the euro sign and a pair", 936, "\x80\xC8\xD5", L"\u20AC\u65E5\u65E5",
                  ".LT"},
        PieceCase{"949 a pair and 0x80", 949, "\xC7\xD1\x80", L"\uD55C\uD55C\u0080", "LT."},
        PieceCase{"950 a pair", 950, "\xA4\xA4", L"\u4E2D\u4E2D", "LT"}),
    [](const testing::TestParamInfo<PieceCase>& info) { return std::to_string(info.index); });

// A lead byte in the last column ends its piece; the byte after it starts the next piece on the
// next row and shows alone (0x83 0x41 would be katakana A).
TEST(DoubleByteRowTest, APairSplitOverTwoPiecesShowsABlankAndTheSecondByte) {
  oem_code_page = 932;
  calls.clear();
  Win32Console port(nullptr, kRecorder);
  WritePiece(port, "xy\x83", 77);
  EXPECT_EQ(WrittenText(), L"xy ");
  EXPECT_EQ(WrittenFlags(), "...");
  WritePiece(port, "\x41z", 0);
  EXPECT_EQ(WrittenText(), L"Az");
  EXPECT_EQ(calls, "WW");
}

TEST(DoubleByteRowTest, TheScrollFillIsABlank) {
  oem_code_page = 949;
  calls.clear();
  Win32Console port(nullptr, kRecorder);
  ASSERT_TRUE(port.ScrollUp(1, 80, 25, Cell{' ', 7}));
  EXPECT_EQ(calls, "W");
  EXPECT_EQ(WrittenText(), L" ");
  EXPECT_EQ(WrittenFlags(), ".");
}

}  // namespace
}  // namespace dunrovik
