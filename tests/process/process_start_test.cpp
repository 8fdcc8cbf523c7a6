/*
 * Runs the process start on an in-memory console, in-memory files and a fake process, then checks
 * what those recorded: console call order, modes, closed handles, exit codes and screen rows. The
 * fixture's tests put no data file in place; the tail test supplies one, as it needs a successful
 * run. Control events are checked apart, by calling the handler directly.
 */
#include "process/process_start.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "fakes/fake_process.h"
#include "fakes/memory_console.h"
#include "fakes/memory_files.h"
#include "process/control_events.h"
#include "tool/data_file.h"

namespace dunrovik {
namespace {

struct EventCase {
  uint32_t event;
  bool handled;
};

class ControlEventTest : public ::testing::TestWithParam<EventCase> {};

TEST_P(ControlEventTest, OnlyCtrlCBreakAndCloseAreHandled) {
  EXPECT_EQ(HandleControlEvent(GetParam().event), GetParam().handled);
}

// Windows sends 0, 1 and 2 for Ctrl+C, Ctrl+Break and closing the console. Logoff (5) and shutdown
// (6) must stay unhandled, and so must the other values.
INSTANTIATE_TEST_SUITE_P(Events, ControlEventTest,
                         ::testing::Values(EventCase{0, true}, EventCase{1, true},
                                           EventCase{2, true}, EventCase{3, false},
                                           EventCase{4, false}, EventCase{5, false},
                                           EventCase{6, false}, EventCase{0xFFFFFFFF, false}));

class ProcessStartTest : public ::testing::Test {
 protected:
  // Gives the position of the first matching call, or -1 when it was never made, so callers must
  // rule out -1 before they compare positions.
  int IndexOf(const std::string& call) const {
    auto it = std::find(console.calls.begin(), console.calls.end(), call);
    return it == console.calls.end() ? -1 : static_cast<int>(it - console.calls.begin());
  }

  MemoryConsole console;
  MemoryFiles files;
  FakeProcess process{"dunrovik"};
};

TEST_F(ProcessStartTest, ModesAndHandlerAreSetBetweenHandleChoiceAndCursorRecord) {
  StartProcess({console, files, process});
  const int choice = IndexOf("IsConsole");
  const int cursor_record = IndexOf("GetCursorInfo");
  ASSERT_GE(choice, 0);
  ASSERT_GT(cursor_record, choice);
  ASSERT_EQ(console.modes.size(), 2u);
  EXPECT_EQ(console.modes[0].handle, MemoryConsole::kStandardOutput);
  EXPECT_EQ(console.modes[0].x, 3);
  EXPECT_EQ(console.modes[1].handle, MemoryConsole::kStandardInput);
  EXPECT_EQ(console.modes[1].x, 0);
  const int first_mode = IndexOf("SetMode");
  EXPECT_GT(first_mode, choice);
  EXPECT_LT(first_mode, cursor_record);
  EXPECT_EQ(process.control_handler, &HandleControlEvent);
}

TEST_F(ProcessStartTest, OutputModeGoesToStandardErrorWhenStandardOutputIsRedirected) {
  console.stdout_is_console = false;
  StartProcess({console, files, process});
  ASSERT_FALSE(console.modes.empty());
  EXPECT_EQ(console.modes[0].handle, MemoryConsole::kStandardError);
}

// The close list must hold exactly one entry, the invalid handle. Exit code 2 comes from the
// absent data file, not from the keyboard.
TEST_F(ProcessStartTest, KeyboardThatFailedToOpenIsStillPassedToCloseAtTheEnd) {
  console.keyboard_open_fails = true;
  StartProcess({console, files, process});
  EXPECT_EQ(console.closed, (std::vector<ConsoleHandle>{kInvalidConsoleHandle}));
  EXPECT_EQ(process.exit_codes, (std::vector<uint32_t>{2}));
}

// A system that passes the arguments one by one knows the tail exactly: blanks at its start stay.
TEST(ProcessStartTailTest, TheSystemsOwnTailStartWinsOverTheCommandTailRule) {
  // The quoted name fills offsets 0 to 9, three blanks follow, and the 5 is at offset 13. A tail
  // from 11 keeps two blanks and one from 10 keeps three; the echo adds one more after the
  // bracket.
  const struct {
    std::optional<std::size_t> offset;
    const char* echo;
  } kCases[] = {
      {std::nullopt, "-=> Args specified [ 5 ] val =  5"},  // the rule skips the blanks
      {11, "-=> Args specified [   5 ] val =  5"},          // just after `"dunrovik" `
      {10, "-=> Args specified [    5 ] val =  5"},
  };
  for (const auto& c : kCases) {
    MemoryConsole console;
    MemoryFiles files;
    files.files[kDataFileName].bytes = std::vector<uint8_t>(13, 0);
    FakeProcess process("\"dunrovik\"   5");
    process.tail_offset = c.offset;
    StartProcess({console, files, process});
    std::vector<std::string> rows;
    for (int y = 0; y < console.height(); ++y) rows.push_back(console.TrimmedRow(y));
    EXPECT_NE(std::find(rows.begin(), rows.end(), c.echo), rows.end())
        << testing::PrintToString(rows);
    EXPECT_EQ(process.ended_with(), 0u);
  }
}

}  // namespace
}  // namespace dunrovik
