#include "terminal/key_decoder.h"

#include <array>
#include <cstring>

#include "terminal/cp437.h"

namespace dunrovik {
namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr size_t kMaxSequenceLength = 32;

// One row of the US keyboard: consecutive scan codes from `first_scan`.
struct KeyRow {
  const char* unshifted;
  const char* shifted;
  uint16_t first_scan;
};

constexpr std::array<KeyRow, 6> kUsRows = {{
    {"1234567890-=", "!@#$%^&*()_+", 0x02},
    {"qwertyuiop[]", "QWERTYUIOP{}", 0x10},
    {"asdfghjkl;'`", "ASDFGHJKL:\"~", 0x1E},
    {"\\", "|", 0x2B},
    {"zxcvbnm,./", "ZXCVBNM<>?", 0x2C},
    {" ", " ", 0x39},
}};

InputRecord KeyDown(uint8_t character, uint16_t scan_code, uint32_t control_keys = 0) {
  InputRecord record;
  record.is_key_event = true;
  record.key_down = true;
  record.character = character;
  record.scan_code = scan_code;
  record.control_keys = control_keys;
  return record;
}

InputRecord PrintableKey(uint8_t character) {
  for (const KeyRow& row : kUsRows) {
    if (const char* at = std::strchr(row.unshifted, character)) {
      return KeyDown(character, static_cast<uint16_t>(row.first_scan + (at - row.unshifted)));
    }
    if (const char* at = std::strchr(row.shifted, character)) {
      return KeyDown(character, static_cast<uint16_t>(row.first_scan + (at - row.shifted)),
                     kShiftPressed);
    }
  }
  return KeyDown(character, 0);
}

uint16_t ScanCodeOf(char key) {
  return PrintableKey(static_cast<uint8_t>(key)).scan_code;
}

InputRecord ControlKey(uint8_t byte) {
  switch (byte) {
    case 0x0D:
    case 0x0A:
      return KeyDown(13, 0x1C);
    case 0x7F:
    case 0x08:
      return KeyDown(8, 0x0E);
    case 0x09:
      return KeyDown(9, 0x0F);
    case 0x00:
      return KeyDown(0, ScanCodeOf('2'), kLeftCtrlPressed);
    case 0x1C:
      return KeyDown(byte, ScanCodeOf('\\'), kLeftCtrlPressed);
    case 0x1D:
      return KeyDown(byte, ScanCodeOf(']'), kLeftCtrlPressed);
    case 0x1E:
      return KeyDown(byte, ScanCodeOf('6'), kLeftCtrlPressed | kShiftPressed);
    case 0x1F:
      return KeyDown(byte, ScanCodeOf('-'), kLeftCtrlPressed | kShiftPressed);
    default:  // 0x01..0x1A: Ctrl + letter
      return KeyDown(byte, ScanCodeOf(static_cast<char>('a' + byte - 1)), kLeftCtrlPressed);
  }
}

InputRecord AsciiKey(uint8_t byte) {
  return (byte < 0x20 || byte == 0x7F) ? ControlKey(byte) : PrintableKey(byte);
}

InputRecord EscKey() {
  return KeyDown(kEsc, 0x01);
}
InputRecord KeyWithoutCharacter() {
  return KeyDown(0, 0);
}

InputRecord CharacterKey(uint32_t code_point) {
  const int byte = Cp437FromCodePoint(code_point);
  if (byte < 0x20) return KeyWithoutCharacter();
  if (byte < 0x80) return AsciiKey(static_cast<uint8_t>(byte));
  return KeyDown(static_cast<uint8_t>(byte), 0);
}

// The numeric parameters of an escape sequence ("5;3" -> 5, 3); missing ones are 0.
void ParseParameters(const std::string& parameters, int* first, int* second) {
  int values[2] = {0, 0};
  int index = 0;
  for (char c : parameters) {
    if (c == ';') {
      if (++index == 2) break;
    } else if (c >= '0' && c <= '9' && values[index] < 10000) {
      values[index] = values[index] * 10 + (c - '0');
    }
  }
  *first = values[0];
  *second = values[1];
}

uint16_t TildeKeyScanCode(int number) {
  if (number >= 11 && number <= 15) return static_cast<uint16_t>(0x3B + number - 11);  // F1-F5
  if (number >= 17 && number <= 21) return static_cast<uint16_t>(0x40 + number - 17);  // F6-F10
  switch (number) {
    case 1:
    case 7:
      return 0x47;  // Home
    case 2:
      return 0x52;  // Insert
    case 3:
      return 0x53;  // Delete
    case 4:
    case 8:
      return 0x4F;  // End
    case 5:
      return 0x49;  // Page Up
    case 6:
      return 0x51;  // Page Down
    case 23:
      return 0x57;  // F11
    case 24:
      return 0x58;  // F12
    default:
      return 0;
  }
}

uint16_t FinalByteScanCode(uint8_t final_byte) {
  switch (final_byte) {
    case 'A':
      return 0x48;
    case 'B':
      return 0x50;
    case 'C':
      return 0x4D;
    case 'D':
      return 0x4B;
    case 'H':
      return 0x47;
    case 'F':
      return 0x4F;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return static_cast<uint16_t>(0x3B + final_byte - 'P');  // F1-F4
    case 'Z':
      return 0x0F;  // Shift+Tab
    default:
      return 0;
  }
}

// xterm's modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl).
uint32_t ModifierKeys(int modifier) {
  if (modifier < 2) return 0;
  const int bits = modifier - 1;
  uint32_t keys = 0;
  if (bits & 1) keys |= kShiftPressed;
  if (bits & 2) keys |= kLeftAltPressed;
  if (bits & 4) keys |= kLeftCtrlPressed;
  return keys;
}

InputRecord SequenceKey(const std::string& parameters, uint8_t final_byte) {
  int first = 0;
  int second = 0;
  ParseParameters(parameters, &first, &second);
  const uint16_t scan = final_byte == '~' ? TildeKeyScanCode(first) : FinalByteScanCode(final_byte);
  uint32_t keys = ModifierKeys(second);
  if (final_byte == 'Z') keys |= kShiftPressed;
  return KeyDown(0, scan, keys);
}

}  // namespace

