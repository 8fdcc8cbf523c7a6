// The texts of the standard information options (--help, --version) for the system built for.
#pragma once

#include "platform/system_ports.h"

namespace dunrovik {

// Linux: the usage and version texts. Windows: none, since there every command line is a command
// tail and nothing prints them; the build leaves them out of the executable.
InformationTexts SystemInformationTexts();

}  // namespace dunrovik
