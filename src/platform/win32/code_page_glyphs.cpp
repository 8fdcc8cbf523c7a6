/*
 * Fills per-byte tables for one code page, either from the system's conversion or from the fixed
 * 437 table, and answers lookups from them. One of the two fills has to come first; pairs are not
 * stored but converted on each call with the code page kept here.
 */
#include "platform/win32/code_page_glyphs.h"

#include "terminal/cp437.h"

namespace dunrovik {

namespace {

constexpr DWORD kGlyphs = MB_USEGLYPHCHARS;
constexpr DWORD kStrictGlyphs = MB_USEGLYPHCHARS | MB_ERR_INVALID_CHARS;

// Whether `bytes` are exactly one character of `code_page` without a fault; it goes to `character`.
bool ConvertsToOne(UINT code_page, const char* bytes, int count, WCHAR* character) {
  // With room for one character the call returns 0 when the bytes make two, so two separate
  // characters never pass as a pair.
  return MultiByteToWideChar(code_page, kStrictGlyphs, bytes, count, character, 1) == 1;
}

}  // namespace

bool CodePageGlyphs::Make(UINT code_page) {
  CPINFO info{};
  if (!GetCPInfo(code_page, &info) || info.MaxCharSize > 2) return false;
  char bytes[256];
  for (int i = 0; i < 256; ++i) bytes[i] = static_cast<char>(i);
  WCHAR alone[256];
  if (info.MaxCharSize == 1 &&
      MultiByteToWideChar(code_page, kGlyphs, bytes, 256, alone, 256) != 256) {
    return false;
  }
  bool lead[256] = {};
  for (int i = 0; i + 1 < MAX_LEADBYTES && info.LeadByte[i] != 0; i += 2) {
    for (int byte = info.LeadByte[i]; byte <= info.LeadByte[i + 1]; ++byte) lead[byte] = true;
  }
  for (int byte = 0; byte < 256; ++byte) {
    WCHAR strict = L' ';
    const bool converts = !lead[byte] && ConvertsToOne(code_page, &bytes[byte], 1, &strict);
    // On a single-byte page a byte that fails the strict test keeps its lenient glyph: it is
    // shown, but no typed key maps to it.
    if (info.MaxCharSize == 2) alone[byte] = converts ? strict : L' ';
    typed_[byte] = converts;
    lead_[byte] = lead[byte];
    alone_[byte] = alone[byte];
  }
  code_page_ = code_page;
  double_byte_ = info.MaxCharSize == 2;
  return true;
}

void CodePageGlyphs::MakeCp437() {
  for (int byte = 0; byte < 256; ++byte) {
    alone_[byte] = static_cast<WCHAR>(Cp437CodePoint(static_cast<uint8_t>(byte)));
    lead_[byte] = false;
    typed_[byte] = true;
  }
  code_page_ = 437;
  double_byte_ = false;
}

WCHAR CodePageGlyphs::Pair(uint8_t lead, uint8_t trail) const {
  const char bytes[2] = {static_cast<char>(lead), static_cast<char>(trail)};
  WCHAR character = 0;
  return ConvertsToOne(code_page_, bytes, 2, &character) ? character : 0;
}

uint8_t CodePageGlyphs::ByteOf(WCHAR character) const {
  if (character < 0x20 || character == 0x7F) return static_cast<uint8_t>(character);
  // Starting at 0x20 keeps control pictures from becoming control keys: U+263A, byte 1 in code
  // page 437, gives 0. Of duplicates, the lowest byte wins.
  for (int byte = 0x20; byte < 256; ++byte) {
    if (typed_[byte] && alone_[byte] == character) return static_cast<uint8_t>(byte);
  }
  return 0;
}

}  // namespace dunrovik
