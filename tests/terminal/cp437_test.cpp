#include "terminal/cp437.h"
#include "terminal/system_cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace dunrovik {
namespace {

TEST(Cp437Test, SpotGlyphs) {
  const struct {
    uint8_t byte;
    const char* utf8;
  } kCases[] = {
      {0x00, " "},      {0x01, "\u263A"}, {0x03, "\u2665"}, {0x0D, "\u266A"}, {0x1B, "\u2190"},
      {0x1F, "\u25BC"}, {0x20, " "},      {0x41, "A"},      {0x7E, "~"},      {0x7F, "\u2302"},
      {0x82, "\u00E9"}, {0xB0, "\u2591"}, {0xDB, "\u2588"}, {0xE1, "\u00DF"}, {0xFF, "\u00A0"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(Cp437Utf8(c.byte), c.utf8) << "byte " << int{c.byte};
  }
}

// Decodes one UTF-8 character; -1 when the bytes are not exactly one well-formed character.
int64_t DecodeOne(std::string_view utf8) {
  if (utf8.empty()) return -1;
  const auto lead = static_cast<uint8_t>(utf8[0]);
  const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  if (utf8.size() != length) return -1;
  int64_t code_point = length == 1 ? lead : lead & (0xFF >> (length + 1));
  for (size_t i = 1; i < length; ++i) {
    const auto next = static_cast<uint8_t>(utf8[i]);
    if ((next & 0xC0) != 0x80) return -1;
    code_point = (code_point << 6) | (next & 0x3F);
  }
  return code_point;
}

TEST(Cp437Test, NoGlyphIsAControlCharacter) {
  for (int byte = 0; byte < 256; ++byte) {
    const std::string_view glyph = Cp437Utf8(static_cast<uint8_t>(byte));
    for (char c : glyph) {
      const auto unit = static_cast<uint8_t>(c);
      EXPECT_TRUE(unit >= 0x20 && unit != 0x7F) << "byte " << byte << " emits " << int{unit};
    }
    const int64_t code_point = DecodeOne(glyph);
    EXPECT_EQ(code_point, Cp437CodePoint(static_cast<uint8_t>(byte))) << "byte " << byte;
    EXPECT_FALSE(code_point >= 0x80 && code_point < 0xA0) << "C1 control for byte " << byte;
  }
}

// The system's own code page 437 converter agrees for every byte that it does not treat as a
// control code. The converter must work at all (a letter comes out as itself); then every byte
// that it does not convert, or converts otherwise, is a failure of its own.
TEST(Cp437Test, AgreesWithTheSystemConverter) {
  std::string letter;
  ASSERT_TRUE(SystemCp437ToUtf8('A', &letter) && letter == "A")
      << "the system's code page 437 converter does not work";
  for (int byte = 0x20; byte < 256; ++byte) {
    if (byte == 0x7F) continue;  // converters keep DEL; the console shows its glyph
    std::string expected;
    if (!SystemCp437ToUtf8(static_cast<uint8_t>(byte), &expected)) {
      ADD_FAILURE() << "the system converter does not convert byte " << byte;
      continue;
    }
    EXPECT_EQ(Cp437Utf8(static_cast<uint8_t>(byte)), expected) << "byte " << byte;
  }
}

TEST(Cp437Test, CodePointsMapBackToTheirByte) {
  std::set<uint32_t> seen;
  for (int byte = 1; byte < 256; ++byte) {
    const uint32_t code_point = Cp437CodePoint(static_cast<uint8_t>(byte));
    EXPECT_TRUE(seen.insert(code_point).second) << "glyph used twice, byte " << byte;
    EXPECT_EQ(Cp437FromCodePoint(code_point), byte);
  }
  EXPECT_EQ(Cp437FromCodePoint(0x20), 0x20);  // the blank of 0x00 reads back as a space
  EXPECT_EQ(Cp437FromCodePoint(0x20AC), -1);  // euro sign: not in the code page
  EXPECT_EQ(Cp437FromCodePoint(0x0A), -1);    // control code points have no glyph
}

}  // namespace
}  // namespace dunrovik
