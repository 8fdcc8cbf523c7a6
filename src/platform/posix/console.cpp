#include "platform/posix/console.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string_view>

#include "platform/posix/terminal_restore.h"
#include "terminal/cp437.h"

namespace dunrovik {
namespace {

constexpr int kFallbackWidth = 80;
constexpr int kFallbackHeight = 24;

// Writes all bytes, waiting out interruptions and a full non-blocking descriptor.
bool SendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<size_t>(written));
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else if (written < 0 && errno == EAGAIN) {
      pollfd out = {fd, POLLOUT, 0};
      if (poll(&out, 1, 1000) <= 0) return false;
    } else {
      return false;
    }
  }
  return true;
}

void AppendNumber(std::string* out, int value) {
  out->append(std::to_string(value));
}

// CUP: 1-based row;column.
void AppendCursorMove(std::string* out, int x, int y) {
  out->append("\x1b[");
  AppendNumber(out, y + 1);
  out->push_back(';');
  AppendNumber(out, x + 1);
  out->push_back('H');
}

// Windows colour bits (blue 1, green 2, red 4, intensity 8) as an ANSI colour index (red 1,
// green 2, blue 4).
int AnsiColour(int windows_colour) {
  return ((windows_colour & 1) << 2) | (windows_colour & 2) | ((windows_colour & 4) >> 2);
}

// The console's default attribute (light grey on black) stands for the terminal's own default
// colours, so the tool's cells look like any other program's output on every terminal theme.
constexpr uint16_t kDefaultAttribute = 7;

// SGR for a Windows attribute: the terminal's defaults for the default attribute; otherwise the
// foreground in the low nibble, the background in the next one.
void AppendAttribute(std::string* out, uint16_t attribute) {
  if (attribute == kDefaultAttribute) {
    out->append("\x1b[0m");
    return;
  }
  const int foreground = attribute & 0x0F;
  const int background = (attribute >> 4) & 0x0F;
  out->append("\x1b[0;");
  AppendNumber(out, ((foreground & 8) ? 90 : 30) + AnsiColour(foreground));
  out->push_back(';');
  AppendNumber(out, ((background & 8) ? 100 : 40) + AnsiColour(background));
  out->push_back('m');
}

void AppendCells(std::string* out, const Cell* cells, int count) {
  for (int i = 0; i < count; ++i) {
    if (i == 0 || cells[i].attribute != cells[i - 1].attribute) {
      AppendAttribute(out, cells[i].attribute);
    }
    out->append(Cp437Utf8(cells[i].character));
  }
}

// True when `fd` is the controlling terminal (the one /dev/tty stands for), which is where the
// answer to a request sent on `fd` arrives.
bool IsControllingTerminal(int fd) {
  const pid_t session = getsid(0);
  return session >= 0 && tcgetsid(fd) == session;
}

}  // namespace

PosixConsolePort::~PosixConsolePort() {
  CloseTty();
}

// ---- handles and modes ----

bool PosixConsolePort::IsConsole(ConsoleHandle handle) {
  return handle >= 0 && handle <= INT32_MAX && isatty(static_cast<int>(handle)) == 1;
}

bool PosixConsolePort::SetMode(ConsoleHandle handle, uint32_t /*mode*/) {
  // Output needs no mode (cells are placed explicitly) and the keyboard goes raw when it opens.
  return IsConsole(handle);
}

bool PosixConsolePort::IsKeyboard(ConsoleHandle handle) const {
  return keyboard_open_ && handle == tty_fd_;
}

bool PosixConsolePort::OpenTty() {
  if (tty_fd_ >= 0) return true;
  tty_fd_ = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  return tty_fd_ >= 0;
}

ConsoleHandle PosixConsolePort::OpenKeyboard() {
  if (!OpenTty() || !EnterRawMode()) return kInvalidConsoleHandle;
  keyboard_open_ = true;
  input_ended_ = false;
  return tty_fd_;
}

void PosixConsolePort::CloseHandle(ConsoleHandle handle) {
  // Only the keyboard is the port's own; standard handles stay open.
  if (IsKeyboard(handle)) CloseTty();
}

void PosixConsolePort::CloseTty() {
  if (tty_fd_ < 0) return;
  LeaveRawMode();
  close(tty_fd_);
  tty_fd_ = -1;
  keyboard_open_ = false;
  queue_.clear();
}

