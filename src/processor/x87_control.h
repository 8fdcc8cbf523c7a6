// The x87 floating-point control word of x86 processors (built on x86 only).
#pragma once

#include <cstdint>

namespace dunrovik {

// 64-bit significand, round to nearest even, all six exceptions masked.
inline constexpr uint16_t kX87ControlWord = 0x133F;

void LoadX87ControlWord(uint16_t word);
uint16_t StoreX87ControlWord();

}  // namespace dunrovik
