// Turns the bytes a terminal sends for keystrokes into console key events, the way a Windows
// console would report those keys on a US keyboard. A pure unit: no terminal, no clock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

#include "platform/console_port.h"

namespace dunrovik {

// Each key gives one key-down event (no key-up event follows) with what line input reads of it:
// - printable ASCII: its character and the scan code of its key on the US keyboard;
// - a UTF-8 character: its code page 437 byte, or no character when the code page has none or its
//   glyph stands for a control byte (so a pasted glyph never acts as Enter or a control key);
// - CR or LF: Enter (13), and CR LF one Enter (what a terminal in newline mode sends for it); DEL
//   or BS: Backspace (8); other control bytes: that byte;
// - ESC + printable byte: that key with Alt (left) held, character included;
// - ESC O M: the keypad's Enter in application mode, Enter;
// - ESC [ ... final and other ESC O final (arrows, function keys, editing keys): no character;
// - a lone ESC: the Esc key (27). Whether an ESC stands alone is known only when no more bytes
//   follow; the caller decides that and calls Finish.
// Shift, Ctrl and the scan codes of keys without a character are not reported: line input reads
// them only for keys whose character they change, and a terminal has already applied them.
class KeyDecoder {
 public:
  // Decodes the bytes, appending the events of every key they complete.
  void Feed(const uint8_t* bytes, size_t count, std::deque<InputRecord>* events);
  // True while the bytes so far end inside an escape sequence or a UTF-8 character.
  bool HasPartial() const { return state_ != State::kGround; }
  // No more bytes will complete the partial sequence: reports what it stands for.
  void Finish(std::deque<InputRecord>* events);
  // True when the last byte was a CR: a LF next belongs to its Enter.
  bool AfterCarriageReturn() const { return after_carriage_return_; }

 private:
  enum class State { kGround, kEscape, kCsi, kSs3, kUtf8 };

  void Step(uint8_t byte, std::deque<InputRecord>* events);
  void StepGround(uint8_t byte, std::deque<InputRecord>* events);
  void StepEscape(uint8_t byte, std::deque<InputRecord>* events);
  void StepSequence(uint8_t byte, std::deque<InputRecord>* events);
  void StepUtf8(uint8_t byte, std::deque<InputRecord>* events);
  void StartUtf8(uint8_t byte, std::deque<InputRecord>* events);

  State state_ = State::kGround;
  size_t sequence_length_ = 0;  // parameter bytes of the escape sequence being read
  uint32_t code_point_ = 0;
  int continuation_bytes_ = 0;
  bool after_carriage_return_ = false;
};

}  // namespace dunrovik