bool PosixConsolePort::EnterRawMode() {
  if (raw_) return true;
  termios modes;
  if (tcgetattr(tty_fd_, &modes) != 0) return false;
  RecordTerminalModes(tty_fd_, modes);
  modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  modes.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP | BRKINT);
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  if (tcsetattr(tty_fd_, TCSANOW, &modes) != 0) {
    RestoreTerminalModes();
    return false;
  }
  raw_ = true;
  return true;
}

void PosixConsolePort::LeaveRawMode() {
  if (!raw_) return;
  RestoreTerminalModes();
  raw_ = false;
}

// ---- screen ----

bool PosixConsolePort::Screen(ConsoleHandle handle, ScreenInfo* info) {
  if (!IsConsole(handle)) return false;
  const int fd = static_cast<int>(handle);
  winsize size = {};
  ioctl(fd, TIOCGWINSZ, &size);
  info->width = size.ws_col > 0 ? size.ws_col : kFallbackWidth;
  info->height = size.ws_row > 0 ? size.ws_row : kFallbackHeight;
  if (!cursor_known_) LearnCursor(fd, info->height);
  cursor_x_ = std::clamp(cursor_x_, 0, info->width - 1);
  cursor_y_ = std::clamp(cursor_y_, 0, info->height - 1);
  info->cursor_x = cursor_x_;
  info->cursor_y = cursor_y_;
  return true;
}

void PosixConsolePort::LearnCursor(int fd, int height) {
  cursor_known_ = true;
  int column = 0;
  int row = 0;
  if (AskCursorPosition(fd, &column, &row)) {
    cursor_x_ = column - 1;
    cursor_y_ = row - 1;
  } else {
    cursor_x_ = 0;  // no answer: the start of the bottom row, where a shell prompt usually is
    cursor_y_ = height - 1;
  }
}

// Sends a cursor position request to the terminal on `fd` and reads the answer from the
// controlling terminal (the same device), keeping any keys typed ahead for the keyboard.
bool PosixConsolePort::AskCursorPosition(int fd, int* column, int* row) {
  if (!IsControllingTerminal(fd) || !OpenTty()) return false;
  const bool was_raw = raw_;
  if (!EnterRawMode()) return false;
  bool answered = false;
  std::string bytes;
  if (SendAll(fd, "\x1b[6n")) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline =
        Clock::now() + std::chrono::milliseconds(kCursorReportWaitMs);
    for (auto left = deadline - Clock::now(); !answered && left > Clock::duration::zero();
         left = deadline - Clock::now()) {
      const auto left_ms = std::chrono::duration_cast<std::chrono::milliseconds>(left).count();
      if (!ReadKeyboard(static_cast<int>(left_ms) + 1, &bytes)) break;
      answered = TakeCursorReport(&bytes, row, column);
    }
  }
  Decode(bytes);
  if (decoder_.HasPartial()) decoder_.Finish(&queue_);
  if (!was_raw) LeaveRawMode();
  return answered;
}

bool PosixConsolePort::GetScreenInfo(ConsoleHandle handle, ScreenInfo* info) {
  return Screen(handle, info);
}

bool PosixConsolePort::WriteRow(ConsoleHandle handle, const Cell* cells, int count, int x, int y) {
  ScreenInfo screen;
  if (cells == nullptr || count < 0 || !Screen(handle, &screen)) return false;
  if (y < 0 || y >= screen.height || x >= screen.width) return false;
  const int first = std::max(0, -x);
  const int end = std::min(count, screen.width - x);
  if (first >= end) return true;
  std::string out;
  AppendCursorMove(&out, x + first, y);
  AppendCells(&out, cells + first, end - first);
  AppendCursorMove(&out, cursor_x_, cursor_y_);
  RecordTerminalColours(static_cast<int>(handle));
  return SendAll(static_cast<int>(handle), out);
}

