// How the Windows console port's cells come out on a console of each output code page, against an
// in-memory model of the console host: 8-bit cells (WriteConsoleOutputA) are shown as the host
// converts them, with MultiByteToWideChar(code page, MB_USEGLYPHCHARS); on the code pages that
// refuse that flag the host's conversion fails and every cell stays U+0000 (blank). Wine converts
// them anyway, so only the model shows it.
#include <gtest/gtest.h>
#include <windows.h>

#include <array>
#include <string>
#include <vector>

#include "platform/win32/console.h"

namespace dunrovik {
namespace {

constexpr int kWidth = 8;
constexpr int kHeight = 2;

// The host: a grid of shown characters and attributes, the console's output and OEM code pages,
// and the kind of each call that reached it ('A' for 8-bit cells, 'W' for characters).
struct Host {
  UINT output_code_page = 437;
  UINT oem_code_page = 437;
  std::array<CHAR_INFO, kWidth * kHeight> shown{};
  std::string calls;
};
Host host;

// The code pages whose MultiByteToWideChar refuses MB_USEGLYPHCHARS (ERROR_INVALID_FLAGS), as the
// function's documentation lists them.
bool RefusedByTheConverter(UINT code_page) {
  for (UINT refused :
       {42u,    50220u, 50221u, 50222u, 50225u, 50227u, 50229u, 52936u, 54936u, 57002u, 57003u,
        57004u, 57005u, 57006u, 57007u, 57008u, 57009u, 57010u, 57011u, 65000u, 65001u}) {
    if (code_page == refused) return true;
  }
  return false;
}

// What the host makes of one 8-bit cell: the cell starts as U+0000 and keeps it when the
// conversion fails.
CHAR_INFO FromByteCell(const CHAR_INFO& cell) {
  CHAR_INFO shown{};
  shown.Attributes = cell.Attributes;
  if (RefusedByTheConverter(host.output_code_page)) return shown;
  WCHAR character = 0;
  MultiByteToWideChar(host.output_code_page, MB_USEGLYPHCHARS, &cell.Char.AsciiChar, 1, &character,
                      1);
  shown.Char.UnicodeChar = character;
  return shown;
}

UINT WINAPI OutputCodePage() {
  return host.output_code_page;
}
UINT WINAPI OemCodePage() {
  return host.oem_code_page;
}

BOOL Write(const CHAR_INFO* cells, COORD size, PSMALL_RECT region, bool bytes) {
  host.calls += bytes ? 'A' : 'W';
  if (size.Y != 1 || region->Top != region->Bottom || region->Left + size.X - 1 != region->Right) {
    return FALSE;
  }
  for (int i = 0; i < size.X; ++i) {
    host.shown[region->Top * kWidth + region->Left + i] = bytes ? FromByteCell(cells[i]) : cells[i];
  }
  return TRUE;
}
BOOL WINAPI WriteBytes(HANDLE, const CHAR_INFO* cells, COORD size, COORD, PSMALL_RECT region) {
  return Write(cells, size, region, true);
}
BOOL WINAPI WriteCharacters(HANDLE, const CHAR_INFO* cells, COORD size, COORD, PSMALL_RECT region) {
  return Write(cells, size, region, false);
}

// Only the scroll the port makes: all rows up by one, the bottom row filled.
BOOL Scroll(const SMALL_RECT* moved, const CHAR_INFO* fill, bool bytes) {
  host.calls += bytes ? 'A' : 'W';
  if (moved->Top != 1 || moved->Bottom != kHeight - 1 || moved->Right != kWidth - 1) return FALSE;
  for (int i = 0; i < kWidth; ++i) {
    host.shown[i] = host.shown[kWidth + i];
    host.shown[kWidth + i] = bytes ? FromByteCell(*fill) : *fill;
  }
  return TRUE;
}
BOOL WINAPI ScrollBytes(HANDLE, const SMALL_RECT* moved, const SMALL_RECT*, COORD,
                        const CHAR_INFO* fill) {
  return Scroll(moved, fill, true);
}
BOOL WINAPI ScrollCharacters(HANDLE, const SMALL_RECT* moved, const SMALL_RECT*, COORD,
                             const CHAR_INFO* fill) {
  return Scroll(moved, fill, false);
}

const CellCalls kHostCalls{OutputCodePage,  OemCodePage, WriteBytes,
                           WriteCharacters, ScrollBytes, ScrollCharacters};

// Bytes whose glyphs tell the code pages apart: a control byte, box shades, a letter, CR, a full
// block, a blank, and 0x9B (cent sign in 437, o-slash in 850).
constexpr Cell kCells[] = {{0x01, 7}, {0xB0, 7}, {'A', 7}, {0x0D, 7},
                           {0xDB, 7}, {' ', 7},  {0x9B, 7}};
constexpr int kCellCount = 7;
// What a console shows for them: code page 437's glyphs, and 850's.
const std::wstring kGlyphs437 = L"\u263A\u2591A\u266A\u2588 \u00A2";
const std::wstring kGlyphs850 = L"\u263A\u2591A\u266A\u2588 \u00F8";

std::wstring ShownRow(int y, int count) {
  std::wstring row;
  for (int x = 0; x < count; ++x) row.push_back(host.shown[y * kWidth + x].Char.UnicodeChar);
  return row;
}

struct CodePageCase {
  UINT output_code_page;
  UINT oem_code_page;
  char call;              // the kind of write the port must make
  std::wstring expected;  // the characters shown; empty: not checked (a multi-byte code page)
};

class CodePageTest : public testing::TestWithParam<CodePageCase> {
 protected:
  void SetUp() override {
    host = Host{};
    host.output_code_page = GetParam().output_code_page;
    host.oem_code_page = GetParam().oem_code_page;
  }
};

TEST_P(CodePageTest, EveryCellShows) {
  Win32Console port(nullptr, kHostCalls);
  ASSERT_TRUE(port.WriteRow(1, kCells, kCellCount, 0, 1));
  EXPECT_EQ(host.calls, std::string(1, GetParam().call));
  if (!GetParam().expected.empty()) {
    EXPECT_EQ(ShownRow(1, kCellCount), GetParam().expected);
  }
  for (int x = 0; x < kCellCount; ++x) EXPECT_EQ(host.shown[kWidth + x].Attributes, 7) << x;
}

// The row a scroll frees shows blanks in the fill's attribute, not U+0000.
TEST_P(CodePageTest, TheScrollFillShowsBlanks) {
  Win32Console port(nullptr, kHostCalls);
  ASSERT_TRUE(port.WriteRow(1, kCells, kCellCount, 0, 1));
  ASSERT_TRUE(port.ScrollUp(1, kWidth, kHeight, Cell{' ', 7}));
  EXPECT_EQ(host.calls, std::string(2, GetParam().call));
  if (!GetParam().expected.empty()) {
    EXPECT_EQ(ShownRow(0, kCellCount), GetParam().expected);
  }
  EXPECT_EQ(ShownRow(1, kWidth), std::wstring(kWidth, L' '));
  for (int x = 0; x < kWidth; ++x) EXPECT_EQ(host.shown[kWidth + x].Attributes, 7) << x;
}

INSTANTIATE_TEST_SUITE_P(
    OutputCodePages, CodePageTest,
    testing::Values(
        // Code pages whose 8-bit cells the host shows: written as they are.
        CodePageCase{437, 437, 'A', kGlyphs437}, CodePageCase{850, 850, 'A', kGlyphs850},
        CodePageCase{932, 932, 'A', L""}, CodePageCase{936, 936, 'A', L""},
        // Code pages that refuse the conversion: characters, through the OEM code page's glyphs,
        // or code page 437's when the OEM code page is itself UTF-8 (the system-wide UTF-8
        // setting) or not one byte per character.
        CodePageCase{65001, 437, 'W', kGlyphs437}, CodePageCase{65001, 850, 'W', kGlyphs850},
        CodePageCase{65001, 65001, 'W', kGlyphs437}, CodePageCase{54936, 936, 'W', kGlyphs437},
        CodePageCase{54936, 850, 'W', kGlyphs850}));

}  // namespace
}  // namespace dunrovik
