// The 80-bit extended real (sign, 15-bit biased exponent, 64-bit significand with an explicit
// integer bit) computed in software, with the results the x87 gives when its precision control
// is 64 bits, its rounding is to nearest with ties to even and every exception is masked. The
// same code runs on every processor, so a value has the same bits wherever the tool runs.
//
// It computes what numeric text conversion asks of it and no more: products and quotients of
// normal values (digit strings and powers of ten), a quotient by an infinite power of ten, and
// the rounding to an integer of any result.
#pragma once

#include <bit>
#include <cstdint>

namespace dunrovik {

class ExtendedReal {
 public:
  static constexpr int kExponentBias = 16383;
  static constexpr uint16_t kSpecialExponent = 0x7FFF;  // infinities and NaNs
  static constexpr uint64_t kIntegerBit = uint64_t{1} << 63;

  constexpr ExtendedReal() = default;  // +0

  // The value with exactly these fields: significand * 2^(biased_exponent - 16383 - 63), or
  // with exponent field 0, significand * 2^(1 - 16383 - 63). Bits of the exponent above the
  // fifteenth are dropped.
  static constexpr ExtendedReal FromBits(bool negative, uint16_t biased_exponent,
                                         uint64_t significand) {
    const auto sign = static_cast<uint16_t>(negative ? 0x8000 : 0);
    return ExtendedReal(static_cast<uint16_t>(sign | (biased_exponent & 0x7FFF)), significand);
  }

  // Exact, like the x87's integer load: every 64-bit integer has an extended value.
  static constexpr ExtendedReal FromUint64(uint64_t value) {
    if (value == 0) return ExtendedReal();
    const int leading_zeros = std::countl_zero(value);
    return FromBits(false, static_cast<uint16_t>(kExponentBias + 63 - leading_zeros),
                    value << leading_zeros);
  }
  static constexpr ExtendedReal FromInt64(int64_t value) {
    const auto bits = static_cast<uint64_t>(value);
    if (value >= 0) return FromUint64(bits);
    return -FromUint64(0 - bits);
  }

  static constexpr ExtendedReal Infinity(bool negative) {
    return FromBits(negative, kSpecialExponent, kIntegerBit);
  }

  constexpr bool negative() const { return (sign_exponent_ & 0x8000) != 0; }
  constexpr uint16_t biased_exponent() const { return sign_exponent_ & 0x7FFF; }
  constexpr uint64_t significand() const { return significand_; }

  // Flips the sign and nothing else, for every value: -(+0) is -0.
  constexpr ExtendedReal operator-() const {
    return ExtendedReal(static_cast<uint16_t>(sign_exponent_ ^ 0x8000), significand_);
  }

  // For normal operands (exponent field 1 to 0x7FFE, integer bit set): the exact product or
  // quotient rounded once to 64 bits, ties to even; below the normal range rounded to the bits a
  // subnormal keeps; beyond the range infinite. A divisor may also be infinite, and the quotient
  // is then a zero. Other operands (zeros, subnormals, NaNs) are never formed by the conversion
  // and must not be passed.
  friend ExtendedReal operator*(ExtendedReal a, ExtendedReal b);
  friend ExtendedReal operator/(ExtendedReal a, ExtendedReal b);

  // The nearest integer, ties to the even neighbour; INT32_MIN when that integer lies outside the
  // int32_t range, and for infinities and NaNs. For every value but the unsupported encodings
  // (integer bit clear with a nonzero exponent field), which no operation here gives.
  int32_t ToInt32() const;

  // Equal bit patterns: +0 and -0 differ, a NaN equals its own copy.
  friend constexpr bool operator==(ExtendedReal, ExtendedReal) = default;

 private:
  constexpr ExtendedReal(uint16_t sign_exponent, uint64_t significand)
      : significand_(significand), sign_exponent_(sign_exponent) {}

  uint64_t significand_ = 0;
  uint16_t sign_exponent_ = 0;  // sign in bit 15, biased exponent in bits 0-14
};

}  // namespace dunrovik
