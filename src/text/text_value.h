// Numeric text conversion: the number at the start of a text as an 80-bit extended real, and the
// rounding of such a real to a signed 32-bit integer. Neither fails nor touches the error state.
#pragma once

#include <cfloat>
#include <cstdint>
#include <string_view>

namespace dunrovik {

// Every step of the conversion is carried out in, and rounded to, the x87 extended format.
static_assert(LDBL_MANT_DIG == 64, "long double must be the 80-bit x87 extended format");

// What a decimal number of 10^4932 or more converts to: 2^127.
inline constexpr long double kOverflowValue = 0x1p127L;

// The value of the longest numeric prefix of `text`, after leading blanks (space, tab, line feed):
// a decimal number with optional sign, point and exponent (E, e, D or d), or an integer after "&"
// in base 16 ("&H"), 8 ("&O", "&Q" or "&" and a digit) or 2 ("&B") with an optional suffix "%",
// "&", "&&" or "?". A text that does not begin with a number has the value 0.
long double TextValue(std::string_view text);

// The nearest integer, ties to the even neighbour (under the x87 rounding control, which process
// start sets to round-to-nearest); INT32_MIN when that integer lies outside the int32_t range or
// the value is not a number. No floating-point status flag is consulted.
int32_t RoundToInt32(long double value);

}  // namespace dunrovik
