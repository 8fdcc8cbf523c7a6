// The path of a descriptor's own link in /proc ("/proc/self/fd/N"), written without the C
// library's formatting, which the tool has no other use for.
#pragma once

namespace dunrovik {

class ProcFdPath {
 public:
  explicit ProcFdPath(int fd) {
    constexpr char kPrefix[] = "/proc/self/fd/";
    char* end = text_;
    for (const char c : kPrefix) {
      if (c != '\0') *end++ = c;
    }
    if (fd < 0) *end++ = '-';  // no such link: the open fails, as for any closed descriptor
    char digits[12];
    int count = 0;
    unsigned value = fd < 0 ? 0u - static_cast<unsigned>(fd) : static_cast<unsigned>(fd);
    do {
      digits[count++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value > 0);
    while (count > 0) *end++ = digits[--count];
    *end = '\0';
  }
  const char* c_str() const { return text_; }

 private:
  char text_[32];
};

}  // namespace dunrovik
