// The control sequences the terminal restore and the console port send besides the screen
// stream's, each spelled here only.
#pragma once

#include <string_view>

namespace dunrovik::sequences {

constexpr std::string_view kShowCursor = "\x1b[?25h";
constexpr std::string_view kHideCursor = "\x1b[?25l";

}  // namespace dunrovik::sequences
