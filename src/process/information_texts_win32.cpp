/*
 * Answers two help words with one usage text.
 */
#include "process/information_texts.h"

#include "tool/run_sequence.h"

namespace dunrovik {
namespace {

constexpr InformationRequest kRequests[] = {
    {"/?", kWindowsUsageText},
    {"-?", kWindowsUsageText},
};

}  // namespace

InformationRequests SystemInformationRequests() {
  // The span stays valid after return: the array is static.
  return kRequests;
}

}  // namespace dunrovik
