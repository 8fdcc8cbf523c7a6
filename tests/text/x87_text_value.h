// The numeric text conversion computed with the x87's own long double arithmetic, by the same
// rules as TextValue and RoundToInt32: the reference that the software extended real is checked
// against on x86 (differential fuzzing, benchmark). Its results are those of the x87 under the
// reference control word, which whoever computes with it loads with an X87Control.
#pragma once

#include <cfloat>
#include <cstdint>
#include <string_view>

#include "text/extended_real.h"

namespace dunrovik {

static_assert(LDBL_MANT_DIG == 64, "the x87 reference needs long double in the x87 format");

// 64-bit significand, round to nearest even, every exception masked: the arithmetic the software
// extended real reproduces. A runtime may start with another word (53 bits on some Windows ones).
inline constexpr uint16_t kX87ReferenceControlWord = 0x037F;

// Loads an x87 control word for as long as it lives, then puts back the word it found.
class X87Control {
 public:
  explicit X87Control(uint16_t word = kX87ReferenceControlWord);
  ~X87Control();
  X87Control(const X87Control&) = delete;
  X87Control& operator=(const X87Control&) = delete;

 private:
  uint16_t saved_ = 0;
};

long double X87TextValue(std::string_view text);
int32_t X87RoundToInt32(long double value);

// The same 80 bits as the other type.
long double ToX87(ExtendedReal value);
ExtendedReal FromX87(long double value);

}  // namespace dunrovik
