// One start of the process on in-memory ports, by default in a folder whose MYSTIC.DAT holds the
// count 731: what it wrote to standard output and error, how it ended, what became of the file,
// and which console and file calls it made.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fakes/fake_process.h"
#include "fakes/memory_console.h"
#include "fakes/memory_files.h"
#include "process/process_start.h"
#include "tool/data_file.h"

namespace dunrovik {

struct StartOutcome {
  std::string standard_output;
  std::string standard_error;
  std::optional<uint32_t> exit_code;
  std::optional<MemoryFile> data_file;  // nothing when there is no MYSTIC.DAT after the start
  std::vector<std::string> file_calls;
  std::vector<std::string> console_calls;
};

// 16 bytes, the count 731 at byte offsets 9 to 12.
inline const std::vector<uint8_t> kDataFileBefore = {
    'D', 'E', 'M', 'O', 0x1a, 0x00, 0x01, 0x02, 0x03, 0xdb, 0x02, 0x00, 0x00, 0x04, 0x05, 0x06};

// Texts that stand for the system's, so that an answer shows which one was given.
inline constexpr InformationTexts kTestTexts = {"usage text\n", "version text\n", "<EOL>"};

struct StartSetup {
  std::string command_line;
  // Where a system that passes the arguments one by one says the tail starts.
  std::optional<std::size_t> tail_offset;
  // The folder's MYSTIC.DAT; nothing for a folder without one.
  std::optional<MemoryFile> data_file = MemoryFile{kDataFileBefore};
  // Which file operation fails (1-based, see MemoryFiles::FailCall) and with which code.
  int failing_call = 0;
  uint32_t failing_code = 0;
};

inline StartOutcome StartWith(const StartSetup& setup) {
  MemoryConsole console;
  MemoryFiles files;
  if (setup.data_file) files.files[kDataFileName] = *setup.data_file;
  if (setup.failing_call > 0) files.FailCall(setup.failing_call, setup.failing_code);
  FakeProcess process(setup.command_line);
  process.tail_offset = setup.tail_offset;
  StartProcess({console, files, process}, kTestTexts);
  StartOutcome outcome{process.standard_output,
                       process.standard_error,
                       process.ended_with(),
                       std::nullopt,
                       files.calls,
                       console.calls};
  if (const auto file = files.files.find(kDataFileName); file != files.files.end()) {
    outcome.data_file = file->second;
  }
  return outcome;
}

// The bytes of the data file after a run that set the count to `count` (below 256).
inline std::vector<uint8_t> DataFileWithCount(uint8_t count) {
  std::vector<uint8_t> bytes = kDataFileBefore;
  bytes[9] = count;
  bytes[10] = 0;
  return bytes;
}

}  // namespace dunrovik
