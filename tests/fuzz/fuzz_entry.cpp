// The libFuzzer entry point of one fuzz target; the build names the body it calls.
#include <cstddef>
#include <cstdint>

#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  return dunrovik::fuzz::DUNROVIK_FUZZ_BODY(data, size);
}
