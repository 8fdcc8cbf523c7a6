/*
 * Builds the three ports as function-local statics on the first call; later calls reuse them and
 * ignore their arguments.
 */
#include "platform/console_posix.h"
#include "platform/file_posix.h"
#include "platform/process_posix.h"
#include "platform/system_ports.h"

namespace dunrovik {

SystemPorts MakeSystemPorts(int argc, char** argv) {
  static PosixConsolePort console;
  static PosixFilePort files;
  static PosixProcessPort process(argc, argv);
  return SystemPorts{console, files, process};
}

}  // namespace dunrovik
