// The Windows console port puts back the console modes it changed, on every way out. Needs a
// working console: the Wine workflows run it in a tmux pane (tests/e2e/run_in_wine_console.sh).
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/win32/console.h"
#include "platform/win32/process.h"

namespace dunrovik {
namespace {

ConsoleHandle FromHandle(HANDLE handle) {
  return reinterpret_cast<ConsoleHandle>(handle);
}

// One console screen buffer of this process's own for all cases (the port remembers each handle's
// mode once per process): each case sets a known mode, lets the port change it and checks what a
// way out leaves.
class ConsoleModesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    screen_ =
        CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
  }
  void SetUp() override {
    ASSERT_TRUE(SetConsoleMode(screen_, ENABLE_PROCESSED_OUTPUT)) << "no working console";
  }
  DWORD Mode() {
    DWORD mode = 0xFFFF;
    GetConsoleMode(screen_, &mode);
    return mode;
  }

  static HANDLE screen_;
};
HANDLE ConsoleModesTest::screen_ = INVALID_HANDLE_VALUE;

TEST_F(ConsoleModesTest, ProcessEndsPutTheModeBack) {
  Win32Console port;
  ASSERT_TRUE(port.SetMode(FromHandle(screen_), kOutputModeProcessedWrap));
  ASSERT_TRUE(port.SetMode(FromHandle(screen_), 0));  // a second change keeps the first mode
  EXPECT_EQ(Mode(), 0u);
  RestoreConsoleModes();
  EXPECT_EQ(Mode(), static_cast<DWORD>(ENABLE_PROCESSED_OUTPUT));
}

struct EventCase {
  DWORD event;
  bool restores;
};

class ControlEventModesTest : public ConsoleModesTest,
                              public ::testing::WithParamInterface<EventCase> {};

bool HandleInteractiveEvents(uint32_t event) {
  return event <= 2;
}

// Ctrl+C and Ctrl+Break are handled and the run goes on: the tool's modes stay. Closing the
// console ends the process once the handler returns, and log-off and shut-down are passed on to
// the system, which ends it: the modes go back first.
TEST_P(ControlEventModesTest, EventsThatEndTheProcessPutTheModeBack) {
  Win32Console port;
  Win32Process process;
  process.RegisterControlHandler(HandleInteractiveEvents);
  ASSERT_TRUE(port.SetMode(FromHandle(screen_), kOutputModeProcessedWrap));
  ControlHandlerThunk(GetParam().event);
  EXPECT_EQ(Mode(), GetParam().restores ? static_cast<DWORD>(ENABLE_PROCESSED_OUTPUT)
                                        : kOutputModeProcessedWrap);
}

INSTANTIATE_TEST_SUITE_P(
    Events, ControlEventModesTest,
    ::testing::Values(EventCase{CTRL_C_EVENT, false}, EventCase{CTRL_BREAK_EVENT, false},
                      EventCase{CTRL_CLOSE_EVENT, true}, EventCase{CTRL_LOGOFF_EVENT, true},
                      EventCase{CTRL_SHUTDOWN_EVENT, true}),
    [](const auto& info) { return "Event" + std::to_string(info.param.event); });

}  // namespace
}  // namespace dunrovik
