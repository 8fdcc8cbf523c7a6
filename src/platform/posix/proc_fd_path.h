// The path of a descriptor's own link in /proc ("/proc/self/fd/N"), written without the C
// library's formatting, which the tool has no other use for. A negative number names no link, so
// an open of it fails as for any closed descriptor.
#pragma once

#include <charconv>
#include <cstring>

namespace dunrovik {

class ProcFdPath {
 public:
  explicit ProcFdPath(int fd) {
    constexpr char kPrefix[] = "/proc/self/fd/";
    std::memcpy(text_, kPrefix, sizeof kPrefix - 1);
    char* const end = std::to_chars(text_ + sizeof kPrefix - 1, text_ + sizeof text_ - 1, fd).ptr;
    *end = '\0';
  }
  const char* c_str() const { return text_; }

 private:
  char text_[32];
};

}  // namespace dunrovik
