// A small program that drives the terminal console port, for the tmux test: it draws cells (control
// bytes included), scrolls and moves the cursor through the port, reads one line with the tool's
// line input and ends through the process port. "quick" as its argument skips the line.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "console/console.h"
#include "platform/posix/console.h"
#include "platform/posix/process.h"

namespace dunrovik {
namespace {

constexpr uint16_t kGrey = 7;

void Put(ConsolePort& console, ConsoleHandle out, int x, int y, const std::string& bytes) {
  std::vector<Cell> cells;
  for (char byte : bytes) cells.push_back(Cell{static_cast<uint8_t>(byte), kGrey});
  console.WriteRow(out, cells.data(), static_cast<int>(cells.size()), x, y);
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
  ConsoleContext context = OpenConsole(console);
  const ConsoleHandle out = context.output;
  ScreenInfo screen;
  console.GetScreenInfo(out, &screen);
  Put(console, out, screen.cursor_x, screen.cursor_y,
      "start " + std::to_string(screen.cursor_x) + "," + std::to_string(screen.cursor_y) + " " +
          std::to_string(screen.width) + "x" + std::to_string(screen.height));
  Put(console, out, 0, screen.height - 1, "BOTTOM");
  console.ScrollUp(out, screen.width, screen.height, Cell{' ', kGrey});
  Put(console, out, 0, 0, std::string("A\x01\x0D\x1B\x07\x00\x7F\xB0\xE1\x0A\x09Z", 12));
  if (argc < 2 || std::strcmp(argv[1], "quick") != 0) {
    console.SetCursorPosition(out, 5, 4);
    const Text line = InputLine(context);
    Put(console, out, 0, 5, HexOf(std::string(line.view())));
  }
  console.SetCursorPosition(out, 10, 6);
  console.CloseHandle(context.keyboard);
  process.Exit(7);
  return 1;
}

}  // namespace
}  // namespace dunrovik

int main(int argc, char** argv) {
  return dunrovik::Drive(argc, argv);
}
