// The terminal console port against pseudo-terminals: the test plays the terminal.
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <termios.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "console/console.h"
#include "fakes/terminal_screen.h"
#include "platform/posix/console.h"
#include "platform/posix/process.h"
#include "platform/posix/pseudo_terminal.h"
#include "platform/posix/terminal_restore.h"
#include "platform/posix/test_support.h"

namespace dunrovik {
namespace {

bool IsRaw(int fd) {
  termios modes;
  if (tcgetattr(fd, &modes) != 0) return false;
  return (modes.c_lflag & (ICANON | ECHO | ISIG)) == 0 && (modes.c_iflag & ICRNL) == 0;
}

bool IsCooked(int fd) {
  termios modes;
  if (tcgetattr(fd, &modes) != 0) return false;
  return (modes.c_lflag & (ICANON | ECHO | ISIG)) == (ICANON | ECHO | ISIG) &&
         (modes.c_iflag & ICRNL) != 0;
}

double CpuSeconds() {
  rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

std::string Hex(uint8_t byte) {
  char text[4];
  std::snprintf(text, sizeof text, "%02x ", byte);
  return text;
}

// Reads key-down characters until Enter, as hex; "end" when the input ends first.
std::string ReadLineOfKeys(PosixConsolePort& port, ConsoleHandle keyboard) {
  std::string keys;
  for (;;) {
    port.WaitForInput(keyboard);
    InputRecord record;
    bool available = false;
    if (!port.PeekInput(keyboard, &record, &available)) return keys + "peek failed";
    if (!available) {
      if (port.InputEnded(keyboard)) return keys + "end";
      continue;
    }
    port.ReadInput(keyboard, &record);
    if (!record.is_key_event) continue;  // a notice that the line was drawn again
    keys += Hex(record.character);
    if (record.character == 13) return keys;
  }
}

TEST(ConsolePtyTest, KeyboardIsRawBlocksWithoutSpinningAndEndsOnHangUp) {
  PseudoTerminal terminal;
  terminal.Start(
      [] {
        PosixConsolePort port;
        const ConsoleHandle keyboard = port.OpenKeyboard(kKeyboardOpen);
        std::string report = IsCooked(static_cast<int>(keyboard)) ? "cooked;" : "not cooked;";
        port.BeginLineInput(keyboard);  // the pause starts
        report += IsRaw(static_cast<int>(keyboard)) ? "raw;" : "not raw;";
        [[maybe_unused]] ssize_t ignored = write(static_cast<int>(keyboard), "READY", 5);
        const double cpu = CpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        port.WaitForInput(keyboard);
        const auto waited = std::chrono::steady_clock::now() - start;
        report += waited >= std::chrono::milliseconds(200) ? "waited;" : "did not wait;";
        report += CpuSeconds() - cpu < 0.05 ? "idle;" : "busy;";
        report += ReadLineOfKeys(port, keyboard) + ";";
        ignored = write(static_cast<int>(keyboard), "GOT", 3);
        report += ReadLineOfKeys(port, keyboard) + ";";
        report += port.InputEnded(keyboard) ? "ended" : "not ended";
        return report;
      },
      false);
  ASSERT_TRUE(terminal.ReadUntil("READY"));
  usleep(300 * 1000);
  terminal.Send("a\xC3\xA9\x1B[A\x7F\x1Bx\r");
  ASSERT_TRUE(terminal.ReadUntil("GOT"));
  terminal.Send("z");
  usleep(100 * 1000);
  terminal.HangUp();
  const ChildResult result = terminal.Finish();
  EXPECT_EQ(result.report, "cooked;raw;waited;idle;61 82 00 08 78 0d ;7a end;ended");
}

TEST(ConsolePtyTest, DrawsCellsWithRelativeMovesAndGlyphs) {
  PseudoTerminal terminal;
  terminal.Start(
      [] {
        PosixConsolePort port;
        ScreenInfo info;
        std::string report = port.GetScreenInfo(1, &info) ? "" : "no screen ";
        report += std::to_string(info.width) + "x" + std::to_string(info.height) + " at " +
                  std::to_string(info.cursor_x) + "," + std::to_string(info.cursor_y);
        const uint8_t bytes[] = {'A', 0x01, 0x0D, 0x1B, 0x07, 0x00, 0x7F, 0xB0};
        Cell cells[8];
        for (int i = 0; i < 8; ++i) cells[i] = Cell{bytes[i], 7};
        port.WriteRow(1, cells, 8, 2, 1);
        Cell tail[4] = {{'T', 7}, {'A', 0x1E}, {'I', 7}, {'L', 7}};
        port.WriteRow(1, tail, 4, 38, 2);  // the last two cells fall off the row
        port.ScrollUp(1, 40, 10, Cell{' ', 7});
        report += port.SetCursorPosition(1, 39, 9) ? " moved" : " not moved";
        report += port.SetCursorPosition(1, 40, 0) ? " outside" : " stayed";
        port.GetScreenInfo(1, &info);
        report += " now " + std::to_string(info.cursor_x) + "," + std::to_string(info.cursor_y);
        CursorInfo cursor;
        port.GetCursorInfo(1, &cursor);
        report +=
            " cursor " + std::to_string(cursor.size) + (cursor.visible ? " shown" : " hidden");
        port.SetCursorInfo(1, CursorInfo{cursor.size, false});
        [[maybe_unused]] ssize_t ignored = write(1, "END", 3);
        RestoreTerminal();
        return report;
      },
      true);
  ASSERT_TRUE(terminal.ReadUntil("END"));
  const ChildResult result = terminal.Finish();
  EXPECT_EQ(result.report, "40x10 at 0,9 moved stayed now 39,9 cursor 25 shown");

  // The whole stream, exactly, with nothing asked: first a blank and a return to the row's start
  // (which ends a wait at the end of a full row); the cursor counts as standing on the bottom row,
  // and reaches the cells by relative moves (up 8 rows, 2 columns forward; then a row down and 38
  // forward), only where the next cell is not where the terminal's cursor stands; after each glyph
  // that may be two columns wide, the next cell from the row's start; an attribute only where it
  // changes. Attribute 7 is the terminal's
  // default colours; another attribute keeps its own. The scroll goes down to the bottom row by
  // line ends and needs no blanks drawn. At the end: the cursor back where the port keeps it
  // (column 39 of the bottom row), a fresh line, the cursor shown again. The terminal's output
  // processing sends each line end as CR CR LF.
  const std::string expected =
      std::string(" \r\x1b[8A\x1b[2C") + "\x1b[0mA\u263A\r\x1b[4C\u266A\r\x1b[5C\u2190" +
      "\r\x1b[6C\u2022\r\x1b[7C \u2302\r\x1b[9C\u2591" + "\r\r\n\x1b[38CT\x1b[0;93;44mA" +
      "\x1b[0m" + "\r\r\n\r\r\n\r\r\n\r\r\n\r\r\n\r\r\n\r\r\n" + "\r\r\n" + "\x1b[?25lEND" +
      "\x1b[39C\r\r\n\x1b[?25h";
  EXPECT_EQ(terminal.output(), expected);
}

TEST(ConsolePtyTest, EveryByteReachesTheTerminalAsAGlyph) {
  PseudoTerminal terminal;
  terminal.Start(
      [] {
        PosixConsolePort port;
        Cell cells[32];
        for (int first = 0; first < 256; first += 32) {
          for (int i = 0; i < 32; ++i) cells[i] = Cell{static_cast<uint8_t>(first + i), 7};
          port.WriteRow(1, cells, 32, 0, first / 32);
        }
        return std::string();
      },
      true);
  terminal.Finish();
  std::string glyphs;  // the output without its escape sequences and row moves (CR, LF)
  const std::string& output = terminal.output();
  for (size_t at = 0; at < output.size(); ++at) {
    if (output[at] == '\x1b') {
      while (at < output.size() && !(output[at] >= 0x40 && output[at] <= 0x7E && output[at] != '['))
        ++at;
      continue;
    }
    if (output[at] != '\r' && output[at] != '\n') glyphs.push_back(output[at]);
  }
  // The blank that starts every drawing; then code page 437, bytes 0x00 to 0xFF, 32 to a row;
  // 0x00 a blank, 0xFF the no-break space.
  const std::string expected =
      "  \u263A\u263B\u2665\u2666\u2663\u2660\u2022\u25D8\u25CB\u25D9\u2642\u2640\u266A\u266B\u263C"
      "\u25BA\u25C4\u2195\u203C\u00B6\u00A7\u25AC\u21A8\u2191\u2193\u2192\u2190\u221F\u2194\u25B2"
      "\u25BC"
      " !\"#$%&'()*+,-./0123456789:;<=>?"
      "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_"
      "`abcdefghijklmnopqrstuvwxyz{|}~\u2302"
      "\u00C7\u00FC\u00E9\u00E2\u00E4\u00E0\u00E5\u00E7\u00EA\u00EB\u00E8\u00EF\u00EE\u00EC\u00C4"
      "\u00C5\u00C9\u00E6\u00C6\u00F4\u00F6\u00F2\u00FB\u00F9\u00FF\u00D6\u00DC\u00A2\u00A3\u00A5"
      "\u20A7\u0192"
      "\u00E1\u00ED\u00F3\u00FA\u00F1\u00D1\u00AA\u00BA\u00BF\u2310\u00AC\u00BD\u00BC\u00A1\u00AB"
      "\u00BB\u2591\u2592\u2593\u2502\u2524\u2561\u2562\u2556\u2555\u2563\u2551\u2557\u255D\u255C"
      "\u255B\u2510"
      "\u2514\u2534\u252C\u251C\u2500\u253C\u255E\u255F\u255A\u2554\u2569\u2566\u2560\u2550\u256C"
      "\u2567\u2568\u2564\u2565\u2559\u2558\u2552\u2553\u256B\u256A\u2518\u250C\u2588\u2584\u258C"
      "\u2590\u2580"
      "\u03B1\u00DF\u0393\u03C0\u03A3\u03C3\u00B5\u03C4\u03A6\u0398\u03A9\u03B4\u221E\u03C6\u03B5"
      "\u2229\u2261\u00B1\u2265\u2264\u2320\u2321\u00F7\u2248\u00B0\u2219\u00B7\u221A\u207F\u00B2"
      "\u25A0\u00A0";
  EXPECT_EQ(glyphs, expected);
}

// Real set-ups of a terminal and a locale, each with the bytes a run must send them and what the
// terminal then shows. The run draws "A", e acute, a double line and a smiling face; then 38 dots,
// a double line and a light shade in the last column; then "z".
struct EncodingCase {
  const char* name;
  bool iutf8;                                                    // the terminal's IUTF8 flag
  std::vector<std::pair<const char*, const char*>> environment;  // LC_ALL, LC_CTYPE, LANG
  bool eight_bit;                                                // the terminal's set is 8-bit
  std::set<std::string> wide;     // UTF-8 glyphs the terminal draws two columns wide
  std::string bytes;              // everything sent, up to the child's "END"
  std::vector<std::string> rows;  // rows 5 to 9 of the terminal then
};

const std::string kDots(38, '.');

// Each line end goes out as CR CR LF (the terminal's output processing). First a blank and a
// return to the row's start; after a glyph of more than one ASCII byte, the next cell from the
// row's start; the glyph in the last column with autowrap off.
const std::string kUtf8Bytes = " \r\x1b[0m\r\r\nA\u00E9\r\x1b[2C\u2550\r\x1b[3C\u263A\r\r\n" +
                               kDots + "\u2550\r\x1b[39C\x1b[?7l\u2591\x1b[?7h\r\r\nzEND";
const std::string kAsciiBytes = " \r\x1b[0m\r\r\nA???\r\r\n" + kDots + "??\r\r\nzEND";
const std::vector<std::string> kUtf8Rows = {"$ run", "", "A\u00E9\u2550\u263A",
                                            kDots + "\u2550\u2591", "zEND"};
const std::vector<std::string> kAsciiRows = {"$ run", "", "A???", kDots + "??", "zEND"};

const EncodingCase kEncodings[] = {
    {"utf8_terminal", true, {{"LANG", "en_US.UTF-8"}}, false, {}, kUtf8Bytes, kUtf8Rows},
    {"utf8_terminal_c_locale", true, {{"LANG", "C"}}, false, {}, kUtf8Bytes, kUtf8Rows},
    {"utf8_terminal_latin1_locale",
     true,
     {{"LANG", "de_DE.ISO-8859-1"}},
     false,
     {},
     kUtf8Bytes,
     kUtf8Rows},
    {"c_locale_no_iutf8", false, {{"LANG", "C"}}, true, {}, kAsciiBytes, kAsciiRows},
    {"no_locale_no_iutf8", false, {}, true, {}, kAsciiBytes, kAsciiRows},
    {"utf8_locale_no_iutf8", false, {{"LANG", "en_US.UTF-8"}}, true, {}, kAsciiBytes, kAsciiRows},
    {"latin1_terminal",
     false,
     {{"LANG", "de_DE.ISO-8859-1"}},
     true,
     {},
     " \r\x1b[0m\r\r\nA\xE9\r\x1b[2C??\r\r\n" + kDots + "??\r\r\nzEND",
     {"$ run", "", "A\xE9??", kDots + "??", "zEND"}},
    {"lc_ctype_before_lang_an_empty_lc_all_unset",
     false,
     {{"LC_ALL", ""}, {"LC_CTYPE", "de_DE.ISO-8859-1"}, {"LANG", "C"}},
     true,
     {},
     " \r\x1b[0m\r\r\nA\xE9\r\x1b[2C??\r\r\n" + kDots + "??\r\r\nzEND",
     {"$ run", "", "A\xE9??", kDots + "??", "zEND"}},
    {"koi8r_terminal_lc_all_first",
     false,
     {{"LC_ALL", "ru_RU.KOI8-R"}, {"LANG", "de_DE.ISO-8859-1"}},
     true,
     {},
     " \r\x1b[0m\r\r\nA?\xA0\r\x1b[3C?\r\r\n" + kDots + "\xA0\r\x1b[39C?\r\r\nzEND",
     {"$ run", "", "A?\xA0?", kDots + "\xA0?", "zEND"}},
    // xterm -cjk_width: the four glyphs are of East Asian ambiguous width, drawn two columns wide.
    // A glyph drawn over by the next cell is lost, the one in the last column finds no room; no
    // row moves.
    {"utf8_terminal_drawing_ambiguous_glyphs_wide",
     true,
     {{"LANG", "en_US.UTF-8"}},
     false,
     {"\u00E9", "\u2550", "\u263A", "\u2591"},
     kUtf8Bytes,
     {"$ run", "", "A  \u263A", kDots + "\u2550", "zEND"}},
};

void PrintTo(const EncodingCase& c, std::ostream* out) {
  *out << c.name;
}

class EncodingTest : public testing::TestWithParam<EncodingCase> {};

TEST_P(EncodingTest, SendsTheGlyphsInTheTerminalsSetAndKeepsTheRows) {
  const EncodingCase& c = GetParam();
  PseudoTerminal terminal(c.iutf8);
  terminal.Start(
      [&c] {
        for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) unsetenv(name);
        for (const auto& [name, value] : c.environment) setenv(name, value, 1);
        PosixConsolePort port;
        ConsoleContext console = OpenConsole(port);
        EndLine(console);
        PrintText(console, "A\x82\xCD\x01");
        EndLine(console);
        PrintText(console, kDots + "\xCD\xB0z");
        [[maybe_unused]] ssize_t ignored = write(1, "END", 3);
        return std::string();
      },
      true);
  ASSERT_TRUE(terminal.ReadUntil("END"));
  terminal.Finish();
  const std::string& output = terminal.output();
  EXPECT_EQ(output.substr(0, output.find("END") + 3), c.bytes);
  // The run starts below its command line, on the bottom row.
  TerminalScreen screen(40, 10, 0, 9);
  screen.eight_bit = c.eight_bit;
  screen.wide = c.wide;
  screen.Put(8, "$ run");
  screen.Feed(output.substr(0, output.find("END") + 3));
  std::vector<std::string> rows;
  for (int y = 5; y < 10; ++y) rows.push_back(screen.Row(y));
  EXPECT_EQ(rows, c.rows);
  EXPECT_TRUE(screen.unknown.empty()) << testing::PrintToString(screen.unknown);
}

INSTANTIATE_TEST_SUITE_P(SetUps, EncodingTest, testing::ValuesIn(kEncodings),
                         [](const auto& info) { return std::string(info.param.name); });

// Output before the run, without a line end, and the rows the terminal shows after the run's
// first line end and its banner: a console's, which leaves a blank row after a full row (its
// cursor already stood on the next row), asking the terminal nothing.
TEST(ConsolePtyTest, ARunAfterAFullRowLeavesTheBlankRowAConsoleLeaves) {
  const std::pair<std::string, std::vector<std::string>> kCases[] = {
      {std::string(40, 'x'), {"$ run", std::string(40, 'x'), "", "bannerEND"}},
      {"xyz", {"$ run", "xyz", "bannerEND"}},
      {"", {"$ run", "", "bannerEND"}},
  };
  for (const auto& [before, rows] : kCases) {
    PseudoTerminal terminal;
    terminal.Start(
        [&before] {
          [[maybe_unused]] ssize_t ignored = write(1, before.data(), before.size());
          PosixConsolePort port;
          ConsoleContext console = OpenConsole(port);
          EndLine(console);
          PrintText(console, "banner");
          ignored = write(1, "END", 3);
          return std::string();
        },
        true);
    ASSERT_TRUE(terminal.ReadUntil("END"));
    terminal.Finish();
    // The command line was ended with Enter: the output starts at the start of the bottom row.
    TerminalScreen screen(40, 10, 0, 9);
    screen.Put(8, "$ run");
    screen.Feed(terminal.output());
    std::vector<std::string> shown;
    for (int y = 10 - static_cast<int>(rows.size()); y < 10; ++y) shown.push_back(screen.Row(y));
    EXPECT_EQ(shown, rows) << before;
    EXPECT_EQ(screen.absolute_moves, 0);
    EXPECT_EQ(terminal.Count("\x1b[6n"), 0);
  }
}

// Makes TIOCSTI fail with EIO for this process and its children, as Linux does for a process
// without CAP_SYS_ADMIN where dev.tty.legacy_tiocsti is 0. True once the refusal is in force. A
// seccomp filter compares the request's low 32 bits (the first word of the argument on the
// little-endian machines the native builds run on); QEMU's user mode takes no filter.
bool RefuseKeyInsertion(int fd) {
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_ioctl, 0, 3),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[1])),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, TIOCSTI, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EIO),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  const sock_fprog program = {static_cast<unsigned short>(std::size(filter)), filter};
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
      prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
    return false;
  }
  return ioctl(fd, TIOCSTI, nullptr) == -1 && errno == EIO;
}

