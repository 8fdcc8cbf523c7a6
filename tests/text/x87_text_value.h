// The numeric text conversion computed with the x87's own long double arithmetic, by the same
// rules as TextValue and RoundToInt32: the reference that the software extended real is checked
// against on x86 (differential fuzzing, benchmark). Needs the x87 under its conventional control
// (64-bit significand, round to nearest even), which is the Linux default.
#pragma once

#include <cfloat>
#include <cstdint>
#include <string_view>

#include "text/extended_real.h"

namespace dunrovik {

static_assert(LDBL_MANT_DIG == 64, "the x87 reference needs long double in the x87 format");

long double X87TextValue(std::string_view text);
int32_t X87RoundToInt32(long double value);

// The same 80 bits as the other type.
long double ToX87(ExtendedReal value);
ExtendedReal FromX87(long double value);

}  // namespace dunrovik
