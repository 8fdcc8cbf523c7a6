#include "terminal/control_sequences.h"

namespace dunrovik::control {
namespace {

// Windows colour bits (blue 1, green 2, red 4, intensity 8) as an ANSI colour index (red 1,
// green 2, blue 4).
int AnsiColour(int windows_colour) {
  return ((windows_colour & 1) << 2) | (windows_colour & 2) | ((windows_colour & 4) >> 2);
}

}  // namespace

void AppendCountedMove(int count, char final_byte, std::string* out) {
  out->append(kIntroducer);
  if (count > 1) out->append(std::to_string(count));
  out->push_back(final_byte);
}

void AppendAttributeSequence(int attribute, std::string* out) {
  if (attribute == kDefaultAttribute) {
    out->append(kDefaultAttributes);
    return;
  }
  const int foreground = attribute & 0x0F;
  const int background = (attribute >> 4) & 0x0F;
  out->append(kIntroducer);
  out->append("0;");
  out->append(std::to_string(((foreground & 8) ? 90 : 30) + AnsiColour(foreground)));
  out->push_back(';');
  out->append(std::to_string(((background & 8) ? 100 : 40) + AnsiColour(background)));
  out->push_back(kAttributesFinal);
}

}  // namespace dunrovik::control
