// How the Windows console port's cells come out on a console of each output code page, against an
// in-memory model of the console host: 8-bit cells (WriteConsoleOutputA) are shown as the host
// converts them, with MultiByteToWideChar(code page, MB_USEGLYPHCHARS); on the code pages that
// refuse that flag the host's conversion fails and every cell stays U+0000 (blank). Wine converts
// them anyway, so only the model shows it. And how typed characters become bytes: the host's
// input queue is modelled too, in place of the executable's imports of PeekConsoleInputW and
// ReadConsoleInputW.
#include <gtest/gtest.h>
#include <windows.h>

#include <array>
#include <deque>
#include <string>
#include <vector>

#include "console/console.h"
#include "platform/win32/console.h"
#include "platform/win32/import_patch.h"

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
  // The text attribute; the cells of a double-byte character add their lead and trail flags.
  constexpr WORD kDoubleByteFlags = COMMON_LVB_LEADING_BYTE | COMMON_LVB_TRAILING_BYTE;
  for (int x = 0; x < kCellCount; ++x) {
    EXPECT_EQ(host.shown[kWidth + x].Attributes & ~kDoubleByteFlags, 7) << x;
  }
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
        // setting). A double-byte OEM code page has its own rule (double_byte_cells_test.cpp).
        CodePageCase{65001, 437, 'W', kGlyphs437}, CodePageCase{65001, 850, 'W', kGlyphs850},
        CodePageCase{65001, 65001, 'W', kGlyphs437}, CodePageCase{54936, 936, 'W', L""},
        CodePageCase{54936, 850, 'W', kGlyphs850}));

// The host's input queue: key-down records of the typed characters.
std::deque<INPUT_RECORD> typed;

BOOL TakeRecord(PINPUT_RECORD record, DWORD* count, bool remove) {
  *count = 0;
  if (typed.empty()) return TRUE;
  *record = typed.front();
  *count = 1;
  if (remove) typed.pop_front();
  return TRUE;
}
BOOL WINAPI PeekRecord(HANDLE, PINPUT_RECORD record, DWORD, LPDWORD count) {
  return TakeRecord(record, count, false);
}
BOOL WINAPI ReadRecord(HANDLE, PINPUT_RECORD record, DWORD, LPDWORD count) {
  return TakeRecord(record, count, true);
}

void TypeCharacter(wchar_t character) {
  INPUT_RECORD record{};
  record.EventType = KEY_EVENT;
  record.Event.KeyEvent.bKeyDown = TRUE;
  record.Event.KeyEvent.wRepeatCount = 1;
  record.Event.KeyEvent.uChar.UnicodeChar = character;
  typed.push_back(record);
}

struct KeyCase {
  UINT output_code_page;
  UINT oem_code_page;
  wchar_t character;
  uint8_t byte;  // what the key must arrive as; 0: ignored, no byte shows it
};

class TypedKeyTest : public testing::TestWithParam<KeyCase> {
 protected:
  void SetUp() override {
    host = Host{};
    host.output_code_page = GetParam().output_code_page;
    host.oem_code_page = GetParam().oem_code_page;
    typed.clear();
  }
  ImportPatch peek_{"kernel32.dll", "PeekConsoleInputW", reinterpret_cast<void*>(PeekRecord)};
  ImportPatch read_{"kernel32.dll", "ReadConsoleInputW", reinterpret_cast<void*>(ReadRecord)};
};

