/*
 * Computes the numeric text conversion and the rounding to a 32-bit integer on the x87 itself, and
 * carries values between long double and ExtendedReal bit by bit. X87TextValue hands X87Real to
 * ConvertNumericText as its number type, so the rules' products, quotients and negations run as
 * long double operations. The control word in force decides their precision and rounding, so an
 * X87Control has to be alive around the calls.
 */
#include "text/x87_text_value.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "text/numeric_text.h"

namespace dunrovik {

X87Control::X87Control(uint16_t word) {
  // The word in force is saved before the new one is loaded; otherwise the destructor would put
  // back the wrong word.
  __asm__ volatile("fnstcw %0" : "=m"(saved_));
  __asm__ volatile("fldcw %0" : : "m"(word));
}

X87Control::~X87Control() {
  __asm__ volatile("fldcw %0" : : "m"(saved_));
}

long double ToX87(ExtendedReal value) {
  const uint64_t significand = value.significand();
  const auto sign_exponent =
      static_cast<uint16_t>((value.negative() ? 0x8000 : 0) | value.biased_exponent());
  // Bytes 0 to 7 take the significand, bytes 8 and 9 sign and exponent: 1.0 is 0x8000000000000000
  // and 0x3FFF.
  long double x87 = 0.0L;
  std::memcpy(&x87, &significand, sizeof significand);
  std::memcpy(reinterpret_cast<unsigned char*>(&x87) + sizeof significand, &sign_exponent,
              sizeof sign_exponent);
  return x87;
}

ExtendedReal FromX87(long double value) {
  uint64_t significand = 0;
  uint16_t sign_exponent = 0;
  std::memcpy(&significand, &value, sizeof significand);
  std::memcpy(&sign_exponent, reinterpret_cast<const unsigned char*>(&value) + sizeof significand,
              sizeof sign_exponent);
  return ExtendedReal::FromBits((sign_exponent & 0x8000) != 0, sign_exponent & 0x7FFF, significand);
}

namespace {

// long double as the arithmetic of the conversion rules: every step an x87 operation.
struct X87Real {
  long double value = 0.0L;

  static X87Real FromUint64(uint64_t v) { return {static_cast<long double>(v)}; }
  static X87Real FromInt64(int64_t v) { return {static_cast<long double>(v)}; }
  static X87Real FromExtended(ExtendedReal v) { return {ToX87(v)}; }
  friend X87Real operator*(X87Real a, X87Real b) { return {a.value * b.value}; }
  friend X87Real operator/(X87Real a, X87Real b) { return {a.value / b.value}; }
  friend X87Real operator-(X87Real a) { return {-a.value}; }
};

}  // namespace

long double X87TextValue(std::string_view text) {
  return ConvertNumericText<X87Real>(text).value;
}

int32_t X87RoundToInt32(long double value) {
  const long double rounded = std::nearbyint(value);
  constexpr auto kMin = static_cast<long double>(std::numeric_limits<int32_t>::min());
  constexpr auto kMax = static_cast<long double>(std::numeric_limits<int32_t>::max());
  // The negated test also catches a NaN, which fails both comparisons. 2147483647.5 rounds to the
  // even 2147483648 and gives INT32_MIN too.
  if (!(rounded >= kMin && rounded <= kMax)) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(rounded);
}

}  // namespace dunrovik
