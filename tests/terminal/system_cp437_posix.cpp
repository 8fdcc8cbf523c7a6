/*
 * Converts one byte through a fresh iconv converter, which is closed again before the result is
 * used.
 */
#include <iconv.h>

#include "terminal/system_cp437.h"

namespace dunrovik {

bool SystemCp437ToUtf8(uint8_t byte, std::string* utf8) {
  iconv_t converter = iconv_open("UTF-8", "IBM437");
  if (converter == reinterpret_cast<iconv_t>(-1)) return false;
  char in = static_cast<char>(byte);
  char out[8] = {};
  char* in_at = &in;
  char* out_at = out;
  size_t in_left = 1;
  size_t out_left = sizeof out;
  const bool converted = iconv(converter, &in_at, &in_left, &out_at, &out_left) != size_t(-1);
  iconv_close(converter);
  // iconv moved out_at past the last byte it wrote, so the range holds exactly the result.
  if (converted) utf8->assign(out, out_at);
  return converted;
}

}  // namespace dunrovik