// The key arrives as its byte, and that byte, written back as a cell, shows what was typed.
TEST_P(TypedKeyTest, ArrivesAsTheByteThatShowsIt) {
  ASSERT_TRUE(peek_.patched() && read_.patched()) << "the port reads no characters";
  Win32Console port(nullptr, kHostCalls);
  TypeCharacter(GetParam().character);
  InputRecord record;
  bool available = false;
  ASSERT_TRUE(port.PeekInput(1, &record, &available) && available);
  EXPECT_EQ(record.character, GetParam().byte);
  ASSERT_TRUE(port.ReadInput(1, &record));
  EXPECT_EQ(record.character, GetParam().byte);
  if (GetParam().byte >= 0x20 && GetParam().byte != 0x7F) {
    const Cell echo{record.character, 7};
    ASSERT_TRUE(port.WriteRow(1, &echo, 1, 0, 0));
    EXPECT_EQ(static_cast<unsigned>(host.shown[0].Char.UnicodeChar),
              static_cast<unsigned>(GetParam().character));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, TypedKeyTest,
    testing::Values(
        // Control characters are themselves: Enter, Backspace, Esc, Ctrl+C, Delete.
        KeyCase{65001, 437, L'\r', 0x0D}, KeyCase{65001, 437, L'\b', 0x08},
        KeyCase{65001, 437, L'\x1B', 0x1B}, KeyCase{437, 437, L'\x03', 0x03},
        KeyCase{65001, 437, L'\x7F', 0x7F},
        // UTF-8 console, OEM code page 437: e acute, cent, y diaeresis, omega, light shade.
        KeyCase{65001, 437, L'a', 0x61}, KeyCase{65001, 437, L'\u00E9', 0x82},
        KeyCase{65001, 437, L'\u00A2', 0x9B}, KeyCase{65001, 437, L'\u00FF', 0x98},
        KeyCase{65001, 437, L'\u03A9', 0xEA}, KeyCase{65001, 437, L'\u2591', 0xB0},
        // No byte of code page 437 shows the euro sign or a Cyrillic letter.
        KeyCase{65001, 437, L'\u20AC', 0}, KeyCase{65001, 437, L'\u042B', 0},
        // UTF-8 console, OEM code page 850: o slash, cent.
        KeyCase{65001, 850, L'\u00F8', 0x9B}, KeyCase{65001, 850, L'\u00A2', 0xBD},
        // Consoles of one-byte code pages: their own bytes.
        KeyCase{437, 437, L'\u00E9', 0x82}, KeyCase{866, 866, L'\u042B', 0x9B},
        KeyCase{852, 852, L'\u0142', 0x88}, KeyCase{1252, 437, L'\u00E9', 0xE9},
        KeyCase{1252, 437, L'\u20AC', 0x80},
        // Double-byte code pages, on their own console and on a UTF-8 one: only bytes that stand
        // alone. Half-width katakana A and the euro sign are single bytes; e acute has no byte
        // (code page 437's 0x82 is a lead byte of 932), nor has a character of two bytes (U+65E5;
        // U+30FB, which Wine shows for a lone lead byte).
        KeyCase{932, 932, L'\uFF71', 0xB1}, KeyCase{65001, 932, L'\uFF71', 0xB1},
        KeyCase{932, 932, L'\u00E9', 0}, KeyCase{65001, 932, L'\u00E9', 0},
        KeyCase{65001, 932, L'\u65E5', 0}, KeyCase{932, 932, L'\u30FB', 0},
        KeyCase{936, 936, L'\u20AC', 0x80}, KeyCase{65001, 936, L'\u20AC', 0x80},
        KeyCase{65001, 949, L'\u00A2', 0}, KeyCase{950, 950, L'\u00E9', 0},
        KeyCase{65001, 950, L'x', 0x78}));

// The pause's whole line: keys without a byte are left out, the others kept as their bytes.
TEST(TypedLineTest, UnderUtf8TheLineHoldsTheBytesOfTheOemCodePage) {
  host = Host{};
  host.output_code_page = 65001;
  host.oem_code_page = 437;
  typed.clear();
  ImportPatch peek("kernel32.dll", "PeekConsoleInputW", reinterpret_cast<void*>(PeekRecord));
  ImportPatch read("kernel32.dll", "ReadConsoleInputW", reinterpret_cast<void*>(ReadRecord));
  ASSERT_TRUE(peek.patched() && read.patched()) << "the port reads no characters";
  for (wchar_t c : std::wstring(L"\u00E9\u20AC\u00A2x\r")) TypeCharacter(c);
  Win32Console port(nullptr, kHostCalls);
  ConsoleContext console(port);
  const HANDLE ready = CreateEventA(nullptr, TRUE, TRUE, nullptr);  // a keyboard always signalled
  console.keyboard = reinterpret_cast<ConsoleHandle>(ready);
  EXPECT_EQ(InputLine(console).view(), "\x82\x9Bx");
  CloseHandle(ready);
}

}  // namespace
}  // namespace dunrovik
