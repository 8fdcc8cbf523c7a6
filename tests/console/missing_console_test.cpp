// A console that is missing or redirected: every operation goes on silently, shows nothing and
// crashes on nothing. (These operations cannot raise: they have no error state to touch.)
#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "fakes/memory_console.h"

namespace dunrovik {
namespace {

// Runs every console operation once, in the order a run might.
std::string RunEverything(ConsoleContext& console) {
  PrintText(console, "banner");
  PrintNumber(console, -2147483647 - 1);
  EndLine(console);
  WriteCells(console, std::string(300, 'w'));
  ScrollUp(console);
  SetCursor(console, 3, 2);
  CursorBack(console);
  EndLine(console);
  return std::string(InputLine(console).view());
}

void ExpectBlankScreen(const MemoryConsole& screen) {
  for (int y = 0; y < screen.height(); ++y) {
    for (int x = 0; x < screen.width(); ++x) {
      EXPECT_EQ(screen.At(x, y).character, ' ');
      EXPECT_EQ(screen.At(x, y).attribute, 0);
    }
  }
  EXPECT_EQ(screen.cursor_x, 0);
  EXPECT_EQ(screen.cursor_y, 0);
}

TEST(MissingConsoleTest, NoConsoleAtAll) {
  MemoryConsole screen{10, 4};
  screen.no_console = true;
  ConsoleContext console = OpenConsole(screen);
  EXPECT_EQ(console.output, MemoryConsole::kStandardError);
  EXPECT_EQ(console.keyboard, kInvalidConsoleHandle);
  EXPECT_EQ(console.cursor_record.size, 10u);
  EXPECT_TRUE(console.cursor_record.visible);
  screen.Type("typed\r");  // unreachable: there is no keyboard

  EXPECT_EQ(RunEverything(console), "");
  ExpectBlankScreen(screen);
  EXPECT_TRUE(screen.writes.empty());  // the failed screen query stops every write
  EXPECT_FALSE(console.scroll_pending);
}

TEST(MissingConsoleTest, BothOutputsRedirectedKeyboardStillRead) {
  MemoryConsole screen{10, 4};
  screen.stdout_is_console = false;
  screen.stderr_is_console = false;
  ConsoleContext console = OpenConsole(screen);
  screen.Type("typed\r");

  EXPECT_EQ(RunEverything(console), "typed");
  ExpectBlankScreen(screen);
  EXPECT_TRUE(screen.writes.empty());
}

TEST(MissingConsoleTest, StandardOutputRedirectedWritesThroughStandardError) {
  MemoryConsole screen{10, 4};
  screen.stdout_is_console = false;
  ConsoleContext console = OpenConsole(screen);
  PrintText(console, "shown");
  EXPECT_EQ(screen.TrimmedRow(0), "shown");
  ASSERT_EQ(screen.writes.size(), 1u);
  EXPECT_EQ(screen.writes[0].handle, MemoryConsole::kStandardError);
}

}  // namespace
}  // namespace dunrovik
