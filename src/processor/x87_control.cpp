/*
 * Loads and stores the x87 control word.
 */
#include "processor/x87_control.h"

namespace dunrovik {

void LoadX87ControlWord(uint16_t word) {
  // fldcw accepts only a memory operand, hence "m".
  __asm__ volatile("fldcw %0" : : "m"(word));
}

uint16_t StoreX87ControlWord() {
  uint16_t word = 0;
  __asm__ volatile("fnstcw %0" : "=m"(word));
  return word;
}

}  // namespace dunrovik
