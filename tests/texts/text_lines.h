// A text cut into its lines, for the checks of the information texts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dunrovik {

// The lines of `text`, each without `line_end`; false in `whole` when the text does not end with
// one or holds a CR or LF outside them.
inline std::vector<std::string> LinesOf(std::string_view text, std::string_view line_end,
                                        bool* whole) {
  std::vector<std::string> lines;
  *whole = text.ends_with(line_end);
  while (!text.empty()) {
    const std::size_t end = text.find(line_end);
    const std::string_view line = text.substr(0, end);
    if (line.find_first_of("\r\n") != std::string_view::npos) *whole = false;
    lines.emplace_back(line);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + line_end.size());
  }
  return lines;
}

}  // namespace dunrovik
