// A small program that drives the terminal console port directly, for the tmux test: it draws
// cells (control bytes included), scrolls, moves the cursor, reads one line of keys with echo and
// ends through the process port. "quick" as its argument skips the line of keys.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/posix/console.h"
#include "platform/posix/process.h"

namespace dunrovik {
namespace {

constexpr uint16_t kGrey = 7;

void Put(ConsolePort& console, ConsoleHandle out, int x, int y, const std::string& bytes) {
  Cell cells[256];
  const int count = static_cast<int>(bytes.size() < 256 ? bytes.size() : 256);
  for (int i = 0; i < count; ++i) cells[i] = Cell{static_cast<uint8_t>(bytes[i]), kGrey};
  console.WriteRow(out, cells, count, x, y);
}

bool IsAltLetter(const InputRecord& key) {
  const bool alt = (key.control_keys & (kLeftAltPressed | kRightAltPressed)) != 0;
  const uint16_t s = key.scan_code;
  return alt && ((s >= 0x10 && s <= 0x19) || (s >= 0x1E && s <= 0x26) || (s >= 0x2C && s <= 0x32));
}

// The next key-down character; 13 when no key can arrive any more.
uint8_t NextCharacter(ConsolePort& console, ConsoleHandle keyboard) {
  for (;;) {
    console.WaitForInput(keyboard);
    InputRecord key;
    bool available = false;
    if (!console.PeekInput(keyboard, &key, &available) || !available) {
      if (console.InputEnded(keyboard)) return 13;
      continue;
    }
    console.ReadInput(keyboard, &key);
    if (key.is_key_event && key.key_down && key.character != 0 && !IsAltLetter(key)) {
      return key.character;
    }
  }
}

// Reads a line at (x, y) with echo; Backspace takes back the last byte.
std::string ReadLine(ConsolePort& console, ConsoleHandle out, ConsoleHandle keyboard, int x,
                     int y) {
  std::string line;
  console.SetCursorPosition(out, x, y);
  for (uint8_t c = NextCharacter(console, keyboard); c != 13;
       c = NextCharacter(console, keyboard)) {
    if (c == 8 && !line.empty()) {
      line.pop_back();
      Put(console, out, x + static_cast<int>(line.size()), y, " ");
    } else if (c >= 32) {
      Put(console, out, x + static_cast<int>(line.size()), y, std::string(1, static_cast<char>(c)));
      line.push_back(static_cast<char>(c));
    }
    console.SetCursorPosition(out, x + static_cast<int>(line.size()), y);
  }
  return line;
}

std::string HexOf(const std::string& bytes) {
  std::string text = "hex:";
  for (char c : bytes) {
    char digits[4];
    std::snprintf(digits, sizeof digits, " %02x", static_cast<uint8_t>(c));
    text += digits;
  }
  return text;
}

bool HandleInterrupts(uint32_t event) {
  return event <= 2;
}

int Drive(int argc, char** argv) {
  PosixConsolePort console;
  PosixProcessPort process(argc, argv);
  process.RegisterControlHandler(HandleInterrupts);
  const ConsoleHandle out = console.IsConsole(1) ? 1 : 2;
  const ConsoleHandle keyboard = console.OpenKeyboard();
  ScreenInfo screen;
  console.GetScreenInfo(out, &screen);
  Put(console, out, screen.cursor_x, screen.cursor_y,
      "start " + std::to_string(screen.cursor_x) + "," + std::to_string(screen.cursor_y) + " " +
          std::to_string(screen.width) + "x" + std::to_string(screen.height));
  Put(console, out, 0, screen.height - 1, "BOTTOM");
  console.ScrollUp(out, screen.width, screen.height, Cell{' ', kGrey});
  Put(console, out, 0, 0, std::string("A\x01\x0D\x1B\x07\x00\x7F\xB0\xE1\x0A\x09Z", 12));
  if (argc < 2 || std::strcmp(argv[1], "quick") != 0) {
    const std::string line = ReadLine(console, out, keyboard, 5, 4);
    Put(console, out, 0, 5, HexOf(line));
  }
  console.SetCursorPosition(out, 10, 6);
  console.CloseHandle(keyboard);
  process.Exit(7);
  return 1;
}

}  // namespace
}  // namespace dunrovik

int main(int argc, char** argv) {
  return dunrovik::Drive(argc, argv);
}
