/*
 * Manages the heap bytes behind a text: moves hand the pointer over and leave the source empty,
 * and both factories report failed storage as nullopt.
 */
#include "text/text.h"

#include <cstring>
#include <utility>

#include "allocator/allocator.h"

namespace dunrovik {

Text::Text(Text&& other) noexcept
    : bytes_(std::exchange(other.bytes_, nullptr)), size_(std::exchange(other.size_, 0)) {}

Text& Text::operator=(Text&& other) noexcept {
  // Without this check a self-move would free the bytes and then keep pointing at them.
  if (this != &other) {
    Deallocate(bytes_);
    bytes_ = std::exchange(other.bytes_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

Text::~Text() {
  Deallocate(bytes_);
}

std::optional<Text> Text::OfSize(std::size_t size) {
  Text text;
  if (size == 0) return text;
  text.bytes_ = static_cast<char*>(Allocate(size));
  if (text.bytes_ == nullptr) return std::nullopt;
  std::memset(text.bytes_, 0, size);
  text.size_ = size;
  return text;
}

std::optional<Text> Text::Copy(std::string_view bytes) {
  std::optional<Text> text = OfSize(bytes.size());
  // An empty view may hold a null pointer, which memcpy must not receive even for zero bytes.
  if (text && !bytes.empty()) std::memcpy(text->data(), bytes.data(), bytes.size());
  return text;
}

}  // namespace dunrovik
