// On x86: the software extended real against the x87 itself, bit for bit, over a fixed
// pseudo-random sweep of shaped operands and of decimal tails across the whole exponent range.
// The differential fuzz target searches the same ground without end.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "text/text_value.h"
#include "text/x87_differential.h"
#include "text/x87_text_value.h"

namespace dunrovik {
namespace {

class Sequence {
 public:
  uint64_t Next() {
    state_ += 0x9E3779B97F4A7C15;  // splitmix64
    uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EB;
    return z ^ (z >> 31);
  }
  int Below(int bound) { return static_cast<int>(Next() % static_cast<uint64_t>(bound)); }

 private:
  uint64_t state_ = 20261213;
};

TEST(ExtendedRealX87Test, PrimitivesAgreeOnShapedOperands) {
  Sequence sequence;
  for (int i = 0; i < 40000; ++i) {
    uint8_t bytes[kPrimitiveCheckBytes];
    for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(sequence.Next());
    const std::string difference = ComparePrimitivesWithX87(bytes, sizeof bytes);
    ASSERT_EQ(difference, "");
  }
}

// Mantissas of 1 to 24 digits with a point anywhere, exponents across the range (the ends of
// the magnitude limit included), and a sign.
std::string DecimalTail(Sequence& sequence) {
  std::string tail = sequence.Below(4) == 0 ? "-" : "";
  const int digits = 1 + sequence.Below(24);
  const int point = sequence.Below(digits + 1);
  for (int i = 0; i < digits; ++i) {
    if (i == point) tail += '.';
    tail += static_cast<char>('0' + sequence.Below(10));
  }
  tail += sequence.Below(2) == 0 ? "e-" : "e";
  const int exponent = sequence.Below(3) == 0 ? 4890 + sequence.Below(60) : sequence.Below(5000);
  return tail + std::to_string(exponent);
}

TEST(ExtendedRealX87Test, TextValueAgreesWithTheX87Reference) {
  Sequence sequence;
  for (int i = 0; i < 20000; ++i) {
    const std::string tail = DecimalTail(sequence);
    ASSERT_EQ(CompareTextValueWithX87(tail), "");
  }
}

// The checks load the reference control word themselves, whatever word the runtime left: under
// a 53-bit, round-toward-zero word the x87 gives other bits, and the checks still agree.
TEST(ExtendedRealX87Test, ChecksComputeUnderTheReferenceControlWord) {
  const X87Control coarse(0x0E7F);  // 53-bit significand, round toward zero
  EXPECT_NE(FromX87(X87TextValue("0.1")), TextValue("0.1")) << "the word makes no difference";
  EXPECT_EQ(CompareTextValueWithX87("0.1"), "");
  EXPECT_EQ(CompareOperationsWithX87(ExtendedReal::FromUint64(1), ExtendedReal::FromUint64(10)),
            "");
  EXPECT_EQ(CompareIntegerLoadsWithX87(UINT64_MAX), "");
}

}  // namespace
}  // namespace dunrovik
