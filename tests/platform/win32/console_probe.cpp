// Exercises the Windows console port in a real console, for the end-to-end console check: lays
// out known cells, scrolls once, places the cursor, then waits for one key and reports it.
//
// Screen after start (W x H buffer): row 0 "INFO w=W h=H x=X y=Y" (moved up from row 1 by the
// scroll, which drops row 0 "LOST"), row 1 "CTRL[" TAB CR LF "]", row 2 a full row of digits
// ending in the last column, bottom row filled with '#' by the scroll; the cursor stands at
// (5, 4), where "READY" is written; row 3 tells which console modes could be set. A key then
// shows as "KEY c=C scan=S ctl=K" on row 5 and becomes the exit code; a console control event
// that comes first shows as "CONTROL EVENT E" and gives exit code 100 + E. Exit code 200:
// standard output is not a console.
#include <atomic>
#include <cstdio>
#include <cstring>

#include "platform/win32/console.h"
#include "platform/win32/process.h"

namespace dunrovik {
namespace {

constexpr uint16_t kTextAttribute = 7;

// The last console control event, or -1; set on the thread Windows runs the handler on.
std::atomic<int> last_control_event{-1};

bool RecordControlEvent(uint32_t event) {
  last_control_event = static_cast<int>(event);
  return event <= 2;
}

void WriteText(ConsolePort& console, ConsoleHandle out, const char* text, int length, int x,
               int y) {
  Cell cells[256];
  for (int i = 0; i < length; ++i) {
    cells[i] = Cell{static_cast<uint8_t>(text[i]), kTextAttribute};
  }
  console.WriteRow(out, cells, length, x, y);
}

void WriteText(ConsolePort& console, ConsoleHandle out, const char* text, int x, int y) {
  WriteText(console, out, text, static_cast<int>(std::strlen(text)), x, y);
}

// The next key-down event with a character; false when a control event came first.
bool WaitForKeyDown(ConsolePort& console, ConsoleHandle keyboard, InputRecord* key) {
  for (;;) {
    if (last_control_event >= 0) return false;
    console.WaitForInput(keyboard);
    InputRecord record;
    bool available = false;
    if (!console.PeekInput(keyboard, &record, &available) || !available) continue;
    console.ReadInput(keyboard, &record);
    if (record.is_key_event && record.key_down && record.character != 0) {
      *key = record;
      return true;
    }
  }
}

int RunProbe() {
  Win32Console console;
  const ConsoleHandle out = console.StandardOutput();
  if (!console.IsConsole(out)) return 200;
  const bool output_mode_set = console.SetMode(out, kOutputModeProcessedWrap);
  const bool input_mode_set = console.SetMode(console.StandardInput(), kInputModeRaw);
  const ConsoleHandle keyboard = console.OpenKeyboard(kKeyboardOpen);
  Win32Process process;
  process.RegisterControlHandler(RecordControlEvent);

  ScreenInfo screen;
  console.GetScreenInfo(out, &screen);
  char line[256];
  std::snprintf(line, sizeof(line), "INFO w=%d h=%d x=%d y=%d", screen.width, screen.height,
                screen.cursor_x, screen.cursor_y);
  WriteText(console, out, "LOST", 0, 0);
  WriteText(console, out, line, 0, 1);
  WriteText(console, out, "CTRL[\t\r\n]", 9, 0, 2);
  console.ScrollUp(out, screen.width, screen.height, Cell{'#', kTextAttribute});

  char digits[256];
  const int row = screen.width < 256 ? screen.width : 256;
  for (int i = 0; i < row; ++i) digits[i] = static_cast<char>('0' + i % 10);
  WriteText(console, out, digits, row, 0, 2);
  std::snprintf(line, sizeof(line), "MODE out=%d in=%d keyboard=%d", output_mode_set,
                input_mode_set, !console.InputEnded(keyboard));
  WriteText(console, out, line, 0, 3);
  WriteText(console, out, "READY", 5, 4);
  console.SetCursorPosition(out, 5, 4);

  InputRecord key;
  int exit_code = 0;
  if (WaitForKeyDown(console, keyboard, &key)) {
    std::snprintf(line, sizeof(line), "KEY c=%d scan=%d ctl=%u", key.character, key.scan_code,
                  static_cast<unsigned>(key.control_keys));
    exit_code = key.character;
  } else {
    std::snprintf(line, sizeof(line), "CONTROL EVENT %d", last_control_event.load());
    exit_code = 100 + last_control_event;
  }
  WriteText(console, out, line, 0, 5);
  console.CloseHandle(keyboard);
  return exit_code;
}

}  // namespace
}  // namespace dunrovik

int main() {
  return dunrovik::RunProbe();
}
