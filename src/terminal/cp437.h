// Code page 437, the byte-to-glyph table a terminal needs to show console cells: every byte value
// has a printable glyph, the control bytes included, so no cell byte ever reaches the terminal as a
// control character or an escape sequence.
#pragma once

#include <cstdint>
#include <string_view>

namespace dunrovik {

// The Unicode code point of the glyph for `byte`. 0x00 shows as a plain blank (U+0020), as the
// PC's own character generator draws it; 0xFF is the no-break space (U+00A0).
uint32_t Cp437CodePoint(uint8_t byte);

// The glyph for `byte` encoded as UTF-8 (1 to 3 bytes). The view stays valid for the process.
std::string_view Cp437Utf8(uint8_t byte);

// The byte whose glyph is `code_point`, or -1 when the code page has none. U+0020 gives 0x20 (not
// 0x00), and the ASCII range maps to itself.
int Cp437FromCodePoint(uint32_t code_point);

}  // namespace dunrovik
