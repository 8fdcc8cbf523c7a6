#include "console/console.h"

namespace dunrovik {
namespace {

// Size 10 percent, visible: the cursor used when the console tells nothing usable.
constexpr CursorInfo kFallbackCursor{10, true};

bool AskCursor(ConsolePort& port, ConsoleHandle handle, CursorInfo* info) {
  return port.GetCursorInfo(handle, info) && info->size != 0;
}

}  // namespace

ConsoleContext OpenConsoleHandles(ConsolePort& port) {
  ConsoleContext console(port);
  console.output = port.StandardError();
  const ConsoleHandle standard_output = port.StandardOutput();
  console.keyboard = port.OpenKeyboard(kKeyboardOpen);
  if (port.IsConsole(standard_output)) console.output = standard_output;
  return console;
}

// Standard output is asked again here rather than kept in the context: the context holds only
// what the writer uses.
void ReadCursorRecord(ConsoleContext& console) {
  ConsolePort& port = console.port;
  CursorInfo info;
  if (AskCursor(port, console.output, &info) || AskCursor(port, port.StandardOutput(), &info)) {
    console.cursor_record = info;
    return;
  }
  console.cursor_record = kFallbackCursor;
  port.SetCursorInfo(console.output, kFallbackCursor);
}

ConsoleContext OpenConsole(ConsolePort& port) {
  return OpenConsole(port, [](ConsoleContext&) {});
}

}  // namespace dunrovik
