// The tail start and CommandTail on arbitrary command lines, and the text operations the run
// applies to the tail, each checked against a plain reimplementation of the rules (the
// upper-case mapping against the tests' one literal table of it).
//
// The input up to its first NUL byte is the command line (a zero-terminated string); the bytes
// after that NUL, when there is one, are a pattern for FindText.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fakes/documented_tables.h"
#include "fakes/failing_allocator.h"
#include "fakes/fake_process.h"
#include "fuzz_check.h"
#include "text/command_tail.h"
#include "text/text_ops.h"

namespace dunrovik::fuzz {
namespace {

// Where the tail starts, by the rules read literally; nothing when the line begins with a double
// quote that is never closed (the tail is then not fixed by the rules).
std::optional<std::size_t> ExpectedTailStart(std::string_view line) {
  std::size_t at = 0;
  if (line.empty()) return 0;
  if (line[0] == '"') {
    at = 1;
    while (at < line.size() && line[at] != '"') ++at;
    if (at == line.size()) return std::nullopt;
    ++at;  // past the closing quote
  } else if (line[0] != ' ') {
    while (at < line.size() && static_cast<unsigned char>(line[at]) > 32) ++at;
    if (at == line.size() || line[at] != ' ') return at;  // a control byte starts the tail
  }
  while (at < line.size() && line[at] == ' ') ++at;
  return at;
}

int32_t ExpectedFind(int32_t start, std::string_view text, std::string_view pattern) {
  if (start < 1 || text.empty()) return 0;
  if (pattern.empty()) return start;
  for (std::size_t at = static_cast<std::size_t>(start) - 1; at + pattern.size() <= text.size();
       ++at) {
    if (text.substr(at, pattern.size()) == pattern) return static_cast<int32_t>(at + 1);
  }
  return 0;
}

void CheckTailStart(const std::string& line) {
  const TailStart start(line.c_str());
  const std::string_view tail = start.tail();
  FUZZ_CHECK(start.offset() <= line.size());
  FUZZ_CHECK(std::string_view(line).substr(start.offset()) == tail);
  if (const std::optional<std::size_t> expected = ExpectedTailStart(line)) {
    FUZZ_CHECK(start.offset() == *expected);
    FUZZ_CHECK(tail.empty() || tail[0] != ' ');
  }
  // The same tail after another program name, unquoted or quoted with a blank inside.
  if (!tail.empty() && tail[0] != ' ') {
    const std::string after_name = "prog " + std::string(tail);
    FUZZ_CHECK(TailStart(after_name.c_str()).tail() == tail);
    const std::string after_quoted = "\"C:\\a b\\prog.exe\"" + std::string(tail);
    FUZZ_CHECK(TailStart(after_quoted.c_str()).tail() == tail);
  }
}

void CheckCommandTail(const std::string& line) {
  FakeProcess process;
  const TailStart start(line.c_str());
  ErrorState errors(process);
  const Text copy = CommandTail(start, errors);
  FUZZ_CHECK(copy.view() == start.tail());
  FUZZ_CHECK(CommandTail(start, errors).view() == copy.view());
  FUZZ_CHECK(errors.word() == 0);
  FUZZ_CHECK((CompareText(copy.view(), "") == TextOrder::kEqual) == copy.empty());

  // Without storage: the empty text and error 7, unless the tail is empty and needs none.
  AllocationFaults::FailAll(true);
  const Text starved = CommandTail(start, errors);
  AllocationFaults::Reset();
  FUZZ_CHECK(starved.empty());
  FUZZ_CHECK(errors.CurrentErrorNumber() == (start.tail().empty() ? 0 : kErrorOutOfMemory));
}

void CheckTextOps(std::string_view text, std::string_view pattern) {
  FakeProcess process;
  ErrorState errors(process);
  const UpperCased upper = UpperCase(text, errors);
  FUZZ_CHECK(upper.is_new_text() && errors.word() == 0);
  FUZZ_CHECK(upper.view().size() == text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    FUZZ_CHECK(static_cast<unsigned char>(upper.view()[at]) ==
               kUpperCaseTable[static_cast<unsigned char>(text[at])]);
  }
  FUZZ_CHECK(FindText(1, upper, "/P") == ExpectedFind(1, upper, "/P"));
  const auto length = static_cast<int32_t>(text.size());
  for (int32_t start : {0, 1, 2, length, length + 1}) {
    FUZZ_CHECK(FindText(start, text, pattern) == ExpectedFind(start, text, pattern));
  }
}

}  // namespace

int CommandTailBody(const uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t end = std::min(input.find('\0'), input.size());
  const std::string line(input.substr(0, end));
  const std::string_view pattern = end < input.size() ? input.substr(end + 1) : "/P";
  CheckTailStart(line);
  CheckCommandTail(line);
  CheckTextOps(TailStart(line.c_str()).tail(), pattern);
  return 0;
}

}  // namespace dunrovik::fuzz
