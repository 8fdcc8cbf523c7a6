/*
 * Returns an empty-brace value, with no table behind it.
 */
#include "process/information_texts.h"

namespace dunrovik {

InformationTexts SystemInformationTexts() {
  return {};
}

}  // namespace dunrovik
