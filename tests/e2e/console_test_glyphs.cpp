#include "console_test_glyphs.h"

namespace {

// Code page 437's glyphs for the bytes 0x80 to 0xFF, as its published table gives them: the
// glyphs of the last resort, for a system whose OEM code page cannot show 8-bit cells either.
constexpr wchar_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

// The one character of `bytes` in `code_page`, or 0 when they are not exactly one character
// without a fault. A glyph conversion (MB_USEGLYPHCHARS), as the console host converts cells.
wchar_t Converted(UINT code_page, const char* bytes, int count) {
  wchar_t character = 0;
  if (MultiByteToWideChar(code_page, MB_USEGLYPHCHARS | MB_ERR_INVALID_CHARS, bytes, count,
                          &character, 1) != 1) {
    return 0;
  }
  return character;
}

bool HasLeadBytes(UINT code_page) {
  for (int byte = 0x80; byte < 0x100; ++byte) {
    if (IsDBCSLeadByteEx(code_page, static_cast<BYTE>(byte))) return true;
  }
  return false;
}

// A code page whose every byte is one character: the console host shows its 8-bit cells. UTF-8
// is none (a lone byte above 0x7F does not convert); Windows refuses it MB_USEGLYPHCHARS anyway.
bool EveryByteConverts(UINT code_page) {
  if (HasLeadBytes(code_page)) return false;
  for (int byte = 0x80; byte < 0x100; ++byte) {
    const char cell = static_cast<char>(byte);
    if (Converted(code_page, &cell, 1) == 0) return false;
  }
  return true;
}

enum class Rule { kEachByte, kPairs, kCp437 };

// The code page whose rule decides the cells on a console of `code_page`, and that rule.
UINT RuleFor(UINT code_page, Rule* rule) {
  if (EveryByteConverts(code_page)) {
    *rule = Rule::kEachByte;
    return code_page;
  }
  const UINT oem = GetOEMCP();
  *rule = EveryByteConverts(oem) ? Rule::kEachByte
          : HasLeadBytes(oem)    ? Rule::kPairs
                                 : Rule::kCp437;
  return oem;
}

wchar_t Cp437Glyph(unsigned char byte) {
  return byte < 0x80 ? byte : kCp437High[byte - 0x80];
}

}  // namespace

std::wstring ExpectedPiece(const std::string& bytes, UINT code_page) {
  Rule rule;
  const UINT glyphs = RuleFor(code_page, &rule);
  std::wstring shown;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const unsigned char byte = static_cast<unsigned char>(bytes[i]);
    if (rule == Rule::kCp437 || (byte < 0x80 && rule == Rule::kEachByte)) {
      shown.push_back(rule == Rule::kCp437 ? Cp437Glyph(byte) : byte);
    } else if (rule == Rule::kPairs && IsDBCSLeadByteEx(glyphs, byte)) {
      const wchar_t pair = i + 1 < bytes.size() ? Converted(glyphs, &bytes[i], 2) : 0;
      const std::size_t cells = i + 1 < bytes.size() ? 2 : 1;
      shown.append(cells, pair != 0 ? pair : L' ');
      i += cells - 1;
    } else {
      const wchar_t alone = Converted(glyphs, &bytes[i], 1);
      shown.push_back(alone != 0 ? alone : L' ');
    }
  }
  return shown;
}

std::wstring ExpectedEcho(const std::wstring& typed, UINT code_page) {
  Rule rule;
  const UINT glyphs = RuleFor(code_page, &rule);
  std::wstring echo;
  for (const wchar_t character : typed) {
    for (int byte = 0x20; byte < 0x100; ++byte) {
      if (rule == Rule::kPairs && IsDBCSLeadByteEx(glyphs, static_cast<BYTE>(byte))) continue;
      const std::string cell(1, static_cast<char>(byte));
      const wchar_t alone = rule == Rule::kCp437 ? Cp437Glyph(static_cast<unsigned char>(byte))
                                                 : Converted(glyphs, cell.data(), 1);
      if (alone == character) {
        echo.push_back(character);
        break;
      }
    }
  }
  return echo;
}
