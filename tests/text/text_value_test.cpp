#include "text/text_value.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <string_view>

#include "text/extended_real_printer.h"

namespace dunrovik {
namespace {

using namespace std::string_view_literals;

constexpr int32_t kMin32 = std::numeric_limits<int32_t>::min();

// significand * 2^exponent for a significand with its top bit set, as in a hex-float literal.
constexpr ExtendedReal Hex(uint64_t significand, int exponent) {
  return ExtendedReal::FromBits(
      false, static_cast<uint16_t>(exponent + 63 + ExtendedReal::kExponentBias), significand);
}
constexpr ExtendedReal I(int64_t value) {
  return ExtendedReal::FromInt64(value);
}
constexpr ExtendedReal kNegativeZero = -ExtendedReal();

struct ValueCase {
  std::string_view text;
  ExtendedReal value;
  int32_t rounded;
};

void PrintTo(const ValueCase& c, std::ostream* out) {
  *out << '"' << c.text << '"';
}

class TextValueTest : public ::testing::TestWithParam<ValueCase> {};

TEST_P(TextValueTest, ReadsNumericPrefix) {
  const ValueCase& c = GetParam();
  const ExtendedReal value = TextValue(c.text);
  EXPECT_EQ(value, c.value);
  EXPECT_EQ(RoundToInt32(value), c.rounded);
}

// Decimal expectations with at most one rounding (powers up to 10^27 are exact in the extended
// format) are the correctly rounded values, given by their bits as significand * 2^exponent.
INSTANTIATE_TEST_SUITE_P(
    ArgumentTable, TextValueTest,
    ::testing::Values(
        ValueCase{"5", I(5), 5}, ValueCase{" 12 ", I(12), 12}, ValueCase{"12abc", I(12), 12},
        ValueCase{"-3", I(-3), -3}, ValueCase{"2.5", Hex(0xA000000000000000, -62), 2},
        ValueCase{"3.5", Hex(0xE000000000000000, -62), 4},
        ValueCase{"0.6", Hex(0x999999999999999A, -64), 1},
        ValueCase{"0.5", Hex(0x8000000000000000, -64), 0}, ValueCase{"1e3", I(1000), 1000},
        ValueCase{"1d3", I(1000), 1000}, ValueCase{"&H10", I(16), 16}, ValueCase{"&h1f", I(31), 31},
        ValueCase{"&B101", I(5), 5}, ValueCase{"&17", I(15), 15}, ValueCase{"&HFFFF", I(-1), -1},
        ValueCase{"&HFFFF&", I(65535), 65535}, ValueCase{"&H0FFFF", I(65535), 65535},
        ValueCase{"/P", I(0), 0}, ValueCase{"500 /P", I(500), 500}, ValueCase{"1,000", I(1), 1},
        ValueCase{"1 000", I(1), 1}, ValueCase{"- 3", kNegativeZero, 0}, ValueCase{"", I(0), 0},
        ValueCase{"2147483647", I(2147483647), 2147483647},
        ValueCase{"2147483648", I(2147483648), kMin32},
        ValueCase{"3000000000", I(3000000000), kMin32},
        ValueCase{"1e4932", kOverflowValue, kMin32}));

INSTANTIATE_TEST_SUITE_P(
    Decimal, TextValueTest,
    ::testing::Values(
        // Blanks: space, tab and line feed only.
        ValueCase{"\t7", I(7), 7}, ValueCase{"\n7", I(7), 7}, ValueCase{" \t\n 7", I(7), 7},
        ValueCase{"\r7", I(0), 0}, ValueCase{"   ", I(0), 0},
        // Sign.
        ValueCase{"+5", I(5), 5}, ValueCase{"+-1", I(0), 0}, ValueCase{"--1", kNegativeZero, 0},
        ValueCase{"-0", kNegativeZero, 0}, ValueCase{"-0.000", kNegativeZero, 0},
        ValueCase{"0", I(0), 0},
        // Mantissa and point.
        ValueCase{"12.5", Hex(0xC800000000000000, -60), 12},
        ValueCase{"0.005", Hex(0xA3D70A3D70A3D70A, -71), 0},
        ValueCase{"007.5", Hex(0xF000000000000000, -61), 8},
        ValueCase{".5", Hex(0x8000000000000000, -64), 0},
        ValueCase{"-.5", -Hex(0x8000000000000000, -64), 0}, ValueCase{"5.", I(5), 5},
        ValueCase{"1.2.3", Hex(0x999999999999999A, -63), 1},
        ValueCase{"1.5.5", Hex(0xC000000000000000, -63), 2}, ValueCase{".", I(0), 0},
        ValueCase{"+", I(0), 0}, ValueCase{"e5", I(0), 0}, ValueCase{"0.000e5", I(0), 0},
        ValueCase{"-7.25", -Hex(0xE800000000000000, -61), -7},
        // Exponent.
        ValueCase{"1E3", I(1000), 1000}, ValueCase{"1D3", I(1000), 1000},
        ValueCase{"1d-3", Hex(0x83126E978D4FDF3B, -73), 0},
        ValueCase{"25e-1", Hex(0xA000000000000000, -62), 2}, ValueCase{"1e2.5", I(100), 100},
        ValueCase{"1e2e3", I(100), 100}, ValueCase{"1e", I(1), 1}, ValueCase{"1e+", I(1), 1},
        ValueCase{"1e--2", I(1), 1}, ValueCase{"1e 2", I(1), 1},
        ValueCase{"1e-20", Hex(0xBCE5086492111AEB, -130), 0},
        ValueCase{"0.00012e+7", I(1200), 1200},
        ValueCase{"1e0000000000000000000000000003", I(1000), 1000},
        // Significant digits: the 19th and later are counted, never rounded in.
        ValueCase{"2.5000000000000000001", Hex(0xA000000000000000, -62), 2},
        ValueCase{"1000000000000000000000", Hex(0xD8D726B7177A8000, 6), kMin32},
        ValueCase{"123456789012345678999999", Hex(0xD124D8F885036447, 13), kMin32},
        ValueCase{"0.000123456789012345678999e3", Hex(0xFCD6E9BA37B2F85D, -67), 0},
        // Magnitude limits.
        ValueCase{"1e65536", kOverflowValue, kMin32},
        ValueCase{"-1e65536", -kOverflowValue, kMin32}, ValueCase{"1e-65536", I(0), 0},
        ValueCase{"0.1e4933", kOverflowValue, kMin32}, ValueCase{"99e4931", kOverflowValue, kMin32},
        ValueCase{"1e-4934", I(0), 0}, ValueCase{"-1e-4934", kNegativeZero, 0},
        // 10^4933 is beyond the extended range: the quotient is 0.
        ValueCase{"1e-4933", I(0), 0}, ValueCase{"0.1e-4932", I(0), 0}));

INSTANTIATE_TEST_SUITE_P(
    Prefixed, TextValueTest,
    ::testing::Values(
        ValueCase{"&HFFFFFFFF", I(-1), -1}, ValueCase{"&HFFFFFFFF&", I(-1), -1},
        ValueCase{"&HFFFFFFFF&&", I(4294967295), kMin32}, ValueCase{"&HFFFFFFFF%", I(-1), -1},
        ValueCase{"&H0FFFFFFFF", I(4294967295), kMin32},
        ValueCase{"&H80000000", I(-2147483648), kMin32}, ValueCase{"&H8000", I(-32768), -32768},
        ValueCase{"&H7FFF", I(32767), 32767}, ValueCase{"&H10000", I(65536), 65536},
        ValueCase{"&H8000&", I(32768), 32768}, ValueCase{"&HFFFF&&", I(65535), 65535},
        ValueCase{"&HFFFF%", I(-1), -1}, ValueCase{"&H08000", I(32768), 32768},
        ValueCase{"&H100000000", I(4294967296), kMin32},
        ValueCase{"&H7FFFFFFFFFFFFFFF?", I(9223372036854775807), kMin32},
        ValueCase{"&HFFFFFFFFFFFFFFFF", I(-1), -1}, ValueCase{"&HFFFFFFFFFFFFFFFF?", I(0), 0},
        ValueCase{"&H8000000000000000", I(std::numeric_limits<int64_t>::min()), kMin32},
        ValueCase{"&H10000000000000000", I(0), 0},  // 17 significant digits
        ValueCase{"&H0FFFFFFFFFFFFFFFF", I(-1), -1},
        ValueCase{"&H00000000000000000001", I(1), 1},  // leading zeros shift out nothing
        ValueCase{"&HFFFF?", I(65535), 65535}, ValueCase{"&HFF&x", I(255), 255},
        // Radix letters and digits.
        ValueCase{"&hff", I(255), 255}, ValueCase{"&H1G", I(1), 1}, ValueCase{"&HG", I(0), 0},
        ValueCase{"&Ha", I(10), 10}, ValueCase{"&HA", I(10), 10}, ValueCase{"&Hf", I(15), 15},
        ValueCase{"&Hg", I(0), 0}, ValueCase{"&H`", I(0), 0}, ValueCase{"&H@", I(0), 0},
        ValueCase{"&o17", I(15), 15}, ValueCase{"&O17", I(15), 15}, ValueCase{"&q17", I(15), 15},
        ValueCase{"&Q17", I(15), 15}, ValueCase{"&b101", I(5), 5}, ValueCase{"&B102", I(2), 2},
        ValueCase{"&B1111111111111111", I(-1), -1}, ValueCase{"&777777", I(262143), 262143},
        ValueCase{"&1777777777777777777777", I(-1), -1},  // 64 bits in octal
        ValueCase{"&2000000000000000000000", I(0), 0},    // 65 bits
        ValueCase{"&017", I(15), 15}, ValueCase{"&8", I(0), 0}, ValueCase{"&Z1", I(0), 0},
        ValueCase{"&", I(0), 0}, ValueCase{"&H", I(0), 0}, ValueCase{"&H 10", I(0), 0},
        ValueCase{"&H-1", I(0), 0}, ValueCase{"-&H10", kNegativeZero, 0},
        ValueCase{" \t&H10", I(16), 16}));

// Values of several roundings. Each expectation is the result of the documented chain (10^(n mod
// 8), the constants in ascending order, the starting factor 10^4096 last, then M), worked out
// independently in exact rational arithmetic. Where noted, a differently ordered chain or the
// correctly rounded value would differ in the last bit.
INSTANTIATE_TEST_SUITE_P(
    RoundingChain, TextValueTest,
    ::testing::Values(
        // The nearest extended value to 10^4931.
        ValueCase{"1e4931", Hex(0xAC23C22116CBF8A4, 16317), kMin32},
        // Nearest would be ...F8A5 / ...F8A9 / ...F8BD: the chain's own roundings show.
        ValueCase{"1e-4914", Hex(0x841633EEB6E594A8, -16387), 0},
        ValueCase{"999999999999999999e4914", Hex(0xD72CB2A95C7EF6BE, 16320), kMin32},
        ValueCase{"1e285", Hex(0xD732290FBACAF133, 883), kMin32},
        // Starting factor applied first, or descending constants, would give other values.
        ValueCase{"1e-4927", Hex(0xE85E9323FC90503C, -16431), 0},
        ValueCase{"1e-552", Hex(0x9D1DD8315E4694FF, -1897), 0}));

TEST(RoundToInt32RangeTest, InRangeRoundsThroughTheWholeRange) {
  for (int64_t n = std::numeric_limits<int32_t>::min() + 1;
       n <= std::numeric_limits<int32_t>::max(); n += 65537) {
    // (4n + 1) / 4 and (4n - 1) / 4: a quarter either side of n, exact.
    EXPECT_EQ(RoundToInt32(I(4 * n + 1) / I(4)), n);
    EXPECT_EQ(RoundToInt32(I(4 * n - 1) * Hex(0x8000000000000000, -65)), n);
  }
}

// Runs of 10,000 zeros: the digits count without limit, while an exponent saturates at 9999.
TEST(TextValueLongTextTest, ZerosBeyondTheExponentRangeBeforeAndAfterThePoint) {
  struct LongTextCase {
    std::string text;
    ExtendedReal value;
    int32_t rounded;
  };
  const std::string zeros(10000, '0');
  const LongTextCase kCases[] = {
      {zeros + "5", I(5), 5},
      {"1" + zeros, kOverflowValue, kMin32},
      {"1" + zeros + "e-9999", I(10), 10},
      {"1" + zeros + "e-10005", I(10), 10},  // unsaturated: 10^-5
      {"1" + zeros + "e-99999999999999999999", I(10), 10},
      {"0." + zeros + "1", I(0), 0},
      {"0." + zeros + "1e10005", Hex(0xA3D70A3D70A3D70A, -70), 0},  // 0.01; unsaturated: 10^4
      {"-0." + zeros + "1e99999", -Hex(0xA3D70A3D70A3D70A, -70), 0},
  };
  for (const LongTextCase& c : kCases) {
    const ExtendedReal value = TextValue(c.text);
    EXPECT_EQ(value, c.value) << c.text.size() << " bytes: " << c.text.substr(c.text.size() - 12);
    EXPECT_EQ(RoundToInt32(value), c.rounded) << c.text.substr(c.text.size() - 12);
  }
}

TEST(TextValueInputTest, TextIsReadNotChanged) {
  const std::string text = "  -12.5e1 /P";
  EXPECT_EQ(TextValue(text), I(-125));
  EXPECT_EQ(text, "  -12.5e1 /P");
}

TEST(TextValueInputTest, NulEndsTheNumberLikeAnyOtherByte) {
  EXPECT_EQ(TextValue("12\0"
                      "34"sv),
            I(12));
  EXPECT_EQ(TextValue("\0"
                      "5"sv),
            I(0));
}

}  // namespace
}  // namespace dunrovik
