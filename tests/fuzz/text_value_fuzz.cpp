// TextValue and RoundToInt32 on arbitrary bytes: no crash or undefined behaviour, the same bits
// on every call, exact values for plain decimal integers, and the rounding rule checked against a
// rule derived independently from the floor and the exact fractional part.
#include <cmath>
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

constexpr std::size_t kExtendedBytes = 10;  // sign, exponent and 64-bit significand
constexpr int32_t kInt32Min = std::numeric_limits<int32_t>::min();
constexpr int32_t kInt32Max = std::numeric_limits<int32_t>::max();

bool SameBits(long double a, long double b) {
  unsigned char left[sizeof(long double)] = {};
  unsigned char right[sizeof(long double)] = {};
  std::memcpy(left, &a, kExtendedBytes);
  std::memcpy(right, &b, kExtendedBytes);
  return std::memcmp(left, right, kExtendedBytes) == 0;
}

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

// Nearest integer, halves to the even neighbour; INT32_MIN for NaN and outside the int32 range.
int32_t ExpectedRounding(long double value) {
  if (std::isnan(value) || !(std::fabs(value) < 0x1p40L)) return kInt32Min;
  const long double below = std::floor(value);
  const long double fraction = value - below;  // exact for magnitudes below 2^63
  int64_t nearest = static_cast<int64_t>(below);
  if (fraction > 0.5L || (fraction == 0.5L && (nearest & 1) != 0)) ++nearest;
  if (nearest < kInt32Min || nearest > kInt32Max) return kInt32Min;
  return static_cast<int32_t>(nearest);
}

void CheckRounding(long double value) {
  const int32_t rounded = RoundToInt32(value);
  FUZZ_CHECK(rounded == RoundToInt32(value));
  FUZZ_CHECK(rounded == ExpectedRounding(value));
}

// A real made from the first input bytes: a 64-bit integer scaled by a power of two, so that
// halves, near-halves and the edges of the int32 range come up often.
std::optional<long double> ScaledReal(const uint8_t* data, std::size_t size) {
  if (size < kExtendedBytes) return std::nullopt;
  uint64_t significand = 0;
  std::memcpy(&significand, data, sizeof significand);
  const int shift = data[8] % 96;
  const long double magnitude = std::ldexp(static_cast<long double>(significand), -shift);
  return (data[9] & 1) != 0 ? -magnitude : magnitude;
}

// The same input read as raw 80-bit patterns (NaNs, infinities, denormals, unnormals): only no
// crash and the same answer twice.
void CheckRawPattern(const uint8_t* data, std::size_t size) {
  if (size < kExtendedBytes) return;
  long double raw = 0.0L;
  std::memcpy(&raw, data, kExtendedBytes);
  FUZZ_CHECK(RoundToInt32(raw) == RoundToInt32(raw));
}

void CheckTextValue(const std::string& text) {
  const long double value = TextValue(text);
  FUZZ_CHECK(SameBits(value, TextValue(text)));
  FUZZ_CHECK(std::isfinite(value));
  CheckRounding(value);

  // Leading blanks are skipped; a byte that no number rule accepts ends the number.
  FUZZ_CHECK(SameBits(value, TextValue(" \t\n" + text)));
  FUZZ_CHECK(SameBits(value, TextValue(text + "/")));
  if (!text.empty() && ((text[0] >= '0' && text[0] <= '9') || text[0] == '.')) {
    FUZZ_CHECK(SameBits(TextValue("-" + text), -value));
    FUZZ_CHECK(SameBits(TextValue("+" + text), value));
  }

  if (const std::optional<int64_t> exact = PlainInteger(text)) {
    FUZZ_CHECK(value == static_cast<long double>(*exact));
    FUZZ_CHECK(std::signbit(value) == (text[0] == '-'));
  }
}

}  // namespace

int TextValueBody(const uint8_t* data, std::size_t size) {
  CheckTextValue(std::string(reinterpret_cast<const char*>(data), size));
  if (const std::optional<long double> real = ScaledReal(data, size)) CheckRounding(*real);
  CheckRawPattern(data, size);
  return 0;
}

}  // namespace dunrovik::fuzz
