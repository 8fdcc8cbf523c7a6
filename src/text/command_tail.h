// The command tail: the part of the process command line that follows the program name.
//
// Where the tail starts is worked out once, when the process starts, and never changes afterwards;
// CommandTail then hands out a new copy of it as often as it is asked.
#pragma once

#include <cstddef>
#include <string_view>

#include "errors/error_state.h"
#include "text/text.h"

namespace dunrovik {

class TailStart {
 public:
  // Locates the tail in `command_line`, a zero-terminated byte string that must stay unchanged and
  // alive as long as this object (the process command line does). A null line counts as empty.
  explicit TailStart(const char* command_line);
  // The tail starts at `offset` (at most the line's length), as the system that passed the
  // arguments one by one knows it.
  TailStart(const char* command_line, std::size_t offset);

  // Byte offset of the tail's first byte in the command line.
  std::size_t offset() const { return offset_; }
  // The tail itself, without a copy: from the tail start up to the end of the command line.
  std::string_view tail() const { return {line_.data() + offset_, line_.size() - offset_}; }

 private:
  std::string_view line_;
  std::size_t offset_ = 0;
};

// A new copy of the tail. Raises kErrorOutOfMemory and yields the empty text when storage for the
// copy cannot be had.
Text CommandTail(const TailStart& start, ErrorState& errors);

}  // namespace dunrovik
