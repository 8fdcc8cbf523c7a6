// The software extended real against the x87 (x86 only): the first bytes as two operands of every
// primitive (multiplication and division both ways, negation, conversion to int32, and the
// integer loads), once as they are and once made a near-boundary pair; the whole input as a
// command tail for TextValue and RoundToInt32 against the x87 reference conversion. Every result
// must be the same in all 80 bits.
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "text/x87_differential.h"

namespace dunrovik::fuzz {

int X87DifferentialBody(const uint8_t* data, std::size_t size) {
  const std::string primitives = ComparePrimitivesWithX87(data, size);
  FUZZ_CHECK_MESSAGE(primitives.empty(), primitives.c_str());
  const std::string_view tail(reinterpret_cast<const char*>(data), size);
  const std::string conversion = CompareTextValueWithX87(tail);
  FUZZ_CHECK_MESSAGE(conversion.empty(), conversion.c_str());
  return 0;
}

}  // namespace dunrovik::fuzz
