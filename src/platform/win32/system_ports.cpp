#include "platform/system_ports.h"
#include "platform/win32/console.h"
#include "platform/win32/file.h"
#include "platform/win32/process.h"

namespace dunrovik {

// Windows has its own command line (GetCommandLineA), so argc and argv are not needed.
SystemPorts MakeSystemPorts(int, char**) {
  static Win32Files files;
  // At the pause the run's own file operations are over: a data file still open after a trapped
  // failure must not keep other programs out while the sysop reads the report.
  static Win32Console console([] { files.ReleaseOpenFiles(); });
  static Win32Process process;
  return {console, files, process};
}

}  // namespace dunrovik
