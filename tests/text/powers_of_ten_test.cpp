// Proves with exact integer arithmetic that each power-of-ten constant is the extended value
// nearest to its exact power, ties to even, independently of the script that generated them.
#include "text/powers_of_ten.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "text/extended_real_printer.h"
#include "text/text_value.h"

namespace dunrovik {
namespace {

// Just enough of an unsigned big integer for the proof: multiply by a small factor, shift left,
// subtract, compare.
class BigUnsigned {
 public:
  explicit BigUnsigned(uint64_t value) {
    limbs_ = {static_cast<uint32_t>(value), static_cast<uint32_t>(value >> 32)};
    Trim();
  }

  static BigUnsigned PowerOfTen(int n) {
    BigUnsigned power(1);
    for (int i = 0; i < n; ++i) power.MultiplySmall(10);
    return power;
  }

  void MultiplySmall(uint32_t factor) {
    uint64_t carry = 0;
    for (uint32_t& limb : limbs_) {
      const uint64_t product = uint64_t{limb} * factor + carry;
      limb = static_cast<uint32_t>(product);
      carry = product >> 32;
    }
    if (carry != 0) limbs_.push_back(static_cast<uint32_t>(carry));
    Trim();
  }

  BigUnsigned ShiftedLeft(int bits) const {
    BigUnsigned shifted(0);
    shifted.limbs_.assign(static_cast<std::size_t>(bits / 32), 0);
    const int rest = bits % 32;
    uint32_t carry = 0;
    for (uint32_t limb : limbs_) {
      shifted.limbs_.push_back(rest == 0 ? limb : (limb << rest) | carry);
      carry = rest == 0 ? 0 : limb >> (32 - rest);
    }
    shifted.limbs_.push_back(carry);
    shifted.Trim();
    return shifted;
  }

  // |this - other|.
  BigUnsigned Distance(const BigUnsigned& other) const {
    const bool this_larger = Compare(*this, other) >= 0;
    const BigUnsigned& big = this_larger ? *this : other;
    const BigUnsigned& small = this_larger ? other : *this;
    BigUnsigned difference = big;
    int64_t borrow = 0;
    for (std::size_t i = 0; i < difference.limbs_.size(); ++i) {
      const int64_t subtrahend = i < small.limbs_.size() ? small.limbs_[i] : 0;
      int64_t limb = int64_t{difference.limbs_[i]} - subtrahend - borrow;
      borrow = limb < 0 ? 1 : 0;
      if (limb < 0) limb += int64_t{1} << 32;
      difference.limbs_[i] = static_cast<uint32_t>(limb);
    }
    difference.Trim();
    return difference;
  }

  friend int Compare(const BigUnsigned& a, const BigUnsigned& b) {
    if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
    for (std::size_t i = a.limbs_.size(); i-- > 0;) {
      if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
    }
    return 0;
  }

 private:
  void Trim() {
    while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
  }

  std::vector<uint32_t> limbs_;  // least significant first
};

// An 80-bit extended value: significand * 2^exponent, read from its fields.
struct Extended {
  uint64_t significand;
  int exponent;
  bool positive_normal;
};

Extended Decompose(ExtendedReal value) {
  const uint64_t significand = value.significand();
  const int biased = value.biased_exponent();
  const bool normal = biased != 0 && biased != 0x7FFF && (significand >> 63) == 1;
  return {significand, biased - 16383 - 63, normal && !value.negative()};
}

// True when significand * 2^exponent is the 64-bit-significand value nearest to 10^n, ties to
// even: |10^n - S * 2^E| <= 2^(E-1), equality only for an even S. Both sides are scaled by
// 2^(1 + max(0, -E)) to stay integers.
bool IsNearestToPowerOfTen(uint64_t significand, int exponent, int n) {
  const int up = std::max(0, exponent);
  const int down = std::max(0, -exponent);
  const BigUnsigned exact = BigUnsigned::PowerOfTen(n).ShiftedLeft(1 + down);
  const BigUnsigned approximation = BigUnsigned(significand).ShiftedLeft(1 + up);
  const BigUnsigned half_unit = BigUnsigned(1).ShiftedLeft(up);
  const int against_half = Compare(exact.Distance(approximation), half_unit);
  return against_half < 0 || (against_half == 0 && significand % 2 == 0);
}

int PowerOfConstant(int j) {
  return 8 << j;
}

class PowersOfTenTest : public ::testing::TestWithParam<int> {};

TEST_P(PowersOfTenTest, ConstantIsNearestExtendedValue) {
  const int j = GetParam();
  const Extended constant = Decompose(kPowersOfTen[j]);
  ASSERT_TRUE(constant.positive_normal);
  EXPECT_TRUE(IsNearestToPowerOfTen(constant.significand, constant.exponent, PowerOfConstant(j)));
}

// The check can fail: the neighbours of each constant are not nearest.
TEST_P(PowersOfTenTest, NeighboursAreNotNearest) {
  const int j = GetParam();
  const Extended constant = Decompose(kPowersOfTen[j]);
  const int n = PowerOfConstant(j);
  EXPECT_FALSE(IsNearestToPowerOfTen(constant.significand + 1, constant.exponent, n));
  EXPECT_FALSE(IsNearestToPowerOfTen(constant.significand - 1, constant.exponent, n));
}

// "1e<8 * 2^j>" multiplies 1 by that constant alone, so the conversion must give it exactly.
TEST_P(PowersOfTenTest, TextValueOfThePowerIsTheConstant) {
  const int j = GetParam();
  const std::string text = "1e" + std::to_string(PowerOfConstant(j));
  const Extended converted = Decompose(TextValue(text));
  const Extended constant = Decompose(kPowersOfTen[j]);
  EXPECT_EQ(converted.significand, constant.significand) << text;
  EXPECT_EQ(converted.exponent, constant.exponent) << text;
}

INSTANTIATE_TEST_SUITE_P(AllConstants, PowersOfTenTest, ::testing::Range(0, kPowerOfTenCount));

TEST(PowersOfTenExactTest, SmallConstantsAreExact) {
  EXPECT_EQ(kPowersOfTen[0], ExtendedReal::FromUint64(100000000));
  EXPECT_EQ(kPowersOfTen[1], ExtendedReal::FromUint64(10000000000000000));
}

TEST(PowersOfTenExactTest, NearestCheckBreaksTiesToEven) {
  // 10 = 2.5 * 2^2 lies halfway between 2 * 2^2 and 3 * 2^2: only the even significand is nearest.
  EXPECT_TRUE(IsNearestToPowerOfTen(2, 2, 1));
  EXPECT_FALSE(IsNearestToPowerOfTen(3, 2, 1));
  // 10 = 5 * 2^1 exactly; 1 = 2^63 * 2^-63 exactly, and one unit off is not nearest.
  EXPECT_TRUE(IsNearestToPowerOfTen(5, 1, 1));
  EXPECT_TRUE(IsNearestToPowerOfTen(uint64_t{1} << 63, -63, 0));
  EXPECT_FALSE(IsNearestToPowerOfTen((uint64_t{1} << 63) + 1, -63, 0));
}

// Beyond the constants: the conversion of 10^4931 is the nearest extended value too.
TEST(PowersOfTenExactTest, LargestNormalPowerConvertsToNearest) {
  const Extended converted = Decompose(TextValue("1e4931"));
  ASSERT_TRUE(converted.positive_normal);
  EXPECT_TRUE(IsNearestToPowerOfTen(converted.significand, converted.exponent, 4931));
}

}  // namespace
}  // namespace dunrovik
