#include "tool/process_end.h"

namespace dunrovik {

void EndProcess(ConsoleContext& console, ProcessPort& process, uint32_t exit_code) {
  // A keyboard whose open failed holds the invalid handle and is passed on all the same.
  if (console.keyboard != 0) console.port.CloseHandle(console.keyboard);
  process.Exit(exit_code);
}

}  // namespace dunrovik