// What the next program that reads the terminal in its own (canonical) mode gets: the lines that
// arrive until `lines` line ends are in or 2 s passed.
std::string WhatTheNextProgramReads(int lines) {
  const int tty = open("/dev/tty", O_RDONLY);
  std::string got;
  pollfd in = {tty, POLLIN, 0};
  char buffer[256];
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (std::count(got.begin(), got.end(), '\n') < lines &&
         std::chrono::steady_clock::now() < deadline && poll(&in, 1, 100) >= 0) {
    const ssize_t n = (in.revents & POLLIN) ? read(tty, buffer, sizeof buffer) : 0;
    if (n > 0) got.append(buffer, static_cast<size_t>(n));
  }
  close(tty);
  return got;
}

// How a pause ends with each Enter a terminal sends: the keys it reads, and what the next program
// that reads the terminal gets of what follows (sent once the pause is over).
struct EnterCase {
  const char* typed;  // at the pause, in one piece
  const char* later;  // a little later, still at the pause
  const char* keys;
  const char* next_program_reads;
};

TEST(ConsolePtyTest, KeypadEnterAndCarriageReturnLineFeedEndThePauseAsEnter) {
  const EnterCase kCases[] = {
      {"ab\r", "", "61 62 0d ", "ls\n"},
      {"ab\x1bOM", "", "61 62 0d ", "ls\n"},  // the keypad's Enter in application mode
      {"ab\r\n", "", "61 62 0d ", "ls\n"},    // a terminal in newline mode
      {"ab\r", "\n", "61 62 0d ", "\nls\n"},  // a line feed that was not there is not waited for
      {"ab\r\nxy\r\n", "", "61 62 0d ",
       "\nxy\r\nls\n"},  // nor taken from keys typed ahead (raw: the CR stays)
  };
  for (const EnterCase& c : kCases) {
    PseudoTerminal terminal;
    terminal.Start(
        [&c] {
          PosixConsolePort port;
          const ConsoleHandle keyboard = port.OpenKeyboard(kKeyboardOpen);
          port.BeginLineInput(keyboard);
          [[maybe_unused]] ssize_t ignored = write(static_cast<int>(keyboard), "READY", 5);
          const std::string keys = ReadLineOfKeys(port, keyboard);
          usleep(200 * 1000);  // the later keys arrive
          port.CloseHandle(keyboard);
          ignored = write(1, "DONE", 4);
          const std::string next(c.next_program_reads);
          return keys + "|" + WhatTheNextProgramReads(std::count(next.begin(), next.end(), '\n'));
        },
        true);
    ASSERT_TRUE(terminal.ReadUntil("READY"));
    terminal.Send(c.typed);
    usleep(100 * 1000);
    terminal.Send(c.later);
    ASSERT_TRUE(terminal.ReadUntil("DONE"));
    terminal.Send("ls\r");
    EXPECT_EQ(terminal.Finish().report, std::string(c.keys) + "|" + c.next_program_reads)
        << testing::PrintToString(std::string(c.typed)) << " then "
        << testing::PrintToString(std::string(c.later));
  }
}

