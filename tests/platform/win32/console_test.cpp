// The Windows console port where it decides something of its own: when the keyboard counts as
// gone, and the hook at the start of the pause. Putting the console modes back needs a console:
// console_modes_test.cpp.
#include "platform/win32/console.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "console/console.h"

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

TEST(PauseHookTest, RunsOnceWhereLineInputBegins) {
  pauses_started = 0;
  Win32Console port([] { ++pauses_started; });
  EXPECT_EQ(pauses_started, 0);
  port.WaitForInput(kInvalidConsoleHandle);
  EXPECT_EQ(pauses_started, 0);
  port.BeginLineInput(kInvalidConsoleHandle);
  port.BeginLineInput(kInvalidConsoleHandle);
  EXPECT_EQ(pauses_started, 1);
}

}  // namespace
}  // namespace dunrovik
