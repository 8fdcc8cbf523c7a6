#include "process/information_texts.h"

#include "tool/run_sequence.h"

namespace dunrovik {

InformationTexts SystemInformationTexts() {
  return {kUsageText, kVersionText};
}

}  // namespace dunrovik
