// What a console shows for the byte cells of one code page, made from the system's own conversion
// (MultiByteToWideChar) the first time it is needed, and the key table built on it.
//
// Single-byte code pages (GetCPInfo: MaxCharSize 1): every byte is its own character, control
// bytes as their pictures (MB_USEGLYPHCHARS), as the console host converts 8-bit cells.
// Double-byte code pages (932, 936, 949, 950): a lead byte and the byte after it are one
// character; a lead byte alone, and a byte that does not convert alone (MB_ERR_INVALID_CHARS), have
// no character, and a cell of one shows a blank.
#pragma once

#include <windows.h>

#include <cstdint>

namespace dunrovik {

class CodePageGlyphs {
 public:
  // The table of `code_page`; false (and the table unchanged) when that code page is not
  // installed, refuses MB_USEGLYPHCHARS or has characters of more than two bytes (UTF-8).
  bool Make(UINT code_page);
  // Code page 437's glyphs, as its published table gives them: the last resort.
  void MakeCp437();

  UINT code_page() const { return code_page_; }
  bool double_byte() const { return double_byte_; }
  bool IsLead(uint8_t byte) const { return lead_[byte]; }
  // What a cell of the byte shows when nothing pairs with it: its character, or a blank.
  WCHAR Alone(uint8_t byte) const { return alone_[byte]; }
  // The character of a lead byte and the byte after it; 0 when the pair does not convert.
  WCHAR Pair(uint8_t lead, uint8_t trail) const;
  // The byte whose cell shows a typed character: control characters (Enter, Backspace, Esc,
  // Ctrl+letters) as themselves, every other one as the byte that stands alone for it; 0 when no
  // byte does (a character of two bytes among them).
  uint8_t ByteOf(WCHAR character) const;

 private:
  UINT code_page_ = 0;  // 0: not made yet
  bool double_byte_ = false;
  WCHAR alone_[256] = {};
  bool lead_[256] = {};
  bool typed_[256] = {};  // the byte converts alone without a fault: a typed key may stand for it
};

}  // namespace dunrovik
