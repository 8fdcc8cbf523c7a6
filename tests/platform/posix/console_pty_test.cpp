// The terminal console port against pseudo-terminals: the test plays the terminal.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <termios.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/posix/console.h"
#include "platform/posix/process.h"
#include "platform/posix/terminal_restore.h"
#include "platform/posix/test_support.h"
#include "terminal/cp437.h"

namespace dunrovik {
namespace {

// A child process in a session of its own whose controlling terminal is a new pseudo-terminal of
// 40 x 10 cells. The test holds the terminal's other side.
class PseudoTerminal {
 public:
  PseudoTerminal() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    grantpt(master_);
    unlockpt(master_);
    slave_name_ = ptsname(master_);
    winsize size = {};
    size.ws_col = 40;
    size.ws_row = 10;
    ioctl(master_, TIOCSWINSZ, &size);
  }
  ~PseudoTerminal() {
    if (master_ >= 0) close(master_);
    if (child_ > 0) {
      kill(child_, SIGKILL);  // a test that stopped half-way leaves no process behind
      waitpid(child_, nullptr, 0);
    }
  }

  // Starts `body` in the child; `terminal_output`: standard output is the terminal too.
  void Start(const std::function<std::string()>& body, bool terminal_output) {
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    std::fflush(nullptr);
    child_ = fork();
    if (child_ == 0) {
      close(report[0]);
      close(master_);
      setsid();
      setenv("TERM", "xterm", 1);                              // a terminal that answers questions
      const int terminal = open(slave_name_.c_str(), O_RDWR);  // becomes the controlling one
      if (terminal_output) dup2(terminal, 1);
      signal(SIGHUP, SIG_IGN);  // as the tool does; the test hangs up the terminal
      const std::string text = body();
      [[maybe_unused]] ssize_t ignored = write(report[1], text.data(), text.size());
      _exit(0);
    }
    close(report[1]);
    report_fd_ = report[0];
  }

  // Reads what the child sends to the terminal until `needle` has arrived `times` times in all
  // (true) or 5 s passed.
  bool ReadUntil(const std::string& needle, int times = 1) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (Count(needle) < times) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      ReadSome(100);
    }
    return true;
  }

  int Count(const std::string& needle) const {
    int found = 0;
    for (size_t at = output_.find(needle); at != std::string::npos;
         at = output_.find(needle, at + needle.size())) {
      ++found;
    }
    return found;
  }

  void Send(const std::string& bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // Answers the cursor question as a terminal does: the position, then the device attributes.
  void Answer(const std::string& position) { Send(position + kDeviceAttributes); }
  static constexpr char kDeviceAttributes[] = "\x1b[?1;2c";

  // Hangs up the terminal: the child's side sees its end.
  void HangUp() {
    close(master_);
    master_ = -1;
  }

  // Waits for the child (reading its terminal output on the way) and gives its report.
  ChildResult Finish() {
    ChildResult result;
    result.report = ReadAll(report_fd_);
    close(report_fd_);
    while (master_ >= 0 && ReadSome(100)) {
    }
    waitpid(child_, &result.status, 0);
    child_ = -1;
    return result;
  }

  // Gives the terminal a new size (the child sees it at its next look).
  void Resize(int columns, int rows) {
    winsize size = {};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    ioctl(master_, TIOCSWINSZ, &size);
  }

  // Reads whatever the child sends for `milliseconds`.
  void Drain(int milliseconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end) ReadSome(10);
  }

  pid_t child() const { return child_; }
  const std::string& output() const { return output_; }
  const std::string& slave_name() const { return slave_name_; }

 private:
  // False when nothing came within `timeout_ms` or the terminal has no other side any more.
  bool ReadSome(int timeout_ms) {
    pollfd in = {master_, POLLIN, 0};
    if (poll(&in, 1, timeout_ms) <= 0) return false;
    char buffer[1024];
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;
    output_.append(buffer, static_cast<size_t>(n));
    return true;
  }

  int master_ = -1;
  std::string slave_name_;
  pid_t child_ = -1;
  int report_fd_ = -1;
  std::string output_;
};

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
        InputRecord record;
        bool available = false;
        port.PeekInput(keyboard, &record, &available);  // the pause starts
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

