/*
 * Turns one piece of a row of byte cells into console cells, walking left to right, so whether a
 * byte counts as lead or trail depends on where the piece starts.
 */
#include "platform/win32/character_cells.h"

namespace dunrovik {

namespace {

CHAR_INFO CharacterCell(WCHAR character, WORD attribute) {
  CHAR_INFO info{};
  info.Char.UnicodeChar = character;
  info.Attributes = attribute;
  return info;
}

}  // namespace

void ToCharacterCells(const CodePageGlyphs& glyphs, const Cell* cells, int count, CHAR_INFO* out) {
  for (int i = 0; i < count; ++i) {
    const uint8_t byte = cells[i].character;
    if (!glyphs.IsLead(byte) || i + 1 == count) {
      out[i] = CharacterCell(glyphs.Alone(byte), cells[i].attribute);  // a lone lead byte: blank
      continue;
    }
    // The pair uses up two cells even when it does not convert, so its second byte is never taken
    // for a lead.
    const WCHAR pair = glyphs.Pair(byte, cells[i + 1].character);
    const WORD leading = pair != 0 ? COMMON_LVB_LEADING_BYTE : 0;
    const WORD trailing = pair != 0 ? COMMON_LVB_TRAILING_BYTE : 0;
    out[i] = CharacterCell(pair != 0 ? pair : L' ', cells[i].attribute | leading);
    out[i + 1] = CharacterCell(pair != 0 ? pair : L' ', cells[i + 1].attribute | trailing);
    ++i;
  }
}

}  // namespace dunrovik