// The lines of a run without a pause, as the tool prints them: a line end first, a pause of
// 300 ms in the middle (while keys are typed).
void DrawARun(ConsoleContext& console) {
  EndLine(console);
  PrintText(console, "one");
  EndLine(console);
  usleep(300 * 1000);
  PrintText(console, "two");
  EndLine(console);
}

// Keys typed before a run and while it runs, with the system letting a process put keys back
// into the terminal's input queue or refusing it.
struct TypedCase {
  const char* ahead;   // typed before the run starts
  const char* during;  // typed while it runs
  bool refused;        // TIOCSTI refused
};

TEST(ConsolePtyTest, ARunWithoutAPauseAsksNothingAndLeavesEveryKeyForTheNextProgram) {
  std::vector<TypedCase> cases = {{"", "ls -l\r", false}, {"echo ahead\r", "bob\r", false}};
  if (!DUNROVIK_UNDER_EMULATION) {
    cases.insert(cases.end(), {{"", "ls -l\r", true}, {"echo ahead\r", "bob\r", true}});
  }
  for (const TypedCase& c : cases) {
    PseudoTerminal terminal;
    terminal.Start(
        [&c] {
          if (c.refused && !RefuseKeyInsertion(1)) return std::string("TIOCSTI not refused");
          usleep(100 * 1000);  // the keys typed ahead arrive first
          PosixConsolePort port;
          ConsoleContext console = OpenConsole(port);
          [[maybe_unused]] ssize_t ignored = write(1, "START", 5);
          DrawARun(console);
          // While the run draws only the echo is off and NOFLSH on; the end puts them back.
          const int tty = open("/dev/tty", O_RDONLY);
          termios modes;
          tcgetattr(tty, &modes);
          std::string report =
              (modes.c_lflag & (ECHO | NOFLSH | ICANON | ISIG)) == (NOFLSH | ICANON | ISIG)
                  ? "quiet "
                  : "not quiet ";
          RestoreTerminalAtEnd();
          report += IsCooked(tty) ? "cooked " : "changed ";
          close(tty);
          const std::string typed = std::string(c.ahead) + c.during;
          return report + WhatTheNextProgramReads(std::count(typed.begin(), typed.end(), '\r'));
        },
        true);
    terminal.Send(c.ahead);
    ASSERT_TRUE(terminal.ReadUntil("START"));
    usleep(100 * 1000);
    terminal.Send(c.during);
    const std::string expected = "quiet cooked " + std::string(c.ahead) + c.during;
    EXPECT_EQ(terminal.Finish().report, std::regex_replace(expected, std::regex("\r"), "\n"))
        << c.ahead << "|" << c.during << (c.refused ? " refused" : "");
    EXPECT_EQ(terminal.Count("\x1b[6n") + terminal.Count("\x1b[c"), 0);
  }
}

