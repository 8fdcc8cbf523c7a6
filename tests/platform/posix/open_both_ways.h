// The two opens of a run, as the link and rights tests judge them.
#pragma once

#include <cstdint>
#include <string>

#include "platform/posix/file.h"

namespace dunrovik {

// Opens MYSTIC.DAT for reading and writing (writing "WXYZ" at byte 9 when that opens), then for
// reading only, as a run's open and its fallback do; says for each whether it opened or the error.
inline std::string OpenBothWays() {
  PosixFilePort port;
  std::string report;
  for (const FileAccess access : {FileAccess::kReadWrite, FileAccess::kReadOnly}) {
    const FileHandle file = port.Open("MYSTIC.DAT", access);
    report += file == kInvalidFileHandle ? "refused:" + std::to_string(port.GetLastError()) + " "
                                         : "opened ";
    uint32_t count = 0;
    if (access == FileAccess::kReadWrite && file != kInvalidFileHandle) {
      port.SetPosition(file, 9, nullptr);
      port.Write(file, "WXYZ", 4, &count);
    }
    if (file != kInvalidFileHandle) port.Close(file);
  }
  return report;
}

}  // namespace dunrovik
