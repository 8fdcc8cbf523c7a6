// The real ports of the platform the tool was built for.
#pragma once

#include "platform/console_port.h"
#include "platform/file_port.h"
#include "platform/process_port.h"

namespace dunrovik {

struct SystemPorts {
  ConsolePort& console;
  FilePort& files;
  ProcessPort& process;
};

// Creates the platform's ports once; they live until the process ends. argc/argv are what main
// received: a platform that has its own command line (Windows) ignores them.
SystemPorts MakeSystemPorts(int argc, char** argv);

}  // namespace dunrovik
