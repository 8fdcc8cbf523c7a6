#include "terminal/cell_painter.h"

#include <string_view>

#include "terminal/control_sequences.h"

namespace dunrovik {

using namespace control;

void CellPainter::Colour(int attribute, std::string* out) {
  if (attribute == attribute_) return;
  AppendAttributeSequence(attribute, out);
  attribute_ = attribute;
}

bool CellPainter::Glyph(uint8_t character, bool last_column, std::string* out) {
  const std::string_view glyph = GlyphBytes(encoding_, character);
  if (glyph.size() == 1 && static_cast<uint8_t>(glyph[0]) < 0x80) {
    out->append(glyph);
    return true;
  }
  if (last_column) {
    out->append(kAutowrapOff);
    out->append(glyph);
    out->append(kAutowrapOn);
    autowrap_switched_ = true;
  } else {
    out->append(glyph);
  }
  return false;
}

void CellPainter::Closing(std::string* out) const {
  if (attribute_ != kDefaultAttribute) out->append(kDefaultAttributes);
  if (autowrap_switched_) out->append(kAutowrapOn);  // a stop or an end in the middle of a glyph
}

}  // namespace dunrovik
