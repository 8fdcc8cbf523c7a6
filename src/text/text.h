// A text: a byte string with an explicit length. Any byte 0..255 may occur, NUL included.
//
// A Text owns its bytes; std::string_view is the non-owning view of a text (literals, arguments).
// Making a text that needs storage can fail; the factories then return nothing and leave it to the
// caller to raise error 7 where the tool says so.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace dunrovik {

class Text {
 public:
  Text() = default;
  Text(Text&& other) noexcept;
  Text& operator=(Text&& other) noexcept;
  Text(const Text&) = delete;
  Text& operator=(const Text&) = delete;
  ~Text();

  // A new text holding a copy of `bytes`. The empty text needs no storage and always succeeds.
  static std::optional<Text> Copy(std::string_view bytes);
  // A new text of `size` bytes for the caller to fill (all zero until then).
  static std::optional<Text> OfSize(std::size_t size);

  std::string_view view() const { return {bytes_, size_}; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const char* data() const { return bytes_; }
  char* data() { return bytes_; }

 private:
  char* bytes_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace dunrovik
