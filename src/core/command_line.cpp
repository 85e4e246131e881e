#include "core/command_line.hpp"

#include <string>

#include "kernel/ascii_case.hpp"
#include "support/argument_reader.hpp"
#include "support/blanks.hpp"

namespace tavrel {

void SplitCommandLine(std::string_view command_tail,
                      ArgumentList& argument_list, std::size_t max_args,
                      int& arg_count) {
  arg_count = 0;
  argument_list.slots.clear();
  // The reader follows the quoted spans only; the words are cut at every
  // blank and tab, quoted or not.
  ArgumentReader spans(command_tail);
  std::string unused;
  bool in_word = false;
  for (std::size_t i = 0; i < command_tail.size(); ++i) {
    const char c = command_tail[i];
    // A step of the reader never holds a blank or a tab, so every word
    // starts where a step does.
    const bool step_starts_here = spans.position() == i;
    const bool quoted_before = spans.in_quotes();
    if (step_starts_here) spans.Step(unused);
    unused.clear();
    if (IsBlank(c)) {
      in_word = false;
      continue;
    }
    if (!in_word) {
      if (static_cast<std::size_t>(arg_count) == max_args) return;
      ++arg_count;
      // A word that the opening quote of a span starts is quoted too.
      // The word's bytes up to the next blank or tab, in one copy.
      std::size_t word_end = i;
      while (word_end < command_tail.size() &&
             !IsBlank(command_tail[word_end])) {
        ++word_end;
      }
      argument_list.slots.push_back(
          {std::string(command_tail.substr(i, word_end - i)), i + 1,
           quoted_before || spans.in_quotes()});
      in_word = true;
    }
  }
}

bool MayHoldSwitches(std::string_view command_tail) {
  return command_tail.find('/') != std::string_view::npos;
}

int CountWords(std::string_view command_tail, std::size_t max_args) {
  std::size_t count = 0;
  bool in_word = false;
  for (const char c : command_tail) {
    if (!in_word && !IsBlank(c) && count < max_args) ++count;
    in_word = !IsBlank(c);
  }
  return static_cast<int>(count);
}

namespace {

// The key of a switch word: its first two characters.
constexpr std::size_t kKeyLength = 2;

}  // namespace

std::string_view SwitchKey(const Argument& word, const KernelLimits& limits) {
  const std::string_view text = word.text;
  if (word.quoted || text.size() < kKeyLength ||
      text.find('/') == std::string_view::npos) {
    return {};
  }
  // Where every absolute path begins with "/", a path must never run a
  // program or move the log: only the colon form and the key alone are
  // switches there.
  if (limits.paths_begin_with_slash &&
      (text[0] != '/' ||
       (text.size() > kKeyLength && text[kKeyLength] != ':'))) {
    return {};
  }
  return text.substr(0, kKeyLength);
}

bool KeyIs(std::string_view key, char upper) {
  return key.size() == kKeyLength && key[0] == '/' &&
         AsciiUpper(key[1]) == upper;
}

std::string_view SwitchText(std::string_view word) {
  // The key, then the separator.
  constexpr std::size_t kTextFrom = kKeyLength + 1;
  return word.size() > kTextFrom ? word.substr(kTextFrom) : std::string_view();
}

std::string_view ListingSpecText(std::string_view word) {
  const std::string_view spec = SwitchText(word);
  return spec.size() >= 2 ? spec : std::string_view();
}

std::string_view SwitchCommandText(std::string_view command_tail,
                                   const Argument& word) {
  // `start` is 1-based: the text starts right after the key.
  const std::size_t from = word.start - 1 + kKeyLength;
  std::string_view text = from < command_tail.size() ? command_tail.substr(from)
                                                     : std::string_view();
  if (!text.empty() && text.front() == ':') text.remove_prefix(1);
  return text;
}

int FirstChildCommandWord(const RunState& state, const KernelLimits& limits) {
  int index = 1;
  for (; index <= state.ArgCount; ++index) {
    const std::string_view key =
        SwitchKey(state.ArgumentList.at(index), limits);
    if (KeyIs(key, 'R') || KeyIs(key, 'N')) break;
  }
  return index;
}

}  // namespace tavrel
