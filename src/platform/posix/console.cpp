// Map: handles and modes; the screen calls over TerminalOutput; the keyboard calls over
// TerminalKeyboard.
#include "platform/posix/console.h"

#include <cstdint>

namespace dunrovik {
namespace {

// The descriptor behind a handle; -1 for a handle no descriptor can be.
int DescriptorOf(ConsoleHandle handle) {
  return handle < 0 || handle > INT32_MAX ? -1 : static_cast<int>(handle);
}

}  // namespace

// ---- handles and modes ----

bool PosixConsolePort::IsConsole(ConsoleHandle handle) {
  return screen_.IsTerminal(DescriptorOf(handle));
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

bool PosixConsolePort::GetScreenInfo(ConsoleHandle handle, ScreenInfo* info) {
  return screen_.GetInfo(DescriptorOf(handle), info);
}

bool PosixConsolePort::WriteRow(ConsoleHandle handle, const Cell* cells, int count, int x, int y) {
  if (cells == nullptr || count < 0) return false;
  return screen_.WriteRow(DescriptorOf(handle), cells, count, x, y);
}

bool PosixConsolePort::ScrollUp(ConsoleHandle handle, int /*width*/, int /*height*/, Cell fill) {
  return screen_.ScrollUp(DescriptorOf(handle), fill);
}

bool PosixConsolePort::SetCursorPosition(ConsoleHandle handle, int x, int y) {
  return screen_.SetCursor(DescriptorOf(handle), x, y);
}

bool PosixConsolePort::GetCursorInfo(ConsoleHandle handle, CursorInfo* info) {
  if (!IsConsole(handle)) return false;
  info->size = kCursorSize;
  info->visible = screen_.cursor_visible();
  return true;
}

bool PosixConsolePort::SetCursorInfo(ConsoleHandle handle, const CursorInfo& info) {
  return screen_.SetCursorVisible(DescriptorOf(handle), info.visible);
}

// ---- keyboard ----

void PosixConsolePort::BeginLineInput(ConsoleHandle keyboard) {
  if (!screen_.line_input_begun()) {
    screen_.StartInput();
    if (at_pause_ != nullptr) at_pause_();
  }
  if (!keyboard_.IsOpen(keyboard)) return;
  keyboard_.GoRaw();
  screen_.ShowCursor();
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

// A line drawn again is heard of before the next key.
void PosixConsolePort::WaitForInput(ConsoleHandle keyboard) {
  if (!keyboard_.IsOpen(keyboard)) return;
  keyboard_.GoRaw();  // not yet, when the pause began in the background
  const StopsHeld held;
  if (screen_.RedrawLine()) {
    InputRecord redrawn;
    redrawn.line_redrawn = true;
    keyboard_.events().push_front(redrawn);
  }
  screen_.ShowCursor();
  if (keyboard_.events().empty()) keyboard_.Pump(-1, held.outside());
}

}  // namespace dunrovik
