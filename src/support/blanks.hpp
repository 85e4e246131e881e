// Blanks: the space and the tab, which separate the words of a command
// line wherever one is read or trimmed.
#pragma once

#include <string_view>

namespace tavrel {

// Inline also where the build optimises for size: it is asked of every
// byte of a tail.
[[gnu::always_inline]] constexpr bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// `text` without the blanks in front of it.
constexpr std::string_view TrimLeadingBlanks(std::string_view text) {
  std::size_t first = 0;
  while (first < text.size() && IsBlank(text[first])) ++first;
  return text.substr(first);
}

// `text` without the blanks in front of it and after it.
constexpr std::string_view TrimBlanks(std::string_view text) {
  text = TrimLeadingBlanks(text);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace tavrel
