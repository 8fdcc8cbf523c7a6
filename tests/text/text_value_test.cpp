#include "text/text_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace dunrovik {
namespace {

using namespace std::string_view_literals;

constexpr int32_t kMin32 = std::numeric_limits<int32_t>::min();
constexpr long double kInfinity = std::numeric_limits<long double>::infinity();

// Equal values with equal signs: for reals other than NaN this is bit-for-bit equality.
::testing::AssertionResult SameReal(long double actual, long double expected) {
  if (actual == expected && std::signbit(actual) == std::signbit(expected)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << std::hexfloat << actual << " instead of " << expected;
}

struct ValueCase {
  std::string_view text;
  long double value;
  int32_t rounded;
};

void PrintTo(const ValueCase& c, std::ostream* out) {
  *out << '"' << c.text << '"';
}

class TextValueTest : public ::testing::TestWithParam<ValueCase> {};

TEST_P(TextValueTest, ReadsNumericPrefix) {
  const ValueCase& c = GetParam();
  const long double value = TextValue(c.text);
  EXPECT_TRUE(SameReal(value, c.value));
  EXPECT_EQ(RoundToInt32(value), c.rounded);
}

// Decimal expectations with at most one rounding (powers up to 10^27 are exact in the extended
// format) are the compiler's correctly rounded literals.
INSTANTIATE_TEST_SUITE_P(
    ArgumentTable, TextValueTest,
    ::testing::Values(
        ValueCase{"5", 5, 5}, ValueCase{" 12 ", 12, 12}, ValueCase{"12abc", 12, 12},
        ValueCase{"-3", -3, -3}, ValueCase{"2.5", 2.5L, 2}, ValueCase{"3.5", 3.5L, 4},
        ValueCase{"0.6", 0.6L, 1}, ValueCase{"0.5", 0.5L, 0}, ValueCase{"1e3", 1000, 1000},
        ValueCase{"1d3", 1000, 1000}, ValueCase{"&H10", 16, 16}, ValueCase{"&h1f", 31, 31},
        ValueCase{"&B101", 5, 5}, ValueCase{"&17", 15, 15}, ValueCase{"&HFFFF", -1, -1},
        ValueCase{"&HFFFF&", 65535, 65535}, ValueCase{"&H0FFFF", 65535, 65535},
        ValueCase{"/P", 0, 0}, ValueCase{"500 /P", 500, 500}, ValueCase{"1,000", 1, 1},
        ValueCase{"1 000", 1, 1}, ValueCase{"- 3", -0.0L, 0}, ValueCase{"", 0, 0},
        ValueCase{"2147483647", 2147483647.0L, 2147483647},
        ValueCase{"2147483648", 2147483648.0L, kMin32}, ValueCase{"3000000000", 3e9L, kMin32},
        ValueCase{"1e4932", kOverflowValue, kMin32}));

INSTANTIATE_TEST_SUITE_P(
    Decimal, TextValueTest,
    ::testing::Values(
        // Blanks: space, tab and line feed only.
        ValueCase{"\t7", 7, 7}, ValueCase{"\n7", 7, 7}, ValueCase{" \t\n 7", 7, 7},
        ValueCase{"\r7", 0, 0}, ValueCase{"   ", 0, 0},
        // Sign.
        ValueCase{"+5", 5, 5}, ValueCase{"+-1", 0, 0}, ValueCase{"--1", -0.0L, 0},
        ValueCase{"-0", -0.0L, 0}, ValueCase{"-0.000", -0.0L, 0}, ValueCase{"0", 0, 0},
        // Mantissa and point.
        ValueCase{"12.5", 12.5L, 12}, ValueCase{"0.005", 0.005L, 0}, ValueCase{"007.5", 7.5L, 8},
        ValueCase{".5", 0.5L, 0}, ValueCase{"-.5", -0.5L, 0}, ValueCase{"5.", 5, 5},
        ValueCase{"1.2.3", 1.2L, 1}, ValueCase{"1.5.5", 1.5L, 2}, ValueCase{".", 0, 0},
        ValueCase{"+", 0, 0}, ValueCase{"e5", 0, 0}, ValueCase{"0.000e5", 0, 0},
        ValueCase{"-7.25", -7.25L, -7},
        // Exponent.
        ValueCase{"1E3", 1000, 1000}, ValueCase{"1D3", 1000, 1000}, ValueCase{"1d-3", 0.001L, 0},
        ValueCase{"25e-1", 2.5L, 2}, ValueCase{"1e2.5", 100, 100}, ValueCase{"1e2e3", 100, 100},
        ValueCase{"1e", 1, 1}, ValueCase{"1e+", 1, 1}, ValueCase{"1e--2", 1, 1},
        ValueCase{"1e 2", 1, 1}, ValueCase{"1e-20", 1e-20L, 0}, ValueCase{"0.00012e+7", 1200, 1200},
        ValueCase{"1e0000000000000000000000000003", 1000, 1000},
        // Significant digits: the 19th and later are counted, never rounded in.
        ValueCase{"2.5000000000000000001", 2.5L, 2},
        ValueCase{"1000000000000000000000", 1e21L, kMin32},
        ValueCase{"123456789012345678999999", 123456789012345678000000.0L, kMin32},
        ValueCase{"0.000123456789012345678999e3", 0.123456789012345678L, 0},
        // Magnitude limits.
        ValueCase{"1e65536", kOverflowValue, kMin32},
        ValueCase{"-1e65536", -kOverflowValue, kMin32}, ValueCase{"1e-65536", 0, 0},
        ValueCase{"0.1e4933", kOverflowValue, kMin32}, ValueCase{"99e4931", kOverflowValue, kMin32},
        ValueCase{"1e-4934", 0, 0}, ValueCase{"-1e-4934", -0.0L, 0},
        // 10^4933 is beyond the extended range: the quotient is 0.
        ValueCase{"1e-4933", 0, 0}, ValueCase{"0.1e-4932", 0, 0}));

INSTANTIATE_TEST_SUITE_P(
    Prefixed, TextValueTest,
    ::testing::Values(
        ValueCase{"&HFFFFFFFF", -1, -1}, ValueCase{"&HFFFFFFFF&", -1, -1},
        ValueCase{"&HFFFFFFFF&&", 4294967295.0L, kMin32}, ValueCase{"&HFFFFFFFF%", -1, -1},
        ValueCase{"&H0FFFFFFFF", 4294967295.0L, kMin32},
        ValueCase{"&H80000000", -2147483648.0L, kMin32}, ValueCase{"&H8000", -32768, -32768},
        ValueCase{"&H7FFF", 32767, 32767}, ValueCase{"&H10000", 65536, 65536},
        ValueCase{"&H8000&", 32768, 32768}, ValueCase{"&HFFFF&&", 65535, 65535},
        ValueCase{"&HFFFF%", -1, -1}, ValueCase{"&H08000", 32768, 32768},
        ValueCase{"&H100000000", 4294967296.0L, kMin32},
        ValueCase{"&H7FFFFFFFFFFFFFFF?", 9223372036854775807.0L, kMin32},
        ValueCase{"&HFFFFFFFFFFFFFFFF", -1, -1}, ValueCase{"&HFFFFFFFFFFFFFFFF?", 0, 0},
        ValueCase{"&H8000000000000000", -9223372036854775808.0L, kMin32},
        ValueCase{"&H10000000000000000", 0, 0},  // 17 significant digits
        ValueCase{"&H0FFFFFFFFFFFFFFFF", -1, -1},
        ValueCase{"&H00000000000000000001", 1, 1},  // leading zeros shift out nothing
        ValueCase{"&HFFFF?", 65535, 65535}, ValueCase{"&HFF&x", 255, 255},
        // Radix letters and digits.
        ValueCase{"&hff", 255, 255}, ValueCase{"&H1G", 1, 1}, ValueCase{"&HG", 0, 0},
        ValueCase{"&o17", 15, 15}, ValueCase{"&O17", 15, 15}, ValueCase{"&q17", 15, 15},
        ValueCase{"&Q17", 15, 15}, ValueCase{"&b101", 5, 5}, ValueCase{"&B102", 2, 2},
        ValueCase{"&B1111111111111111", -1, -1}, ValueCase{"&777777", 262143, 262143},
        ValueCase{"&1777777777777777777777", -1, -1},  // 64 bits in octal
        ValueCase{"&2000000000000000000000", 0, 0},    // 65 bits
        ValueCase{"&017", 15, 15}, ValueCase{"&8", 0, 0}, ValueCase{"&Z1", 0, 0},
        ValueCase{"&", 0, 0}, ValueCase{"&H", 0, 0}, ValueCase{"&H 10", 0, 0},
        ValueCase{"&H-1", 0, 0}, ValueCase{"-&H10", -0.0L, 0}, ValueCase{" \t&H10", 16, 16}));

// Values of several roundings. Each expectation is the result of the documented chain (10^(n mod
// 8), the constants in ascending order, the starting factor 10^4096 last, then M), worked out
// independently in exact rational arithmetic. Where noted, a differently ordered chain or the
// correctly rounded value would differ in the last bit.
INSTANTIATE_TEST_SUITE_P(
    RoundingChain, TextValueTest,
    ::testing::Values(
        // The nearest extended value to 10^4931.
        ValueCase{"1e4931", 0xAC23C22116CBF8A4p+16317L, kMin32},
        // Nearest would be ...F8A5 / ...F8A9 / ...F8BD: the chain's own roundings show.
        ValueCase{"1e-4914", 0x841633EEB6E594A8p-16387L, 0},
        ValueCase{"999999999999999999e4914", 0xD72CB2A95C7EF6BEp+16320L, kMin32},
        ValueCase{"1e285", 0xD732290FBACAF133p+883L, kMin32},
        // Starting factor applied first, or descending constants, would give other values.
        ValueCase{"1e-4927", 0xE85E9323FC90503Cp-16431L, 0},
        ValueCase{"1e-552", 0x9D1DD8315E4694FFp-1897L, 0}));

struct RoundCase {
  long double value;
  int32_t rounded;
};

class RoundToInt32Test : public ::testing::TestWithParam<RoundCase> {};

TEST_P(RoundToInt32Test, NearestEvenOrMinimum) {
  EXPECT_EQ(RoundToInt32(GetParam().value), GetParam().rounded);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RoundToInt32Test,
    ::testing::Values(RoundCase{0.5L, 0}, RoundCase{1.5L, 2}, RoundCase{2.5L, 2},
                      RoundCase{3.5L, 4}, RoundCase{-2.5L, -2}, RoundCase{-0.5L, 0},
                      RoundCase{-1.5L, -2}, RoundCase{0.49999999999999999L, 0},
                      RoundCase{2.5000000000000001L, 3}, RoundCase{-0.0L, 0},
                      RoundCase{2147483646.5L, 2147483646}, RoundCase{2147483647.4L, 2147483647},
                      RoundCase{2147483647.5L, kMin32}, RoundCase{2147483648.0L, kMin32},
                      RoundCase{-2147483648.0L, kMin32}, RoundCase{-2147483647.5L, kMin32},
                      RoundCase{-2147483647.4L, -2147483647}, RoundCase{-2147483648.5L, kMin32},
                      RoundCase{-2147483649.5L, kMin32}, RoundCase{0x1p127L, kMin32},
                      RoundCase{-0x1p127L, kMin32}, RoundCase{kInfinity, kMin32},
                      RoundCase{-kInfinity, kMin32},
                      RoundCase{std::numeric_limits<long double>::quiet_NaN(), kMin32},
                      RoundCase{std::numeric_limits<long double>::max(), kMin32},
                      RoundCase{std::numeric_limits<long double>::denorm_min(), 0}));

TEST(RoundToInt32RangeTest, InRangeRoundsThroughTheWholeRange) {
  for (int64_t n = std::numeric_limits<int32_t>::min() + 1;
       n <= std::numeric_limits<int32_t>::max(); n += 65537) {
    EXPECT_EQ(RoundToInt32(static_cast<long double>(n) + 0.25L), n);
    EXPECT_EQ(RoundToInt32(static_cast<long double>(n) - 0.25L), n);
  }
}

TEST(TextValueInputTest, TextIsReadNotChanged) {
  const std::string text = "  -12.5e1 /P";
  EXPECT_TRUE(SameReal(TextValue(text), -125.0L));
  EXPECT_EQ(text, "  -12.5e1 /P");
}

TEST(TextValueInputTest, NulEndsTheNumberLikeAnyOtherByte) {
  EXPECT_TRUE(SameReal(TextValue("12\0"
                                 "34"sv),
                       12.0L));
  EXPECT_TRUE(SameReal(TextValue("\0"
                                 "5"sv),
                       0.0L));
}

}  // namespace
}  // namespace dunrovik
