// The character sets a terminal may show the code page 437 glyphs in, and the bytes of each glyph
// in each. A pure unit: which set a terminal uses is the console port's decision.
#pragma once

#include <cstdint>
#include <string_view>

namespace dunrovik {

enum class GlyphEncoding {
  kUtf8,    // every glyph, as UTF-8
  kAscii,   // the ASCII glyphs; every other glyph shows as '?'
  kLatin1,  // ISO-8859-1
  kLatin2,  // ISO-8859-2
  kLatin9,  // ISO-8859-15
  kKoi8R,   // KOI8-R
};

// The bytes that show the glyph of cell byte `cell` in `encoding` (1 to 3 bytes): its code page
// 437 glyph where the set has it, else '?'. Outside UTF-8 the bytes are one byte, never a control
// byte: 0x80 to 0x9F are C1 controls on 8-bit terminals (KOI8-R's glyphs there included, which
// terminals take as controls too), so no glyph is sent as one of them. The view stays valid for
// the process.
std::string_view GlyphBytes(GlyphEncoding encoding, uint8_t cell);

// The 8-bit set a locale name (as in LANG: language_territory.codeset@modifier) names by its
// codeset (letter case, '-' and '_' not counted: ISO-8859-1, iso88591); ASCII for every other name:
// C, POSIX, a name without a codeset, UTF-8 and any set not listed here.
GlyphEncoding EightBitSetOfLocale(std::string_view locale);

}  // namespace dunrovik
