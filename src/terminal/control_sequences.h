// The control sequences a terminal is driven by, each spelled here only, and the colours of a
// console attribute as the terminal's. A pure unit.
#pragma once

#include <string>
#include <string_view>

namespace dunrovik::control {

inline constexpr std::string_view kIntroducer = "\x1b[";  // CSI: parameters and a final byte follow
inline constexpr char kCursorUpFinal = 'A';               // CUU: stops at the top row
inline constexpr char kCursorDownFinal = 'B';     // CUD: stops at the bottom row, never scrolls
inline constexpr char kCursorForwardFinal = 'C';  // CUF
inline constexpr char kCursorBackFinal = 'D';     // CUB
inline constexpr char kAttributesFinal = 'm';     // SGR
inline constexpr std::string_view kDefaultAttributes = "\x1b[0m";  // the terminal's own colours
inline constexpr std::string_view kSaveCursor =
    "\x1b"
    "7";  // DECSC
inline constexpr std::string_view kRestoreCursor =
    "\x1b"
    "8";  // DECRC
inline constexpr std::string_view kAutowrapOff =
    "\x1b[?7l";  // DECAWM reset: no wrap after the last column
inline constexpr std::string_view kAutowrapOn = "\x1b[?7h";
inline constexpr std::string_view kEndOfRowWait = " \r";  // a blank, back to the row's start
inline constexpr std::string_view kRowStart = "\r";
inline constexpr std::string_view kNextRowStart = "\r\n";  // scrolls on the bottom row

// The console's default attribute (light grey on black) stands for the terminal's own default
// colours, so the tool's cells look like any other program's output on every terminal theme.
inline constexpr int kDefaultAttribute = 7;

// Appends CSI count final; a count of 1 is left out.
void AppendCountedMove(int count, char final_byte, std::string* out);
// Appends the SGR of a Windows attribute: the terminal's defaults for the default attribute;
// otherwise the foreground in the low nibble, the background in the next one.
void AppendAttributeSequence(int attribute, std::string* out);

}  // namespace dunrovik::control
