#include "terminal/glyph_encoding.h"

#include <array>

#include "terminal/cp437.h"

namespace dunrovik {
namespace {

// The code points of bytes 0xA0 to 0xFF of each 8-bit set; below 0xA0 every set used here is
// ASCII and C1 controls.
using UpperHalf = std::array<uint16_t, 96>;

// ISO-8859-1: bytes 0xA0 to 0xFF are the code points of the same number.
constexpr UpperHalf Latin1Upper() {
  UpperHalf upper{};
  for (size_t i = 0; i < upper.size(); ++i) upper[i] = static_cast<uint16_t>(0xA0 + i);
  return upper;
}
constexpr UpperHalf kLatin1Upper = Latin1Upper();

constexpr UpperHalf kLatin2Upper = {
    0x00A0, 0x0104, 0x02D8, 0x0141, 0x00A4, 0x013D, 0x015A, 0x00A7,  // A0-A7
    0x00A8, 0x0160, 0x015E, 0x0164, 0x0179, 0x00AD, 0x017D, 0x017B,  // A8-AF
    0x00B0, 0x0105, 0x02DB, 0x0142, 0x00B4, 0x013E, 0x015B, 0x02C7,  // B0-B7
    0x00B8, 0x0161, 0x015F, 0x0165, 0x017A, 0x02DD, 0x017E, 0x017C,  // B8-BF
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,  // C0-C7
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,  // C8-CF
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,  // D0-D7
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,  // D8-DF
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,  // E0-E7
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,  // E8-EF
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,  // F0-F7
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,  // F8-FF
};

// ISO-8859-15: ISO-8859-1 with eight bytes given other glyphs (the euro sign among them).
constexpr UpperHalf Latin9Upper() {
  struct Change {
    uint8_t byte;
    uint16_t code_point;
  };
  constexpr Change kChanges[] = {{0xA4, 0x20AC}, {0xA6, 0x0160}, {0xA8, 0x0161}, {0xB4, 0x017D},
                                 {0xB8, 0x017E}, {0xBC, 0x0152}, {0xBD, 0x0153}, {0xBE, 0x0178}};
  UpperHalf upper = kLatin1Upper;
  for (const Change& change : kChanges) upper[change.byte - 0xA0] = change.code_point;
  return upper;
}
constexpr UpperHalf kLatin9Upper = Latin9Upper();

constexpr UpperHalf kKoi8RUpper = {
    0x2550, 0x2551, 0x2552, 0x0451, 0x2553, 0x2554, 0x2555, 0x2556,  // A0-A7
    0x2557, 0x2558, 0x2559, 0x255A, 0x255B, 0x255C, 0x255D, 0x255E,  // A8-AF
    0x255F, 0x2560, 0x2561, 0x0401, 0x2562, 0x2563, 0x2564, 0x2565,  // B0-B7
    0x2566, 0x2567, 0x2568, 0x2569, 0x256A, 0x256B, 0x256C, 0x00A9,  // B8-BF
    0x044E, 0x0430, 0x0431, 0x0446, 0x0434, 0x0435, 0x0444, 0x0433,  // C0-C7
    0x0445, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E,  // C8-CF
    0x043F, 0x044F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0436, 0x0432,  // D0-D7
    0x044C, 0x044B, 0x0437, 0x0448, 0x044D, 0x0449, 0x0447, 0x044A,  // D8-DF
    0x042E, 0x0410, 0x0411, 0x0426, 0x0414, 0x0415, 0x0424, 0x0413,  // E0-E7
    0x0425, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E,  // E8-EF
    0x041F, 0x042F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0416, 0x0412,  // F0-F7
    0x042C, 0x042B, 0x0417, 0x0428, 0x042D, 0x0429, 0x0427, 0x042A,  // F8-FF
};

constexpr char kNoGlyph = '?';

// One byte per cell byte: the glyph's byte in the set, or '?'.
using ByteTable = std::array<char, 256>;

ByteTable MakeByteTable(const UpperHalf* upper) {
  ByteTable table{};
  for (int cell = 0; cell < 256; ++cell) {
    const uint32_t code_point = Cp437CodePoint(static_cast<uint8_t>(cell));
    char byte = kNoGlyph;
    if (code_point >= 0x20 && code_point < 0x7F) {
      byte = static_cast<char>(code_point);
    } else if (upper != nullptr) {
      for (size_t i = 0; i < upper->size(); ++i) {
        if ((*upper)[i] == code_point) byte = static_cast<char>(0xA0 + i);
      }
    }
    table[cell] = byte;
  }
  return table;
}

const ByteTable& TableOf(GlyphEncoding encoding) {
  static const ByteTable ascii = MakeByteTable(nullptr);
  static const ByteTable latin1 = MakeByteTable(&kLatin1Upper);
  static const ByteTable latin2 = MakeByteTable(&kLatin2Upper);
  static const ByteTable latin9 = MakeByteTable(&kLatin9Upper);
  static const ByteTable koi8r = MakeByteTable(&kKoi8RUpper);
  switch (encoding) {
    case GlyphEncoding::kLatin1:
      return latin1;
    case GlyphEncoding::kLatin2:
      return latin2;
    case GlyphEncoding::kLatin9:
      return latin9;
    case GlyphEncoding::kKoi8R:
      return koi8r;
    default:
      return ascii;
  }
}

// A codeset name without letter case, '-' and '_', in `out`; its length, 0 when it does not fit.
size_t Normalise(std::string_view name, char* out, size_t size) {
  size_t length = 0;
  for (char c : name) {
    if (c == '-' || c == '_') continue;
    if (length == size) return 0;
    out[length++] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return length;
}

struct NamedSet {
  std::string_view name;  // normalised
  GlyphEncoding encoding;
};

constexpr NamedSet kNamedSets[] = {
    {"iso88591", GlyphEncoding::kLatin1},
    {"iso88592", GlyphEncoding::kLatin2},
    {"iso885915", GlyphEncoding::kLatin9},
    {"koi8r", GlyphEncoding::kKoi8R},
};

}  // namespace

std::string_view GlyphBytes(GlyphEncoding encoding, uint8_t cell) {
  if (encoding == GlyphEncoding::kUtf8) return Cp437Utf8(cell);
  return std::string_view(&TableOf(encoding)[cell], 1);
}

GlyphEncoding EightBitSetOfLocale(std::string_view locale) {
  const size_t dot = locale.find('.');
  if (dot == std::string_view::npos) return GlyphEncoding::kAscii;
  std::string_view codeset = locale.substr(dot + 1);
  codeset = codeset.substr(0, codeset.find('@'));
  char normalised[16];
  const size_t length = Normalise(codeset, normalised, sizeof normalised);
  for (const NamedSet& set : kNamedSets) {
    if (set.name == std::string_view(normalised, length)) return set.encoding;
  }
  return GlyphEncoding::kAscii;
}

}  // namespace dunrovik
