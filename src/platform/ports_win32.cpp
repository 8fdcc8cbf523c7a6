#include "platform/console_win32.h"
#include "platform/file_win32.h"
#include "platform/process_win32.h"
#include "platform/system_ports.h"

namespace dunrovik {

// Windows has its own command line (GetCommandLineA), so argc and argv are not needed.
SystemPorts MakeSystemPorts(int, char**) {
  static Win32Console console;
  static Win32Files files;
  static Win32Process process;
  return {console, files, process};
}

}  // namespace dunrovik
