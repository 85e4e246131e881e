#include "support/short_text.hpp"

#include <algorithm>

namespace tavrel {

char* ShortText::Extend(std::size_t count) {
  const std::size_t from = size_;
  size_ += count;
  if (size_ > capacity_) {
    capacity_ = std::max(size_, capacity_ * 2);
    std::unique_ptr<char[]> grown(new char[capacity_]);
    std::copy(data_, data_ + from, grown.get());
    heap_ = std::move(grown);
    data_ = heap_.get();
  }
  return data_ + from;
}

void ShortText::Append(std::string_view bytes) {
  std::copy(bytes.begin(), bytes.end(), Extend(bytes.size()));
}

}  // namespace tavrel
