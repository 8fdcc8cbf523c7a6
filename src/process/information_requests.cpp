#include "process/information_requests.h"

#include <algorithm>

namespace dunrovik {
namespace {

struct Form {
  std::string_view word;
  Request request;
};

constexpr Form kDashForms[] = {
    {"-h", Request::kUsage},          {"--help", Request::kUsage}, {"-?", Request::kUsage},
    {"-help", Request::kUsage},       {"-V", Request::kVersion},   {"-v", Request::kVersion},
    {"--version", Request::kVersion}, {"--show", Request::kShow},  {"-s", Request::kShow},
};
constexpr Form kSlashForms[] = {
    {"/?", Request::kUsage},   {"/h", Request::kUsage}, {"/help", Request::kUsage},
    {"/v", Request::kVersion}, {"/s", Request::kShow},
};

// The tail's first word: blanks and tabs before it skipped, up to the next blank or tab.
std::string_view FirstWord(std::string_view tail) {
  constexpr std::string_view kBlanks = " \t";
  const std::size_t start = std::min(tail.find_first_not_of(kBlanks), tail.size());
  const std::string_view rest = tail.substr(start);
  return rest.substr(0, rest.find_first_of(kBlanks));
}

char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, {}, AsciiLower, AsciiLower);
}

}  // namespace

Request RequestOf(std::string_view tail) {
  const std::string_view word = FirstWord(tail);
  for (const Form& form : kDashForms) {
    if (word == form.word) return form.request;
  }
  for (const Form& form : kSlashForms) {
    if (EqualIgnoringAsciiCase(word, form.word)) return form.request;
  }
  return Request::kRun;
}

}  // namespace dunrovik