TEST(ConsolePtyTest, DrawsCellsWithCursorPositioningAndGlyphs) {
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
  ASSERT_TRUE(terminal.ReadUntil("\x1b[6n"));
  terminal.Answer("\x1b[4;7R");
  ASSERT_TRUE(terminal.ReadUntil("END"));
  const ChildResult result = terminal.Finish();
  EXPECT_EQ(result.report, "40x10 at 6,3 moved stayed now 39,9 cursor 25 shown");

  // The whole stream, exactly: a cursor move only where the next cell is not where the terminal's
  // cursor stands, an attribute only where it changes. Attribute 7 is the terminal's default
  // colours; another attribute keeps its own. A row that scrolls in needs no blanks drawn. At the
  // end: the cursor back where the port keeps it (column 39 of the bottom row), a fresh line (the
  // terminal's output processing sends the line end as CR CR LF), the cursor shown again.
  const std::string expected = std::string("\x1b[6n\x1b[c") +
                               "\x1b[2;3H\x1b[0mA\u263A\u266A\u2190\u2022 \u2302\u2591" +
                               "\x1b[3;39HT\x1b[0;93;44mA" + "\x1b[0m\x1b[10;1H\r\r\n" +
                               "\x1b[?25lEND" + "\x1b[39C\r\r\n\x1b[?25h";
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
  ASSERT_TRUE(terminal.ReadUntil("\x1b[6n"));
  terminal.Answer("\x1b[1;1R");
  terminal.Finish();
  std::string glyphs;  // the output without its escape sequences and row moves (CR, LF)
  const std::string& output = terminal.output();
  for (size_t at = output.find("\x1b[6n") + 4; at < output.size(); ++at) {
    if (output[at] == '\x1b') {
      while (at < output.size() && !(output[at] >= 0x40 && output[at] <= 0x7E && output[at] != '['))
        ++at;
      continue;
    }
    if (output[at] != '\r' && output[at] != '\n') glyphs.push_back(output[at]);
  }
  std::string expected;
  for (int byte = 0; byte < 256; ++byte) expected += Cp437Utf8(static_cast<uint8_t>(byte));
  EXPECT_EQ(glyphs, expected);
}

// How a terminal answers the cursor question, and where the port then puts the cursor.
struct QuestionCase {
  const char* terminal_type;  // TERM; nullptr: unset
  int answer_after_ms;        // -1: never
  const char* report;
};

TEST(ConsolePtyTest, TheCursorQuestionWaitsForTheTerminalOrFallsBackToTheBottomRow) {
  // A slow link: the answer comes late, yet it comes. Without an answer the limit passes.
  const QuestionCase kCases[] = {
      {"xterm", 0, "4,1 asked"},     {"xterm", 1000, "4,1 asked"}, {"xterm", -1, "0,9 asked"},
      {"dumb", -1, "0,9 not asked"}, {"", -1, "0,9 not asked"},    {nullptr, -1, "0,9 not asked"},
  };

  for (const QuestionCase& c : kCases) {
    PseudoTerminal terminal;
    terminal.Start(
        [&c] {
          if (c.terminal_type != nullptr) {
            setenv("TERM", c.terminal_type, 1);
          } else {
            unsetenv("TERM");
          }
          PosixConsolePort port;
          ScreenInfo info;
          const auto start = std::chrono::steady_clock::now();
          port.GetScreenInfo(1, &info);
          const auto waited = std::chrono::steady_clock::now() - start;
          port.GetScreenInfo(1, &info);  // asked once only
          const auto limit = std::chrono::milliseconds(PosixConsolePort::kQuestionLimitMs + 500);
          return std::to_string(info.cursor_x) + "," + std::to_string(info.cursor_y) +
                 (waited < limit ? "" : " too long");
        },
        true);
    if (c.answer_after_ms >= 0) {
      ASSERT_TRUE(terminal.ReadUntil("\x1b[c"));
      usleep(static_cast<useconds_t>(c.answer_after_ms) * 1000);
      terminal.Answer("\x1b[2;5R");
    }
    const ChildResult result = terminal.Finish();
    const bool asked = terminal.output().find("\x1b[6n\x1b[c") != std::string::npos;
    EXPECT_EQ(result.report + (asked ? " asked" : " not asked"), c.report)
        << (c.terminal_type ? c.terminal_type : "unset") << " " << c.answer_after_ms;
    EXPECT_LE(terminal.Count("\x1b[6n"), 1);
  }
}

