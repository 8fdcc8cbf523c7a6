/*
 * Keeps a character grid, a cursor and a queue of key records in memory and answers console calls
 * from them. Port calls first append their name, and often their arguments, to a record list and
 * only then test the handle and the ranges, so refused calls are recorded too. Writes and scrolls
 * change the same cells that the row readers return, and the input calls share one queue that
 * tests fill. Keyboard opens are checked against the handles already held on the input buffer, so
 * the result of an open depends on the earlier opens and closes.
 */
#include "fakes/memory_console.h"

#include <algorithm>

namespace dunrovik {

MemoryConsole::MemoryConsole(int width, int height)
    : width_(width),
      height_(height),
      cells_(static_cast<std::size_t>(width * height), kBlankCell) {}

bool MemoryConsole::IsScreen(ConsoleHandle handle) const {
  if (no_console) return false;
  return (handle == kStandardOutput && stdout_is_console) ||
         (handle == kStandardError && stderr_is_console);
}

bool MemoryConsole::IsKeyboard(ConsoleHandle handle) const {
  return !no_console && handle == kKeyboard;
}

ConsoleHandle MemoryConsole::StandardOutput() {
  calls.push_back("StandardOutput");
  return kStandardOutput;
}

ConsoleHandle MemoryConsole::StandardError() {
  calls.push_back("StandardError");
  return kStandardError;
}

ConsoleHandle MemoryConsole::StandardInput() {
  calls.push_back("StandardInput");
  return kStandardInput;
}

// Builds the list afresh from the switches at each call, so a test can flip one between two opens.
// With the default switches and no keyboard open it holds two equal entries, the shell's and
// standard input's.
std::vector<DeviceOpen> MemoryConsole::InputBufferHandles() const {
  std::vector<DeviceOpen> handles = open_keyboards_;
  constexpr DeviceOpen kStandardHandle{kGenericRead | kGenericWrite, kShareRead | kShareWrite};
  if (!no_console && shell_holds_input) handles.push_back(kStandardHandle);
  if (!no_console && stdin_is_console) handles.push_back(kStandardHandle);
  return handles;
}

namespace {

// The console host's rule: every open handle must share what the new one asks for, and the new
// one must share what every open handle may do.
bool SharesWith(const DeviceOpen& asked, const DeviceOpen& held) {
  // Tests one direction only, so it runs twice with the roles swapped. An open that asks to read
  // and shares only reading passes the first test against the shell's handle but fails the second,
  // because the shell's handle may write and the new open does not share writing.
  const auto conflicts = [](uint32_t access, uint32_t share) {
    return ((access & kGenericRead) != 0 && (share & kShareRead) == 0) ||
           ((access & kGenericWrite) != 0 && (share & kShareWrite) == 0);
  };
  return !conflicts(asked.access, held.share) && !conflicts(held.access, asked.share);
}

}  // namespace

ConsoleHandle MemoryConsole::OpenKeyboard(const DeviceOpen& open) {
  calls.push_back("OpenKeyboard");
  keyboard_opens.push_back(open);
  if (no_console || keyboard_open_fails) return kInvalidConsoleHandle;
  for (const DeviceOpen& held : InputBufferHandles()) {
    if (!SharesWith(open, held)) return kInvalidConsoleHandle;
  }
  // Successful opens all return the same handle value, so this list, not the handle, tells how
  // many are open and with what sharing.
  open_keyboards_.push_back(open);
  return kKeyboard;
}

void MemoryConsole::CloseHandle(ConsoleHandle handle) {
  calls.push_back("CloseHandle");
  closed.push_back(handle);
  // Equal handle values cannot tell which open is meant, so the newest entry goes. Closing any
  // other handle is only recorded.
  if (handle == kKeyboard && !open_keyboards_.empty()) open_keyboards_.pop_back();
}

bool MemoryConsole::IsConsole(ConsoleHandle handle) {
  calls.push_back("IsConsole");
  return IsScreen(handle) || IsKeyboard(handle) ||
         (!no_console && handle == kStandardInput && stdin_is_console);
}

bool MemoryConsole::SetMode(ConsoleHandle handle, uint32_t mode) {
  calls.push_back("SetMode");
  // The mode is recorded but has no effect on later calls. The keyboard handle is refused here;
  // only screens and a console standard input accept a mode.
  modes.push_back({handle, static_cast<int>(mode), 0});
  return IsScreen(handle) || (!no_console && handle == kStandardInput && stdin_is_console);
}

bool MemoryConsole::GetScreenInfo(ConsoleHandle handle, ScreenInfo* info) {
  calls.push_back("GetScreenInfo");
  if (!IsScreen(handle)) return false;
  *info = ScreenInfo{width_, height_, cursor_x, cursor_y};
  return true;
}

bool MemoryConsole::WriteRow(ConsoleHandle handle, const Cell* cells, int count, int x, int y) {
  calls.push_back("WriteRow");
  std::string text;
  // The text is taken before the range checks, so the caller must supply count readable cells even
  // for a write that will be refused.
  for (int i = 0; i < count; ++i) text.push_back(static_cast<char>(cells[i].character));
  writes.push_back({handle, x, y, count, text});
  // The whole run must fit in one row, with no wrapping. In a grid 80 wide, two cells at x 78 end
  // at 80 and pass, while three would end at 81 and are refused.
  if (!IsScreen(handle) || count < 1 || count > kMaxRowWriteCells || x < 0 || y < 0 ||
      y >= height_ || x + count > width_) {
    return false;
  }
  std::copy(cells, cells + count, cells_.begin() + y * width_ + x);
  return true;
}

bool MemoryConsole::ScrollUp(ConsoleHandle handle, int width, int height, Cell fill) {
  calls.push_back("ScrollUp");
  scrolls.push_back({handle, width, height, fill});
  if (!IsScreen(handle) || width <= 0 || height <= 0 || width > width_ || height > height_) {
    return false;
  }
  // Rows are copied from the top down, so each source row is read before it is overwritten. With
  // height 25, rows 1 to 24 move to 0 to 23 and row 24 is filled; with height 1 the loop does
  // nothing and only the fill happens. Columns from width on keep their cells.
  for (int y = 0; y + 1 < height; ++y) {
    auto from = cells_.begin() + (y + 1) * width_;
    std::copy(from, from + width, cells_.begin() + y * width_);
  }
  auto bottom = cells_.begin() + (height - 1) * width_;
  std::fill(bottom, bottom + width, fill);
  return true;
}

bool MemoryConsole::SetCursorPosition(ConsoleHandle handle, int x, int y) {
  calls.push_back("SetCursorPosition");
  cursor_moves.push_back({handle, x, y});
  if (!IsScreen(handle) || x < 0 || x >= width_ || y < 0 || y >= height_) return false;
  cursor_x = x;
  cursor_y = y;
  return true;
}

bool MemoryConsole::GetCursorInfo(ConsoleHandle handle, CursorInfo* info) {
  calls.push_back("GetCursorInfo");
  cursor_info_gets.push_back(handle);
  // A prepared answer wins over the screen check, so it also serves a handle that is no console.
  if (auto answer = cursor_answers.find(handle); answer != cursor_answers.end()) {
    if (!answer->second) return false;
    *info = *answer->second;
    return true;
  }
  if (!IsScreen(handle)) return false;
  *info = cursor;
  return true;
}

bool MemoryConsole::SetCursorInfo(ConsoleHandle handle, const CursorInfo& info) {
  calls.push_back("SetCursorInfo");
  cursor_info_sets.push_back({handle, info});
  if (!IsScreen(handle)) return false;
  cursor = info;
  return true;
}

void MemoryConsole::BeginLineInput(ConsoleHandle keyboard) {
  calls.push_back("BeginLineInput");
  line_inputs.push_back(keyboard);
}

bool MemoryConsole::PeekInput(ConsoleHandle keyboard, InputRecord* record, bool* available) {
  calls.push_back("PeekInput");
  if (!IsKeyboard(keyboard)) return false;
  // Only looks with the keyboard handle use up a failure. A failed look leaves both outputs
  // untouched.
  if (failing_peeks > 0) {
    --failing_peeks;
    return false;
  }
  *available = !input.empty();
  if (*available) *record = input.front();
  return true;
}

bool MemoryConsole::ReadInput(ConsoleHandle keyboard, InputRecord* record) {
  calls.push_back("ReadInput");
  // An empty queue is a failure here, not a wait, so the call never blocks.
  if (!IsKeyboard(keyboard) || input.empty()) return false;
  *record = input.front();
  input.pop_front();
  return true;
}

bool MemoryConsole::InputEnded(ConsoleHandle keyboard) {
  calls.push_back("InputEnded");
  // Queued records are still delivered after the end is set: the input counts as ended only once
  // they are read. A handle that is not a usable keyboard counts as ended at once.
  return !IsKeyboard(keyboard) || (input_ended && input.empty());
}

void MemoryConsole::WaitForInput(ConsoleHandle /*keyboard*/) {
  calls.push_back("WaitForInput");
  ++pauses;
  // Nothing sleeps here. Keys that the hook queues are seen by the check below and keep the input
  // open.
  if (on_pause) on_pause();
  if (end_when_drained && input.empty()) input_ended = true;
}

// Empties the records only. The grid, cursor, queued input, switches and open keyboards stay as
// they are, so a test can set up a scene and then record from there.
void MemoryConsole::ClearRecords() {
  calls.clear();
  writes.clear();
  scrolls.clear();
  cursor_moves.clear();
  modes.clear();
  cursor_info_gets.clear();
  cursor_info_sets.clear();
  closed.clear();
  keyboard_opens.clear();
  pauses = 0;
  line_inputs.clear();
}

std::string MemoryConsole::Row(int y) const {
  std::string row;
  for (int x = 0; x < width_; ++x) row.push_back(static_cast<char>(At(x, y).character));
  return row;
}

std::string MemoryConsole::TrimmedRow(int y) const {
  std::string row = Row(y);
  // For an all-blank row the search gives npos, and adding 1 wraps it to 0, so the whole row is
  // erased.
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}

void MemoryConsole::Put(int x, int y, std::string_view text) {
  // There is no range check: the caller must keep the text within the row.
  for (char c : text) cells_[y * width_ + x++] = Cell{static_cast<uint8_t>(c), 0};
}

InputRecord MemoryConsole::KeyDown(uint8_t character, uint16_t scan_code, uint32_t control_keys) {
  return InputRecord{true, true, 1, scan_code, character, control_keys};
}

InputRecord MemoryConsole::KeyUp(uint8_t character, uint16_t scan_code, uint32_t control_keys) {
  return InputRecord{true, false, 1, scan_code, character, control_keys};
}

InputRecord MemoryConsole::OtherEvent() {
  return InputRecord{false, false, 0, 0, 0, 0};
}

void MemoryConsole::Type(std::string_view bytes) {
  for (char c : bytes) {
    // The cast keeps bytes from 0x80 up as values 128 to 255 where char is signed. Typing "ab"
    // queues four records, down and up for each byte.
    input.push_back(KeyDown(static_cast<uint8_t>(c)));
    input.push_back(KeyUp(static_cast<uint8_t>(c)));
  }
}

}  // namespace dunrovik
