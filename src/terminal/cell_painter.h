// The colours and glyphs of the cells a terminal is sent, and what they leave the terminal set to.
// A pure unit: where the cells go is the terminal's cursor's business (TerminalCursor).
//
// An attribute is written only when it changes. A glyph sent as anything but one ASCII byte may
// take two columns (terminals differ); in the last column it is sent with autowrap off, so no row
// moves.
#pragma once

#include <cstdint>
#include <string>

#include "terminal/glyph_encoding.h"

namespace dunrovik {

class CellPainter {
 public:
  void SetEncoding(GlyphEncoding encoding) { encoding_ = encoding; }

  // Appends what shows the colours of `attribute`, unless the terminal shows them already.
  void Colour(int attribute, std::string* out);
  // Appends the glyph of cell byte `character`; `last_column`: the terminal's cursor stands in
  // the row's last column. True when the glyph took one column, false when it may have taken two.
  bool Glyph(uint8_t character, bool last_column, std::string* out);
  // Appends what leaves the terminal in its own colours and with autowrap on. Changes nothing.
  void Closing(std::string* out) const;
  // Others drew on the terminal: its colours are not known.
  void Forget() { attribute_ = kUnknown; }

 private:
  static constexpr int kUnknown = -1;

  int attribute_ = kUnknown;  // the attribute the terminal's colours show
  GlyphEncoding encoding_ = GlyphEncoding::kUtf8;
  bool autowrap_switched_ = false;  // autowrap was turned off for a glyph (and on again)
};

}  // namespace dunrovik
