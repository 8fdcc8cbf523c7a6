// The text operations the argument and pause steps apply to the command tail: comparison,
// upper-casing and substring search. Bytes are unsigned codes 0..255; no locale plays a part.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>

#include "errors/error_state.h"
#include "text/text.h"

namespace dunrovik {

enum class TextOrder { kLess, kEqual, kGreater };

// Byte-wise comparison by unsigned codes; where one text is a prefix of the other, the shorter is
// the lesser.
TextOrder CompareText(std::string_view left, std::string_view right);

// What UpperCase hands back. Normally a new text that belongs to the caller. When storage for that
// text could not be had, it is instead a view of the unchanged input, valid only as long as the
// input is; the caller's input usually outlives the whole expression that uses the result, as in
// FindText(1, UpperCase(tail.view(), errors), "/P").
class UpperCased {
 public:
  explicit UpperCased(Text text) : text_(std::move(text)), is_new_text_(true) {}
  explicit UpperCased(std::string_view unchanged_input) : input_(unchanged_input) {}

  std::string_view view() const { return is_new_text_ ? text_.view() : input_; }
  operator std::string_view() const { return view(); }  // NOLINT: used where a text is read
  // False when storage failed and view() shows the input itself.
  bool is_new_text() const { return is_new_text_; }
  // The new text, for a caller that keeps it; empty when is_new_text() is false.
  Text TakeText() { return std::move(text_); }

 private:
  Text text_;
  std::string_view input_;
  bool is_new_text_ = false;
};

// "a".."z" and seven code page 437 letters (ä ö ü é ñ å ç) become upper case, byte for byte; every
// other byte stays. Raises kErrorOutOfMemory when storage for the new text cannot be had and then
// yields the input unchanged.
UpperCased UpperCase(std::string_view text, ErrorState& errors);

// The 1-based position of the first occurrence of `pattern` that begins at or after `start` and
// lies wholly within `text`, or 0. A start below 1 or an empty text gives 0; an empty pattern gives
// `start` itself, even beyond the end of the text.
int32_t FindText(int32_t start, std::string_view text, std::string_view pattern);

}  // namespace dunrovik
