#include <array>
#include <optional>

#include "console/console.h"

namespace dunrovik {
namespace {

constexpr int kEnter = 13;
constexpr int kBackspace = 8;
constexpr int kFirstPrintable = 32;

// A key whose character Caps Lock may have shifted wrongly: the layout's shift lock acts on
// these keys as if Shift were pressed, which is undone here.
struct ShiftLockKey {
  uint16_t scan_code;
  uint8_t unshifted;
  uint8_t shifted;
};

constexpr std::array<ShiftLockKey, 21> kShiftLockKeys{{
    {0x02, '1', '!'},  {0x03, '2', '@'}, {0x04, '3', '#'},  {0x05, '4', '$'}, {0x06, '5', '%'},
    {0x07, '6', '^'},  {0x08, '7', '&'}, {0x09, '8', '*'},  {0x0A, '9', '('}, {0x0B, '0', ')'},
    {0x0C, '-', '_'},  {0x0D, '=', '+'}, {0x1A, '[', '{'},  {0x1B, ']', '}'}, {0x27, ';', ':'},
    {0x28, '\'', '"'}, {0x29, '`', '~'}, {0x2B, '\\', '|'}, {0x33, ',', '<'}, {0x34, '.', '>'},
    {0x35, '/', '?'},
}};

bool IsLetterKey(uint16_t scan_code) {
  return (scan_code >= 0x10 && scan_code <= 0x19) || (scan_code >= 0x1E && scan_code <= 0x26) ||
         (scan_code >= 0x2C && scan_code <= 0x32);
}

uint8_t CorrectShiftLock(uint8_t c, uint16_t scan_code, bool shift) {
  for (const ShiftLockKey& key : kShiftLockKeys) {
    if (key.scan_code != scan_code) continue;
    if (!shift && c == key.shifted) return key.unshifted;
    if (shift && c == key.unshifted) return key.shifted;
    return c;
  }
  return c;
}

// The character a key-down event gives; 0 for none. The repeat count is ignored.
uint8_t KeyCharacter(const InputRecord& key) {
  const uint32_t keys = key.control_keys;
  if ((keys & (kLeftAltPressed | kRightAltPressed)) != 0 && IsLetterKey(key.scan_code)) return 0;
  if ((keys & kCapsLockOn) != 0) {
    return CorrectShiftLock(key.character, key.scan_code, (keys & kShiftPressed) != 0);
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
