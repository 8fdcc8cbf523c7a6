#include "platform/posix/console.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <string_view>

#include "platform/posix/terminal_restore.h"
#include "terminal/cp437.h"

namespace dunrovik {
namespace {

constexpr int kFallbackWidth = 80;
constexpr int kFallbackHeight = 24;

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

}  // namespace

PosixConsolePort::~PosixConsolePort() {
  CloseTty();
}

// ---- handles and modes ----

bool PosixConsolePort::IsConsole(ConsoleHandle handle) {
  return handle >= 0 && handle <= INT32_MAX && isatty(static_cast<int>(handle)) == 1;
}

bool PosixConsolePort::SetMode(ConsoleHandle handle, uint32_t /*mode*/) {
  // Output needs no mode (cells are placed explicitly) and the keyboard goes raw while the tool
  // reads keys.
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

// A terminal has no sharing to ask for: the open is the same whatever is asked.
ConsoleHandle PosixConsolePort::OpenKeyboard(const DeviceOpen&) {
  if (!OpenTty()) return kInvalidConsoleHandle;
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

bool PosixConsolePort::KeyboardInForeground() const {
  return RoleOf(tty_fd_) == TerminalRole::kForeground;
}

// ---- screen ----

bool PosixConsolePort::Screen(ConsoleHandle handle, ScreenInfo* info) {
  if (!IsConsole(handle)) return false;
  const int fd = static_cast<int>(handle);
  if (RoleOf(fd) == TerminalRole::kBackground) return false;
  screen_fd_ = fd;
  winsize size = {};
  ioctl(fd, TIOCGWINSZ, &size);
  info->width = size.ws_col > 0 ? size.ws_col : kFallbackWidth;
  info->height = size.ws_row > 0 ? size.ws_row : kFallbackHeight;
  if (TakeResumed()) cursor_known_ = false;
  if (!cursor_known_) LearnCursor(fd, info->height);
  // A terminal that became smaller keeps the cursor inside.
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

bool PosixConsolePort::KeysWaiting() const {
  int count = 0;
  return ioctl(tty_fd_, FIONREAD, &count) == 0 && count > 0;
}

// Sends a cursor position request to the terminal on `fd` and reads the answer from the keyboard
// (the same device, as `fd` is the controlling terminal). Keys already waiting belong to whoever
// reads next (the shell): no request is sent then, as the answer would queue up behind them.
bool PosixConsolePort::AskCursorPosition(int fd, int* column, int* row) {
  if (RoleOf(fd) != TerminalRole::kForeground || !OpenTty()) return false;
  const bool was_raw = InRawMode();
  if (!EnterRawMode(tty_fd_)) return false;
  bool answered = false;
  if (!KeysWaiting() && WriteToTerminal(fd, "\x1b[6n", 4)) answered = ReadCursorReport(row, column);
  if (!was_raw) LeaveRawMode();
  return answered;
}

// Reads byte by byte up to the end of the answer, so keys typed after it stay in the terminal's
// queue. Keys typed before it are kept for the keyboard.
bool PosixConsolePort::ReadCursorReport(int* row, int* column) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kCursorReportWaitMs);
  bool answered = false;
  std::string bytes;
  for (auto left = deadline - Clock::now();
       !answered && !input_ended_ && left > Clock::duration::zero();
       left = deadline - Clock::now()) {
    const auto left_ms = std::chrono::duration_cast<std::chrono::milliseconds>(left).count();
    const int byte = ReadKeyboardByte(static_cast<int>(left_ms) + 1);
    if (byte < 0) continue;
    bytes.push_back(static_cast<char>(byte));
    answered = TakeCursorReport(&bytes, row, column);
  }
  Decode(bytes);
  if (decoder_.HasPartial()) decoder_.Finish(&queue_);
  return answered;
}

bool PosixConsolePort::GetScreenInfo(ConsoleHandle handle, ScreenInfo* info) {
  return Screen(handle, info);
}

bool PosixConsolePort::Draw(ConsoleHandle handle, const std::string& bytes) {
  const int fd = static_cast<int>(handle);
  RecordDrawing(fd);
  return WriteToTerminal(fd, bytes.data(), bytes.size());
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
  return Draw(handle, out);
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
  return Draw(handle, out);
}

bool PosixConsolePort::SetCursorPosition(ConsoleHandle handle, int x, int y) {
  ScreenInfo screen;
  if (!Screen(handle, &screen)) return false;
  if (x < 0 || x >= screen.width || y < 0 || y >= screen.height) return false;
  cursor_x_ = x;
  cursor_y_ = y;
  std::string out;
  AppendCursorMove(&out, x, y);
  return Draw(handle, out);
}

bool PosixConsolePort::GetCursorInfo(ConsoleHandle handle, CursorInfo* info) {
  if (!IsConsole(handle)) return false;
  info->size = kCursorSize;
  info->visible = cursor_visible_;
  return true;
}

bool PosixConsolePort::SetCursorInfo(ConsoleHandle handle, const CursorInfo& info) {
  if (!IsConsole(handle) || !MayUseTerminal(static_cast<int>(handle))) return false;
  cursor_visible_ = info.visible;
  RecordCursorHidden(static_cast<int>(handle), !info.visible);
  const std::string_view show = info.visible ? "\x1b[?25h" : "\x1b[?25l";
  return WriteToTerminal(static_cast<int>(handle), show.data(), show.size());
}

// ---- keyboard ----

void PosixConsolePort::StartPause() {
  if (!pause_started_) {
    pause_started_ = true;
    if (at_pause_ != nullptr) at_pause_();
  }
  if (!input_ended_ && KeyboardInForeground()) EnterRawMode(tty_fd_);
}

void PosixConsolePort::CatchUpAfterStop() {
  ScreenInfo screen;
  if (screen_fd_ >= 0) Screen(screen_fd_, &screen);
}

int PosixConsolePort::ReadKeyboardByte(int timeout_ms, const sigset_t* wait_mask) {
  pollfd in = {tty_fd_, POLLIN, 0};
  timespec timeout = {timeout_ms / 1000, (timeout_ms % 1000) * 1000000L};
  const int ready = ppoll(&in, 1, timeout_ms < 0 ? nullptr : &timeout, wait_mask);
  if (ready == 0 || (ready < 0 && errno == EINTR)) return -1;
  if (ready < 0) {
    input_ended_ = true;
    return -1;
  }
  uint8_t byte = 0;
  const ssize_t count = read(tty_fd_, &byte, 1);
  if (count == 1) return byte;
  // End of file, a hang-up (EIO) or another failure: no key will ever come.
  if (count == 0 || (errno != EAGAIN && errno != EINTR)) input_ended_ = true;
  return -1;
}

void PosixConsolePort::Decode(const std::string& bytes) {
  decoder_.Feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &queue_);
}

void PosixConsolePort::Pump(int timeout_ms, const sigset_t* wait_mask) {
  if (input_ended_ || !KeyboardInForeground()) return;
  int byte = ReadKeyboardByte(timeout_ms, wait_mask);
  if (byte < 0) return;
  Decode(std::string(1, static_cast<char>(byte)));
  while (decoder_.HasPartial()) {
    byte = ReadKeyboardByte(kSequenceWaitMs);
    if (byte < 0) {
      decoder_.Finish(&queue_);
      break;
    }
    Decode(std::string(1, static_cast<char>(byte)));
  }
}

bool PosixConsolePort::PeekInput(ConsoleHandle keyboard, InputRecord* record, bool* available) {
  if (!IsKeyboard(keyboard)) return false;
  StartPause();
  if (queue_.empty()) Pump(0);
  *available = !queue_.empty();
  if (*available) *record = queue_.front();
  return true;
}

bool PosixConsolePort::ReadInput(ConsoleHandle keyboard, InputRecord* record) {
  if (!IsKeyboard(keyboard)) return false;
  StartPause();
  while (queue_.empty() && !InputEnded(keyboard)) Pump(-1);
  if (queue_.empty()) return false;
  *record = queue_.front();
  queue_.pop_front();
  return true;
}

bool PosixConsolePort::InputEnded(ConsoleHandle keyboard) {
  if (!IsKeyboard(keyboard)) return true;
  return queue_.empty() && (input_ended_ || !KeyboardInForeground());
}

void PosixConsolePort::WaitForInput(ConsoleHandle keyboard) {
  if (!IsKeyboard(keyboard)) return;
  StartPause();
  // A stop and continue between the catching up and the wait must still end the wait: the
  // signals that report them are held back until the wait itself lets them in.
  sigset_t stops;
  sigset_t outside;
  sigemptyset(&stops);
  sigaddset(&stops, SIGTSTP);
  sigaddset(&stops, SIGCONT);
  sigprocmask(SIG_BLOCK, &stops, &outside);
  CatchUpAfterStop();
  if (queue_.empty()) Pump(-1, &outside);
  sigprocmask(SIG_SETMASK, &outside, nullptr);
}

}  // namespace dunrovik
