// The POSIX process port on x86: process start's floating-point control loads the x87 control
// word (in a child, so that the test process keeps its own).
#include <gtest/gtest.h>

#include <string>

#include "platform/posix/process.h"
#include "platform/posix/test_support.h"
#include "processor/x87_control.h"

namespace dunrovik {
namespace {

// The control word bits that have a meaning. The reserved ones read back as the processor likes:
// bit 6 reads as 1 on hardware and as 0 under QEMU's emulation.
constexpr uint16_t kDefinedBits = 0x1F3F;

TEST(PosixProcessPortTest, SetsTheFloatingPointControlWord) {
  const ChildResult result = RunInChild([] {
    LoadX87ControlWord(0x0E7F);  // 53-bit significand, round toward zero
    PosixProcessPort port(0, nullptr);
    port.SetFloatingPointControl();
    return std::to_string(StoreX87ControlWord() & kDefinedBits);
  });
  EXPECT_EQ(result.report, std::to_string(kX87ControlWord));
}

}  // namespace
}  // namespace dunrovik
