// Numeric text conversion: the number at the start of a text as an 80-bit extended real, and the
// rounding of such a real to a signed 32-bit integer. Neither fails nor touches the error state.
#pragma once

#include <cstdint>
#include <string_view>

#include "text/extended_real.h"

namespace dunrovik {

// What a decimal number of 10^4932 or more converts to: 2^127.
inline constexpr ExtendedReal kOverflowValue =
    ExtendedReal::FromBits(false, ExtendedReal::kExponentBias + 127, ExtendedReal::kIntegerBit);

// The value of the longest numeric prefix of `text`, after leading blanks (space, tab, line feed):
// a decimal number with optional sign, point and exponent (E, e, D or d), or an integer after "&"
// in base 16 ("&H"), 8 ("&O", "&Q" or "&" and a digit) or 2 ("&B") with an optional suffix "%",
// "&", "&&" or "?". A text that does not begin with a number has the value 0. Every step of the
// conversion is carried out in, and rounded to, the 80-bit extended format.
ExtendedReal TextValue(std::string_view text);

// The nearest integer, ties to the even neighbour; INT32_MIN when that integer lies outside the
// int32_t range or the value is infinite or not a number.
int32_t RoundToInt32(ExtendedReal value);

}  // namespace dunrovik
