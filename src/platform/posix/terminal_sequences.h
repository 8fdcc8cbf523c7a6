// The control sequences the tool sends to a terminal, each spelled here only.
#pragma once

#include <string_view>

namespace dunrovik::sequences {

constexpr std::string_view kIntroducer = "\x1b[";  // CSI: parameters and a final byte follow
constexpr char kCursorPositionFinal = 'H';         // CUP: CSI row ; column H, 1-based
constexpr char kCursorForwardFinal = 'C';          // CUF: CSI count C
constexpr char kAttributesFinal = 'm';             // SGR: CSI attributes m
constexpr std::string_view kDefaultAttributes = "\x1b[0m";  // the terminal's own colours
constexpr std::string_view kShowCursor = "\x1b[?25h";
constexpr std::string_view kHideCursor = "\x1b[?25l";
// Where the cursor stands (answered CSI row ; column R), then the primary device attributes
// (answered CSI ? ... c), which every terminal answers: once that answer is in, the first one
// came before it or will never come.
constexpr std::string_view kAskCursorAndAttributes = "\x1b[6n\x1b[c";
constexpr std::string_view kRowStart = "\r";
constexpr std::string_view kNextRowStart = "\r\n";

}  // namespace dunrovik::sequences
