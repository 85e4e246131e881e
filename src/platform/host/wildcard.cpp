#include "platform/host/wildcard.hpp"

#include <cstddef>
#include <string_view>

#include "kernel/ascii_case.hpp"

namespace tavrel {
namespace {

bool SameChar(char pattern_char, char name_char) {
  return pattern_char == '?' ||
         AsciiUpper(pattern_char) == AsciiUpper(name_char);
}

}  // namespace

bool MatchesWildcard(std::string_view pattern, std::string_view name) {
  // On DOS every name had an extension, if only an empty one, so "*.*"
  // meant every file and "BACK*.*" found BACKUP too: a trailing ".*" also
  // accepts a name without a dot.
  if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
      name.find('.') == std::string_view::npos &&
      MatchesWildcard(pattern.substr(0, pattern.size() - 2), name)) {
    return true;
  }

  // Greedy matching that remembers only the last star: when a later part
  // fails, the last star takes one more character and matching resumes after
  // it. Earlier stars never need to be revisited, so there is no exponential
  // backtracking.
  constexpr std::size_t kNoStar = std::string_view::npos;
  std::size_t p = 0;
  std::size_t n = 0;
  std::size_t star = kNoStar;  // position of the last star in the pattern
  std::size_t star_n = 0;      // name position the last star's run ends at
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_n = n;
    } else if (p < pattern.size() && SameChar(pattern[p], name[n])) {
      ++p;
      ++n;
    } else if (star != kNoStar) {
      p = star + 1;
      n = ++star_n;
    } else {
      return false;
    }
  }
  // The name is used up: only stars may be left in the pattern.
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace tavrel
