#include "text/x87_differential.h"

#include <bit>
#include <cstdio>
#include <cstring>

#include "text/text_value.h"
#include "text/wide_arithmetic.h"
#include "text/x87_text_value.h"

namespace dunrovik {
namespace {

constexpr uint64_t kTop = ExtendedReal::kIntegerBit;

uint64_t Load64(const uint8_t* bytes) {
  uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = (value << 8) | bytes[i];
  return value;
}

uint16_t Load16(const uint8_t* bytes) {
  return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

std::string Hex(ExtendedReal value) {
  char text[40];
  std::snprintf(text, sizeof text, "%c%04X:%016llX", value.negative() ? '-' : '+',
                value.biased_exponent(), static_cast<unsigned long long>(value.significand()));
  return text;
}

std::string Describe(const char* what, ExtendedReal a, ExtendedReal b) {
  return std::string(what) + " of " + Hex(a) + " and " + Hex(b);
}

// Empty when equal, else what differed.
std::string Differs(const std::string& what, ExtendedReal software, long double x87) {
  const ExtendedReal expected = FromX87(x87);
  if (software == expected) return {};
  return what + ": software " + Hex(software) + ", x87 " + Hex(expected);
}

std::string Differs(const std::string& what, int32_t software, int32_t x87) {
  if (software == x87) return {};
  return what + ": software " + std::to_string(software) + ", x87 " + std::to_string(x87);
}

// A normal exponent field (1 to 0x7FFE) from any 15 bits.
uint16_t NormalExponent(uint16_t raw_exponent) {
  return static_cast<uint16_t>(1 + raw_exponent % 0x7FFE);
}

ExtendedReal EdgeOperand(int index, bool negative, uint64_t raw, uint16_t raw_exponent) {
  const auto make = [negative](int exponent, uint64_t significand) {
    return ExtendedReal::FromBits(negative, static_cast<uint16_t>(exponent), significand);
  };
  switch (index % 8) {
    case 0:
      return make(1, kTop);  // smallest normal
    case 1:
      return make(0x7FFE, ~uint64_t{0});  // largest finite
    case 2:
      return make(16383 + 30, 0xFFFFFFFF00000000);  // 2147483647.5
    case 3:
      return make(16383 + 31, 0x8000000080000000);  // 2147483648.5
    case 4:
      return make(16383 - 1, kTop);  // 0.5
    case 5:
      return make(1 + raw_exponent % 64, raw | kTop);  // next to underflow
    case 6:
      return make(0x7FFE - raw_exponent % 64, raw | kTop);  // next to overflow
    default:
      return make(16383 + 28 + raw_exponent % 4, raw | kTop);  // around 2^31
  }
}

// A nonzero 64-bit integer times 2^-shift, exactly (0 counts as 1).
ExtendedReal ScaledInteger(uint64_t bits, int shift) {
  const auto value = static_cast<int64_t>(bits == 0 ? 1 : bits);
  const ExtendedReal integer = ExtendedReal::FromInt64(value);
  return ExtendedReal::FromBits(integer.negative(),
                                static_cast<uint16_t>(integer.biased_exponent() - shift),
                                integer.significand());
}

// The inverse of an odd number modulo 2^64 (Newton's iteration doubles the correct bits).
uint64_t InverseModulo64(uint64_t odd) {
  uint64_t inverse = odd;  // correct to 3 bits
  for (int i = 0; i < 5; ++i) inverse *= 2 - odd * inverse;
  return inverse;
}

// (high:low) + offset for a small signed offset.
Wide AddSmall(Wide value, int64_t offset) {
  const uint64_t low = value.low + static_cast<uint64_t>(offset);
  uint64_t high = value.high;
  if (offset >= 0 && low < value.low) ++high;
  if (offset < 0 && low > value.low) --high;
  return {high, low};
}

ExtendedReal WithSignificand(ExtendedReal value, uint64_t significand) {
  return ExtendedReal::FromBits(value.negative(), value.biased_exponent(), significand);
}

// The low 64 bits of the product are the boundary (2^63, 2^62 or 3 * 2^62, for products of 128
// or 127 bits) plus a small offset.
bool MakeNearProductBoundary(uint8_t choice, ExtendedReal& first, ExtendedReal& second) {
  constexpr uint64_t kBoundaries[] = {kTop, kTop >> 1, 3 * (kTop >> 1), 0};
  const uint64_t divisor_significand = second.significand() | 1;
  const auto offset = static_cast<int64_t>(choice >> 4) - 8;
  const uint64_t residue = kBoundaries[(choice >> 2) & 3] + static_cast<uint64_t>(offset);
  const uint64_t first_significand = residue * InverseModulo64(divisor_significand);
  if ((first_significand & kTop) == 0) return false;  // would not be a normal value
  second = WithSignificand(second, divisor_significand);
  first = WithSignificand(first, first_significand);
  return true;
}

// The quotient of the significands lies `offset` halves of a divisor unit from a halfway point:
// twice the scaled dividend is divisor * c + offset for an odd c in [2^64, 2^65), c = 2^64 + c0.
bool MakeNearQuotientBoundary(uint8_t choice, ExtendedReal& first, ExtendedReal& second) {
  const uint64_t divisor = second.significand() | kTop | 1;
  const int64_t offset = 2 * static_cast<int64_t>(choice >> 4) - 15;  // odd, -15 to 15
  const uint64_t c0 = (0 - static_cast<uint64_t>(offset)) * InverseModulo64(divisor);
  const Wide total = AddSmall(MultiplyWide(divisor, c0), offset);  // low half is 0
  if (total.low != 0) return false;
  uint64_t dividend = 0;
  if ((choice & 4) != 0) {  // dividend >= divisor: scaled by 2^63, dividend = high + divisor
    dividend = total.high + divisor;
    if (dividend < divisor) return false;  // does not fit in 64 bits
  } else {  // dividend < divisor: scaled by 2^64, dividend = (high + divisor) / 2
    if ((total.high & 1) == 0) return false;
    dividend = (total.high >> 1) + (divisor >> 1) + 1;
    if ((dividend & kTop) == 0) return false;
  }
  second = WithSignificand(second, divisor);
  first = WithSignificand(first, dividend);
  return true;
}

}  // namespace

ExtendedReal ShapedOperand(const uint8_t* bytes) {
  const uint8_t selector = bytes[0];
  const uint64_t significand = Load64(bytes + 1);
  const uint16_t sign_exponent = Load16(bytes + 9);
  const bool negative = (sign_exponent & 0x8000) != 0;
  const auto exponent = static_cast<uint16_t>(sign_exponent & 0x7FFF);
  const int parameter = selector >> 2;
  switch (selector & 3) {
    case 0:
      return ExtendedReal::FromBits(negative, NormalExponent(exponent), significand | kTop);
    case 1: {
      const int kept = parameter + 1;  // 1 to 64 bits, the last of them set
      const uint64_t last = kTop >> (kept - 1);
      const uint64_t cut = (significand | kTop) & ~(last - 1);
      return ExtendedReal::FromBits(negative, NormalExponent(exponent), cut | last);
    }
    case 2:
      return ScaledInteger(significand, sign_exponent & 127);
    default:
      return EdgeOperand(parameter, negative, significand, exponent);
  }
}

bool MakeNearBoundaryPartner(uint8_t choice, ExtendedReal& first, ExtendedReal& second) {
  if ((choice & 1) == 0) return false;
  if ((choice & 2) == 0) return MakeNearProductBoundary(choice, first, second);
  return MakeNearQuotientBoundary(choice, first, second);
}

std::string CompareOperationsWithX87(ExtendedReal a, ExtendedReal b) {
  const X87Control reference;
  const long double x = ToX87(a), y = ToX87(b);
  const ExtendedReal infinity = ExtendedReal::Infinity(b.negative());
  const long double x87_infinity = ToX87(infinity);
  // One x87 product is the reference for both operand orders: the compiler treats long double
  // multiplication as commutative and would emit the same instruction for y * x.
  const long double product = x * y;
  const ExtendedReal results[] = {a * b, b * a, a / b, b / a, -a, a / infinity};
  const long double x87_results[] = {product, product, x / y, y / x, -x, x / x87_infinity};
  const char* names[] = {"a*b", "b*a", "a/b", "b/a", "-a", "a/inf"};
  for (int i = 0; i < 6; ++i) {
    std::string difference = Differs(Describe(names[i], a, b), results[i], x87_results[i]);
    if (!difference.empty()) return difference;
  }
  const ExtendedReal rounded[] = {a, b, results[0], results[2]};
  const long double x87_rounded[] = {x, y, x87_results[0], x87_results[2]};
  for (int i = 0; i < 4; ++i) {
    std::string difference = Differs("int32 of " + Hex(rounded[i]), rounded[i].ToInt32(),
                                     X87RoundToInt32(x87_rounded[i]));
    if (!difference.empty()) return difference;
  }
  return {};
}

std::string CompareIntegerLoadsWithX87(uint64_t bits) {
  const X87Control reference;
  const auto signed_bits = static_cast<int64_t>(bits);
  std::string difference = Differs("from uint64 " + std::to_string(bits),
                                   ExtendedReal::FromUint64(bits), static_cast<long double>(bits));
  if (!difference.empty()) return difference;
  return Differs("from int64 " + std::to_string(signed_bits), ExtendedReal::FromInt64(signed_bits),
                 static_cast<long double>(signed_bits));
}

std::string CompareTextValueWithX87(std::string_view text) {
  const X87Control reference;
  const ExtendedReal value = TextValue(text);
  const long double x87 = X87TextValue(text);
  std::string quoted = "\"";  // built in steps: GCC 12 warns falsely on the concatenation
  quoted.append(text);
  quoted.push_back('"');
  std::string difference = Differs("TextValue " + quoted, value, x87);
  if (!difference.empty()) return difference;
  return Differs("RoundToInt32 of " + quoted, RoundToInt32(value), X87RoundToInt32(x87));
}

std::string ComparePrimitivesWithX87(const uint8_t* data, std::size_t size) {
  uint8_t bytes[kPrimitiveCheckBytes] = {};
  if (size > 0) std::memcpy(bytes, data, size < sizeof bytes ? size : sizeof bytes);
  ExtendedReal a = ShapedOperand(bytes);
  ExtendedReal b = ShapedOperand(bytes + kOperandBytes);
  std::string difference = CompareOperationsWithX87(a, b);
  if (!difference.empty()) return difference;
  if (MakeNearBoundaryPartner(bytes[2 * kOperandBytes], a, b)) {
    difference = CompareOperationsWithX87(a, b);
    if (!difference.empty()) return difference;
  }
  return CompareIntegerLoadsWithX87(Load64(bytes + 1));
}

}  // namespace dunrovik
