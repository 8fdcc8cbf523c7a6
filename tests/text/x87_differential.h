// The software extended real against the x87's own arithmetic, all 80 bits of every result: the
// primitives on normal operands made from raw bytes (shaped towards the ends of the exponent
// range, the int32 range and the rounding boundaries), their results rounded to int32 (zeros,
// subnormals and infinities among them), and TextValue with RoundToInt32 against the x87
// reference conversion. Used by the differential fuzz target and the sweep test; x86 only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/extended_real.h"

namespace dunrovik {

// Bytes one operand is made from: a shape selector, then 10 bytes of material (64-bit
// significand and 16-bit sign and exponent, little-endian).
inline constexpr std::size_t kOperandBytes = 11;
// Bytes one primitive check reads: two operands and a byte that may turn the first operand into
// a partner of the second whose product or quotient lies next to a rounding boundary.
inline constexpr std::size_t kPrimitiveCheckBytes = 2 * kOperandBytes + 1;

// A normal value. Low 2 bits of the selector: the raw 80 bits with the exponent field made normal
// and the integer bit set; the same with the significand cut to 1-64 bits (bits 2-7 of the
// selector + 1) so that exact products, ties and subnormal ties come up; a 64-bit integer scaled
// by 2^-(0..127), for halves and the edges of the int32 range; an edge value (table index in
// bits 2-7) with the raw sign.
ExtendedReal ShapedOperand(const uint8_t* bytes);

// A first operand whose significand, with the second's made odd, puts the exact product or
// quotient within a few units of the last place of a rounding boundary. `choice` selects product
// or quotient, the boundary and the distance; the first operand keeps its sign and exponent.
// Returns false (operands unchanged) when the construction does not fit.
bool MakeNearBoundaryPartner(uint8_t choice, ExtendedReal& first, ExtendedReal& second);

// Each returns an empty text when both computations agree bit for bit, else what differed.
// The operands are normal values, as ShapedOperand makes them.
std::string CompareOperationsWithX87(ExtendedReal a, ExtendedReal b);
std::string CompareIntegerLoadsWithX87(uint64_t bits);
std::string CompareTextValueWithX87(std::string_view text);

// Reads kPrimitiveCheckBytes bytes (zeros past `size`) and runs every primitive comparison.
std::string ComparePrimitivesWithX87(const uint8_t* data, std::size_t size);

}  // namespace dunrovik
