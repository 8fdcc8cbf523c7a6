// The rules of numeric text conversion, written once for any arithmetic type that provides the
// operations the conversion rounds with: a default value of +0, FromUint64, FromInt64, *, / and
// unary -, and (for a type other than ExtendedReal) FromExtended for the power-of-ten constants.
// The tool converts with ExtendedReal (text_value.cpp); the x86 tests run the same rules in the
// x87's own long double arithmetic to check ExtendedReal against the hardware.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

#include "text/extended_real.h"
#include "text/powers_of_ten.h"
#include "text/text_value.h"

namespace dunrovik {
namespace numeric_text {

inline constexpr int kSignificantDigitLimit = 18;
inline constexpr int64_t kExponentSaturation = 9999;
inline constexpr int64_t kMagnitudeLimit = 4933;
inline constexpr int64_t kLargestConstantPower = 4096;  // kPowersOfTen[9]

inline constexpr std::array<uint64_t, 8> kSmallPowersOfTen = {1,     10,     100,     1000,
                                                              10000, 100000, 1000000, 10000000};

// One of the extended constants in the arithmetic `Real` computes with.
template <typename Real>
Real Constant(ExtendedReal value) {
  if constexpr (std::is_same_v<Real, ExtendedReal>) {
    return value;
  } else {
    return Real::FromExtended(value);
  }
}

// Reads bytes of a text one at a time; past the end it sees byte 0, which no rule accepts.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}
  char Peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }
  void Advance() { ++at_; }
  bool Accept(char byte) {
    if (Peek() != byte) return false;
    Advance();
    return true;
  }
  bool AtEnd() const { return at_ >= text_.size(); }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

inline bool IsDecimalDigit(char byte) {
  return byte >= '0' && byte <= '9';
}

inline void SkipBlanks(Scanner& scan) {
  while (scan.Peek() == ' ' || scan.Peek() == '\t' || scan.Peek() == '\n') scan.Advance();
}

// ---- Decimal form ----

struct Mantissa {
  uint64_t digits = 0;       // M: the first 18 significant digits
  int64_t significant = 0;   // D: all significant digits
  int64_t before_point = 0;  // P: significant digits before the point, less leading zeros after it
  bool any_digit = false;
};

inline void AddMantissaDigit(Mantissa& mantissa, int digit, bool after_point) {
  mantissa.any_digit = true;
  if (mantissa.significant == 0 && digit == 0) {  // a zero before the first nonzero digit
    if (after_point) --mantissa.before_point;
    return;
  }
  ++mantissa.significant;
  if (mantissa.significant <= kSignificantDigitLimit) {
    mantissa.digits = mantissa.digits * 10 + static_cast<uint64_t>(digit);
  }
  if (!after_point) ++mantissa.before_point;
}

inline Mantissa ReadMantissa(Scanner& scan) {
  Mantissa mantissa;
  bool after_point = false;
  for (;;) {
    const char byte = scan.Peek();
    if (IsDecimalDigit(byte)) {
      AddMantissaDigit(mantissa, byte - '0', after_point);
    } else if (byte == '.' && !after_point) {
      after_point = true;
    } else {
      return mantissa;
    }
    scan.Advance();
  }
}

inline bool IsExponentLetter(char byte) {
  return byte == 'E' || byte == 'e' || byte == 'D' || byte == 'd';
}

// X, saturating at 9999 in magnitude; 0 without an exponent letter or without digits after it.
inline int64_t ReadExponent(Scanner& scan) {
  if (!IsExponentLetter(scan.Peek())) return 0;
  scan.Advance();
  bool negative = false;
  if (!scan.Accept('+')) negative = scan.Accept('-');
  int64_t exponent = 0;
  while (IsDecimalDigit(scan.Peek())) {
    exponent = std::min(exponent * 10 + (scan.Peek() - '0'), kExponentSaturation);
    scan.Advance();
  }
  return negative ? -exponent : exponent;
}

// 10^n: 10^(n mod 8) exactly, times the constant 10^(8 * 2^j) for each set bit j of n div 8 in
// ascending j, each product rounded; beyond 10^4096 the constant 10^4096 is the starting factor,
// applied last. Too large a power becomes infinite.
template <typename Real>
Real PowerOfTen(int64_t n) {
  const bool starting_factor = n > kLargestConstantPower;
  if (starting_factor) n -= kLargestConstantPower;
  Real power = Real::FromUint64(kSmallPowersOfTen[static_cast<std::size_t>(n % 8)]);
  const int64_t eights = n / 8;
  for (int j = 0; j < kPowerOfTenCount; ++j) {
    if ((eights >> j) & 1) power = power * Constant<Real>(kPowersOfTen[j]);
  }
  // Without a starting factor the factor is 1, and multiplying by 1 changes no power.
  return starting_factor ? power * Constant<Real>(kPowersOfTen[kPowerOfTenCount - 1]) : power;
}

template <typename Real>
Real ScaleMantissa(const Mantissa& mantissa, int64_t exponent) {
  const int64_t magnitude = mantissa.before_point + exponent;
  if (magnitude >= kMagnitudeLimit) return Constant<Real>(kOverflowValue);
  if (magnitude <= -kMagnitudeLimit) return Real();
  const int64_t scale = exponent + mantissa.before_point -
                        std::min<int64_t>(mantissa.significant, kSignificantDigitLimit);
  const Real digits = Real::FromUint64(mantissa.digits);
  if (scale == 0) return digits;  // times 10^0 = 1, which changes no value
  if (scale > 0) return digits * PowerOfTen<Real>(scale);
  return digits / PowerOfTen<Real>(-scale);  // an infinite power gives 0
}

template <typename Real>
Real DecimalValue(Scanner& scan) {
  bool negative = false;
  if (!scan.Accept('+')) negative = scan.Accept('-');
  const Mantissa mantissa = ReadMantissa(scan);
  Real value;
  if (mantissa.any_digit) {
    const int64_t exponent = ReadExponent(scan);
    if (mantissa.significant > 0) value = ScaleMantissa<Real>(mantissa, exponent);
  }
  return negative ? -value : value;  // last, so "-0" is negative zero
}

// ---- Base-prefixed form ----

enum class Suffix { kNone, kPercent, kAmpersand, kDoubleAmpersand, kQuestion };

// The radix letter after "&", consumed; any other byte gives base 8 and stays to be read as a
// digit.
inline int ReadRadix(Scanner& scan) {
  switch (scan.Peek()) {
    case 'H':
    case 'h':
      scan.Advance();
      return 16;
    case 'O':
    case 'o':
    case 'Q':
    case 'q':
      scan.Advance();
      return 8;
    case 'B':
    case 'b':
      scan.Advance();
      return 2;
    default:
      return 8;
  }
}

// Digit value 0..35 of "0".."9", "A".."Z" or "a".."z"; -1 for any other byte.
inline int DigitValue(char byte) {
  if (IsDecimalDigit(byte)) return byte - '0';
  if (byte >= 'A' && byte <= 'Z') return byte - 'A' + 10;
  if (byte >= 'a' && byte <= 'z') return byte - 'a' + 10;
  return -1;
}

inline int BitsPerDigit(int radix) {
  return radix == 16 ? 4 : radix == 8 ? 3 : 1;
}

inline Suffix ReadSuffix(Scanner& scan) {
  if (scan.Accept('%')) return Suffix::kPercent;
  if (scan.Accept('?')) return Suffix::kQuestion;
  if (scan.Accept('&')) return scan.Accept('&') ? Suffix::kDoubleAmpersand : Suffix::kAmpersand;
  return Suffix::kNone;
}

// V read as a two's-complement number of the given width.
inline int64_t Wrapped(uint64_t v, int bits) {
  if (bits == 64) return static_cast<int64_t>(v);
  return static_cast<int64_t>(v) - (int64_t{1} << bits);
}

inline int64_t IntegerValue(uint64_t v, bool leading_zero, Suffix suffix) {
  constexpr uint64_t kBit15 = uint64_t{1} << 15, kBit16 = uint64_t{1} << 16;
  constexpr uint64_t kBit31 = uint64_t{1} << 31, kBit32 = uint64_t{1} << 32;
  constexpr uint64_t kBit63 = uint64_t{1} << 63;
  if (suffix == Suffix::kQuestion) return v < kBit63 ? static_cast<int64_t>(v) : 0;
  if (leading_zero || v >= kBit63) return Wrapped(v, 64);
  const bool keeps_32_bits = suffix == Suffix::kDoubleAmpersand;
  const bool keeps_16_bits = keeps_32_bits || suffix == Suffix::kAmpersand;
  if (v >= kBit31 && v < kBit32 && !keeps_32_bits) return Wrapped(v, 32);
  if (v >= kBit15 && v < kBit16 && !keeps_16_bits) return Wrapped(v, 16);
  return static_cast<int64_t>(v);
}

template <typename Real>
Real PrefixedValue(Scanner& scan) {
  const int radix = ReadRadix(scan);
  const int shift = BitsPerDigit(radix);
  const bool leading_zero = scan.Peek() == '0';
  uint64_t v = 0;
  bool any_digit = false;
  for (int digit = DigitValue(scan.Peek()); digit >= 0 && digit < radix;
       digit = DigitValue(scan.Peek())) {
    if ((v >> (64 - shift)) != 0) return Real();  // a set bit would be shifted out
    v = (v << shift) | static_cast<uint64_t>(digit);
    any_digit = true;
    scan.Advance();
  }
  if (!any_digit) return Real();
  return Real::FromInt64(IntegerValue(v, leading_zero, ReadSuffix(scan)));
}

}  // namespace numeric_text

// The value of the numeric prefix of `text` (see TextValue), computed in `Real`.
template <typename Real>
Real ConvertNumericText(std::string_view text) {
  numeric_text::Scanner scan(text);
  numeric_text::SkipBlanks(scan);
  if (scan.AtEnd()) return Real();
  if (scan.Accept('&')) return numeric_text::PrefixedValue<Real>(scan);
  return numeric_text::DecimalValue<Real>(scan);
}

}  // namespace dunrovik
