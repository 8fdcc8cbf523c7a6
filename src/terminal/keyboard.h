// The keys of the US keyboard that give a character, by the scan code a Windows console reports
// for them, with the character each gives without and with Shift. Line input reads it to tell the
// letter keys and to undo the shift lock; the terminal key decoder to give typed characters the
// key a console would report.
#pragma once

#include <cstdint>
#include <optional>

namespace dunrovik {

struct KeyboardKey {
  uint16_t scan_code;
  uint8_t unshifted;
  uint8_t shifted;
};

// The key whose scan code is `scan_code`; nothing for keys without a character (Enter, Esc,
// arrows, function keys) and for unknown codes.
std::optional<KeyboardKey> KeyOfScanCode(uint16_t scan_code);
// The key that gives `character`, with or without Shift; nothing when no key gives it.
std::optional<KeyboardKey> KeyOfCharacter(uint8_t character);
// A letter key: its unshifted character is a letter.
bool IsLetterKey(const KeyboardKey& key);

}  // namespace dunrovik