TEST(ConsolePtyTest, KeysTypedAroundTheCursorAnswersAreKeptInOrder) {
  PseudoTerminal terminal;
  terminal.Start(
      [] {
        PosixConsolePort port;
        const ConsoleHandle keyboard = port.OpenKeyboard(kKeyboardOpen);
        ScreenInfo info;
        port.GetScreenInfo(1, &info);
        return std::to_string(info.cursor_x) + "," + std::to_string(info.cursor_y) + " " +
               ReadLineOfKeys(port, keyboard);
      },
      true);
  ASSERT_TRUE(terminal.ReadUntil("\x1b[c"));
  terminal.Send("x\x1b[2;5Ry\x1b[?1;2cz\r");
  EXPECT_EQ(terminal.Finish().report, "4,1 78 79 7a 0d ");
}

TEST(ConsolePtyTest, AnswersThatComeAfterTheLimitAreNoKeysAtThePause) {
  PseudoTerminal terminal;
  terminal.Start(
      [] {
        PosixConsolePort port;
        const ConsoleHandle keyboard = port.OpenKeyboard(kKeyboardOpen);
        ScreenInfo info;
        port.GetScreenInfo(1, &info);
        [[maybe_unused]] ssize_t ignored = write(1, "GAVE UP", 7);
        return std::to_string(info.cursor_x) + "," + std::to_string(info.cursor_y) + " " +
               ReadLineOfKeys(port, keyboard);
      },
      true);
  ASSERT_TRUE(terminal.ReadUntil("GAVE UP"));
  terminal.Send("\x1b[2;5R\x1b[?1;2ca\x1b[Ab\r");
  EXPECT_EQ(terminal.Finish().report, "0,9 61 00 62 0d ");
}

TEST(ConsolePtyTest, WithoutAPauseKeysTypedDuringTheQuestionGoBackToTheTerminal) {
  PseudoTerminal terminal;
  terminal.Start(
      [] {
        PosixConsolePort port;
        ScreenInfo info;
        port.GetScreenInfo(1, &info);
        const int tty = open("/dev/tty", O_RDONLY | O_NONBLOCK);
        std::string report = std::to_string(info.cursor_x) + "," + std::to_string(info.cursor_y);
        report += IsCooked(tty) ? " cooked " : " left raw ";
        char left[32] = {};
        report += std::string(left, static_cast<size_t>(std::max<ssize_t>(0, read(tty, left, 32))));
        return report;
      },
      true);
  ASSERT_TRUE(terminal.ReadUntil("\x1b[c"));
  // Keys before, between and after the answers: all of them, and nothing of the answers, in order.
  terminal.Send("ty\x1b[3;7Rp\x1b[?62;22ced");
  EXPECT_EQ(terminal.Finish().report, "6,2 cooked typed");
}

TEST(ConsolePtyTest, NoCursorQueryWhileKeysAreWaiting) {
  PseudoTerminal terminal;
  terminal.Start(
      [] {
        [[maybe_unused]] ssize_t ignored = write(1, "WAITING", 7);
        usleep(300 * 1000);
        PosixConsolePort port;
        ScreenInfo info;
        port.GetScreenInfo(1, &info);
        const int tty = open("/dev/tty", O_RDONLY | O_NONBLOCK);
        char left[16] = {};
        return std::to_string(info.cursor_x) + "," + std::to_string(info.cursor_y) + " " +
               std::string(left, static_cast<size_t>(std::max<ssize_t>(0, read(tty, left, 16))));
      },
      true);
  ASSERT_TRUE(terminal.ReadUntil("WAITING"));
  terminal.Send("ahead");  // typed ahead, no Enter yet
  EXPECT_EQ(terminal.Finish().report, "0,9 ahead");
  EXPECT_EQ(terminal.Count("\x1b[6n"), 0);
}

