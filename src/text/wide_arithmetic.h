// Unsigned 128-bit products and quotients built from 32-bit halves, for processors without a
// 128-bit integer type; one code path on every processor.
#pragma once

#include <cstdint>

namespace dunrovik {

struct Wide {
  uint64_t high = 0;
  uint64_t low = 0;
  friend constexpr bool operator==(Wide, Wide) = default;
};

struct WideQuotient {
  uint64_t quotient = 0;
  uint64_t remainder = 0;
};

// The exact 128-bit product a * b.
constexpr Wide MultiplyWide(uint64_t a, uint64_t b) {
  constexpr uint64_t kLowHalf = 0xFFFFFFFF;
  const uint64_t a_low = a & kLowHalf, a_high = a >> 32;
  const uint64_t b_low = b & kLowHalf, b_high = b >> 32;
  const uint64_t low_low = a_low * b_low;
  const uint64_t low_high = a_low * b_high;
  const uint64_t high_low = a_high * b_low;
  const uint64_t high_high = a_high * b_high;
  const uint64_t middle = (low_low >> 32) + (low_high & kLowHalf) + (high_low & kLowHalf);
  return {high_high + (low_high >> 32) + (high_low >> 32) + (middle >> 32),
          (middle << 32) | (low_low & kLowHalf)};
}

// Quotient and remainder of dividend / divisor for a divisor with its top bit set and
// dividend.high < divisor, so that the quotient fits in 64 bits: schoolbook division in base
// 2^32, two quotient digits, each estimated from the divisor's top half and corrected at most
// twice.
constexpr WideQuotient DivideWide(Wide dividend, uint64_t divisor) {
  constexpr uint64_t kBase = uint64_t{1} << 32;
  constexpr uint64_t kLowHalf = kBase - 1;
  const uint64_t divisor_high = divisor >> 32, divisor_low = divisor & kLowHalf;

  // One digit: (top * 2^32 + next) / divisor, where top < divisor and next < 2^32.
  const auto digit = [&](uint64_t top, uint64_t next, uint64_t& rest) {
    uint64_t estimate = top / divisor_high;
    uint64_t estimate_rest = top - estimate * divisor_high;
    while (estimate >= kBase || estimate * divisor_low > ((estimate_rest << 32) | next)) {
      --estimate;
      estimate_rest += divisor_high;
      if (estimate_rest >= kBase) break;
    }
    rest = (top << 32) + next - estimate * divisor;  // below divisor: exact modulo 2^64
    return estimate;
  };
  uint64_t middle_rest = 0, remainder = 0;
  const uint64_t quotient_high = digit(dividend.high, dividend.low >> 32, middle_rest);
  const uint64_t quotient_low = digit(middle_rest, dividend.low & kLowHalf, remainder);
  return {(quotient_high << 32) | quotient_low, remainder};
}

}  // namespace dunrovik
