// The console operations the console writer and line input need, shaped like the Windows console
// API: a screen buffer of cells with a cursor, and a queue of raw input records.
//
// Results are plain success flags; the writer ignores them except where it says otherwise.
#pragma once

#include <cstdint>

namespace dunrovik {

using ConsoleHandle = std::intptr_t;
inline constexpr ConsoleHandle kInvalidConsoleHandle = -1;  // INVALID_HANDLE_VALUE

// One screen cell: a character byte shown in its code page, and a colour attribute.
struct Cell {
  uint8_t character = ' ';
  uint16_t attribute = 0;
};

struct ScreenInfo {
  int width = 0;     // W: columns of the whole screen buffer
  int height = 0;    // H: rows of the whole screen buffer
  int cursor_x = 0;  // 0 .. W-1
  int cursor_y = 0;  // 0 .. H-1
};

struct CursorInfo {
  uint32_t size = 0;  // percent of the cell, 1..100; 0 means unknown
  bool visible = false;
};

// Modifier bits of a key event, as Windows reports them.
inline constexpr uint32_t kRightAltPressed = 0x0001;
inline constexpr uint32_t kLeftAltPressed = 0x0002;
inline constexpr uint32_t kRightCtrlPressed = 0x0004;
inline constexpr uint32_t kLeftCtrlPressed = 0x0008;
inline constexpr uint32_t kShiftPressed = 0x0010;
inline constexpr uint32_t kCapsLockOn = 0x0080;

struct InputRecord {
  bool is_key_event = false;  // false: mouse, buffer size, menu or focus event
  bool key_down = false;
  uint16_t repeat_count = 1;
  uint16_t scan_code = 0;
  uint8_t character = 0;  // 0 for keys without a character
  uint32_t control_keys = 0;
  // Not a key: the port drew the line being typed again elsewhere (a terminal that was resized or
  // continued); the cursor stands after it, and no scroll is owed.
  bool line_redrawn = false;
};

// The most cells one WriteRow call takes: the writer stages its pieces in an area of this size.
inline constexpr int kMaxRowWriteCells = 256;

// What an open of a console device asks for, as CreateFileA takes it: the access wanted and the
// access it lets other handles of the same console buffer have.
inline constexpr uint32_t kGenericRead = 0x80000000;
inline constexpr uint32_t kGenericWrite = 0x40000000;
inline constexpr uint32_t kShareRead = 0x1;
inline constexpr uint32_t kShareWrite = 0x2;
struct DeviceOpen {
  uint32_t access = 0;
  uint32_t share = 0;
};
// The keyboard is opened for reading, sharing read and write: the standard handles of a console
// have read and write access, and the console refuses an open that does not share what an open
// handle of the same buffer is allowed to do.
inline constexpr DeviceOpen kKeyboardOpen{kGenericRead, kShareRead | kShareWrite};

// Console modes that process start sets.
inline constexpr uint32_t kOutputModeProcessedWrap = 3;
inline constexpr uint32_t kInputModeRaw = 0;

class ConsolePort {
 public:
  virtual ~ConsolePort() = default;

  virtual ConsoleHandle StandardOutput() = 0;
  virtual ConsoleHandle StandardError() = 0;
  virtual ConsoleHandle StandardInput() = 0;
  // Opens the console's own input device ("CONIN$") with the access and sharing asked for;
  // kInvalidConsoleHandle when there is none or the console refuses the open.
  virtual ConsoleHandle OpenKeyboard(const DeviceOpen& open) = 0;
  virtual void CloseHandle(ConsoleHandle handle) = 0;

  // GetConsoleMode: success means the handle is a console.
  virtual bool IsConsole(ConsoleHandle handle) = 0;
  virtual bool SetMode(ConsoleHandle handle, uint32_t mode) = 0;

  virtual bool GetScreenInfo(ConsoleHandle handle, ScreenInfo* info) = 0;
  // Writes `count` cells (1 .. kMaxRowWriteCells) to row y, columns x .. x+count-1
  // (WriteConsoleOutputA with an m x 1 block).
  virtual bool WriteRow(ConsoleHandle handle, const Cell* cells, int count, int x, int y) = 0;
  // Moves rows 1 .. height-1 (all `width` columns) up to row 0 and fills the bottom row with
  // `fill`.
  virtual bool ScrollUp(ConsoleHandle handle, int width, int height, Cell fill) = 0;
  virtual bool SetCursorPosition(ConsoleHandle handle, int x, int y) = 0;
  virtual bool GetCursorInfo(ConsoleHandle handle, CursorInfo* info) = 0;
  virtual bool SetCursorInfo(ConsoleHandle handle, const CursorInfo& info) = 0;

  // The pause: line input begins to wait for a line on `keyboard`. Called once by each line
  // input, before it first waits or looks at the input queue; the port does what a pause needs
  // (the keyboard made ready for keys, what the system's build runs at the pause). The calls
  // below have no effect beyond their answers (but the wait's).
  virtual void BeginLineInput(ConsoleHandle keyboard) = 0;
  // Looks at the oldest input record without removing it. Returns false when the look fails;
  // *available is false when the queue is empty.
  virtual bool PeekInput(ConsoleHandle keyboard, InputRecord* record, bool* available) = 0;
  // Removes the oldest input record.
  virtual bool ReadInput(ConsoleHandle keyboard, InputRecord* record) = 0;
  // True when no key can ever arrive: no keyboard, or it reached its end, failed or hung up.
  virtual bool InputEnded(ConsoleHandle keyboard) = 0;
  // The pause before each look at the input queue: 1 ms on Windows; a port that can block until
  // input arrives (or the input ends) does so instead of spinning.
  virtual void WaitForInput(ConsoleHandle keyboard) = 0;
};

}  // namespace dunrovik
