#include "terminal/key_decoder.h"

#include <optional>

#include "terminal/cp437.h"
#include "terminal/keyboard.h"

namespace dunrovik {
namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kEnter = 13;
constexpr uint8_t kBackspace = 8;
constexpr uint8_t kKeypadEnterFinal = 'M';  // ESC O M
constexpr size_t kMaxSequenceLength = 32;

InputRecord KeyDown(uint8_t character, uint16_t scan_code = 0, uint32_t control_keys = 0) {
  InputRecord record;
  record.is_key_event = true;
  record.key_down = true;
  record.character = character;
  record.scan_code = scan_code;
  record.control_keys = control_keys;
  return record;
}

// Arrows, function keys, editing keys and whatever could not be read: a key without character.
InputRecord KeyWithoutCharacter() {
  return KeyDown(0);
}

// CR and LF are Enter, DEL and BS Backspace; other control bytes are their own character.
InputRecord AsciiKey(uint8_t byte) {
  if (byte == '\r' || byte == '\n') return KeyDown(kEnter);
  if (byte == 0x7F || byte == 0x08) return KeyDown(kBackspace);
  const std::optional<KeyboardKey> key = KeyOfCharacter(byte);
  return KeyDown(byte, key ? key->scan_code : 0);
}

// ESC + printable byte: that key with Alt held.
InputRecord AltKey(uint8_t byte) {
  InputRecord key = AsciiKey(byte);
  key.control_keys |= kLeftAltPressed;
  return key;
}

InputRecord EscKey() {
  return KeyDown(kEsc);
}

// A character the code page shows: its byte. Glyphs that stand for control bytes give no
// character, so a pasted glyph never acts as Enter or a control key.
InputRecord CharacterKey(uint32_t code_point) {
  const int byte = Cp437FromCodePoint(code_point);
  if (byte < 0x20) return KeyWithoutCharacter();
  return KeyDown(static_cast<uint8_t>(byte));
}

}  // namespace

void KeyDecoder::Feed(const uint8_t* bytes, size_t count, std::deque<InputRecord>* events) {
  for (size_t i = 0; i < count; ++i) {
    // A CR is Enter in every state; a LF right after one is the rest of a CR LF Enter.
    const bool carriage_return_before = after_carriage_return_;
    after_carriage_return_ = bytes[i] == '\r';
    if (carriage_return_before && bytes[i] == '\n') continue;
    Step(bytes[i], events);
  }
}

void KeyDecoder::Finish(std::deque<InputRecord>* events) {
  switch (state_) {
    case State::kGround:
      return;
    case State::kEscape:
      events->push_back(EscKey());
      break;
    case State::kCsi:
      events->push_back(sequence_length_ == 0 ? AltKey('[') : KeyWithoutCharacter());
      break;
    case State::kSs3:
      events->push_back(AltKey('O'));
      break;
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
    sequence_length_ = 0;
  } else if (byte >= 0x20 && byte < 0x7F) {
    events->push_back(AltKey(byte));
  } else {
    events->push_back(EscKey());
    Step(byte, events);
  }
}

void KeyDecoder::StepSequence(uint8_t byte, std::deque<InputRecord>* events) {
  const bool parameter = state_ == State::kCsi && byte >= 0x20 && byte <= 0x3F;
  if (parameter && sequence_length_ < kMaxSequenceLength) {
    ++sequence_length_;
    return;
  }
  const bool keypad_enter = state_ == State::kSs3 && byte == kKeypadEnterFinal;
  state_ = State::kGround;
  if (keypad_enter) {
    events->push_back(KeyDown(kEnter));
    return;
  }
  events->push_back(KeyWithoutCharacter());  // the key of the sequence, or a broken sequence
  const bool final_byte = byte >= 0x40 && byte <= 0x7E;
  if (!final_byte && !parameter) Step(byte, events);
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

}  // namespace dunrovik
