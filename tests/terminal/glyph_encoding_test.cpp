#include "terminal/glyph_encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace dunrovik {
namespace {

// Cell bytes and the bytes that show their code page 437 glyph in each set, from the sets' own
// tables: the glyph's byte where the set has it, '?' where not.
struct GlyphCase {
  GlyphEncoding encoding;
  uint8_t cell;
  std::string bytes;
};

const GlyphCase kGlyphs[] = {
    {GlyphEncoding::kUtf8, 'A', "A"},
    {GlyphEncoding::kUtf8, 0xCD, "\u2550"},  // double horizontal line
    {GlyphEncoding::kUtf8, 0x82, "\u00E9"},  // e acute
    {GlyphEncoding::kAscii, 'A', "A"},
    {GlyphEncoding::kAscii, 0x00, " "},
    {GlyphEncoding::kAscii, 0x01, "?"},  // smiling face
    {GlyphEncoding::kAscii, 0x0D, "?"},  // eighth notes: never a carriage return
    {GlyphEncoding::kAscii, 0x7F, "?"},  // house
    {GlyphEncoding::kAscii, 0x82, "?"},
    {GlyphEncoding::kAscii, 0xFF, "?"},  // no-break space
    {GlyphEncoding::kLatin1, 0x82, "\xE9"},
    {GlyphEncoding::kLatin1, 0x9C, "\xA3"},  // pound sign
    {GlyphEncoding::kLatin1, 0xAB, "\xBD"},  // one half
    {GlyphEncoding::kLatin1, 0xE1, "\xDF"},  // sharp s
    {GlyphEncoding::kLatin1, 0xF8, "\xB0"},  // degree sign
    {GlyphEncoding::kLatin1, 0xFF, "\xA0"},
    {GlyphEncoding::kLatin1, 0x14, "\xB6"},  // pilcrow
    {GlyphEncoding::kLatin1, 0x15, "\xA7"},  // section sign
    {GlyphEncoding::kLatin1, 0xCD, "?"},
    {GlyphEncoding::kLatin1, 0xE0, "?"},  // alpha
    {GlyphEncoding::kLatin1, 0x01, "?"},
    {GlyphEncoding::kLatin9, 0x82, "\xE9"},
    {GlyphEncoding::kLatin9, 0x9C, "\xA3"},
    {GlyphEncoding::kLatin9, 0xAB, "?"},     // 0xBD is the oe ligature in ISO-8859-15
    {GlyphEncoding::kLatin9, 0xAC, "?"},     // one quarter: 0xBC is the OE ligature
    {GlyphEncoding::kLatin2, 0x84, "\xE4"},  // a diaeresis
    {GlyphEncoding::kLatin2, 0x85, "?"},     // a grave: not in ISO-8859-2
    {GlyphEncoding::kLatin2, 0xF8, "\xB0"},
    {GlyphEncoding::kLatin2, 0xE1, "\xDF"},
    {GlyphEncoding::kKoi8R, 0xCD, "\xA0"},  // double horizontal line
    {GlyphEncoding::kKoi8R, 0xBA, "\xA1"},  // double vertical line
    {GlyphEncoding::kKoi8R, 0xCE, "\xBE"},  // double cross
    {GlyphEncoding::kKoi8R, 0xC4, "?"},     // single horizontal line: KOI8-R's 0x80, a C1 byte
    {GlyphEncoding::kKoi8R, 0xDB, "?"},     // full block: 0x8D
    {GlyphEncoding::kKoi8R, 0xF8, "?"},     // degree sign: 0x9C
    {GlyphEncoding::kKoi8R, 0x82, "?"},
};

TEST(GlyphEncodingTest, GlyphBytesInEachSet) {
  for (const GlyphCase& c : kGlyphs) {
    EXPECT_EQ(GlyphBytes(c.encoding, c.cell), c.bytes)
        << "set " << static_cast<int>(c.encoding) << " cell " << int{c.cell};
  }
}

TEST(GlyphEncodingTest, EightBitSetOfLocale) {
  const std::pair<const char*, GlyphEncoding> kLocales[] = {
      {"de_DE.ISO-8859-1", GlyphEncoding::kLatin1},
      {"de_DE.iso88591", GlyphEncoding::kLatin1},
      {"fr_FR.ISO8859-1@euro", GlyphEncoding::kLatin1},
      {"de_DE.ISO-8859-15@euro", GlyphEncoding::kLatin9},
      {"pl_PL.ISO-8859-2", GlyphEncoding::kLatin2},
      {"ru_RU.KOI8-R", GlyphEncoding::kKoi8R},
      {"ru_RU.koi8r", GlyphEncoding::kKoi8R},
      {"en_US.UTF-8", GlyphEncoding::kAscii},
      {"C.UTF-8", GlyphEncoding::kAscii},
      {"C", GlyphEncoding::kAscii},
      {"POSIX", GlyphEncoding::kAscii},
      {"de_DE", GlyphEncoding::kAscii},
      {"ja_JP.eucJP", GlyphEncoding::kAscii},
      {"uk_UA.KOI8-U", GlyphEncoding::kAscii},
      {"x.ISO-8859-1ISO-8859-1ISO-8859-1", GlyphEncoding::kAscii},
      {"", GlyphEncoding::kAscii},
  };
  for (const auto& [locale, encoding] : kLocales) {
    EXPECT_EQ(EightBitSetOfLocale(locale), encoding) << locale;
  }
}

}  // namespace
}  // namespace dunrovik
