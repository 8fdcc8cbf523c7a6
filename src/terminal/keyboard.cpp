#include "terminal/keyboard.h"

#include <string_view>

namespace dunrovik {
namespace {

// One row of keys with consecutive scan codes from `first_scan`.
struct KeyRow {
  std::string_view unshifted;
  std::string_view shifted;
  uint16_t first_scan;
};

constexpr KeyRow kUsRows[] = {
    {"1234567890-=", "!@#$%^&*()_+", 0x02},   // the digit row
    {"qwertyuiop[]", "QWERTYUIOP{}", 0x10},   // the top letter row
    {"asdfghjkl;'`", "ASDFGHJKL:\"~", 0x1E},  // the middle letter row
    {"\\", "|", 0x2B},
    {"zxcvbnm,./", "ZXCVBNM<>?", 0x2C},  // the bottom letter row
};

template <typename Match>
std::optional<KeyboardKey> FindKey(Match matches) {
  for (const KeyRow& row : kUsRows) {
    for (std::size_t i = 0; i < row.unshifted.size(); ++i) {
      const KeyboardKey key{static_cast<uint16_t>(row.first_scan + i),
                            static_cast<uint8_t>(row.unshifted[i]),
                            static_cast<uint8_t>(row.shifted[i])};
      if (matches(key)) return key;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<KeyboardKey> KeyOfScanCode(uint16_t scan_code) {
  return FindKey([&](const KeyboardKey& key) { return key.scan_code == scan_code; });
}

std::optional<KeyboardKey> KeyOfCharacter(uint8_t character) {
  return FindKey([&](const KeyboardKey& key) {
    return key.unshifted == character || key.shifted == character;
  });
}

bool IsLetterKey(const KeyboardKey& key) {
  return key.unshifted >= 'a' && key.unshifted <= 'z';
}

}  // namespace dunrovik
