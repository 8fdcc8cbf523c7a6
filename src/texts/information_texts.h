// The texts that the information requests answer with, in the form of the system built for.
#pragma once

#include <string_view>

namespace dunrovik {

struct InformationTexts {
  std::string_view usage;     // what a help request prints, line ends included
  std::string_view version;   // what a version request prints: the banner's name and version,
                              // then the package version
  std::string_view line_end;  // the system's line end, for the lines the show request prints
};

// The texts of the system built for: each build links the one file written for it.
InformationTexts SystemInformationTexts();

}  // namespace dunrovik
