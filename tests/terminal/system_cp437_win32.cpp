/*
 * Converts one byte in two steps, code page 437 to UTF-16 and then UTF-16 to UTF-8.
 */
#include <windows.h>

#include "terminal/system_cp437.h"

namespace dunrovik {

bool SystemCp437ToUtf8(uint8_t byte, std::string* utf8) {
  const char in = static_cast<char>(byte);
  wchar_t wide[4] = {};
  // With an explicit length of 1 no terminator is counted, so a zero byte converts too.
  const int units = MultiByteToWideChar(437, MB_ERR_INVALID_CHARS, &in, 1, wide, 4);
  if (units <= 0) return false;
  char out[8] = {};
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, units, out, sizeof out, nullptr, nullptr);
  if (bytes <= 0) return false;
  utf8->assign(out, static_cast<size_t>(bytes));
  return true;
}

}  // namespace dunrovik
