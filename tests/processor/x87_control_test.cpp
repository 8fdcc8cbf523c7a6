// The floating-point control on x86: the x87 control word of the tool's conventions, and its
// effect on x87 arithmetic.
#include <gtest/gtest.h>

#include <cstdint>

#include "processor/floating_point_control.h"
#include "processor/x87_control.h"

namespace dunrovik {
namespace {

// The control word bits that have a meaning. The reserved ones read back as the processor likes:
// bit 6 reads as 1 on hardware and as 0 under QEMU's emulation.
constexpr uint16_t kDefinedBits = 0x1F3F;

struct Arithmetic {
  long double sum;      // 1 + 2^-63
  long double tie_sum;  // (1 + 2^-63) + 2^-64, halfway between two 64-bit significands
};

Arithmetic UnderTheCurrentControl() {
  volatile long double one = 1.0L, ulp = 0x1p-63L, half_ulp = 0x1p-64L;
  const long double sum = one + ulp;
  volatile long double odd = sum;
  return {sum, odd + half_ulp};
}

TEST(X87ControlTest, SetsTheConventionalControlWord) {
  const uint16_t saved = StoreX87ControlWord();
  LoadX87ControlWord(0x0E7F);  // 53-bit significand, round toward zero
  SetProcessorFloatingPointControl();
  const uint16_t word = StoreX87ControlWord();
  const Arithmetic result = UnderTheCurrentControl();
  LoadX87ControlWord(saved);

  EXPECT_EQ(word & kDefinedBits, kX87ControlWord);
  // A 64-bit significand keeps 1 + 2^-63 apart from 1; the tie goes to the even neighbour.
  EXPECT_EQ(result.sum, 1.0L + 0x1p-63L);
  EXPECT_EQ(result.tie_sum, 1.0L + 0x1p-62L);
}

TEST(X87ControlTest, TheOtherWordGivesOtherResults) {
  const uint16_t saved = StoreX87ControlWord();
  LoadX87ControlWord(0x0E7F);
  const Arithmetic result = UnderTheCurrentControl();
  LoadX87ControlWord(saved);
  EXPECT_EQ(result.sum, 1.0L);  // 53 bits, toward zero
  EXPECT_EQ(result.tie_sum, 1.0L);
}

}  // namespace
}  // namespace dunrovik
