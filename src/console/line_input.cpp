#include <array>
#include <optional>

#include "console/console.h"
#include "terminal/keyboard.h"

namespace dunrovik {
namespace {

constexpr int kEnter = 13;
constexpr int kBackspace = 8;
constexpr int kFirstPrintable = 32;

// The shift lock of a layout acts on the keys that are not letter keys as if Shift were pressed;
// this undoes it. Letter keys and keys outside the table keep their character.
uint8_t CorrectShiftLock(uint8_t c, uint16_t scan_code, bool shift) {
  const std::optional<KeyboardKey> key = KeyOfScanCode(scan_code);
  if (!key || IsLetterKey(*key)) return c;
  if (!shift && c == key->shifted) return key->unshifted;
  if (shift && c == key->unshifted) return key->shifted;
  return c;
}

bool IsAltLetter(const InputRecord& key) {
  const std::optional<KeyboardKey> pressed = KeyOfScanCode(key.scan_code);
  return (key.control_keys & (kLeftAltPressed | kRightAltPressed)) != 0 && pressed &&
         IsLetterKey(*pressed);
}

// The character a key-down event gives; 0 for none. The repeat count is ignored.
uint8_t KeyCharacter(const InputRecord& key) {
  if (IsAltLetter(key)) return 0;
  if ((key.control_keys & kCapsLockOn) != 0) {
    return CorrectShiftLock(key.character, key.scan_code, (key.control_keys & kShiftPressed) != 0);
  }
  return key.character;
}

// Takes records off the queue until a key-down event, without pausing. Returns its character
// (possibly 0), or nothing when the queue is empty or cannot be looked at or read.
std::optional<uint8_t> TakeKeyDown(ConsoleContext& console) {
  for (;;) {
    InputRecord record;
    bool available = false;
    if (!console.port.PeekInput(console.keyboard, &record, &available) || !available) {
      return std::nullopt;
    }
    if (!console.port.ReadInput(console.keyboard, &record)) return std::nullopt;
    if (record.line_redrawn) console.scroll_pending = false;
    if (record.is_key_event && record.key_down) return KeyCharacter(record);
  }
}

void EraseLastCell(ConsoleContext& console) {
  CursorBack(console);
  WriteCells(console, " ");
  CursorBack(console);
}

void ShowCursorForInput(ConsoleContext& console) {
  if (console.cursor_record.visible) return;
  console.port.SetCursorInfo(console.output, CursorInfo{console.cursor_record.size, true});
  console.restore_cursor = true;
}

void RestoreCursor(ConsoleContext& console) {
  if (!console.restore_cursor) return;
  console.port.SetCursorInfo(console.output, console.cursor_record);
  console.restore_cursor = false;
}

}  // namespace

int NextKeyChar(ConsoleContext& console) {
  for (;;) {
    console.port.WaitForInput(console.keyboard);
    const std::optional<uint8_t> c = TakeKeyDown(console);
    if (c && *c != 0) return *c;
    if (!c && console.port.InputEnded(console.keyboard)) return kInputEnded;
  }
}

// When the input ends (no keyboard at all, end of input, hang-up) the wait ends at once as with
// Enter, but the line is given up: the result is empty, never a partly typed line.
Text InputLine(ConsoleContext& console) {
  ShowCursorForInput(console);
  console.port.BeginLineInput(console.keyboard);
  std::array<char, kInputLineCapacity> typed;
  std::size_t n = 0;
  int c = NextKeyChar(console);
  for (; c != kEnter && c != kInputEnded; c = NextKeyChar(console)) {
    if (c == kBackspace) {
      if (n > 0) {
        EraseLastCell(console);
        --n;
      }
    } else if (c >= kFirstPrintable && n < kInputLineCapacity) {
      typed[n++] = static_cast<char>(c);
      WriteCells(console, std::string_view(&typed[n - 1], 1));
    }
  }
  EndLine(console);
  if (c == kInputEnded) n = 0;
  // Storage that cannot be had gives the empty line; nothing is raised.
  std::optional<Text> line = Text::Copy(std::string_view(typed.data(), n));
  RestoreCursor(console);
  return line ? std::move(*line) : Text();
}

}  // namespace dunrovik
