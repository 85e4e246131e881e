#include "platform/host/argument_text.hpp"

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/argument_reader.hpp"
#include "support/blanks.hpp"

namespace tavrel {
namespace {

bool NeedsQuotes(std::string_view arg) {
  if (arg.empty()) return true;
  for (char c : arg) {
    if (IsBlank(c)) return true;
  }
  return false;
}

// The argument with each quote written \" and the backslashes just before
// it doubled; in quotes when `quoted`, its trailing backslashes then
// doubled too so the closing quote still ends the group.
void AppendEscaped(std::string_view arg, bool quoted, std::string& out) {
  if (quoted) out += '"';
  std::size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      // 2n+1 backslashes before a quote give n backslashes and the quote.
      out.append(2 * backslashes + 1, '\\');
    } else {
      // Backslashes before anything but a quote are literal.
      out.append(backslashes, '\\');
    }
    backslashes = 0;
    out += c;
  }
  // Trailing backslashes sit before the closing quote, if any: double them
  // so the quote still ends the group.
  out.append(quoted ? 2 * backslashes : backslashes, '\\');
  if (quoted) out += '"';
}

}  // namespace

std::string JoinArguments(const std::vector<std::string_view>& args) {
  std::string out;
  bool first = true;
  for (std::string_view arg : args) {
    if (!first) out += ' ';
    first = false;
    // An argument with a quote but no blank or tab is written without
    // quotes around it, so that it does not start inside a quoted span: a
    // one-word switch stays a switch.
    if (NeedsQuotes(arg) || arg.find('"') != std::string_view::npos) {
      AppendEscaped(arg, NeedsQuotes(arg), out);
    } else {
      out.append(arg);
    }
  }
  return out;
}

std::string ReadArgumentWord(std::string_view text) {
  std::string word;
  ArgumentReader reader(text);
  while (!reader.AtEnd()) {
    const std::size_t at = reader.position();
    // A blank or tab outside quotes is kept: the word is not split.
    if (!reader.Step(word)) word.push_back(text[at]);
  }
  return word;
}

HostCommand SplitHostCommand(std::string_view command_text) {
  if (command_text.empty() || command_text.front() != '"') {
    const std::size_t blank = command_text.find(' ');
    if (blank == std::string_view::npos) return {command_text, {}};
    return {command_text.substr(0, blank), command_text.substr(blank + 1)};
  }
  const std::size_t close = command_text.find('"', 1);
  if (close == std::string_view::npos) return {command_text.substr(1), {}};
  std::string_view rest = command_text.substr(close + 1);
  if (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  return {command_text.substr(1, close - 1), rest};
}

std::vector<std::string> SplitArgumentText(std::string_view text) {
  std::vector<std::string> args;
  std::string arg;
  bool in_argument = false;
  ArgumentReader reader(text);
  while (!reader.AtEnd()) {
    if (reader.Step(arg)) {
      in_argument = true;
    } else if (in_argument) {
      args.push_back(std::move(arg));
      arg.clear();
      in_argument = false;
    }
  }
  if (in_argument) args.push_back(std::move(arg));
  return args;
}

}  // namespace tavrel
