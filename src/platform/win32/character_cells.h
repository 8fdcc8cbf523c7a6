// The characters that the port writes for byte cells where it decides what they show (a console
// whose output code page refuses the host's conversion of 8-bit cells, UTF-8 among them).
//
// The rule is the console host's for 8-bit cells of the table's code page: on a single-byte code
// page each byte is its own character. On a double-byte one, within the piece of a row that one
// call writes, a lead byte and the byte after it are one character over two cells, the first
// flagged COMMON_LVB_LEADING_BYTE and the second COMMON_LVB_TRAILING_BYTE; a lead byte that ends
// the piece, a pair that does not convert and a byte that does not convert alone show as blanks.
#pragma once

#include <windows.h>

#include "platform/console_port.h"
#include "platform/win32/code_page_glyphs.h"

namespace dunrovik {

// Writes the `count` characters of `cells`, one piece of a row, to `out`.
void ToCharacterCells(const CodePageGlyphs& glyphs, const Cell* cells, int count, CHAR_INFO* out);

}  // namespace dunrovik