// A terminal that answers a cursor question, should one come before the child writes "END", with
// `position` and the device attributes of xterm.
ChildResult AnswerWhenAsked(PseudoTerminal& terminal, const std::string& position) {
  if (terminal.ReadUntilFirstOf("\x1b[c", "END")) {
    terminal.Send(position + "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c");
  }
  return terminal.Finish();
}

TEST(ConsolePtyTest, OnASerialConsoleOfNoSizeTheRunDrawsBelowTheRowItStartsOn) {
  PseudoTerminal terminal;
  terminal.Resize(0, 0);
  terminal.Start(
      [] {
        PosixConsolePort port;
        ConsoleContext console = OpenConsole(port);
        EndLine(console);
        PrintText(console, "one");
        EndLine(console);
        PrintText(console, "two");
        [[maybe_unused]] ssize_t ignored = write(1, "END", 3);
        return std::string();
      },
      true);
  AnswerWhenAsked(terminal, "\x1b[40;1R");
  // The terminal behind the serial line has 60 rows, its cursor after the command on row 40.
  TerminalScreen screen(80, 60, 5, 39);
  screen.Put(39, "$ run");
  screen.Feed(terminal.output());
  EXPECT_EQ(screen.absolute_moves, 0);
  const std::vector<std::string> rows = {screen.Row(23), screen.Row(39), screen.Row(40),
                                         screen.Row(41), screen.Row(42)};
  EXPECT_EQ(rows, (std::vector<std::string>{"", "$ run", "one", "twoEND", ""}));
}

// Keys typed while a run draws are not echoed into the drawing and are keys of the pause; Shift+F3,
// shaped like a cursor position answer, among them.
TEST(ConsolePtyTest, ShiftF3TypedWhileARunDrawsIsAKeyOfThePause) {
  PseudoTerminal terminal;
  terminal.Start(
      [] {
        PosixConsolePort port;
        ConsoleContext console = OpenConsole(port);
        [[maybe_unused]] ssize_t ignored = write(1, "START", 5);
        DrawARun(console);
        const Text line = InputLine(console);
        ignored = write(1, "END", 3);
        return std::string(line.view());
      },
      true);
  ASSERT_TRUE(terminal.ReadUntil("one\r\r\n"));  // the line end after it is out
  terminal.Send("\x1b[1;2R");                    // Shift+F3 in xterm
  terminal.Send("ab\r");
  EXPECT_EQ(AnswerWhenAsked(terminal, "\x1b[1;1R").report, "ab");
  // The run starts on row 5 of 10, below its command line; the pause's line scrolls the screen.
  TerminalScreen screen(40, 10, 0, 5);
  screen.Put(4, "$ run");
  screen.Feed(terminal.output());
  EXPECT_EQ(screen.absolute_moves, 0);
  std::vector<std::string> rows;
  for (int y = 3; y < 10; ++y) rows.push_back(screen.Row(y));
  EXPECT_EQ(rows, (std::vector<std::string>{"", "$ run", "START", "one", "two", "ab", "END"}));
}

