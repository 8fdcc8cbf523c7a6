#include "text/extended_real.h"

#include <limits>

#include "text/wide_arithmetic.h"

namespace dunrovik {
namespace {

constexpr uint64_t kIntegerBit = ExtendedReal::kIntegerBit;
constexpr int32_t kBias = ExtendedReal::kExponentBias;
constexpr int32_t kSpecialExponent = ExtendedReal::kSpecialExponent;

// (high, low) shifted right by `count` >= 1 bits, with every bit shifted out ORed into bit 0 of
// low, so that rounding on low still tells below half, half and above half apart.
Wide ShiftRightSticky(Wide bits, int32_t count) {
  if (count >= 128) return {0, (bits.high | bits.low) != 0 ? 1u : 0u};
  if (count >= 64) {
    const int shift = count - 64;
    const uint64_t lost_high = shift == 0 ? 0 : bits.high << (64 - shift);
    const uint64_t sticky = (lost_high | bits.low) != 0 ? 1 : 0;
    return {0, (bits.high >> shift) | sticky};
  }
  const uint64_t sticky = (bits.low << (64 - count)) != 0 ? 1 : 0;
  return {bits.high >> count, (bits.high << (64 - count)) | (bits.low >> count) | sticky};
}

// The extended value nearest to (high:low) / 2^127 * 2^exponent, where high has its top bit set
// and any bit below low is folded into bit 0 of low: to nearest with ties to even, gradually
// underflowing (the bits a subnormal has no room for are rounded away once), infinite above the
// range.
ExtendedReal Rounded(bool negative, int32_t exponent, Wide bits) {
  int32_t biased = exponent + kBias;
  if (biased >= kSpecialExponent) return ExtendedReal::Infinity(negative);
  if (biased <= 0) {
    bits = ShiftRightSticky(bits, 1 - biased);
    biased = 0;
  }
  uint64_t significand = bits.high;
  if (bits.low > kIntegerBit || (bits.low == kIntegerBit && (significand & 1) != 0)) {
    ++significand;
    if (significand == 0) {  // carried out of the top: the next power of two
      significand = kIntegerBit;
      ++biased;
    } else if (biased == 0 && significand == kIntegerBit) {  // rounded up to the smallest normal
      biased = 1;
    }
  }
  if (biased >= kSpecialExponent) return ExtendedReal::Infinity(negative);
  return ExtendedReal::FromBits(negative, static_cast<uint16_t>(biased), significand);
}

// For a normal value: 2^exponent <= |value| < 2^(exponent + 1).
int32_t Exponent(ExtendedReal value) {
  return value.biased_exponent() - kBias;
}

bool ProductIsNegative(ExtendedReal a, ExtendedReal b) {
  return a.negative() != b.negative();
}

}  // namespace

ExtendedReal operator*(ExtendedReal a, ExtendedReal b) {
  Wide product = MultiplyWide(a.significand(), b.significand());  // 2^126 <= product < 2^128
  int32_t exponent = Exponent(a) + Exponent(b) + 1;
  if ((product.high & kIntegerBit) == 0) {
    product = {(product.high << 1) | (product.low >> 63), product.low << 1};
    --exponent;
  }
  return Rounded(ProductIsNegative(a, b), exponent, product);
}

ExtendedReal operator/(ExtendedReal a, ExtendedReal b) {
  if (b.biased_exponent() == kSpecialExponent) {  // an infinite divisor
    return ExtendedReal::FromBits(ProductIsNegative(a, b), 0, 0);
  }
  // The dividend is scaled so that 2^63 <= quotient < 2^64: by 2^63 when its significand is at
  // least the divisor's, else by 2^64.
  const uint64_t a_significand = a.significand(), b_significand = b.significand();
  int32_t exponent = Exponent(a) - Exponent(b);
  Wide dividend{a_significand >> 1, a_significand << 63};
  if (a_significand < b_significand) {
    dividend = {a_significand, 0};
    --exponent;
  }
  const WideQuotient division = DivideWide(dividend, b_significand);
  // The remainder against half the divisor gives the rounding bit and whether anything follows.
  const uint64_t rest = division.remainder, to_next = b_significand - rest;
  const uint64_t round_bit = rest >= to_next ? kIntegerBit : 0;
  const uint64_t sticky = rest != 0 && rest != to_next ? 1 : 0;
  return Rounded(ProductIsNegative(a, b), exponent, {division.quotient, round_bit | sticky});
}

int32_t ExtendedReal::ToInt32() const {
  constexpr int32_t kOutOfRange = std::numeric_limits<int32_t>::min();
  // Zeros and subnormals (exponent field 0) come out below 1/2, infinities and NaNs (field
  // 0x7FFF) above the range.
  const int32_t exponent = Exponent(*this);
  if (exponent >= 31) return kOutOfRange;  // |value| >= 2^31; -2^31 itself is INT32_MIN too
  if (exponent < -1) return 0;             // |value| < 1/2
  // Whole part and the fraction as 64 bits below the binary point; exponent -1 to 30 leaves 33 to
  // 64 fraction bits.
  const int fraction_bits = 63 - exponent;
  const uint64_t whole = fraction_bits == 64 ? 0 : significand_ >> fraction_bits;
  const uint64_t fraction =
      fraction_bits == 64 ? significand_ : significand_ << (64 - fraction_bits);
  const bool round_up = fraction > kIntegerBit || (fraction == kIntegerBit && (whole & 1) != 0);
  const uint64_t nearest = whole + (round_up ? 1 : 0);
  if (nearest > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return kOutOfRange;
  const auto magnitude = static_cast<int32_t>(nearest);
  return negative() ? -magnitude : magnitude;
}

}  // namespace dunrovik
