/*
 * Reports a failed expectation on stderr with its place, then aborts the process.
 */
#include "fuzz_check.h"

#include <cstdio>
#include <cstdlib>

namespace dunrovik::fuzz {

void FailCheck(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: expectation failed: %s\n", file, line, condition);
  std::abort();
}

}  // namespace dunrovik::fuzz