TEST(ConsolePtyTest, TheCursorStaysInsideATerminalThatBecameSmaller) {
  PseudoTerminal terminal;
  terminal.Start(
      [] {
        PosixConsolePort port;
        ScreenInfo info;
        port.GetScreenInfo(1, &info);
        std::string report = std::to_string(info.cursor_x) + "," + std::to_string(info.cursor_y);
        [[maybe_unused]] ssize_t ignored = write(1, "ASKED", 5);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (info.width != 20 && std::chrono::steady_clock::now() < deadline) {
          usleep(10 * 1000);
          port.GetScreenInfo(1, &info);
        }
        return report + " " + std::to_string(info.cursor_x) + "," + std::to_string(info.cursor_y) +
               " " + std::to_string(info.width) + "x" + std::to_string(info.height);
      },
      true);
  ASSERT_TRUE(terminal.ReadUntil("ASKED"));
  terminal.Resize(20, 5);
  EXPECT_EQ(terminal.Finish().report, "0,9 0,4 20x5");
}

TEST(ConsolePtyTest, CtrlSAtThePauseIsAKeyAndFreezesNoOutput) {
  PseudoTerminal terminal;
  terminal.Start(
      [] {
        PosixConsolePort port;
        const ConsoleHandle keyboard = port.OpenKeyboard(kKeyboardOpen);
        const int fd = static_cast<int>(keyboard);
        InputRecord record;
        bool available = false;
        port.BeginLineInput(keyboard);
        [[maybe_unused]] ssize_t ignored = write(fd, "PAUSED", 6);
        std::string keys;
        do {
          port.WaitForInput(keyboard);
          if (!port.PeekInput(keyboard, &record, &available) || !available) continue;
          port.ReadInput(keyboard, &record);
          keys += Hex(record.character);
          ignored = write(fd, ("<" + Hex(record.character) + ">").c_str(), 5);
        } while (record.character != 13 && !port.InputEnded(keyboard));
        return keys;
      },
      false);
  ASSERT_TRUE(terminal.ReadUntil("PAUSED"));
  terminal.Send("\x13");  // Ctrl+S: with flow control on, the terminal would stop all output
  EXPECT_TRUE(terminal.ReadUntil("<13 >"));
  terminal.Send("\r");
  EXPECT_EQ(terminal.Finish().report, "13 0d ");
}

volatile sig_atomic_t alarms = 0;
void CountAlarm(int) {
  alarms = alarms + 1;
}

TEST(ConsolePtyTest, AFullTerminalIsWaitedOutThroughInterruptions) {
  constexpr size_t kPayload = 256 * 1024;  // more than a terminal buffers
  PseudoTerminal terminal;
  terminal.Start(
      [] {
        fcntl(1, F_SETFL, fcntl(1, F_GETFL) | O_NONBLOCK);  // writes meet a full terminal
        struct sigaction action = {};
        action.sa_handler = CountAlarm;  // no SA_RESTART: every alarm interrupts the wait
        sigaction(SIGALRM, &action, nullptr);
        const itimerval every_20_ms = {{0, 20000}, {0, 20000}};
        setitimer(ITIMER_REAL, &every_20_ms, nullptr);
        const std::string bytes = std::string(kPayload, 'x') + "END";
        const bool written = WriteToTerminal(1, bytes.data(), bytes.size());
        const itimerval off = {};
        setitimer(ITIMER_REAL, &off, nullptr);
        return std::string(written ? "written" : "gave up") + (alarms > 5 ? " interrupted" : "");
      },
      true);
  usleep(500 * 1000);  // the terminal reads nothing for a while
  ASSERT_TRUE(terminal.ReadUntil("END"));
  EXPECT_EQ(terminal.Finish().report, "written interrupted");
  EXPECT_EQ(terminal.Count("x"), static_cast<int>(kPayload));
}

// A child that draws a cell, hides the cursor and sits at the pause (raw), with the process
// port's signal handlers and no control event reported as handled.
std::string SitAtThePause() {
  const rlimit no_core = {0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  static PosixConsolePort port;
  PosixProcessPort process(0, nullptr);
  process.RegisterControlHandler(nullptr);
  const ConsoleHandle keyboard = port.OpenKeyboard(kKeyboardOpen);
  const Cell cell{'x', 0x1E};        // colours of its own, put back at the end
  port.WriteRow(1, &cell, 1, 0, 9);  // on the row the run starts on, the bottom row
  port.SetCursorInfo(1, CursorInfo{25, false});
  port.BeginLineInput(keyboard);
  [[maybe_unused]] ssize_t ignored = write(1, "READY", 5);
  const std::string keys = ReadLineOfKeys(port, keyboard);
  ScreenInfo info;
  port.GetScreenInfo(1, &info);
  return keys + std::to_string(info.cursor_x) + "," + std::to_string(info.cursor_y);
}

// Starts a child waiting at the pause and opens the terminal's own side, or gives -1. With
// `shared_output` the child's standard output is that descriptor of the test's, one open file
// description shared as a shell shares its terminal with the programs it starts.
int StartAtThePause(PseudoTerminal& terminal, int shared_output = -1) {
  if (shared_output < 0) {
    terminal.Start(SitAtThePause, true);
  } else {
    terminal.Start(
        [shared_output] {
          dup2(shared_output, 1);
          return SitAtThePause();
        },
        false);
  }
  if (!terminal.ReadUntil("READY")) return -1;
  return open(terminal.slave_name().c_str(), O_RDWR | O_NOCTTY);
}

// The signals sent to a run at the pause: every signal whose default action ends a process, but
// SIGKILL, those the tool ignores (SIGPIPE; SIGXFSZ and SIGIO, which the file port ignores) and
// SIGHUP, which the child here inherits ignored. Under QEMU user-mode emulation a fault signal
// (SIGSEGV, SIGBUS, SIGFPE, SIGILL, and SIGTRAP, which QEMU treats alike) sent from another
// process now and then ends the emulator itself before the program's handler runs (seen with
// SIGSEGV, SIGFPE and SIGILL on a loaded machine), and the emulated program's highest real-time
// signal has no host signal to travel as; there the other ending signals, which take the same
// handler, stand for them. The native builds send all.
std::vector<int> EndingSignals() {
  std::vector<int> signals = {SIGTERM, SIGINT,    SIGQUIT, SIGABRT,   SIGUSR1, SIGUSR2, SIGALRM,
                              SIGXCPU, SIGVTALRM, SIGPROF, SIGSTKFLT, SIGPWR,  SIGSYS,  SIGRTMIN};
  if (!DUNROVIK_UNDER_EMULATION) {
    signals.insert(signals.end(), {SIGBUS, SIGFPE, SIGILL, SIGSEGV, SIGTRAP, SIGRTMAX});
  }
  return signals;
}

// True once `child` has ended (left for waitpid to collect), false when `limit` passed first.
bool EndsWithin(pid_t child, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    siginfo_t info = {};
    if (waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid == child) {
      return true;
    }
    if (std::chrono::steady_clock::now() > end) return false;
    usleep(10 * 1000);
  }
}

