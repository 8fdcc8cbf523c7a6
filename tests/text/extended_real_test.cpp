// The software extended real against exact expectations: every value is given by its fields
// (sign, biased exponent, significand), worked out by hand and agreeing with the x87.
#include "text/extended_real.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>

#include "text/extended_real_printer.h"

namespace dunrovik {
namespace {

constexpr int32_t kMin32 = std::numeric_limits<int32_t>::min();
constexpr uint64_t kTop = ExtendedReal::kIntegerBit;

// Positive and negative values by their fields.
constexpr ExtendedReal P(uint16_t biased_exponent, uint64_t significand) {
  return ExtendedReal::FromBits(false, biased_exponent, significand);
}
constexpr ExtendedReal N(uint16_t biased_exponent, uint64_t significand) {
  return ExtendedReal::FromBits(true, biased_exponent, significand);
}

constexpr ExtendedReal kZero = P(0, 0);
constexpr ExtendedReal kOne = P(0x3FFF, kTop);
constexpr ExtendedReal kTwo = P(0x4000, kTop);
constexpr ExtendedReal kHalf = P(0x3FFE, kTop);
constexpr ExtendedReal kThree = P(0x4000, 0xC000000000000000);
constexpr ExtendedReal kInfinity = P(0x7FFF, kTop);
constexpr ExtendedReal kIndefinite = N(0x7FFF, 0xC000000000000000);
constexpr ExtendedReal kQuietNaN = P(0x7FFF, 0xC000000000000123);
constexpr ExtendedReal kSignalingNaN = P(0x7FFF, 0x8000000000000456);
constexpr ExtendedReal kSmallestSubnormal = P(0, 1);
constexpr ExtendedReal kSmallestNormal = P(1, kTop);
constexpr ExtendedReal kLargestFinite = P(0x7FFE, ~uint64_t{0});
// Two significands whose product lies just below 2^127.
constexpr uint64_t kCarrySignificandA = 0xDBC8FBBCBDE5C099;
constexpr uint64_t kCarrySignificandB = 0x951752072A61BA27;

struct IntegerCase {
  int64_t value;
  ExtendedReal expected;
};

TEST(ExtendedRealTest, SignedIntegersConvertExactly) {
  const IntegerCase kCases[] = {
      {0, kZero},
      {1, kOne},
      {-1, N(0x3FFF, kTop)},
      {3, kThree},
      {1000, P(0x4008, 0xFA00000000000000)},
      {std::numeric_limits<int64_t>::max(), P(0x403D, 0xFFFFFFFFFFFFFFFE)},
      {std::numeric_limits<int64_t>::min(), N(0x403E, kTop)},
      {-9007199254740993, N(0x4034, 0x8000000000000400)},  // 2^53 + 1: beyond a double
  };
  for (const IntegerCase& c : kCases) {
    EXPECT_EQ(ExtendedReal::FromInt64(c.value), c.expected) << c.value;
  }
}

TEST(ExtendedRealTest, UnsignedIntegersConvertExactly) {
  EXPECT_EQ(ExtendedReal::FromUint64(0), kZero);
  EXPECT_EQ(ExtendedReal::FromUint64(~uint64_t{0}), P(0x403E, ~uint64_t{0}));
  EXPECT_EQ(ExtendedReal::FromUint64(kTop), P(0x403E, kTop));
  EXPECT_EQ(ExtendedReal::FromUint64(0x123456789), P(0x401F, 0x91A2B3C480000000));
}

TEST(ExtendedRealTest, NegationFlipsOnlyTheSign) {
  EXPECT_EQ(-kZero, N(0, 0));
  EXPECT_EQ(-N(0, 0), kZero);
  EXPECT_EQ(-kInfinity, N(0x7FFF, kTop));
  EXPECT_EQ(-kQuietNaN, N(0x7FFF, 0xC000000000000123));
  EXPECT_EQ(-kSmallestSubnormal, N(0, 1));
  EXPECT_EQ(-P(0x1234, 0x4000000000000000), N(0x1234, 0x4000000000000000));  // unnormal too
  EXPECT_NE(-kZero, kZero);  // equality is of bit patterns
}

struct OperationCase {
  const char* what;
  ExtendedReal a;
  ExtendedReal b;
  ExtendedReal expected;
};

void PrintTo(const OperationCase& c, std::ostream* out) {
  *out << c.what;
}

class MultiplyTest : public ::testing::TestWithParam<OperationCase> {};

TEST_P(MultiplyTest, RoundsTheExactProductOnce) {
  const OperationCase& c = GetParam();
  EXPECT_EQ(c.a * c.b, c.expected);
  EXPECT_EQ(c.b * c.a, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MultiplyTest,
    ::testing::Values(
        OperationCase{"exact", kThree, P(0x4001, 0xA000000000000000),
                      P(0x4002, 0xF000000000000000)},
        OperationCase{"signs", N(0x4000, 0xC000000000000000), N(0x3FFF, kTop), kThree},
        // (1 + 2^-63) * 1.5 = 1.5 + 2^-63 + 2^-64: halfway, to the even 0x...02.
        OperationCase{"tie up to even", P(0x3FFF, 0x8000000000000001),
                      P(0x3FFF, 0xC000000000000000), P(0x3FFF, 0xC000000000000002)},
        // (1 + 3 * 2^-63) * 1.5: halfway between 0x...04 and 0x...05, to the even 0x...04.
        OperationCase{"tie down to even", P(0x3FFF, 0x8000000000000003),
                      P(0x3FFF, 0xC000000000000000), P(0x3FFF, 0xC000000000000004)},
        // (1 + 2^-63)^2 = 1 + 2^-62 + 2^-126: just above 1 + 2^-62, rounded down.
        OperationCase{"below half", P(0x3FFF, 0x8000000000000001), P(0x3FFF, 0x8000000000000001),
                      P(0x3FFF, 0x8000000000000002)},
        // (1 + 2^-63) * (1.5 + 2^-63) = 1.5 + 2.5 * 2^-63 + 2^-126: just above the tie, up.
        OperationCase{"above half", P(0x3FFF, 0x8000000000000001), P(0x3FFF, 0xC000000000000001),
                      P(0x3FFF, 0xC000000000000003)},
        // The exact product is 2^127 - d (d < 2^53) units: rounding carries into the exponent.
        OperationCase{"carry into the exponent", P(0x3FFF, kCarrySignificandA),
                      P(0x3FFF, kCarrySignificandB), kTwo},
        // Gradual underflow: results below 2^-16382 keep only the bits a subnormal has.
        OperationCase{"into the subnormals", kSmallestNormal, kHalf, P(0, 0x4000000000000000)},
        // 2^-16382 * 2^-64 is half the smallest subnormal (2^-16445).
        OperationCase{"half the smallest subnormal: tie to 0", kSmallestNormal, P(0x3FBF, kTop),
                      kZero},
        OperationCase{"three quarters of it: up", kSmallestNormal, P(0x3FBF, 0xC000000000000000),
                      kSmallestSubnormal},
        OperationCase{"one and a half of it: tie to 2", kSmallestNormal,
                      P(0x3FC0, 0xC000000000000000), P(0, 2)},
        // 2^-16382 * (1 - 2^-64) is 2^63 - 1/2 subnormal units: halfway, up to the smallest
        // normal.
        OperationCase{"rounded up to the smallest normal", kSmallestNormal, P(0x3FFE, ~uint64_t{0}),
                      kSmallestNormal},
        // Exactly 0x4000000000000005 + 3/8 units: one rounding gives ...05; rounding to 64 bits
        // first (to ...05 + 1/2) and then to the subnormal would give ...06.
        OperationCase{"subnormal rounded once", P(1, 0xAAAAAAAAAAAAAAB9),
                      P(0x3FFD, 0xC000000000000000), P(0, 0x4000000000000005)},
        OperationCase{"far below the subnormals", kSmallestNormal, kSmallestNormal, kZero},
        OperationCase{"negative underflow keeps the sign", N(1, kTop), P(0x3FBF, kTop), N(0, 0)},
        // Beyond the largest finite value: infinite, also when only the rounding carries over.
        OperationCase{"overflow", kLargestFinite, kTwo, kInfinity},
        OperationCase{"overflow by rounding", P(0x7FFE, kCarrySignificandA),
                      P(0x3FFF, kCarrySignificandB), kInfinity},
        OperationCase{"negative overflow", kLargestFinite, N(0x4000, kTop), N(0x7FFF, kTop)},
        OperationCase{"largest finite stays", kLargestFinite, kOne, kLargestFinite}));

// Products that fall 1 to 128 bit positions below the normal range, in pairs: an exact tie (the
// part kept is even, so it stays) and a value just above the tie whose only bits beyond the
// round bit lie in the low half of the 128-bit product, so that only the bits the shift folds
// into its last bit round it up. At 63 bits the part kept is odd, so a tie rounds up anyway; at
// 64 a tie goes to 0; beyond, every value is below half. Expected fields as the x87 gives them.
TEST(ExtendedRealTest, UnderflowKeepsEveryShiftedOutBitForTheRounding) {
  const OperationCase kCases[] = {
      {"tie, 1 bit", P(0x3E80, 0x8000000000000001), P(0x17F, kTop), P(0, 0x4000000000000000)},
      {"above the tie, 1 bit", P(0x3E7F, 0xE87C966C377B9AA3), P(0x17F, 0x9082510C8B66E90B),
       P(0, 0x419E36BE09190CAB)},
      {"tie, 2 bits", P(0x3E7F, 0x8000000000000002), P(0x17F, kTop), P(0, 0x2000000000000000)},
      {"above the tie, 2 bits", P(0x3E7F, 0x8000000000000001), P(0x17F, 0x8000000000000001),
       P(0, 0x2000000000000001)},
      {"tie, 3 bits", P(0x3E7E, 0x8000000000000004), P(0x17F, kTop), P(0, 0x1000000000000000)},
      {"above the tie, 3 bits", P(0x3E7E, 0x8000000000000003), P(0x17F, 0x8000000000000001),
       P(0, 0x1000000000000001)},
      {"tie, 31 bits", P(0x3E62, 0x8000000040000000), P(0x17F, kTop), P(0, 0x100000000)},
      {"above the tie, 31 bits", P(0x3E62, 0x800000003FFFFFFF), P(0x17F, 0x8000000000000001),
       P(0, 0x100000001)},
      {"tie, 32 bits", P(0x3E61, 0x8000000080000000), P(0x17F, kTop), P(0, 0x80000000)},
      {"above the tie, 32 bits", P(0x3E61, 0x800000007FFFFFFF), P(0x17F, 0x8000000000000001),
       P(0, 0x80000001)},
      {"tie, 33 bits", P(0x3E60, 0x8000000100000000), P(0x17F, kTop), P(0, 0x40000000)},
      {"above the tie, 33 bits", P(0x3E60, 0x80000000FFFFFFFF), P(0x17F, 0x8000000000000001),
       P(0, 0x40000001)},
      {"tie, 62 bits", P(0x3E43, 0xA000000000000000), P(0x17F, kTop), P(0, 2)},
      {"above the tie, 62 bits", P(0x3E43, 0x9FFFFFFFFFFFFFFF), P(0x17F, 0x8000000000000001),
       P(0, 3)},
      {"tie, 64 bits", P(0x3E41, kTop), P(0x17F, kTop), kZero},
      {"above the tie, 64 bits", P(0x3E40, ~uint64_t{0}), P(0x17F, 0x8000000000000001),
       kSmallestSubnormal},
      {"below half, 65 bits", P(0x3E3F, ~uint64_t{0}), P(0x17F, ~uint64_t{0}), kZero},
      {"below half, 128 bits", P(0x3E00, ~uint64_t{0}), P(0x17F, ~uint64_t{0}), kZero},
  };
  for (const OperationCase& c : kCases) {
    EXPECT_EQ(c.a * c.b, c.expected) << c.what;
    EXPECT_EQ(-c.a * c.b, -c.expected) << c.what;
  }
}

class DivideTest : public ::testing::TestWithParam<OperationCase> {};

TEST_P(DivideTest, RoundsTheExactQuotientOnce) {
  const OperationCase& c = GetParam();
  EXPECT_EQ(c.a / c.b, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DivideTest,
    ::testing::Values(
        OperationCase{"exact", P(0x4002, 0xF000000000000000), kThree,
                      P(0x4001, 0xA000000000000000)},
        OperationCase{"exact below one", kOne, P(0x4001, kTop), P(0x3FFD, kTop)},
        OperationCase{"one third, rounded up", kOne, kThree, P(0x3FFD, 0xAAAAAAAAAAAAAAAB)},
        OperationCase{"two thirds", kTwo, kThree, P(0x3FFE, 0xAAAAAAAAAAAAAAAB)},
        OperationCase{"one tenth", kOne, P(0x4002, 0xA000000000000000),
                      P(0x3FFB, 0xCCCCCCCCCCCCCCCD)},
        OperationCase{"one seventh, rounded down", kOne, P(0x4001, 0xE000000000000000),
                      P(0x3FFC, 0x9249249249249249)},
        OperationCase{"signs", N(0x3FFF, kTop), kThree, N(0x3FFD, 0xAAAAAAAAAAAAAAAB)},
        // 2^63 / (2^64 - 1) = 1/2 + 2^-65 + ...: the quotient digits repeat the dividend.
        OperationCase{"just above half an ulp", P(0x3FFF, kTop), P(0x3FFF, ~uint64_t{0}),
                      P(0x3FFE, 0x8000000000000001)},
        OperationCase{"largest significands", P(0x3FFF, ~uint64_t{0}), P(0x3FFF, ~uint64_t{0}),
                      kOne},
        OperationCase{"into the subnormals", kSmallestNormal, kTwo, P(0, 0x4000000000000000)},
        // 1.5 * 2^-16382 / 2^63 is one and a half subnormal units; 2^-16382 / 2^64 is half of one.
        OperationCase{"subnormal tie to even", P(1, 0xC000000000000000), P(0x403E, kTop), P(0, 2)},
        OperationCase{"subnormal tie to zero", kSmallestNormal, P(0x403F, kTop), kZero},
        OperationCase{"overflow", kLargestFinite, kHalf, kInfinity},
        // A power of ten beyond the range is infinite: the quotient by it is a zero.
        OperationCase{"by infinity", kThree, kInfinity, kZero},
        OperationCase{"by negative infinity", kThree, N(0x7FFF, kTop), N(0, 0)}));

struct RoundCase {
  ExtendedReal value;
  int32_t rounded;
};

void PrintTo(const RoundCase& c, std::ostream* out) {
  PrintTo(c.value, out);
}

class ToInt32Test : public ::testing::TestWithParam<RoundCase> {};

TEST_P(ToInt32Test, NearestEvenOrMinimum) {
  EXPECT_EQ(GetParam().value.ToInt32(), GetParam().rounded);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ToInt32Test,
    ::testing::Values(
        RoundCase{kZero, 0}, RoundCase{N(0, 0), 0}, RoundCase{kHalf, 0},
        RoundCase{N(0x3FFE, kTop), 0}, RoundCase{P(0x3FFD, ~uint64_t{0}), 0},  // 1/2 - ulp
        RoundCase{P(0x3FFE, 0x8000000000000001), 1},                           // 1/2 + ulp
        RoundCase{P(0x3FFF, 0xC000000000000000), 2}, RoundCase{P(0x4000, 0xA000000000000000), 2},
        RoundCase{P(0x4000, 0xA0000000000001CD), 3},  // just above 2.5
        RoundCase{P(0x4000, 0xE000000000000000), 4}, RoundCase{N(0x4000, 0xA000000000000000), -2},
        RoundCase{N(0x3FFF, 0xC000000000000000), -2}, RoundCase{P(0x3FFF, ~uint64_t{0}), 2},
        RoundCase{kSmallestSubnormal, 0}, RoundCase{P(0, kTop), 0},  // pseudo-denormal
        // The ends of the int32 range: 2147483646.5, 2147483647, 2147483647.5, 2^31.
        RoundCase{P(0x401D, 0xFFFFFFFD00000000), 2147483646},
        RoundCase{P(0x401D, 0xFFFFFFFE00000000), 2147483647},
        RoundCase{P(0x401D, 0xFFFFFFFEFFFFFFFF), 2147483647},  // just below 2147483647.5
        RoundCase{P(0x401D, 0xFFFFFFFF00000000), kMin32},      // 2147483647.5
        RoundCase{P(0x401E, kTop), kMin32},
        RoundCase{N(0x401D, 0xFFFFFFFD00000000), -2147483646},  // -2147483646.5
        RoundCase{N(0x401D, 0xFFFFFFFF00000000), kMin32},       // -2147483647.5
        RoundCase{N(0x401D, 0xFFFFFFFE00000000), -2147483647},
        RoundCase{N(0x401E, kTop), kMin32},                // -2147483648
        RoundCase{N(0x401E, 0x8000000080000000), kMin32},  // -2147483648.5
        RoundCase{N(0x401E, 0x8000000100000000), kMin32},  // -2147483649
        RoundCase{P(0x403E, kTop), kMin32}, RoundCase{kLargestFinite, kMin32},
        RoundCase{kInfinity, kMin32}, RoundCase{N(0x7FFF, kTop), kMin32},
        RoundCase{kQuietNaN, kMin32}, RoundCase{kSignalingNaN, kMin32},
        RoundCase{kIndefinite, kMin32}));

}  // namespace
}  // namespace dunrovik