bool PosixConsolePort::ScrollUp(ConsoleHandle handle, int /*width*/, int /*height*/, Cell fill) {
  // The terminal's own size decides: its whole screen moves up, whatever the caller last saw.
  ScreenInfo screen;
  if (!Screen(handle, &screen)) return false;
  std::string out;
  // A terminal that erases in the current colour uses it for the row that scrolls in: the default
  // background for the default attribute.
  AppendAttribute(&out, fill.attribute);
  AppendCursorMove(&out, 0, screen.height - 1);
  out.push_back('\n');
  AppendCursorMove(&out, 0, screen.height - 1);
  const std::string_view glyph = Cp437Utf8(fill.character);
  for (int column = 0; column < screen.width; ++column) out.append(glyph);
  AppendCursorMove(&out, cursor_x_, cursor_y_);
  RecordTerminalColours(static_cast<int>(handle));
  return SendAll(static_cast<int>(handle), out);
}

bool PosixConsolePort::SetCursorPosition(ConsoleHandle handle, int x, int y) {
  ScreenInfo screen;
  if (!Screen(handle, &screen)) return false;
  if (x < 0 || x >= screen.width || y < 0 || y >= screen.height) return false;
  cursor_x_ = x;
  cursor_y_ = y;
  std::string out;
  AppendCursorMove(&out, x, y);
  return SendAll(static_cast<int>(handle), out);
}

bool PosixConsolePort::GetCursorInfo(ConsoleHandle handle, CursorInfo* info) {
  if (!IsConsole(handle)) return false;
  info->size = kCursorSize;
  info->visible = cursor_visible_;
  return true;
}

bool PosixConsolePort::SetCursorInfo(ConsoleHandle handle, const CursorInfo& info) {
  if (!IsConsole(handle)) return false;
  cursor_visible_ = info.visible;
  RecordCursorHidden(static_cast<int>(handle), !info.visible);
  return SendAll(static_cast<int>(handle), info.visible ? "\x1b[?25h" : "\x1b[?25l");
}

void PosixConsolePort::Beep() {
  for (int fd : {1, 2, tty_fd_}) {
    if (IsConsole(fd)) {
      SendAll(fd, "\a");
      return;
    }
  }
}

// ---- keyboard ----

bool PosixConsolePort::ReadKeyboard(int timeout_ms, std::string* bytes) {
  pollfd in = {tty_fd_, POLLIN, 0};
  const int ready = poll(&in, 1, timeout_ms);
  if (ready == 0 || (ready < 0 && errno == EINTR)) return false;
  if (ready < 0) {
    input_ended_ = true;
    return false;
  }
  char buffer[256];
  const ssize_t count = read(tty_fd_, buffer, sizeof buffer);
  if (count > 0) {
    bytes->append(buffer, static_cast<size_t>(count));
    return true;
  }
  // End of file, a hang-up (EIO) or another failure: no key will ever come.
  if (count == 0 || (errno != EAGAIN && errno != EINTR)) input_ended_ = true;
  return false;
}

void PosixConsolePort::Decode(const std::string& bytes) {
  decoder_.Feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &queue_);
}

void PosixConsolePort::Pump(int timeout_ms) {
  if (input_ended_) return;
  std::string bytes;
  if (!ReadKeyboard(timeout_ms, &bytes)) return;
  Decode(bytes);
  while (decoder_.HasPartial()) {
    bytes.clear();
    if (!ReadKeyboard(kSequenceWaitMs, &bytes)) {
      decoder_.Finish(&queue_);
      break;
    }
    Decode(bytes);
  }
}

bool PosixConsolePort::PeekInput(ConsoleHandle keyboard, InputRecord* record, bool* available) {
  if (!IsKeyboard(keyboard)) return false;
  if (queue_.empty()) Pump(0);
  *available = !queue_.empty();
  if (*available) *record = queue_.front();
  return true;
}

bool PosixConsolePort::ReadInput(ConsoleHandle keyboard, InputRecord* record) {
  if (!IsKeyboard(keyboard)) return false;
  while (queue_.empty() && !input_ended_) Pump(-1);
  if (queue_.empty()) return false;
  *record = queue_.front();
  queue_.pop_front();
  return true;
}

bool PosixConsolePort::InputEnded(ConsoleHandle keyboard) {
  return !IsKeyboard(keyboard) || (queue_.empty() && input_ended_);
}

void PosixConsolePort::WaitForInput(ConsoleHandle keyboard) {
  if (!IsKeyboard(keyboard) || !queue_.empty()) return;
  Pump(-1);
}

}  // namespace dunrovik
