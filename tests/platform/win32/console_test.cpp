// The Windows console port where it decides something of its own: when the keyboard counts as
// gone, the hook at the start of the pause, and putting the console modes back.
#include "platform/win32/console.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "console/console.h"
#include "platform/win32/process.h"

namespace dunrovik {
namespace {

ConsoleHandle FromHandle(HANDLE handle) {
  return reinterpret_cast<ConsoleHandle>(handle);
}

// A pipe's read end with a live writer: a handle that exists but is no console input, as the
// keyboard is once its console went away.
class Pipe {
 public:
  Pipe() { CreatePipe(&read_, &write_, nullptr, 0); }
  ~Pipe() {
    CloseHandle(read_);
    CloseHandle(write_);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  ConsoleHandle read_end() const { return FromHandle(read_); }

 private:
  HANDLE read_ = nullptr;
  HANDLE write_ = nullptr;
};

TEST(KeyboardGoneTest, AFailedLookEndsTheInput) {
  Pipe pipe;
  Win32Console port;
  EXPECT_FALSE(port.InputEnded(pipe.read_end()));  // nothing known against it yet
  InputRecord record;
  bool available = true;
  EXPECT_FALSE(port.PeekInput(pipe.read_end(), &record, &available));
  EXPECT_FALSE(available);
  EXPECT_TRUE(port.InputEnded(pipe.read_end()));
}

TEST(KeyboardGoneTest, HandlesThatNeverOpenedHaveEnded) {
  Win32Console port;
  EXPECT_TRUE(port.InputEnded(kInvalidConsoleHandle));
  EXPECT_TRUE(port.InputEnded(0));
}

// The whole wait: without this the pause would poll a dead keyboard for ever (the test would
// then run into its time limit).
TEST(KeyboardGoneTest, InputLineReturnsAnEmptyLine) {
  Pipe pipe;
  Win32Console port;
  ConsoleContext console(port);
  console.keyboard = pipe.read_end();
  EXPECT_EQ(InputLine(console).view(), "");
}

int pauses_started = 0;

TEST(PauseHookTest, RunsOnceAtTheFirstWait) {
  pauses_started = 0;
  Win32Console port([] { ++pauses_started; });
  EXPECT_EQ(pauses_started, 0);
  port.WaitForInput(kInvalidConsoleHandle);
  port.WaitForInput(kInvalidConsoleHandle);
  EXPECT_EQ(pauses_started, 1);
}

// A console screen buffer of this process's own, so the test does not depend on whether the test
// runs in a console: each case sets a known mode, lets the port change it and checks what a way
// out leaves.
class ConsoleModesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (GetConsoleWindow() == nullptr && !GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode_)) {
      allocated_ = AllocConsole() != FALSE;
    }
    screen_ = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        CONSOLE_TEXTMODE_BUFFER, nullptr);
    ASSERT_NE(screen_, INVALID_HANDLE_VALUE) << "no console: " << GetLastError();
    ASSERT_TRUE(SetConsoleMode(screen_, ENABLE_PROCESSED_OUTPUT));
  }
  void TearDown() override {
    CloseHandle(screen_);
    if (allocated_) FreeConsole();
  }
  DWORD Mode() {
    DWORD mode = 0xFFFF;
    GetConsoleMode(screen_, &mode);
    return mode;
  }

  HANDLE screen_ = INVALID_HANDLE_VALUE;
  bool allocated_ = false;
  DWORD mode_ = 0;
};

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
