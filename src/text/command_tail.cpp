#include "text/command_tail.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace dunrovik {
namespace {

constexpr char kQuote = '"';
constexpr char kSpace = ' ';

std::size_t SkipSpaces(std::string_view line, std::size_t at) {
  while (at < line.size() && line[at] == kSpace) ++at;
  return at;
}

// A quoted program name runs to the next double quote; the tail may follow that quote directly.
// Without a closing quote the name takes the whole line.
std::size_t AfterQuotedName(std::string_view line) {
  const std::size_t closing = line.find(kQuote, 1);
  if (closing == std::string_view::npos) return line.size();
  return SkipSpaces(line, closing + 1);
}

// An unquoted name ends at the first byte of code 32 or less (bytes 128..255 are name bytes). Only
// a space there is skipped, with the spaces after it; any control byte, a tab included, is the
// tail's first byte.
std::size_t AfterUnquotedName(std::string_view line) {
  std::size_t at = 0;
  while (at < line.size() && static_cast<unsigned char>(line[at]) > 32) ++at;
  if (at < line.size() && line[at] == kSpace) return SkipSpaces(line, at);
  return at;
}

std::size_t LocateTail(std::string_view line) {
  if (line.empty()) return 0;
  if (line.front() == kQuote) return AfterQuotedName(line);
  if (line.front() == kSpace) return SkipSpaces(line, 0);  // empty program name
  return AfterUnquotedName(line);
}

}  // namespace

TailStart::TailStart(const char* command_line)
    : line_(command_line == nullptr ? std::string_view() : std::string_view(command_line)),
      offset_(LocateTail(line_)) {}

TailStart::TailStart(const char* command_line, std::size_t offset)
    : line_(command_line == nullptr ? std::string_view() : std::string_view(command_line)),
      offset_(std::min(offset, line_.size())) {}

Text CommandTail(const TailStart& start, ErrorState& errors) {
  std::optional<Text> copy = Text::Copy(start.tail());
  if (!copy) {
    errors.Raise(kErrorOutOfMemory);
    return Text();
  }
  return std::move(*copy);
}

}  // namespace dunrovik
