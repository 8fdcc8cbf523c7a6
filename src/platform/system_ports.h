// The real ports of the platform the tool was built for.
#pragma once

#include <string_view>

#include "platform/console_port.h"
#include "platform/file_port.h"
#include "platform/process_port.h"

namespace dunrovik {

// The tool's answers to the standard information options, handed down from the entry point.
struct InformationTexts {
  std::string_view usage;    // printed as it is
  std::string_view version;  // printed as one line
};

struct SystemPorts {
  ConsolePort& console;
  FilePort& files;
  ProcessPort& process;
};

// Creates the platform's ports once; they live until the process ends. argc/argv are what main
// received: a platform that has its own command line (Windows) ignores them. A platform whose
// users expect the standard information options (Linux: --help, --version as the whole command
// tail) answers them here with `information` and ends the process with 0.
SystemPorts MakeSystemPorts(int argc, char** argv, InformationTexts information);

}  // namespace dunrovik
