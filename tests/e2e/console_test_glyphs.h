// What the console test driver expects a console to show for the tool's byte cells, from the
// system's own conversion (MultiByteToWideChar) and the rule the cells follow:
//
// - on a console whose code page has one byte per character and converts every byte (437, 850),
//   the console host converts each cell: the code page's glyph (MB_USEGLYPHCHARS);
// - on another console (UTF-8) the tool decides, by the OEM code page: each byte's glyph on a
//   single-byte OEM code page; on a double-byte one (932, 936, 949, 950), within one piece of a
//   row that one print item writes, a lead byte and the byte after it are one character shown in
//   both cells, and a lead byte that ends the piece, a pair that does not convert and a byte that
//   does not convert alone (MB_ERR_INVALID_CHARS: Wine answers U+30FB for a lone lead byte
//   without it) show a blank; code page 437's glyphs when the OEM code page has none (UTF-8).
#pragma once

#include <windows.h>

#include <string>

// One character per cell for `bytes`, one piece of a row, on a console of `code_page`.
std::wstring ExpectedPiece(const std::string& bytes, UINT code_page);

// What the line the tool echoes shows for typed characters: each that a byte standing alone
// shows (byte 0x20 and up, no lead byte) shows as itself; one that none shows is left out.
std::wstring ExpectedEcho(const std::wstring& typed, UINT code_page);