TEST(ConsolePtyTest, EndingSignalsPutTheTerminalBackAndEndByTheSameSignal) {
  for (const int signal_number : EndingSignals()) {
    PseudoTerminal terminal;
    const int side = StartAtThePause(terminal);
    ASSERT_GE(side, 0);
    EXPECT_TRUE(IsRaw(side));
    kill(terminal.child(), signal_number);
    // The wait at the pause lets every signal in (a signal set the wait leaves unset, say, could
    // hold them back).
    ASSERT_TRUE(EndsWithin(terminal.child(), std::chrono::seconds(3)))
        << "signal " << signal_number;
    const ChildResult result = terminal.Finish();
    EXPECT_TRUE(WIFSIGNALED(result.status) && WTERMSIG(result.status) == signal_number)
        << "signal " << signal_number << " status " << result.status;
    EXPECT_TRUE(IsCooked(side)) << "signal " << signal_number;
    close(side);
    EXPECT_NE(terminal.output().find("READY\x1b[0m\r\r\n\x1b[?25h"), std::string::npos)
        << "signal " << signal_number << ": " << testing::PrintToString(terminal.output());
  }
}

TEST(ConsolePtyTest, AContinueDuringTheEndingHandlerLeavesTheTerminalCooked) {
  PseudoTerminal terminal;
  const int side = StartAtThePause(terminal);
  ASSERT_GE(side, 0);
  ASSERT_TRUE(IsRaw(side));
  // The terminal's output is suspended (Ctrl+S, a stalled link): the ending handler's restore
  // waits on it for a while, and the continue a shell sends after its SIGTERM arrives meanwhile.
  ASSERT_EQ(tcflow(side, TCOOFF), 0);
  const auto start = std::chrono::steady_clock::now();
  kill(terminal.child(), SIGTERM);
  usleep(50 * 1000);
  kill(terminal.child(), SIGCONT);
  int status = 0;
  while (waitpid(terminal.child(), &status, WNOHANG) == 0 &&
         std::chrono::steady_clock::now() - start < std::chrono::seconds(3)) {
    usleep(10 * 1000);
  }
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took, std::chrono::seconds(1));
  EXPECT_TRUE(IsCooked(side));
  tcflow(side, TCOON);
  if (took >= std::chrono::seconds(3)) waitpid(terminal.child(), &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  close(side);
}

TEST(ConsolePtyTest, AKillDuringTheRestoreLeavesTheShellsDescriptorAsItWas) {
  PseudoTerminal terminal;
  const int shell = open(terminal.slave_name().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(shell, 0);
  const int side = StartAtThePause(terminal, shell);
  ASSERT_GE(side, 0);
  // The output is suspended (Ctrl+S, a stopped reader), so the restore's write waits, and the
  // run is killed meanwhile, as `timeout -k 0.1` or a supervisor does.
  ASSERT_EQ(tcflow(side, TCOOFF), 0);
  kill(terminal.child(), SIGTERM);
  usleep(100 * 1000);
  kill(terminal.child(), SIGKILL);
  const ChildResult result = terminal.Finish();
  EXPECT_TRUE(WIFSIGNALED(result.status) && WTERMSIG(result.status) == SIGKILL) << result.status;
  EXPECT_EQ(fcntl(shell, F_GETFL) & O_NONBLOCK, 0);
  // The shell's next write waits for the output to go on, as it did before the run.
  std::thread resume([side] {
    usleep(200 * 1000);
    tcflow(side, TCOON);
  });
  const ssize_t written = write(shell, "$ ", 2);
  const int error = errno;
  resume.join();
  EXPECT_EQ(written, 2) << std::strerror(error);
  close(side);
  close(shell);
}

TEST(ConsolePtyTest, TheRestoreWritesThroughItsOwnDescriptorAlsoWhenThatIsNumberZero) {
  PseudoTerminal terminal;
  terminal.Start(
      [] {
        close(0);  // started with standard input closed: the lowest free number is 0
        RecordClosing(1, "<closing>", 9);
        const std::string report = isatty(0) == 1 ? "0 is a terminal" : "0 is closed";
        [[maybe_unused]] ssize_t ignored = write(1, report.data(), report.size());
        PosixProcessPort(0, nullptr).Exit(0);
        return std::string();
      },
      true);
  terminal.Finish();
  EXPECT_NE(terminal.output().find("0 is a terminal<closing>"), std::string::npos)
      << testing::PrintToString(terminal.output());
}

// A program that changed the terminal's modes while the run drew (a pager reading its pipe) keeps
// them: the end puts back only the echo and NOFLSH as they were, on the modes it finds.
TEST(ConsolePtyTest, TheEndPutsBackOnlyTheEchoAndNoflshOnTheModesOfThen) {
  PseudoTerminal terminal;
  terminal.Start(
      [] {
        PosixConsolePort port;
        ConsoleContext console = OpenConsole(port);
        PrintText(console, "drawn");
        const int tty = open("/dev/tty", O_RDWR | O_NOCTTY);
        termios modes;
        tcgetattr(tty, &modes);
        std::string report = (modes.c_lflag & (ECHO | NOFLSH)) == NOFLSH ? "quiet" : "not quiet";
        modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ISIG);  // the pager's own
        tcsetattr(tty, TCSANOW, &modes);
        RestoreTerminalAtEnd();
        tcgetattr(tty, &modes);
        report += (modes.c_lflag & (ECHO | NOFLSH | ICANON | ISIG)) == ECHO ? ", echo back"
                                                                            : ", not as it was";
        close(tty);
        return report;
      },
      true);
  EXPECT_EQ(terminal.Finish().report, "quiet, echo back");
}

// Where the run leaves the cursor, and whether the end writes a fresh line for the shell.
struct EndingCase {
  int cursor_x;
  int cursor_y;
  const char* ending;
};

