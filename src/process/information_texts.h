// The standard information requests of the system built for (help, version) and their answers.
#pragma once

#include <span>
#include <string_view>

namespace dunrovik {

// A word that, standing first in the command tail, asks for information instead of a run, and
// the text that answers it (printed as it is, line ends included).
struct InformationRequest {
  std::string_view word;
  std::string_view answer;
};
using InformationRequests = std::span<const InformationRequest>;

// Linux: -h, --help, -?, /? for the usage text, -V, --version for the version line. Windows: /?
// and -? for a short usage text, the forms its console tools are asked for help by.
InformationRequests SystemInformationRequests();

}  // namespace dunrovik
