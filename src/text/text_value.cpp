/*
 * Binds the shared conversion rules to the software extended real and delegates rounding to it.
 */
#include "text/text_value.h"

#include "text/numeric_text.h"

namespace dunrovik {

ExtendedReal TextValue(std::string_view text) {
  return ConvertNumericText<ExtendedReal>(text);
}

int32_t RoundToInt32(ExtendedReal value) {
  return value.ToInt32();
}

}  // namespace dunrovik
