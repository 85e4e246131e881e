// The command tail a DOS child program finds in its program segment
// prefix, as the parent hands it to load and execute (4B00h).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "kernel/dos_types.hpp"

namespace tavrel {

// The most bytes a child's tail takes: the count, the blank, the longest
// argument text DOS takes and the carriage return.
inline constexpr std::size_t kLongestChildTail =
    2 + KernelLimits{}.argument_text + 1;

// The tail for `argument_text`: a count byte (argument length + 1, the
// carriage return not counted), a blank, the argument text and a carriage
// return. Meant for argument texts that fit a DOS tail (at most 79 bytes,
// DOS's argument text limit).
inline std::string ChildTail(std::string_view argument_text) {
  std::string tail;
  tail.push_back(static_cast<char>(argument_text.size() + 1));
  tail.push_back(' ');
  tail.append(argument_text);
  tail.push_back('\r');
  return tail;
}

}  // namespace tavrel
