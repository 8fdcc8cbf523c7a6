// One start of the process on in-memory ports, in a folder whose MYSTIC.DAT holds the count 731:
// what it wrote to standard output, how it ended, what became of the file, and whether the
// console and the files were touched at all.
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
  std::optional<uint32_t> exit_code;
  std::vector<uint8_t> data_file;
  std::vector<std::string> file_calls;
  std::vector<std::string> console_calls;
};

// 16 bytes, the count 731 at byte offsets 9 to 12.
inline const std::vector<uint8_t> kDataFileBefore = {
    'D', 'E', 'M', 'O', 0x1a, 0x00, 0x01, 0x02, 0x03, 0xdb, 0x02, 0x00, 0x00, 0x04, 0x05, 0x06};

// `tail_offset`: where a system that passes the arguments one by one says the tail starts.
inline StartOutcome StartWith(const std::string& command_line, InformationRequests requests,
                              std::optional<std::size_t> tail_offset = std::nullopt) {
  MemoryConsole console;
  MemoryFiles files;
  files.files[kDataFileName].bytes = kDataFileBefore;
  FakeProcess process(command_line);
  process.tail_offset = tail_offset;
  StartProcess({console, files, process}, requests);
  return {process.standard_output, process.ended_with(), files.files[kDataFileName].bytes,
          files.calls, console.calls};
}

// The bytes of the data file after a run that set the count to `count` (below 256).
inline std::vector<uint8_t> DataFileWithCount(uint8_t count) {
  std::vector<uint8_t> bytes = kDataFileBefore;
  bytes[9] = count;
  bytes[10] = 0;
  return bytes;
}

}  // namespace dunrovik
