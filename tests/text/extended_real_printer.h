// How tests print an extended real: its fields, e.g. "-3FFF:8000000000000000" for -1.
#pragma once

#include <iomanip>
#include <ios>
#include <ostream>

#include "text/extended_real.h"

namespace dunrovik {

inline void PrintTo(const ExtendedReal& value, std::ostream* out) {
  const std::ios_base::fmtflags flags = out->flags();
  const char fill = out->fill('0');
  *out << (value.negative() ? '-' : '+') << std::hex << std::uppercase << std::setw(4)
       << value.biased_exponent() << ':' << std::setw(16) << value.significand();
  out->flags(flags);
  out->fill(fill);
}

}  // namespace dunrovik