void KeyDecoder::Feed(const uint8_t* bytes, size_t count, std::deque<InputRecord>* events) {
  for (size_t i = 0; i < count; ++i) Step(bytes[i], events);
}

void KeyDecoder::Finish(std::deque<InputRecord>* events) {
  switch (state_) {
    case State::kGround:
      return;
    case State::kEscape:
      events->push_back(EscKey());
      break;
    case State::kCsi: {
      InputRecord key = parameters_.empty() ? AsciiKey('[') : KeyWithoutCharacter();
      if (parameters_.empty()) key.control_keys |= kLeftAltPressed;
      events->push_back(key);
      break;
    }
    case State::kSs3: {
      InputRecord key = AsciiKey('O');
      key.control_keys |= kLeftAltPressed;
      events->push_back(key);
      break;
    }
    case State::kUtf8:
      events->push_back(KeyWithoutCharacter());
      break;
  }
  state_ = State::kGround;
}

void KeyDecoder::Step(uint8_t byte, std::deque<InputRecord>* events) {
  switch (state_) {
    case State::kGround:
      StepGround(byte, events);
      break;
    case State::kEscape:
      StepEscape(byte, events);
      break;
    case State::kCsi:
    case State::kSs3:
      StepSequence(byte, events);
      break;
    case State::kUtf8:
      StepUtf8(byte, events);
      break;
  }
}

void KeyDecoder::StepGround(uint8_t byte, std::deque<InputRecord>* events) {
  if (byte == kEsc) {
    state_ = State::kEscape;
  } else if (byte >= 0x80) {
    StartUtf8(byte, events);
  } else {
    events->push_back(AsciiKey(byte));
  }
}

void KeyDecoder::StepEscape(uint8_t byte, std::deque<InputRecord>* events) {
  if (byte == kEsc) {
    events->push_back(EscKey());  // a second ESC: the first one stood alone
    return;
  }
  state_ = State::kGround;
  if (byte == '[' || byte == 'O') {
    state_ = byte == '[' ? State::kCsi : State::kSs3;
    parameters_.clear();
  } else if (byte >= 0x20 && byte < 0x7F) {
    InputRecord key = AsciiKey(byte);
    key.control_keys |= kLeftAltPressed;
    events->push_back(key);
  } else {
    events->push_back(EscKey());
    Step(byte, events);
  }
}

void KeyDecoder::StepSequence(uint8_t byte, std::deque<InputRecord>* events) {
  const bool parameter = state_ == State::kCsi && byte >= 0x20 && byte <= 0x3F;
  if (parameter && parameters_.size() < kMaxSequenceLength) {
    parameters_.push_back(static_cast<char>(byte));
    return;
  }
  state_ = State::kGround;
  if (byte >= 0x40 && byte <= 0x7E) {
    events->push_back(SequenceKey(parameters_, byte));
  } else {
    events->push_back(KeyWithoutCharacter());  // a broken sequence
    if (!parameter) Step(byte, events);
  }
}

void KeyDecoder::StartUtf8(uint8_t byte, std::deque<InputRecord>* events) {
  if (byte >= 0xC2 && byte <= 0xDF) {
    code_point_ = byte & 0x1F;
    continuation_bytes_ = 1;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    code_point_ = byte & 0x0F;
    continuation_bytes_ = 2;
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    code_point_ = byte & 0x07;
    continuation_bytes_ = 3;
  } else {
    events->push_back(KeyWithoutCharacter());  // not a UTF-8 lead byte
    return;
  }
  state_ = State::kUtf8;
}

void KeyDecoder::StepUtf8(uint8_t byte, std::deque<InputRecord>* events) {
  if ((byte & 0xC0) != 0x80) {
    state_ = State::kGround;
    events->push_back(KeyWithoutCharacter());  // the character broke off
    Step(byte, events);
    return;
  }
  code_point_ = (code_point_ << 6) | (byte & 0x3F);
  if (--continuation_bytes_ > 0) return;
  state_ = State::kGround;
  events->push_back(CharacterKey(code_point_));
}

namespace {

// Length of a cursor position report starting at `at`, or 0 when none starts there.
size_t CursorReportAt(const std::string& bytes, size_t at, int* row, int* column) {
  if (bytes.compare(at, 2, "\x1b[") != 0) return 0;
  int values[2] = {0, 0};
  int index = 0;
  bool digits = false;
  for (size_t i = at + 2; i < bytes.size() && i - at < kMaxSequenceLength; ++i) {
    const char c = bytes[i];
    if (c >= '0' && c <= '9') {
      if (values[index] < 100000) values[index] = values[index] * 10 + (c - '0');
      digits = true;
    } else if (c == ';' && index == 0 && digits) {
      index = 1;
      digits = false;
    } else if (c == 'R' && index == 1 && digits) {
      *row = values[0];
      *column = values[1];
      return i + 1 - at;
    } else {
      return 0;
    }
  }
  return 0;
}

}  // namespace

bool TakeCursorReport(std::string* bytes, int* row, int* column) {
  for (size_t at = bytes->find('\x1b'); at != std::string::npos; at = bytes->find('\x1b', at + 1)) {
    if (size_t length = CursorReportAt(*bytes, at, row, column)) {
      bytes->erase(at, length);
      return true;
    }
  }
  return false;
}

}  // namespace dunrovik
