// A text formed in place, such as a line before it is written: held in the
// object itself while it is short, on the heap past that.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "kernel/dos_types.hpp"

namespace tavrel {

class ShortText {
 public:
  // Room for the longest line the DOS program forms, a "Returned from File
  // :" line with the longest program name and argument text DOS takes, its
  // code and the line end: no line takes the heap there. A host's longer
  // texts go to the heap.
  static constexpr std::size_t kInline =
      KernelLimits{}.program_name + KernelLimits{}.argument_text + 64;

  ShortText() = default;
  ShortText(const ShortText&) = delete;
  ShortText& operator=(const ShortText&) = delete;

  // Room for `count` more bytes at the end, for the caller to write: where
  // they go.
  char* Extend(std::size_t count);
  void Append(std::string_view bytes);

  std::string_view view() const { return {data_, size_}; }

 private:
  char* data_ = inline_;
  std::size_t size_ = 0;
  std::size_t capacity_ = kInline;
  std::unique_ptr<char[]> heap_;  // where data_ points once past inline_
  char inline_[kInline];
};

}  // namespace tavrel
