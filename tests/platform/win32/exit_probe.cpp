// Ends itself through the Windows process port, as the argument says: "exit N" or "fatal".
// Anything else returns 100, which no ending through the port gives.
#include <cstdlib>
#include <cstring>

#include "platform/win32/process.h"

int main(int argc, char** argv) {
  dunrovik::Win32Process process;
  if (argc == 3 && std::strcmp(argv[1], "exit") == 0) {
    process.Exit(static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10)));
  } else if (argc == 2 && std::strcmp(argv[1], "fatal") == 0) {
    process.FatalExit();
  }
  return 100;
}
