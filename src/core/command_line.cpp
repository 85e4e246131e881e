#include "core/command_line.hpp"

namespace tavrel {
namespace {

bool IsSeparator(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::string_view TrimCommandTail(std::string_view tail) {
  std::size_t first = 0;
  while (first < tail.size() && IsSeparator(tail[first])) ++first;
  return tail.substr(first);
}

void SplitCommandLine(std::string_view command_tail,
                      ArgumentList& argument_list, int max_args,
                      int& arg_count) {
  arg_count = 0;
  bool in_word = false;
  for (std::size_t i = 0; i < command_tail.size(); ++i) {
    const char c = command_tail[i];
    if (IsSeparator(c)) {
      in_word = false;
      continue;
    }
    if (!in_word) {
      if (arg_count == max_args) return;
      ++arg_count;
      argument_list.at(arg_count).text.clear();
      argument_list.at(arg_count).start = i + 1;
      in_word = true;
    }
    argument_list.at(arg_count).text.push_back(c);
  }
}

}  // namespace tavrel