TEST(ConsolePtyTest, TheCursorStaysInsideATerminalThatBecameSmaller) {
  PseudoTerminal terminal;
  terminal.Start(
      [] {
        PosixConsolePort port;
        ScreenInfo info;
        port.GetScreenInfo(1, &info);
        [[maybe_unused]] ssize_t ignored = write(1, "ASKED", 5);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (info.width != 20 && std::chrono::steady_clock::now() < deadline) {
          usleep(10 * 1000);
          port.GetScreenInfo(1, &info);
        }
        return std::to_string(info.cursor_x) + "," + std::to_string(info.cursor_y) + " " +
               std::to_string(info.width) + "x" + std::to_string(info.height);
      },
      true);
  ASSERT_TRUE(terminal.ReadUntil("\x1b[6n"));
  terminal.Answer("\x1b[9;35R");  // column 34, row 8 of 40 x 10
  ASSERT_TRUE(terminal.ReadUntil("ASKED"));
  terminal.Resize(20, 5);
  EXPECT_EQ(terminal.Finish().report, "19,4 20x5");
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
        port.PeekInput(keyboard, &record, &available);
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
  const Cell cell{'x', 0x1E};  // colours of its own, put back at the end
  port.WriteRow(1, &cell, 1, 0, 0);
  port.SetCursorInfo(1, CursorInfo{25, false});
  InputRecord record;
  bool available = false;
  port.PeekInput(keyboard, &record, &available);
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
  if (!terminal.ReadUntil("\x1b[6n")) return -1;
  terminal.Answer("\x1b[1;1R");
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

// Where the run leaves the cursor, and whether the end writes a fresh line for the shell.
struct EndingCase {
  int cursor_x;
  int cursor_y;
  const char* ending;
};

TEST(ConsolePtyTest, TheFreshLineAtTheEndOnlyWhereTheCursorIsNotAtTheStartOfAnEmptyRow) {
  const EndingCase kCases[] = {
      {3, 2, "abc\r\r\n"},    // after the text: a fresh line
      {0, 3, "abc\r\r\n"},    // at the start of the next row (an error ending): the cursor goes
                              // there, nothing more
      {0, 2, "abc\r\r\r\n"},  // at the start of the row drawn on: a fresh line below it
  };
  for (const EndingCase& c : kCases) {
    PseudoTerminal terminal;
    terminal.Start(
        [&c] {
          PosixConsolePort port;
          const Cell cells[] = {{'a', 7}, {'b', 7}, {'c', 7}};
          port.WriteRow(1, cells, 3, 0, 2);
          port.SetCursorPosition(1, c.cursor_x, c.cursor_y);
          PosixProcessPort(0, nullptr).Exit(0);
          return std::string();
        },
        true);
    ASSERT_TRUE(terminal.ReadUntil("\x1b[c"));
    terminal.Answer("\x1b[3;1R");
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

  // SIGTSTP: put back, stop (an orphaned process group, as here, is not stopped), take up again;
  // the shell drew meanwhile, so the cursor is asked again.
  kill(terminal.child(), SIGTSTP);
  ASSERT_TRUE(terminal.ReadUntil("\x1b[6n", 2));
  EXPECT_NE(terminal.output().find("READY\x1b[0m\r\r\n\x1b[?25h\x1b[?25l"), std::string::npos)
      << testing::PrintToString(terminal.output());
  terminal.Answer("\x1b[5;3R");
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
  ASSERT_TRUE(terminal.ReadUntil("\x1b[6n", 3)) << testing::PrintToString(terminal.output());
  terminal.Answer("\x1b[6;4R");
  usleep(100 * 1000);
  EXPECT_TRUE(IsRaw(side));
  terminal.Send("ab\r");
  EXPECT_EQ(terminal.Finish().report, "61 62 0d 3,5");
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
          InputRecord record;
          bool available = false;
          port.PeekInput(keyboard, &record, &available);  // the pause: raw from here on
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

}  // namespace
}  // namespace dunrovik
