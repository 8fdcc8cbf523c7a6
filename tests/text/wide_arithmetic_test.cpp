// The 128-bit product and quotient built from 32-bit halves, against exact values worked out with
// big integers, and the quotient against the product on a sweep of operands.
#include "text/wide_arithmetic.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace dunrovik {
namespace {

constexpr uint64_t kAll = ~uint64_t{0};

TEST(MultiplyWideTest, ExactProducts) {
  const struct {
    uint64_t a, b;
    Wide product;
  } kCases[] = {
      {0, kAll, {0, 0}},
      {1, kAll, {0, kAll}},
      {uint64_t{1} << 32, uint64_t{1} << 32, {1, 0}},
      {0xFFFFFFFF, 0xFFFFFFFF, {0, 0xFFFFFFFE00000001}},
      {0x100000001, 0xFFFFFFFF, {0, kAll}},
      {kAll, kAll, {0xFFFFFFFFFFFFFFFE, 1}},  // every partial sum carries
      {uint64_t{1} << 63, uint64_t{1} << 63, {uint64_t{1} << 62, 0}},
      {0x123456789ABCDEF0, 0xFEDCBA9876543210, {0x121FA00AD77D7422, 0x236D88FE5618CF00}},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(MultiplyWide(c.a, c.b), c.product) << std::hex << c.a << " * " << c.b;
    EXPECT_EQ(MultiplyWide(c.b, c.a), c.product) << std::hex << c.b << " * " << c.a;
  }
}

struct DivisionCase {
  Wide dividend;
  uint64_t divisor;
  uint64_t quotient;
  uint64_t remainder;
};

// The cases make each of the two quotient digit estimates need 0, 1 or 2 corrections.
TEST(DivideWideTest, ExactQuotientsWithEveryNumberOfCorrections) {
  const DivisionCase kCases[] = {
      {{0x05B6E6E307D4BEDC, 0xAFBD67F9619699CF},
       0x800000007204E52D,
       0x0B6DCDC6057B4290,
       0x0ED51FB1FE21167F},
      {{0x1391F9B9DBC799B0, 0xBE6C6FE94C41D9C0},
       0x8F0C8A896D21F4CD,
       0x2305D5EDE3CFC969,
       0x407E298C275C7CAB},
      {{0x0835ABAFF9624A13, 0xE45858F5A42F7062},
       0x80000000B48268DC,
       0x106B575FDB9CE6D0,
       0x67827965B5F495A2},
      {{0x3BAB6C398D88348A, 0xC2CD789A380208A9},
       0x800000008712B8BC,
       0x7756D8729D215C5A,
       0x0A887F72E4CD8691},
      {{0x803468B6B610A9F7, 0xF79B17AEEFBA91FC},
       0xCBE03DB0FFFFFFFF,
       0xA0FB7525D05635E9,
       0x1342C1BBC010C7E5},
      {{0x4257AE5B8A2A7057, 0x4F6C19724160EDE6},
       0x86426BAAFFFFFFFF,
       0x7E7FBBA6BC0968FA,
       0x584E381AFD6A56E0},
      {{0x7DE86FFC042D2DDE, 0x06CF313921F7BB6F},
       0x80000000F286E40A,
       0xFBD0DFF62B3A1504,
       0x3977AAD6EEE35947},
      {{0xF311D8A3FFFFFFFE, 0x18072E8C35BF992D}, 0xF311D8A3FFFFFFFF, kAll, 0x0B19073035BF992C},
      {{0xDC6B13ABFFFFFFFE, 0xEE52BDB6D1020A15}, 0xDC6B13ABFFFFFFFF, kAll, 0xCABDD162D1020A14},
      // The largest quotient and the largest remainder.
      {{kAll - 1, 0}, kAll, kAll - 1, kAll - 1},
      {{0x7FFFFFFFFFFFFFFF, kAll}, uint64_t{1} << 63, kAll, 0x7FFFFFFFFFFFFFFF},
      {{0, 0}, uint64_t{1} << 63, 0, 0},
  };
  for (const DivisionCase& c : kCases) {
    const WideQuotient result = DivideWide(c.dividend, c.divisor);
    EXPECT_EQ(result.quotient, c.quotient) << std::hex << c.divisor;
    EXPECT_EQ(result.remainder, c.remainder) << std::hex << c.divisor;
  }
}

// quotient * divisor + remainder == dividend and remainder < divisor, for operands from a fixed
// pseudo-random sequence biased towards all-ones and all-zeros halves.
TEST(DivideWideTest, QuotientTimesDivisorPlusRemainderIsTheDividend) {
  uint64_t state = 0x9E3779B97F4A7C15;
  const auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    const uint64_t halves[] = {state, state | 0xFFFFFFFF, state & ~uint64_t{0xFFFFFFFF},
                               state | 0xFFFFFFFF00000000};
    return halves[state >> 62];
  };
  for (int i = 0; i < 100000; ++i) {
    const uint64_t divisor = next() | (uint64_t{1} << 63);
    const Wide dividend{next() % divisor, next()};
    const WideQuotient result = DivideWide(dividend, divisor);
    ASSERT_LT(result.remainder, divisor);
    const Wide product = MultiplyWide(result.quotient, divisor);
    const uint64_t low = product.low + result.remainder;
    const uint64_t high = product.high + (low < product.low ? 1 : 0);
    ASSERT_EQ((Wide{high, low}), dividend)
        << std::hex << dividend.high << ' ' << dividend.low << " / " << divisor;
  }
}

}  // namespace
}  // namespace dunrovik
