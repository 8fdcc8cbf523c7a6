#include "platform/system_ports.h"
#include "platform/posix/console.h"
#include "platform/posix/file.h"
#include "platform/posix/process.h"

namespace dunrovik {

SystemPorts MakeSystemPorts(int argc, char** argv) {
  static PosixConsolePort console;
  static PosixFilePort files;
  static PosixProcessPort process(argc, argv);
  return SystemPorts{console, files, process};
}

}  // namespace dunrovik
