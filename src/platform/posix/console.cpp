// Map: handles and modes; the screen (follow, draw, redraw); the keyboard calls over
// TerminalKeyboard.
#include "platform/posix/console.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <string_view>

#include "platform/posix/terminal_character_set.h"
#include "platform/posix/terminal_sequences.h"

namespace dunrovik {
namespace {

// A terminal that tells no size (a serial console reports 0 x 0) counts as the classic one.
constexpr int kFallbackWidth = 80;
constexpr int kFallbackHeight = 24;

}  // namespace

// ---- handles and modes ----

bool PosixConsolePort::IsConsole(ConsoleHandle handle) {
  if (handle < 0 || handle > INT32_MAX) return false;
  const int fd = static_cast<int>(handle);
  if (fd > 2) return isatty(fd) == 1;
  if (standard_terminal_[fd] < 0) standard_terminal_[fd] = isatty(fd) == 1 ? 1 : 0;
  return standard_terminal_[fd] == 1;
}

bool PosixConsolePort::SetMode(ConsoleHandle handle, uint32_t /*mode*/) {
  // Output needs no mode (cells are placed by the stream) and the keyboard goes raw at the pause.
  return IsConsole(handle);
}

// A terminal has no sharing to ask for: the open is the same whatever is asked.
ConsoleHandle PosixConsolePort::OpenKeyboard(const DeviceOpen&) {
  const int fd = keyboard_.Open();
  return fd >= 0 ? fd : kInvalidConsoleHandle;
}

void PosixConsolePort::CloseHandle(ConsoleHandle handle) {
  // Only the keyboard is the port's own; standard handles stay open.
  if (keyboard_.IsOpen(handle)) keyboard_.Close();
}

// ---- screen ----

bool PosixConsolePort::Follow(ConsoleHandle handle, TerminalRole* role) {
  if (!IsConsole(handle)) return false;
  const int fd = static_cast<int>(handle);
  *role = RoleOf(fd);
  if (*role == TerminalRole::kBackground) return false;
  winsize size = {};
  ioctl(fd, TIOCGWINSZ, &size);
  // In line input a continue or a new size is met where a key is awaited (RedrawLine).
  if (!line_input_begun_) FollowChanges();
  stream_.SetSize(size.ws_col > 0 ? size.ws_col : kFallbackWidth,
                  size.ws_row > 0 ? size.ws_row : kFallbackHeight);
  return true;
}

// Keys typed while the run draws on its own terminal wait unechoed for the pause or the next
// program.
bool PosixConsolePort::ReadyToDraw(ConsoleHandle handle) {
  TerminalRole role = TerminalRole::kOther;
  if (!Follow(handle, &role)) return false;
  const int fd = static_cast<int>(handle);
  if (role == TerminalRole::kForeground) EnterQuietKeyboard(fd);
  if (fd != screen_fd_) stream_.SetEncoding(GlyphEncodingOf(fd));
  screen_fd_ = fd;
  return true;
}

// While the run draws, the drawing goes on from the start of a fresh row after a continue (the
// shell may have drawn meanwhile); a new size only moves the rows (ScreenStream::SetSize).
void PosixConsolePort::FollowChanges() {
  TakeResized();
  const Resumed resumed = TakeResumed();
  if (resumed != Resumed::kNo) stream_.StartFreshRow(resumed == Resumed::kWhereLeft);
}

// In line input, after a continue or a new size the line being typed (the prompt and the keys so
// far) is drawn again from a fresh row, and line input hears of it before the next key.
void PosixConsolePort::RedrawLine() {
  const Resumed resumed = TakeResumed();
  const bool resized = TakeResized();
  if ((resumed == Resumed::kNo && !resized) || screen_fd_ < 0 || !ReadyToDraw(screen_fd_)) return;
  std::string out;
  stream_.RedrawLine(resumed != Resumed::kAtFreshRow, &out);
  Draw(screen_fd_, out);
  InputRecord redrawn;
  redrawn.line_redrawn = true;
  keyboard_.events().push_front(redrawn);
}

bool PosixConsolePort::GetScreenInfo(ConsoleHandle handle, ScreenInfo* info) {
  TerminalRole role = TerminalRole::kOther;
  if (!Follow(handle, &role)) return false;
  *info = ScreenInfo{stream_.width(), stream_.height(), stream_.cursor_x(), stream_.cursor_y()};
  return true;
}

void PosixConsolePort::PublishClosing(int fd) {
  const std::string closing = stream_.Closing();
  RecordClosing(fd, closing.data(), closing.size());
}

bool PosixConsolePort::Draw(int fd, const std::string& bytes) {
  PublishClosing(fd);
  return bytes.empty() || WriteToTerminal(fd, bytes.data(), bytes.size());
}

void PosixConsolePort::ShowCursor() {
  if (screen_fd_ < 0 || !ReadyToDraw(screen_fd_)) return;
  std::string out;
  stream_.ShowCursor(&out);
  if (!out.empty()) Draw(screen_fd_, out);
}

bool PosixConsolePort::WriteRow(ConsoleHandle handle, const Cell* cells, int count, int x, int y) {
  if (cells == nullptr || count < 0 || !ReadyToDraw(handle)) return false;
  std::string out;
  return stream_.WriteRow(cells, count, x, y, &out) && Draw(static_cast<int>(handle), out);
}

bool PosixConsolePort::ScrollUp(ConsoleHandle handle, int /*width*/, int /*height*/, Cell fill) {
  // The terminal's own size decides: its whole screen moves up, whatever the caller last saw.
  if (!ReadyToDraw(handle)) return false;
  std::string out;
  stream_.ScrollUp(fill, &out);
  return Draw(static_cast<int>(handle), out);
}

bool PosixConsolePort::SetCursorPosition(ConsoleHandle handle, int x, int y) {
  // The terminal's cursor follows when the next cells are drawn or a key is awaited.
  if (!ReadyToDraw(handle) || !stream_.SetCursor(x, y)) return false;
  PublishClosing(static_cast<int>(handle));
  return true;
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
  const std::string_view show = info.visible ? sequences::kShowCursor : sequences::kHideCursor;
  return WriteToTerminal(static_cast<int>(handle), show.data(), show.size());
}

// ---- keyboard ----

void PosixConsolePort::BeginLineInput(ConsoleHandle keyboard) {
  if (!line_input_begun_) {
    line_input_begun_ = true;
    stream_.StartInput();
    if (at_pause_ != nullptr) at_pause_();
  }
  if (!keyboard_.IsOpen(keyboard)) return;
  keyboard_.GoRaw();
  ShowCursor();
}

bool PosixConsolePort::PeekInput(ConsoleHandle keyboard, InputRecord* record, bool* available) {
  if (!keyboard_.IsOpen(keyboard)) return false;
  *available = !keyboard_.events().empty();
  if (*available) *record = keyboard_.events().front();
  return true;
}

bool PosixConsolePort::ReadInput(ConsoleHandle keyboard, InputRecord* record) {
  if (!keyboard_.IsOpen(keyboard)) return false;
  while (!keyboard_.Ended() && keyboard_.events().empty()) keyboard_.Pump(-1);
  if (keyboard_.events().empty()) return false;
  *record = keyboard_.events().front();
  keyboard_.events().pop_front();
  return true;
}

bool PosixConsolePort::InputEnded(ConsoleHandle keyboard) {
  return !keyboard_.IsOpen(keyboard) || keyboard_.Ended();
}

void PosixConsolePort::WaitForInput(ConsoleHandle keyboard) {
  if (!keyboard_.IsOpen(keyboard)) return;
  keyboard_.GoRaw();  // not yet, when the pause began in the background
  const StopsHeld held;
  RedrawLine();
  ShowCursor();
  if (keyboard_.events().empty()) keyboard_.Pump(-1, held.outside());
}

}  // namespace dunrovik
