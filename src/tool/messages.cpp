/*
 * Resolves an error number to its text by a linear scan of a constant table, then wraps the hit in
 * an owned Text. The scan hands out views of string literals and allocates nothing, so only the
 * copy can fail, and that failure goes into the caller's error state.
 */
#include "tool/messages.h"

#include <utility>

namespace dunrovik {
namespace {

// The message of each error number that has one, in ascending numbers.
struct Message {
  uint8_t number;
  std::string_view text;
};

constexpr Message kMessages[] = {
    {0, "No Error"},
    {5, "Illegal function call"},
    {6, "Overflow"},
    {7, "Out of memory"},
    {9, "Subscript/Pointer out of range"},
    {11, "Division by zero"},
    {24, "Device timeout"},
    {51, "Internal error"},
    {52, "Bad file name or number"},
    {53, "File not found"},
    {54, "Bad file mode"},
    {55, "File is open"},
    {57, "Device I/O error"},
    {58, "File already exists"},
    {61, "Disk full"},
    {62, "Input past end"},
    {63, "Bad record number"},
    {64, "Bad file name"},
    {67, "Too many files"},
    {68, "Device unavailable"},
    {69, "Comm error"},
    {70, "Permission denied"},
    {71, "Disk not ready"},
    {72, "Disk media error"},
    {74, "Rename across disks"},
    {75, "Path/file access error"},
    {76, "Path not found"},
    {99, "Object error"},
    {241, "Global memory corrupt"},
    {242, "String space corrupt"},
};

}  // namespace

std::string_view LookUpMessage(uint8_t n) {
  for (const Message& message : kMessages) {
    if (message.number == n) return message.text;
  }
  return {};
}

Text MessageText(int32_t n, ErrorState& errors) {
  // The unsigned view lets one comparison catch both ends: -1 becomes 4294967295 and is looked up
  // as 0. Without the test, 261 would narrow to 5 and fetch "Illegal function call".
  const uint32_t number = static_cast<uint32_t>(n);
  std::optional<Text> text = Text::Copy(LookUpMessage(number > 255 ? 0 : number));
  if (!text) {
    errors.Raise(kErrorOutOfMemory);
    return Text();
  }
  return std::move(*text);
}

}  // namespace dunrovik
