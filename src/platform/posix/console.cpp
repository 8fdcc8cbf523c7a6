#include "platform/posix/console.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "platform/posix/terminal_restore.h"
#include "platform/posix/terminal_sequences.h"
#include "terminal/glyph_encoding.h"

namespace dunrovik {
namespace {

// A terminal that tells no size (a serial console reports 0 x 0) counts as the classic one.
constexpr int kFallbackWidth = 80;
constexpr int kFallbackHeight = 24;

// The character set the terminal on `fd` shows glyphs in, by precedence:
//   1. the terminal's IUTF8 flag is set: UTF-8, whatever the locale says;
//   2. the locale (LC_ALL, else LC_CTYPE, else LANG: the first set and not empty) names ISO-8859-1,
//      ISO-8859-2, ISO-8859-15 or KOI8-R: that set, '?' for a glyph it lacks;
//   3. anything else (a C or POSIX locale, none, UTF-8, another set): ASCII, '?' for the rest.
// IUTF8 is the terminal's own word that it takes UTF-8: UTF-8 terminal emulators, tmux, SSH (which
// passes on the client's flag) and the Linux console's set-up set it. Without it a terminal may be
// 8-bit whatever the locale says (a locale travels with a login: ssh, su, a serial getty), and
// UTF-8 sends 0x80 to 0x9F, C1 controls there that swallow the bytes after them and move rows.
// ASCII shows alike on every terminal, and the tool's own texts are ASCII: only cells of control
// bytes and of bytes above 0x7E (from the command tail or typed at the pause) show '?'. TERM says
// nothing about the character set and is not read.
GlyphEncoding GlyphEncodingOf(int fd) {
  termios modes;
  if (tcgetattr(fd, &modes) == 0 && (modes.c_iflag & IUTF8) != 0) return GlyphEncoding::kUtf8;
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* locale = getenv(name);
    if (locale != nullptr && *locale != '\0') return EightBitSetOfLocale(locale);
  }
  return GlyphEncoding::kAscii;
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
  // Output needs no mode (cells are placed by the stream) and the keyboard goes raw at the pause.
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
  const TerminalRole role = RoleOf(fd);
  if (role == TerminalRole::kBackground) return false;
  // Keys typed while the run draws on its own terminal wait unechoed for the pause or the next
  // program.
  if (role == TerminalRole::kForeground) EnterQuietKeyboard(fd);
  if (fd != screen_fd_) stream_.SetEncoding(GlyphEncodingOf(fd));
  screen_fd_ = fd;
  winsize size = {};
  ioctl(fd, TIOCGWINSZ, &size);
  // At the pause a continue or a new size is met where the keyboard is looked at (RedrawLine).
  if (!pause_started_) FollowChanges(fd);
  stream_.SetSize(size.ws_col > 0 ? size.ws_col : kFallbackWidth,
                  size.ws_row > 0 ? size.ws_row : kFallbackHeight);
  *info = ScreenInfo{stream_.width(), stream_.height(), stream_.cursor_x(), stream_.cursor_y()};
  return true;
}

// While the run draws, the drawing goes on from the start of a fresh row after a continue (the
// shell may have drawn meanwhile); a new size only moves the rows (ScreenStream::SetSize).
void PosixConsolePort::FollowChanges(int fd) {
  TakeResized();
  const Resumed resumed = TakeResumed();
  if (resumed == Resumed::kNo) return;
  if (resumed == Resumed::kWhereLeft) WriteToTerminal(fd, "\r\n", 2);
  stream_.StartFreshRow();
}

// At the pause, after a continue or a new size the line being typed (the prompt and the keys so
// far) is drawn again from a fresh row, and line input hears of it before the next key.
void PosixConsolePort::RedrawLine() {
  const Resumed resumed = TakeResumed();
  const bool resized = TakeResized();
  ScreenInfo screen;
  if ((resumed == Resumed::kNo && !resized) || screen_fd_ < 0 || !Screen(screen_fd_, &screen)) {
    return;
  }
  std::string out;
  stream_.RedrawLine(resumed != Resumed::kAtFreshRow, &out);
  Draw(screen_fd_, out);
  InputRecord redrawn;
  redrawn.line_redrawn = true;
  queue_.push_front(redrawn);
}

bool PosixConsolePort::GetScreenInfo(ConsoleHandle handle, ScreenInfo* info) {
  return Screen(handle, info);
}

void PosixConsolePort::PublishClosing(int fd) {
  const std::string closing = stream_.Closing();
  RecordClosing(fd, closing.data(), closing.size());
}

bool PosixConsolePort::Draw(ConsoleHandle handle, const std::string& bytes) {
  const int fd = static_cast<int>(handle);
  PublishClosing(fd);
  return bytes.empty() || WriteToTerminal(fd, bytes.data(), bytes.size());
}

void PosixConsolePort::ShowCursor() {
  ScreenInfo screen;
  if (screen_fd_ < 0 || !Screen(screen_fd_, &screen)) return;
  std::string out;
  stream_.ShowCursor(&out);
  if (!out.empty()) Draw(screen_fd_, out);
}

bool PosixConsolePort::WriteRow(ConsoleHandle handle, const Cell* cells, int count, int x, int y) {
  ScreenInfo screen;
  if (cells == nullptr || count < 0 || !Screen(handle, &screen)) return false;
  std::string out;
  return stream_.WriteRow(cells, count, x, y, &out) && Draw(handle, out);
}

bool PosixConsolePort::ScrollUp(ConsoleHandle handle, int /*width*/, int /*height*/, Cell fill) {
  // The terminal's own size decides: its whole screen moves up, whatever the caller last saw.
  ScreenInfo screen;
  if (!Screen(handle, &screen)) return false;
  std::string out;
  stream_.ScrollUp(fill, &out);
  return Draw(handle, out);
}

bool PosixConsolePort::SetCursorPosition(ConsoleHandle handle, int x, int y) {
  // The terminal's cursor follows when the next cells are drawn or a key is awaited.
  ScreenInfo screen;
  if (!Screen(handle, &screen) || !stream_.SetCursor(x, y)) return false;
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

void PosixConsolePort::StartPause() {
  if (!pause_started_) {
    pause_started_ = true;
    stream_.StartInput();
    if (at_pause_ != nullptr) at_pause_();
  }
  if (!input_ended_ && KeyboardInForeground()) EnterRawMode(tty_fd_);
  RedrawLine();
  ShowCursor();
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

void PosixConsolePort::Decode(uint8_t byte) {
  decoder_.Feed(&byte, 1, &queue_);
}

void PosixConsolePort::DecodeKey(uint8_t first_byte) {
  Decode(first_byte);
  while (decoder_.HasPartial()) {
    const int byte = ReadKeyboardByte(kSequenceWaitMs);
    if (byte < 0) {
      decoder_.Finish(&queue_);
      break;
    }
    Decode(static_cast<uint8_t>(byte));
  }
}

// A terminal in newline mode sends CR LF for Enter, both at once: the LF is taken with the CR
// when it is the one byte waiting, so the next program does not get it as an empty line. Nothing
// is waited for. A terminal's input cannot be looked at without taking it: more bytes waiting are
// keys typed ahead (a pasted line), left whole to whoever reads next, while a lone other byte
// waiting is taken all the same and decoded as the key after Enter.
void PosixConsolePort::TakeLineFeedOfEnter() {
  int waiting = 0;
  if (!decoder_.AfterCarriageReturn() || ioctl(tty_fd_, FIONREAD, &waiting) != 0 || waiting != 1) {
    return;
  }
  const int byte = ReadKeyboardByte(0);
  if (byte >= 0) DecodeKey(static_cast<uint8_t>(byte));
}

void PosixConsolePort::Pump(int timeout_ms, const sigset_t* wait_mask) {
  if (input_ended_ || !KeyboardInForeground()) return;
  const int byte = ReadKeyboardByte(timeout_ms, wait_mask);
  if (byte < 0) return;
  DecodeKey(static_cast<uint8_t>(byte));
  TakeLineFeedOfEnter();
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
  // A stop and continue or a new size between showing the cursor and the wait must still end the
  // wait: the signals that report them are held back until the wait itself lets them in.
  sigset_t stops;
  sigset_t outside;
  sigemptyset(&stops);
  sigaddset(&stops, SIGTSTP);
  sigaddset(&stops, SIGCONT);
  sigaddset(&stops, SIGWINCH);
  sigprocmask(SIG_BLOCK, &stops, &outside);
  RedrawLine();
  ShowCursor();
  if (queue_.empty()) Pump(-1, &outside);
  sigprocmask(SIG_SETMASK, &outside, nullptr);
}

}  // namespace dunrovik
