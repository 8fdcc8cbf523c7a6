#include "process/information_texts.h"

#include "tool/run_sequence.h"

namespace dunrovik {
namespace {

// The banner's name and version, and the version of the package the tool came in.
constexpr char kVersionLine[] = "Dunrovik v1.0.G (package " DUNROVIK_PACKAGE_VERSION ")\n";
static_assert(std::string_view(kVersionLine).starts_with(kVersionText));

constexpr InformationRequest kRequests[] = {
    {"-h", kLinuxUsageText}, {"--help", kLinuxUsageText}, {"-?", kLinuxUsageText},
    {"/?", kLinuxUsageText}, {"-V", kVersionLine},        {"--version", kVersionLine},
};

}  // namespace

InformationRequests SystemInformationRequests() {
  return kRequests;
}

}  // namespace dunrovik
