#include "platform/system_ports.h"
#include "platform/win32/console.h"
#include "platform/win32/file.h"
#include "platform/win32/process.h"

namespace dunrovik {

// Windows has its own command line (GetCommandLineA), so argc and argv are not needed.
SystemPorts MakeSystemPorts(int, char**) {
  static Win32Console console;
  static Win32Files files;
  static Win32Process process;
  return {console, files, process};
}

}  // namespace dunrovik
