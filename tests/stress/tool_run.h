// One whole run of the tool in process, over the in-memory console, file port and process port,
// with what the stress tests look at afterwards: the exit code, the rows written and the file.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fakes/memory_files.h"

namespace dunrovik::stress {

struct RunSetup {
  std::string tail;                          // typed after the program name
  std::optional<std::vector<uint8_t>> file;  // MYSTIC.DAT, or none
  bool read_only = false;
  std::function<void(MemoryFiles&)> prepare;  // switches on the file port before the run
};

struct RunOutcome {
  bool ended = false;  // the process port saw an ending
  uint32_t exit_code = 0;
  std::vector<std::string> rows;  // the rows the tool wrote, from the first row it wrote on
  std::optional<std::vector<uint8_t>> file;
  std::vector<std::string> calls;  // file-port calls in order
};

RunOutcome RunTool(const RunSetup& setup);

// A file of `length` bytes, no two alike near the field, so any stray change shows.
std::vector<uint8_t> PatternedFile(std::size_t length);

// The field value a command tail that starts with plain decimal digits gives.
int32_t LeadingNumber(std::string_view tail);

// What the rows must be around the count update, derived from the rules of the run.
std::string AbendLine(int number, std::string_view message);
std::string TerminationLine(uint32_t exit_code);
std::string OldCountLine(int32_t count);
std::string NewCountLine(int32_t value);
bool HasRowStartingWith(const std::vector<std::string>& rows, std::string_view prefix);
int CountRowsStartingWith(const std::vector<std::string>& rows, std::string_view prefix);

// The file as it must be after `written` bytes of `value` went to offset 9 (0: not written).
std::vector<uint8_t> FileAfterWrite(const std::vector<uint8_t>& before, int32_t value,
                                    uint32_t written);

}  // namespace dunrovik::stress
