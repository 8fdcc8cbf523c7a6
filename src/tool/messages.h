// The message of each error number, as the abend report prints it.
#pragma once

#include <cstdint>
#include <string_view>

#include "errors/error_state.h"
#include "text/text.h"

namespace dunrovik {

// The message of error number n as a new text. A number above 255 as an unsigned 32-bit value
// (every negative one included) is looked up as 0; a number without a message gives the empty
// text. Raises error 7 and returns the empty text when no storage can be had.
Text MessageText(int32_t n, ErrorState& errors);

// The stored message of n (0..255) without copying it; empty when it has none.
std::string_view LookUpMessage(uint8_t n);

}  // namespace dunrovik
