/*
 * Runs the tool once on in-memory ports and builds the texts and bytes a stress test expects of
 * that run. RunTool turns a setup into an outcome; the line builders and FileAfterWrite make the
 * expected side on their own, so the two can be compared. Expected lines are matched as prefixes
 * of the captured rows. Their numbers come from a fixed table, so a new number in a test needs a
 * new entry there.
 */
#include "tool_run.h"

#include <algorithm>
#include <map>

#include "fakes/fake_process.h"
#include "fakes/memory_console.h"
#include "process/process_start.h"
#include "tool/data_file.h"

namespace dunrovik::stress {
namespace {

constexpr int kScreenWidth = 120;
constexpr int kScreenHeight = 60;  // room for every row of any run: nothing scrolls
constexpr uint16_t kToolAttribute = 7;
constexpr std::size_t kFieldOffset = 9;

// Row y as the tool wrote it: up to its last cell in the tool's attribute.
std::string WrittenRow(const MemoryConsole& console, int y) {
  // The attribute marks the end, not the text, so blanks the tool printed last are kept, as the
  // expected lines need. A row without such a cell gives an empty string.
  int end = console.width();
  while (end > 0 && console.At(end - 1, y).attribute != kToolAttribute) --end;
  return console.Row(y).substr(0, end);
}

// How the tool prints each number the stress tests meet, written out: the sign cell (a blank, or
// "-" below zero), the digits, one blank. The counts are those of PatternedFile's field with 0 to
// 4 of its bytes present; the rest are exit codes, error numbers and the arguments the tests give.
std::string NumberText(int64_t value) {
  static const std::map<int64_t, std::string_view> kTexts = {
      {2, " 2 "},
      {5, " 5 "},
      {7, " 7 "},
      {51, " 51 "},
      {53, " 53 "},
      {54, " 54 "},
      {61, " 61 "},
      {62, " 62 "},
      {67, " 67 "},
      {68, " 68 "},
      {70, " 70 "},
      {71, " 71 "},
      {72, " 72 "},
      {74, " 74 "},
      {75, " 75 "},
      {76, " 76 "},
      {112, " 112 "},
      {250, " 250 "},
      {30576, " 30576 "},
      {1234567, " 1234567 "},
      {8288112, " 8288112 "},
      {-2055309456, "-2055309456 "},
  };
  const auto text = kTexts.find(value);
  if (text == kTexts.end()) return "(no text written out for " + std::to_string(value) + ")";
  return std::string(text->second);
}

}  // namespace

RunOutcome RunTool(const RunSetup& setup) {
  MemoryConsole console(kScreenWidth, kScreenHeight);
  MemoryFiles files;
  if (setup.file) {
    files.files[kDataFileName] = MemoryFile{*setup.file};
    files.files[kDataFileName].read_only = setup.read_only;
  }
  if (setup.prepare) setup.prepare(files);
  FakeProcess process(setup.tail.empty() ? "dunrovik" : "dunrovik " + setup.tail);
  StartProcess({console, files, process});

  RunOutcome outcome;
  outcome.ended = process.ended_with().has_value();
  // A run that never ended also gives 0 here, so `ended` has to be checked first.
  outcome.exit_code = process.ended_with().value_or(0);
  for (int y = 1; y <= console.cursor_y; ++y) outcome.rows.push_back(WrittenRow(console, y));
  // Indexing the map would add an entry, and a missing file would then look like an empty one.
  if (auto it = files.files.find(kDataFileName); it != files.files.end()) {
    outcome.file = it->second.bytes;
  }
  outcome.calls = files.calls;
  return outcome;
}

std::vector<uint8_t> PatternedFile(std::size_t length) {
  std::vector<uint8_t> bytes(length);
  // Bytes 9 to 12 become 0x70, 0x77, 0x7E and 0x85, so a file of 11 bytes holds the count 0x7770,
  // which is 30576, and a full field is negative.
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(0x31 + 7 * i);
  return bytes;
}

int32_t LeadingNumber(std::string_view tail) {
  int32_t value = 0;
  for (std::size_t i = 0; i < tail.size() && tail[i] >= '0' && tail[i] <= '9'; ++i) {
    value = value * 10 + (tail[i] - '0');
  }
  return value;
}

// An empty message leaves a prefix that fits a report of this number with any message.
std::string AbendLine(int number, std::string_view message) {
  return "*** ABend" + NumberText(number) + ": " + std::string(message);
}

std::string TerminationLine(uint32_t exit_code) {
  const std::string head = " Dunrovik v1.0.G terminated {";
  if (exit_code == 0) return head + " Ok } ";
  return head + " Err" + NumberText(exit_code) + "} ";
}

std::string OldCountLine(int32_t count) {
  if (count == 0) return "-=> Existing Caller Count = ZERO ";
  return "-=> Existing Caller Count = " + NumberText(count);
}

std::string NewCountLine(int32_t value) {
  if (value == 0) return "-=> Mystic Caller Count reset to ZERO ";
  // The number brings its own sign cell, so 250 gives "set to 250 " without a blank in the head.
  return "-=> Mystic Caller Count set to" + NumberText(value);
}

int CountRowsStartingWith(const std::vector<std::string>& rows, std::string_view prefix) {
  return static_cast<int>(std::count_if(
      rows.begin(), rows.end(), [&](const std::string& row) { return row.starts_with(prefix); }));
}

bool HasRowStartingWith(const std::vector<std::string>& rows, std::string_view prefix) {
  return CountRowsStartingWith(rows, prefix) > 0;
}

std::vector<uint8_t> FileAfterWrite(const std::vector<uint8_t>& before, int32_t value,
                                    uint32_t written) {
  std::vector<uint8_t> after = before;
  // Without this return a 5-byte file would grow to 9 bytes although nothing was written.
  if (written == 0) return after;
  // A write past the end fills the gap with zeros: 5 bytes before and 4 written give 13, with
  // bytes 5 to 8 zero.
  after.resize(std::max(before.size(), kFieldOffset + written), 0);
  const auto bits = static_cast<uint32_t>(value);
  for (uint32_t i = 0; i < written; ++i) {
    after[kFieldOffset + i] = static_cast<uint8_t>(bits >> (8 * i));
  }
  return after;
}

}  // namespace dunrovik::stress