TEST(ConsolePtyTest, TheFreshLineAtTheEndOnlyWhereTheCursorIsNotAtTheStartOfAnEmptyRow) {
  const EndingCase kCases[] = {
      {3, 8, "abc\r\r\n"},    // after the text: a fresh line
      {0, 9, "abc\r\r\n"},    // at the start of the next row (an error ending): the cursor goes
                              // there, nothing more
      {0, 8, "abc\r\r\r\n"},  // at the start of the row drawn on: a fresh line below it
  };
  for (const EndingCase& c : kCases) {
    PseudoTerminal terminal;
    terminal.Start(
        [&c] {
          PosixConsolePort port;
          const Cell cells[] = {{'a', 7}, {'b', 7}, {'c', 7}};
          port.WriteRow(1, cells, 3, 0, 8);
          port.SetCursorPosition(1, c.cursor_x, c.cursor_y);
          PosixProcessPort(0, nullptr).Exit(0);
          return std::string();
        },
        true);
    terminal.Finish();
    const std::string& output = terminal.output();
    const std::string drawn = "\x1b[0m";
    ASSERT_NE(output.find(drawn), std::string::npos) << testing::PrintToString(output);
    EXPECT_EQ(output.substr(output.find(drawn) + drawn.size()), c.ending)
        << c.cursor_x << "," << c.cursor_y;
  }
}

TEST(ConsolePtyTest, AStopPutsTheTerminalBackAndAContinueTakesThePauseUpAgain) {
  PseudoTerminal terminal;
  const int side = StartAtThePause(terminal);
  ASSERT_GE(side, 0);

  // SIGTSTP: put back, stop (an orphaned process group, as here, is not stopped), take up again:
  // the cursor hidden again and, as the shell drew meanwhile, the pause goes on at the start of
  // the row where the terminal's cursor stands. Nothing is asked.
  kill(terminal.child(), SIGTSTP);
  ASSERT_TRUE(terminal.ReadUntil("READY\x1b[0m\r\r\n\x1b[?25h\x1b[?25l\r"))
      << testing::PrintToString(terminal.output());
  EXPECT_TRUE(IsRaw(side));

  // SIGSTOP cannot be caught: a shell then resets the modes, and SIGCONT sets raw mode again.
  kill(terminal.child(), SIGSTOP);
  int status = 0;
  waitpid(terminal.child(), &status, WUNTRACED);
  termios cooked;
  tcgetattr(side, &cooked);
  cooked.c_lflag |= ICANON | ECHO | ISIG;
  cooked.c_iflag |= ICRNL;
  tcsetattr(side, TCSANOW, &cooked);
  kill(terminal.child(), SIGCONT);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (!IsRaw(side) && std::chrono::steady_clock::now() < deadline) usleep(10 * 1000);
  EXPECT_TRUE(IsRaw(side));
  terminal.Send("ab\r");
  EXPECT_EQ(terminal.Finish().report, "61 62 0d 0,9");
  EXPECT_EQ(terminal.Count("\x1b[6n"), 0);
  close(side);
}

TEST(ConsolePtyTest, EveryWayOutPutsTheTerminalBack) {
  enum class Ending { kCloseKeyboard, kExit, kFatalExit, kReturnFromMain };
  for (Ending ending :
       {Ending::kCloseKeyboard, Ending::kExit, Ending::kFatalExit, Ending::kReturnFromMain}) {
    PseudoTerminal terminal;
    terminal.Start(
        [ending] {
          static PosixConsolePort port;  // not destroyed by exit(): the exit handler restores
          const ConsoleHandle keyboard = port.OpenKeyboard(kKeyboardOpen);
          port.BeginLineInput(keyboard);  // the pause: raw from here on
          if (!IsRaw(static_cast<int>(keyboard))) return std::string("not raw");
          PosixProcessPort process(0, nullptr);
          if (ending == Ending::kFatalExit) process.FatalExit();
          if (ending == Ending::kExit) process.Exit(3);
          if (ending == Ending::kReturnFromMain) std::exit(4);
          port.CloseHandle(keyboard);
          const int side = open("/dev/tty", O_RDWR | O_NOCTTY);
          return std::string(IsCooked(side) ? "closed" : "left raw");
        },
        false);
    const ChildResult result = terminal.Finish();
    const int side = open(terminal.slave_name().c_str(), O_RDWR | O_NOCTTY);
    EXPECT_TRUE(IsCooked(side)) << "ending " << static_cast<int>(ending);
    close(side);
    const int expected_status[] = {0, 3, 255, 4};
    EXPECT_EQ(WEXITSTATUS(result.status), expected_status[static_cast<int>(ending)]);
    EXPECT_EQ(result.report, ending == Ending::kCloseKeyboard ? "closed" : "");
  }
}

TEST(ConsolePtyTest, WithoutATerminalNothingIsShownAndNoKeyArrives) {
  int sink[2];
  ASSERT_EQ(pipe(sink), 0);
  const ChildResult result = RunInChild([&] {
    setsid();  // no controlling terminal
    dup2(sink[1], 1);
    dup2(sink[1], 2);
    PosixConsolePort port;
    ScreenInfo info;
    Cell cell{'x', 7};
    CursorInfo cursor;
    std::string report;
    for (ConsoleHandle handle : {port.StandardOutput(), port.StandardError()}) {
      report += port.IsConsole(handle) ? "console " : "- ";
      report += port.GetScreenInfo(handle, &info) ? "info " : "- ";
      report += port.WriteRow(handle, &cell, 1, 0, 0) ? "wrote " : "- ";
      report += port.ScrollUp(handle, 80, 24, cell) ? "scrolled " : "- ";
      report += port.SetCursorPosition(handle, 0, 0) ? "moved " : "- ";
      report += port.GetCursorInfo(handle, &cursor) ? "cursor " : "- ";
      report += port.SetMode(handle, kOutputModeProcessedWrap) ? "mode " : "- ";
    }
    const ConsoleHandle keyboard = port.OpenKeyboard(kKeyboardOpen);
    InputRecord record;
    bool available = true;
    report += keyboard == kInvalidConsoleHandle ? "no keyboard " : "keyboard ";
    report += port.PeekInput(keyboard, &record, &available) ? "peeked " : "- ";
    report += port.InputEnded(keyboard) ? "ended" : "waiting";
    port.WaitForInput(keyboard);  // returns at once
    return report;
  });
  close(sink[1]);
  EXPECT_EQ(result.report, "- - - - - - - - - - - - - - no keyboard - ended");
  EXPECT_EQ(ReadAll(sink[0]), "");
  close(sink[0]);
}

int pauses_started = 0;

// As on Windows: the pause's hook runs once, where line input begins, keyboard or not.
TEST(ConsolePtyTest, ThePauseHookRunsOnceWhereLineInputBegins) {
  pauses_started = 0;
  PosixConsolePort port([] { ++pauses_started; });
  port.WaitForInput(kInvalidConsoleHandle);
  InputRecord record;
  bool available = false;
  port.PeekInput(kInvalidConsoleHandle, &record, &available);
  EXPECT_EQ(pauses_started, 0);
  port.BeginLineInput(kInvalidConsoleHandle);
  port.BeginLineInput(kInvalidConsoleHandle);
  EXPECT_EQ(pauses_started, 1);
}

