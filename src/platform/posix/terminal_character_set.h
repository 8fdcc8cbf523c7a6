// The character set the terminal on `fd` shows glyphs in, by precedence:
//   1. the terminal's IUTF8 flag is set: UTF-8, whatever the locale says;
//   2. the locale (LC_ALL, else LC_CTYPE, else LANG: the first set and not empty) names ISO-8859-1,
//      ISO-8859-2, ISO-8859-15 or KOI8-R: that set, '?' for a glyph it lacks;
//   3. anything else (a C or POSIX locale, none, UTF-8, another set): ASCII, '?' for the rest.
#pragma once

#include "terminal/glyph_encoding.h"

namespace dunrovik {

GlyphEncoding GlyphEncodingOf(int fd);

}  // namespace dunrovik
