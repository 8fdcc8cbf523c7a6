// The operating system's own code page 437 conversion, an oracle for the glyph table that does
// not come from this project.
#pragma once

#include <cstdint>
#include <string>

namespace dunrovik {

// The system's UTF-8 for the code page 437 byte; false when the system has no such converter.
bool SystemCp437ToUtf8(uint8_t byte, std::string* utf8);

}  // namespace dunrovik
