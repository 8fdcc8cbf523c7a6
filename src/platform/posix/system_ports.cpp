#include "platform/system_ports.h"
#include "platform/posix/console.h"
#include "platform/posix/file.h"
#include "platform/posix/process.h"

namespace dunrovik {

SystemPorts MakeSystemPorts(int argc, char** argv) {
  OpenClosedStandardDescriptors();
  static PosixFilePort files;
  // At the pause the run's own file operations are over: a data file still held after a trapped
  // failure must not keep other programs waiting while the sysop reads the report.
  static PosixConsolePort console([] { files.ReleaseLeases(); });
  static PosixProcessPort process(argc, argv);
  return SystemPorts{console, files, process};
}

}  // namespace dunrovik
