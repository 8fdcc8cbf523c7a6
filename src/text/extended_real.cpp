#include "text/extended_real.h"

#include <limits>

#include "text/wide_arithmetic.h"

namespace dunrovik {
namespace {

constexpr uint64_t kIntegerBit = ExtendedReal::kIntegerBit;
constexpr uint64_t kQuietBit = uint64_t{1} << 62;
constexpr int32_t kBias = ExtendedReal::kExponentBias;
constexpr int32_t kSpecialExponent = ExtendedReal::kSpecialExponent;

// The x87's answer to an invalid operation: the negative quiet NaN "real indefinite".
constexpr ExtendedReal kIndefinite =
    ExtendedReal::FromBits(true, kSpecialExponent, 0xC000000000000000);

// What an encoding is to the x87. Unsupported: an exponent field other than 0 with the integer
// bit clear (unnormals, pseudo-infinities, pseudo-NaNs), which the x87 rejects as invalid.
// Exponent field 0 with the integer bit set (a pseudo-denormal) is an ordinary finite value.
enum class Kind { kZero, kFinite, kInfinity, kQuietNaN, kSignalingNaN, kUnsupported };

// A value taken apart; for kFinite, value = significand * 2^(exponent - 63) with the
// significand's top bit set, so 2^exponent <= |value| < 2^(exponent + 1).
struct Unpacked {
  Kind kind;
  bool negative;
  int32_t exponent;
  uint64_t significand;
};

Unpacked Unpack(ExtendedReal value) {
  const bool negative = value.negative();
  const int32_t biased = value.biased_exponent();
  const uint64_t significand = value.significand();
  const bool integer_bit = (significand & kIntegerBit) != 0;
  if (biased == kSpecialExponent) {
    if (!integer_bit) return {Kind::kUnsupported, negative, 0, significand};
    if ((significand << 1) == 0) return {Kind::kInfinity, negative, 0, significand};
    const bool quiet = (significand & kQuietBit) != 0;
    return {quiet ? Kind::kQuietNaN : Kind::kSignalingNaN, negative, 0, significand};
  }
  if (biased == 0) {
    if (significand == 0) return {Kind::kZero, negative, 0, 0};
    const int shift = std::countl_zero(significand);
    return {Kind::kFinite, negative, 1 - kBias - shift, significand << shift};
  }
  if (!integer_bit) return {Kind::kUnsupported, negative, 0, significand};
  return {Kind::kFinite, negative, biased - kBias, significand};
}

bool IsNaN(Kind kind) {
  return kind == Kind::kQuietNaN || kind == Kind::kSignalingNaN;
}

ExtendedReal Quieted(ExtendedReal nan) {
  return ExtendedReal::FromBits(nan.negative(), kSpecialExponent, nan.significand() | kQuietBit);
}

// The x87's choice among NaN operands: a quiet NaN before a signaling one, else the larger
// significand, else the positive one; a signaling NaN comes out quieted.
ExtendedReal PropagatedNaN(ExtendedReal a, Kind a_kind, ExtendedReal b, Kind b_kind) {
  if (!IsNaN(b_kind)) return Quieted(a);
  if (!IsNaN(a_kind)) return Quieted(b);
  if (a_kind != b_kind) return a_kind == Kind::kQuietNaN ? a : b;
  if (a.significand() != b.significand()) {
    return Quieted(a.significand() > b.significand() ? a : b);
  }
  return Quieted(a.negative() ? b : a);
}

ExtendedReal Zero(bool negative) {
  return ExtendedReal::FromBits(negative, 0, 0);
}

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

// The product of two finite nonzero values, each given as significand (top bit set) and
// exponent as in Unpacked.
ExtendedReal FiniteProduct(bool negative, int32_t a_exponent, uint64_t a_significand,
                           int32_t b_exponent, uint64_t b_significand) {
  Wide product = MultiplyWide(a_significand, b_significand);  // 2^126 <= product < 2^128
  int32_t exponent = a_exponent + b_exponent + 1;
  if ((product.high & kIntegerBit) == 0) {
    product = {(product.high << 1) | (product.low >> 63), product.low << 1};
    --exponent;
  }
  return Rounded(negative, exponent, product);
}

// The quotient of two finite nonzero values, given as for FiniteProduct.
ExtendedReal FiniteQuotient(bool negative, int32_t a_exponent, uint64_t a_significand,
                            int32_t b_exponent, uint64_t b_significand) {
  // The dividend is scaled so that 2^63 <= quotient < 2^64: by 2^63 when its significand is at
  // least the divisor's, else by 2^64.
  int32_t exponent = a_exponent - b_exponent;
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
  return Rounded(negative, exponent, {division.quotient, round_bit | sticky});
}

// A normal value: exponent field 1 to 0x7FFE and the integer bit set. The common case, which
// needs no taking apart.
bool IsNormal(ExtendedReal value) {
  const uint16_t biased = value.biased_exponent();
  return biased != 0 && biased != kSpecialExponent && (value.significand() & kIntegerBit) != 0;
}

int32_t NormalExponent(ExtendedReal value) {
  return value.biased_exponent() - kBias;
}

// Operands other than two normal values: zeros, subnormals, infinities, NaNs and unsupported
// encodings. Kept out of line so that the common path stays short.
[[gnu::noinline]] ExtendedReal SpecialProduct(ExtendedReal a, ExtendedReal b) {
  const bool negative = a.negative() != b.negative();
  const Unpacked x = Unpack(a), y = Unpack(b);
  if (x.kind == Kind::kUnsupported || y.kind == Kind::kUnsupported) return kIndefinite;
  if (IsNaN(x.kind) || IsNaN(y.kind)) return PropagatedNaN(a, x.kind, b, y.kind);
  if (x.kind == Kind::kInfinity || y.kind == Kind::kInfinity) {
    if (x.kind == Kind::kZero || y.kind == Kind::kZero) return kIndefinite;
    return ExtendedReal::Infinity(negative);
  }
  if (x.kind == Kind::kZero || y.kind == Kind::kZero) return Zero(negative);
  return FiniteProduct(negative, x.exponent, x.significand, y.exponent, y.significand);
}

[[gnu::noinline]] ExtendedReal SpecialQuotient(ExtendedReal a, ExtendedReal b) {
  const bool negative = a.negative() != b.negative();
  const Unpacked x = Unpack(a), y = Unpack(b);
  if (x.kind == Kind::kUnsupported || y.kind == Kind::kUnsupported) return kIndefinite;
  if (IsNaN(x.kind) || IsNaN(y.kind)) return PropagatedNaN(a, x.kind, b, y.kind);
  if (x.kind == Kind::kInfinity) {
    return y.kind == Kind::kInfinity ? kIndefinite : ExtendedReal::Infinity(negative);
  }
  if (y.kind == Kind::kInfinity) return Zero(negative);
  if (y.kind == Kind::kZero) {
    return x.kind == Kind::kZero ? kIndefinite : ExtendedReal::Infinity(negative);
  }
  if (x.kind == Kind::kZero) return Zero(negative);
  return FiniteQuotient(negative, x.exponent, x.significand, y.exponent, y.significand);
}

}  // namespace

ExtendedReal operator*(ExtendedReal a, ExtendedReal b) {
  if (!IsNormal(a) || !IsNormal(b)) return SpecialProduct(a, b);
  return FiniteProduct(a.negative() != b.negative(), NormalExponent(a), a.significand(),
                       NormalExponent(b), b.significand());
}

ExtendedReal operator/(ExtendedReal a, ExtendedReal b) {
  if (!IsNormal(a) || !IsNormal(b)) return SpecialQuotient(a, b);
  return FiniteQuotient(a.negative() != b.negative(), NormalExponent(a), a.significand(),
                        NormalExponent(b), b.significand());
}

int32_t ExtendedReal::ToInt32() const {
  constexpr int32_t kOutOfRange = std::numeric_limits<int32_t>::min();
  const Unpacked x = Unpack(*this);
  if (x.kind == Kind::kZero) return 0;
  if (x.kind != Kind::kFinite) return kOutOfRange;
  if (x.exponent >= 31) return kOutOfRange;  // |value| >= 2^31; -2^31 itself is INT32_MIN too
  if (x.exponent < -1) return 0;             // |value| < 1/2
  // Whole part and the fraction as 64 bits below the binary point; exponent -1 to 30 leaves 33 to
  // 64 fraction bits.
  const int fraction_bits = 63 - x.exponent;
  const uint64_t whole = fraction_bits == 64 ? 0 : x.significand >> fraction_bits;
  const uint64_t fraction =
      fraction_bits == 64 ? x.significand : x.significand << (64 - fraction_bits);
  const bool round_up = fraction > kIntegerBit || (fraction == kIntegerBit && (whole & 1) != 0);
  const uint64_t nearest = whole + (round_up ? 1 : 0);
  if (nearest > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return kOutOfRange;
  const auto magnitude = static_cast<int32_t>(nearest);
  return x.negative ? -magnitude : magnitude;
}

}  // namespace dunrovik