// What each signal does, as one letter: d(efault action), i(gnored), h(andled by the tool).
std::string Dispositions() {
  std::string letters;
  // SIGSYS stands for the faults: a sanitizer keeps SIGSEGV and the like for itself.
  for (int signal_number : {SIGTERM, SIGTSTP, SIGCONT, SIGWINCH, SIGSYS, SIGRTMIN, SIGINT}) {
    struct sigaction present = {};
    sigaction(signal_number, nullptr, &present);
    letters += present.sa_handler == SIG_DFL ? 'd' : present.sa_handler == SIG_IGN ? 'i' : 'h';
  }
  return letters;
}

bool HandlesEveryControlEvent(uint32_t event) {
  return event <= 2;
}

// A run starts as the tool does (console, control handler, then drawing, the cursor and a line
// input); the terminal's handlers come with the first change to a terminal, and a run that meets
// none keeps every default action but the ignored control events.
TEST(ConsolePtyTest, TheTerminalHandlersComeWithTheFirstChangeToATerminal) {
  auto run = [] {
    PosixConsolePort port;
    PosixProcessPort process(0, nullptr);
    ConsoleContext console = OpenConsole(port, [&process](ConsoleContext&) {
      process.RegisterControlHandler(HandlesEveryControlEvent);
    });
    std::string report = Dispositions() + " ";
    PrintText(console, "drawn");
    report += Dispositions();
    return report;
  };
  int sink[2];
  ASSERT_EQ(pipe(sink), 0);
  const ChildResult alone = RunInChild([&] {
    setsid();  // no controlling terminal
    dup2(sink[1], 1);
    dup2(sink[1], 2);
    return run();
  });
  close(sink[1]);
  close(sink[0]);
  EXPECT_EQ(alone.report, "ddddddi ddddddi");

  PseudoTerminal terminal;
  terminal.Start(run, true);
  EXPECT_EQ(terminal.Finish().report, "ddddddi hhhhhhi");
}

constexpr char kPrompt[] = "-=> Press any key to continue ...";

// Something that happens to a run waiting at its pause, on a terminal of 40 x 10 that xterm's
// model follows, its shell on the bottom row.
struct PauseChange {
  const char* title;
  bool prompt_ends_line;     // as the tool's: the keys are typed on the row below
  const char* typed_before;  // keys of the pause typed before the change
  int signal_number;         // sent to the run; 0: none
  int columns, rows;         // the new size; 0: the same
  const char* shell;         // what the shell draws meanwhile (after a stop)
  const char* typed_after;
  const char* line;                      // what the pause gives
  std::vector<std::string> bottom_rows;  // the model's last rows that are not blank, at the end
};

// A run's last lines and its pause, with the process port's signal handlers; gives the line.
std::string PauseOfARun(bool prompt_ends_line) {
  static PosixConsolePort port;
  PosixProcessPort process(0, nullptr);
  process.RegisterControlHandler(nullptr);
  ConsoleContext console = OpenConsole(port);
  EndLine(console);
  PrintText(console, "one");
  EndLine(console);
  PrintText(console, kPrompt);
  if (prompt_ends_line) EndLine(console);
  const Text line = InputLine(console);
  PrintText(console, "END");
  return std::string(line.view());
}

// The prompt and the keys typed so far are drawn again below what was there, and the echo goes on
// from them: Backspace over a wrap, a full row's cursor (saved before the change). A bare continue
// costs a row.
TEST(ConsolePtyTest, AfterAResizeOrAContinueAtThePauseThePromptAndKeysAreDrawnAgainBelow) {
  const std::string full_row = "abcdefghijklmnopqrstuvwxyz0123456789ABCD";
  const PauseChange kChanges[] = {
      // The typed keys fill the row: the cursor waits saved at the start of the bottom row; the
      // window grows by 6 rows, which brings the 3 rows of history that there are down with the
      // content, but not the saved place.
      {"resized",
       true,
       full_row.c_str(),
       0,
       40,
       16,
       "",
       "xyz\r",
       "abcdefghijklmnopqrstuvwxyz0123456789ABCDxyz",
       {"one", kPrompt, full_row, kPrompt, full_row, "xyz", "END"}},
      // A stop (SIGTSTP) and fg, with the keys on the prompt's row: the shell's lines, then the
      // line again below them; Backspace takes back the wrap, and no more than was typed.
      {"stopped",
       false,
       "abcdefghij",
       SIGTSTP,
       0,
       0,
       "[1]+  Stopped   run\r\n$ fg\r\nrun\r\n",
       "\x7f\x7f\x7f\x7f\x7fXY\r",
       "abcdeXY",
       {"$ fg", "run", "-=> Press any key to continue ...abcdeXY", "", "END"}},
      // A continue with no stop before it: the cursor stands where the echo left it.
      {"continued",
       true,
       "abc",
       SIGCONT,
       0,
       0,
       "",
       "d\r",
       "abcd",
       {kPrompt, "abc", kPrompt, "abcd", "END"}},
  };
  for (const PauseChange& c : kChanges) {
    PseudoTerminal terminal;
    terminal.Start([&c] { return PauseOfARun(c.prompt_ends_line); }, true);
    ASSERT_TRUE(terminal.ReadUntil(kPrompt)) << c.title;
    terminal.Send(c.typed_before);
    const std::string typed = c.typed_before;
    ASSERT_TRUE(terminal.ReadUntil(typed.substr(typed.size() - 3))) << c.title;
    terminal.Drain(200);
    const size_t before_change = terminal.output().size();
    if (c.columns > 0) terminal.Resize(c.columns, c.rows);
    if (c.signal_number != 0) kill(terminal.child(), c.signal_number);
    EXPECT_TRUE(terminal.ReadUntil(kPrompt, 2)) << c.title << ": the line is not drawn again";
    terminal.Send(c.typed_after);
    EXPECT_TRUE(terminal.ReadUntil("END")) << c.title;
    EXPECT_EQ(terminal.Finish().report, c.line) << c.title;

    TerminalScreen screen(40, 10, 0, 9);
    for (int y = 0; y < 8; ++y) screen.Put(y, "h" + std::to_string(y));
    screen.Put(8, "$ run");
    const std::string& output = terminal.output();
    screen.Feed(output.substr(0, before_change));
    if (c.columns > 0) screen.Resize(c.columns, c.rows);
    // A stop's restore, then the shell's lines, then the line again.
    const size_t again = std::min(output.find(kPrompt, before_change), output.size());
    screen.Feed(output.substr(before_change, again - before_change));
    screen.Feed(c.shell);
    screen.Feed(output.substr(again));
    std::vector<std::string> rows;
    for (int y = 0; y < screen.height(); ++y) rows.push_back(screen.Row(y));
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    rows.erase(rows.begin(), rows.end() - std::min(rows.size(), c.bottom_rows.size()));
    EXPECT_EQ(rows, c.bottom_rows) << c.title << ": " << testing::PrintToString(output);
    EXPECT_EQ(screen.absolute_moves, 0) << c.title;
    EXPECT_TRUE(screen.unknown.empty()) << c.title;
  }
}

}  // namespace
}  // namespace dunrovik
