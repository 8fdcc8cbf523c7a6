/*
 * Compares, upper-cases and searches byte strings without consulting a locale. Upper-casing looks
 * each byte up in a 256-entry table built at compile time, and falls back to the caller's own
 * bytes when no new text can be made.
 */
#include "text/text_ops.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>

namespace dunrovik {
namespace {

using CaseTable = std::array<unsigned char, 256>;

constexpr CaseTable MakeUpperCaseTable() {
  // Starts as the identity mapping, so bytes that the later steps do not overwrite stay unchanged.
  CaseTable table{};
  for (std::size_t byte = 0; byte < table.size(); ++byte) {
    table[byte] = static_cast<unsigned char>(byte);
  }
  for (unsigned char letter = 'a'; letter <= 'z'; ++letter) {
    table[letter] = static_cast<unsigned char>(letter - 'a' + 'A');
  }
  // Code page 437: ä Ä, ö Ö, ü Ü, é É, ñ Ñ, å Å, ç Ç.
  constexpr std::array<std::array<unsigned char, 2>, 7> kCodePagePairs = {
      {{132, 142}, {148, 153}, {129, 154}, {130, 144}, {164, 165}, {134, 143}, {135, 128}}};
  for (const auto& [lower, upper] : kCodePagePairs) table[lower] = upper;
  return table;
}

constexpr CaseTable kUpperCaseTable = MakeUpperCaseTable();

}  // namespace

TextOrder CompareText(std::string_view left, std::string_view right) {
  const std::size_t common = std::min(left.size(), right.size());
  for (std::size_t at = 0; at < common; ++at) {
    // Plain char may be signed; uncast, byte 200 could compare as negative and sort before "A".
    const auto l = static_cast<unsigned char>(left[at]);
    const auto r = static_cast<unsigned char>(right[at]);
    if (l != r) return l < r ? TextOrder::kLess : TextOrder::kGreater;
  }
  if (left.size() == right.size()) return TextOrder::kEqual;
  return left.size() < right.size() ? TextOrder::kLess : TextOrder::kGreater;
}

UpperCased UpperCase(std::string_view text, ErrorState& errors) {
  std::optional<Text> upper = Text::OfSize(text.size());
  if (!upper) {
    errors.Raise(kErrorOutOfMemory);
    return UpperCased(text);
  }
  for (std::size_t at = 0; at < text.size(); ++at) {
    upper->data()[at] = static_cast<char>(kUpperCaseTable[static_cast<unsigned char>(text[at])]);
  }
  return UpperCased(std::move(*upper));
}

int32_t FindText(int32_t start, std::string_view text, std::string_view pattern) {
  if (start < 1) return 0;
  if (text.empty()) return 0;
  // Tested after the empty text but before the range check, so start 9 in a three-byte text still
  // yields 9.
  if (pattern.empty()) return start;
  const auto from = static_cast<std::size_t>(start) - 1;
  if (from >= text.size()) return 0;
  // The search works from 0: start 3 in "abcabc" for "bc" searches from index 2, finds 4 and
  // returns 5.
  const std::size_t found = text.find(pattern, from);
  if (found == std::string_view::npos) return 0;
  return static_cast<int32_t>(found + 1);
}

}  // namespace dunrovik
