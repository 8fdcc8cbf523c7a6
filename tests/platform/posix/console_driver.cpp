// A small program that drives the terminal console port, for the tmux test, as the tool does: the
// console writer's lines (control bytes included) from the row below the command, a prompt that
// fills its row exactly, one line read with the tool's line input, the end through the process
// port. "quick" as its argument skips the prompt and the line.
#include <cstdio>
#include <cstring>
#include <string>

#include "console/console.h"
#include "platform/posix/console.h"
#include "platform/posix/process.h"

namespace dunrovik {
namespace {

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
  ScreenInfo screen;
  console.GetScreenInfo(context.output, &screen);
  EndLine(context);
  PrintText(context, "start " + std::to_string(screen.cursor_x) + "," +
                         std::to_string(screen.cursor_y) + " " + std::to_string(screen.width) +
                         "x" + std::to_string(screen.height));
  EndLine(context);
  PrintText(context, std::string("A\x01\x0D\x1B\x07\x00\x7F\xB0\xE1\x0A\x09Z", 12));
  EndLine(context);
  if (argc < 2 || std::strcmp(argv[1], "quick") != 0) {
    std::string prompt = "type, then Enter:";
    prompt.resize(static_cast<size_t>(screen.width), '.');
    PrintText(context, prompt);
    const Text line = InputLine(context);
    PrintText(context, HexOf(std::string(line.view())));
  }
  console.CloseHandle(context.keyboard);
  process.Exit(7);
  return 1;
}

}  // namespace
}  // namespace dunrovik

int main(int argc, char** argv) {
  return dunrovik::Drive(argc, argv);
}
