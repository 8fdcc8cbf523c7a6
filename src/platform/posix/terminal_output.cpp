// Map: which descriptors are terminals; follow and draw; the port's screen calls; line input
// (redraw, the cursor shown).
#include "platform/posix/terminal_output.h"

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

// ---- which descriptors are terminals ----

bool TerminalOutput::IsTerminal(int fd) {
  if (fd < 0) return false;
  if (fd > 2) return isatty(fd) == 1;
  if (standard_terminal_[fd] < 0) standard_terminal_[fd] = isatty(fd) == 1 ? 1 : 0;
  return standard_terminal_[fd] == 1;
}

// ---- follow and draw ----

bool TerminalOutput::Follow(int fd, TerminalRole* role) {
  if (!IsTerminal(fd)) return false;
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
bool TerminalOutput::ReadyToDraw(int fd) {
  TerminalRole role = TerminalRole::kOther;
  if (!Follow(fd, &role)) return false;
  if (role == TerminalRole::kForeground) EnterQuietKeyboard(fd);
  if (fd != screen_fd_) stream_.SetEncoding(GlyphEncodingOf(fd));
  screen_fd_ = fd;
  return true;
}

// While the run draws, the drawing goes on from the start of a fresh row after a continue (the
// shell may have drawn meanwhile); a new size only moves the rows (ScreenStream::SetSize).
void TerminalOutput::FollowChanges() {
  TakeResized();
  const Resumed resumed = TakeResumed();
  if (resumed != Resumed::kNo) stream_.StartFreshRow(resumed == Resumed::kWhereLeft);
}

void TerminalOutput::PublishClosing(int fd) {
  const std::string closing = stream_.Closing();
  RecordClosing(fd, closing.data(), closing.size());
}

bool TerminalOutput::Draw(int fd, const std::string& bytes) {
  PublishClosing(fd);
  return bytes.empty() || WriteToTerminal(fd, bytes.data(), bytes.size());
}

// ---- the port's screen calls ----

bool TerminalOutput::GetInfo(int fd, ScreenInfo* info) {
  TerminalRole role = TerminalRole::kOther;
  if (!Follow(fd, &role)) return false;
  *info = ScreenInfo{stream_.width(), stream_.height(), stream_.cursor_x(), stream_.cursor_y()};
  return true;
}

bool TerminalOutput::WriteRow(int fd, const Cell* cells, int count, int x, int y) {
  if (!ReadyToDraw(fd)) return false;
  std::string out;
  return stream_.WriteRow(cells, count, x, y, &out) && Draw(fd, out);
}

// The terminal's own size decides: its whole screen moves up, whatever the caller last saw.
bool TerminalOutput::ScrollUp(int fd, Cell fill) {
  if (!ReadyToDraw(fd)) return false;
  std::string out;
  stream_.ScrollUp(fill, &out);
  return Draw(fd, out);
}

// The terminal's cursor follows when the next cells are drawn or a key is awaited.
bool TerminalOutput::SetCursor(int fd, int x, int y) {
  if (!ReadyToDraw(fd) || !stream_.SetCursor(x, y)) return false;
  PublishClosing(fd);
  return true;
}

bool TerminalOutput::SetCursorVisible(int fd, bool visible) {
  if (!IsTerminal(fd) || !MayUseTerminal(fd)) return false;
  cursor_visible_ = visible;
  RecordCursorHidden(fd, !visible);
  const std::string_view show = visible ? sequences::kShowCursor : sequences::kHideCursor;
  return WriteToTerminal(fd, show.data(), show.size());
}

// ---- line input ----

void TerminalOutput::StartInput() {
  line_input_begun_ = true;
  stream_.StartInput();
}

// The line being typed is the prompt and the keys so far.
bool TerminalOutput::RedrawLine() {
  const Resumed resumed = TakeResumed();
  const bool resized = TakeResized();
  if ((resumed == Resumed::kNo && !resized) || screen_fd_ < 0 || !ReadyToDraw(screen_fd_)) {
    return false;
  }
  std::string out;
  stream_.RedrawLine(resumed != Resumed::kAtFreshRow, &out);
  Draw(screen_fd_, out);
  return true;
}

void TerminalOutput::ShowCursor() {
  if (screen_fd_ < 0 || !ReadyToDraw(screen_fd_)) return;
  std::string out;
  stream_.ShowCursor(&out);
  if (!out.empty()) Draw(screen_fd_, out);
}

}  // namespace dunrovik
