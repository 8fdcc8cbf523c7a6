// In-memory console port: a grid of cells with a cursor, the cursor's size and visibility, and a
// queue of input records, with every call recorded and switches that make calls fail.
//
// It is the oracle of the console writer's tests, so it stays dumb: each operation does exactly
// what the port says and nothing more. A write or cursor move outside the grid fails and changes
// nothing; the writer must never ask for one.
//
// Opens of the keyboard follow the Windows console host's share rule for the input buffer: an open
// is refused when it asks for access that an open handle does not share, or does not share an
// access that an open handle has. The shell that started the tool holds such handles (its own
// standard handles, read and write access, sharing both), whatever the tool's standard input is;
// so does the tool's standard input when it is the console.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console_port.h"

namespace dunrovik {

class MemoryConsole : public ConsolePort {
 public:
  static constexpr ConsoleHandle kStandardInput = 10;
  static constexpr ConsoleHandle kStandardOutput = 11;
  static constexpr ConsoleHandle kStandardError = 12;
  static constexpr ConsoleHandle kKeyboard = 20;
  // Cells the grid starts with: a blank in attribute 0, so cells written in attribute 7 show.
  static constexpr Cell kBlankCell{' ', 0};

  struct WriteCall {
    ConsoleHandle handle;
    int x;
    int y;
    int count;
    std::string text;  // the characters of the cells
  };
  struct ScrollCall {
    ConsoleHandle handle;
    int width;
    int height;
    Cell fill;
  };
  struct HandleCall {  // SetCursorPosition (x, y) and SetMode (x = mode)
    ConsoleHandle handle;
    int x;
    int y;
  };
  struct CursorInfoCall {
    ConsoleHandle handle;
    CursorInfo info;
  };

  MemoryConsole(int width = 80, int height = 25);

  ConsoleHandle StandardOutput() override;
  ConsoleHandle StandardError() override;
  ConsoleHandle StandardInput() override;
  ConsoleHandle OpenKeyboard(const DeviceOpen& open) override;
  void CloseHandle(ConsoleHandle handle) override;
  bool IsConsole(ConsoleHandle handle) override;
  bool SetMode(ConsoleHandle handle, uint32_t mode) override;
  bool GetScreenInfo(ConsoleHandle handle, ScreenInfo* info) override;
  bool WriteRow(ConsoleHandle handle, const Cell* cells, int count, int x, int y) override;
  bool ScrollUp(ConsoleHandle handle, int width, int height, Cell fill) override;
  bool SetCursorPosition(ConsoleHandle handle, int x, int y) override;
  bool GetCursorInfo(ConsoleHandle handle, CursorInfo* info) override;
  bool SetCursorInfo(ConsoleHandle handle, const CursorInfo& info) override;
  void BeginLineInput(ConsoleHandle keyboard) override;
  bool PeekInput(ConsoleHandle keyboard, InputRecord* record, bool* available) override;
  bool ReadInput(ConsoleHandle keyboard, InputRecord* record) override;
  bool InputEnded(ConsoleHandle keyboard) override;
  void WaitForInput(ConsoleHandle keyboard) override;

  // Switches.
  bool no_console = false;  // every console call fails, the keyboard does not open
  bool stdout_is_console = true;
  bool stderr_is_console = true;
  bool stdin_is_console = true;
  // The shell holds read-write handles of the console's input; false: a console of the tool's own
  // (started without a shell, as from a desktop shortcut), where only its standard input may be
  // one.
  bool shell_holds_input = true;
  bool keyboard_open_fails = false;
  // What GetCursorInfo reports for a handle instead of the console's cursor; nullopt: it fails.
  std::map<ConsoleHandle, std::optional<CursorInfo>> cursor_answers;
  int failing_peeks = 0;     // the next this many looks at the queue fail
  bool input_ended = false;  // no key arrives after the queued ones
  // A pause that finds the queue empty ends the input, so a wait for keys that never come ends.
  bool end_when_drained = true;
  // Runs at each pause, before the drained check: lets a test look at the screen mid-line and
  // queue more keys.
  std::function<void()> on_pause;

  // State.
  int cursor_x = 0;
  int cursor_y = 0;
  CursorInfo cursor{25, true};
  std::deque<InputRecord> input;

  // Recorded calls.
  std::vector<std::string> calls;  // the name of every port call, in order
  std::vector<WriteCall> writes;
  std::vector<ScrollCall> scrolls;
  std::vector<HandleCall> cursor_moves;
  std::vector<HandleCall> modes;
  std::vector<ConsoleHandle> cursor_info_gets;
  std::vector<CursorInfoCall> cursor_info_sets;
  std::vector<ConsoleHandle> closed;
  std::vector<DeviceOpen> keyboard_opens;  // every open asked for, refused ones included
  int pauses = 0;
  std::vector<ConsoleHandle> line_inputs;  // the keyboard of every BeginLineInput
  void ClearRecords();

  // The grid.
  int width() const { return width_; }
  int height() const { return height_; }
  Cell At(int x, int y) const { return cells_[y * width_ + x]; }
  std::string Row(int y) const;         // all W characters of row y
  std::string TrimmedRow(int y) const;  // without trailing blanks
  // Puts characters straight into the grid (attribute 0), recording nothing.
  void Put(int x, int y, std::string_view text);

  // Input records.
  static InputRecord KeyDown(uint8_t character, uint16_t scan_code = 0, uint32_t control_keys = 0);
  static InputRecord KeyUp(uint8_t character, uint16_t scan_code = 0, uint32_t control_keys = 0);
  static InputRecord OtherEvent();  // mouse, focus, menu or buffer size
  // Queues a key-down and a key-up event for each byte.
  void Type(std::string_view bytes);

 private:
  bool IsScreen(ConsoleHandle handle) const;
  bool IsKeyboard(ConsoleHandle handle) const;
  // The handles open on the input buffer, with what each may do and shares.
  std::vector<DeviceOpen> InputBufferHandles() const;

  int width_;
  int height_;
  std::vector<Cell> cells_;
  std::vector<DeviceOpen> open_keyboards_;
};

}  // namespace dunrovik
