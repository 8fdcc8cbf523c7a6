// TextValue and RoundToInt32 on arbitrary bytes: no crash or undefined behaviour, exact values for
// plain decimal integers, the rounding rule checked against a rule derived independently from the
// integer a real was made from, and the extended real's operations on raw 80-bit patterns.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "text/text_value.h"

namespace dunrovik::fuzz {
namespace {

constexpr std::size_t kExtendedBytes = 10;  // 64-bit significand, then sign and exponent
constexpr int32_t kInt32Min = std::numeric_limits<int32_t>::min();
constexpr int32_t kInt32Max = std::numeric_limits<int32_t>::max();

// The value of a text that is only an optional sign and 1 to 18 decimal digits.
std::optional<int64_t> PlainInteger(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text.empty() || text.size() > 18) return std::nullopt;
  int64_t value = 0;
  for (char byte : text) {
    if (byte < '0' || byte > '9') return std::nullopt;
    value = value * 10 + (byte - '0');
  }
  return negative ? -value : value;
}

// Nearest integer to significand * 2^-shift (shift < 96), halves to the even neighbour, negated
// when asked; INT32_MIN outside the int32 range. Worked out on the integer itself.
int32_t ExpectedRounding(uint64_t significand, int shift, bool negative) {
  uint64_t nearest = 0;
  if (shift == 0) {
    nearest = significand;
  } else if (shift <= 64) {
    nearest = shift == 64 ? 0 : significand >> shift;
    const uint64_t fraction = shift == 64 ? significand : significand << (64 - shift);
    constexpr uint64_t kHalf = uint64_t{1} << 63;
    if (fraction > kHalf || (fraction == kHalf && (nearest & 1) != 0)) ++nearest;
  }
  if (nearest > uint64_t{kInt32Max}) return kInt32Min;
  const auto magnitude = static_cast<int32_t>(nearest);
  return negative ? -magnitude : magnitude;
}

// A real made from the first input bytes: a 64-bit integer scaled by a power of two, so that
// halves, near-halves and the edges of the int32 range come up often; checked against the
// rounding of that integer.
void CheckScaledRounding(const uint8_t* data, std::size_t size) {
  if (size < kExtendedBytes) return;
  uint64_t significand = 0;
  std::memcpy(&significand, data, sizeof significand);
  const int shift = data[8] % 96;
  const bool negative = (data[9] & 1) != 0;
  ExtendedReal real = ExtendedReal::FromUint64(significand);
  if (significand != 0) {
    real = ExtendedReal::FromBits(false, static_cast<uint16_t>(real.biased_exponent() - shift),
                                  real.significand());
  }
  if (negative) real = -real;
  const int32_t rounded = RoundToInt32(real);
  FUZZ_CHECK(rounded == ExpectedRounding(significand, shift, negative));
  // Halving and doubling by division and multiplication are exact here, as is 2 * half.
  const ExtendedReal two = ExtendedReal::FromUint64(2);
  FUZZ_CHECK(real * two / two == real);
}

// The same input read as two 80-bit patterns. Rounding takes any pattern (NaNs, infinities,
// subnormals, unnormals): no undefined behaviour, and symmetric about zero. Products and quotients
// take what the conversion forms, normal values, so the patterns get their integer bit set and an
// exponent field inside the normal range: products commute, a value times or by one is itself,
// and the signs combine.
void CheckRawPattern(const uint8_t* data, std::size_t size) {
  if (size < 2 * kExtendedBytes) return;
  ExtendedReal raw[2], normal[2];
  for (int i = 0; i < 2; ++i) {
    uint64_t significand = 0;
    uint16_t sign_exponent = 0;
    std::memcpy(&significand, data + i * kExtendedBytes, sizeof significand);
    std::memcpy(&sign_exponent, data + i * kExtendedBytes + 8, sizeof sign_exponent);
    const bool negative = (sign_exponent & 0x8000) != 0;
    const uint16_t exponent = sign_exponent & 0x7FFF;
    raw[i] = ExtendedReal::FromBits(negative, exponent, significand);
    const uint16_t in_range = std::clamp<uint16_t>(exponent, 1, ExtendedReal::kSpecialExponent - 1);
    normal[i] = ExtendedReal::FromBits(negative, in_range, significand | ExtendedReal::kIntegerBit);
  }
  FUZZ_CHECK(-(-raw[0]) == raw[0]);
  const int32_t rounded = RoundToInt32(raw[0]);
  if (rounded != kInt32Min) FUZZ_CHECK(RoundToInt32(-raw[0]) == -rounded);

  FUZZ_CHECK(normal[0] * normal[1] == normal[1] * normal[0]);
  const ExtendedReal one = ExtendedReal::FromUint64(1);
  FUZZ_CHECK(normal[0] * one == normal[0]);
  FUZZ_CHECK(normal[0] / one == normal[0]);
  const bool signs_differ = normal[0].negative() != normal[1].negative();
  for (const ExtendedReal result : {normal[0] * normal[1], normal[0] / normal[1]}) {
    FUZZ_CHECK(result.negative() == signs_differ);
  }
}

void CheckTextValue(const std::string& text) {
  const ExtendedReal value = TextValue(text);
  FUZZ_CHECK(value.biased_exponent() != ExtendedReal::kSpecialExponent);  // finite

  // Leading blanks are skipped; a byte that no number rule accepts ends the number.
  FUZZ_CHECK(value == TextValue(" \t\n" + text));
  FUZZ_CHECK(value == TextValue(text + "/"));
  if (!text.empty() && ((text[0] >= '0' && text[0] <= '9') || text[0] == '.')) {
    FUZZ_CHECK(TextValue("-" + text) == -value);
    FUZZ_CHECK(TextValue("+" + text) == value);
  }

  if (const std::optional<int64_t> exact = PlainInteger(text)) {
    // Equal values; a "-0" is the negative zero.
    const ExtendedReal expected = ExtendedReal::FromInt64(*exact);
    FUZZ_CHECK(value == (text[0] == '-' && *exact == 0 ? -expected : expected));
    if (*exact >= kInt32Min && *exact <= kInt32Max) {
      FUZZ_CHECK(RoundToInt32(value) == static_cast<int32_t>(*exact));
    }
  }
}

}  // namespace

int TextValueBody(const uint8_t* data, std::size_t size) {
  CheckTextValue(std::string(reinterpret_cast<const char*>(data), size));
  CheckScaledRounding(data, size);
  CheckRawPattern(data, size);
  return 0;
}

}  // namespace dunrovik::fuzz
