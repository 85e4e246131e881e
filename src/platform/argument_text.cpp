#include "platform/argument_text.hpp"

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavrel {
namespace {

bool IsSeparator(char c) { return c == ' ' || c == '\t'; }

bool NeedsQuotes(std::string_view arg) {
  if (arg.empty()) return true;
  for (char c : arg) {
    if (IsSeparator(c) || c == '"') return true;
  }
  return false;
}

void AppendQuoted(std::string_view arg, std::string& out) {
  out += '"';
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
  // Trailing backslashes sit before the closing quote: double them so the
  // quote still ends the group.
  out.append(2 * backslashes, '\\');
  out += '"';
}

}  // namespace

std::string JoinArguments(const std::vector<std::string_view>& args) {
  std::string out;
  bool first = true;
  for (std::string_view arg : args) {
    if (!first) out += ' ';
    first = false;
    if (NeedsQuotes(arg)) {
      AppendQuoted(arg, out);
    } else {
      out.append(arg);
    }
  }
  return out;
}

std::vector<std::string> SplitArgumentText(std::string_view text) {
  std::vector<std::string> args;
  std::size_t pos = 0;
  const std::size_t end = text.size();
  for (;;) {
    while (pos < end && IsSeparator(text[pos])) ++pos;
    if (pos == end) break;

    std::string arg;
    bool in_quotes = false;
    while (pos < end) {
      std::size_t backslashes = 0;
      while (pos < end && text[pos] == '\\') {
        ++backslashes;
        ++pos;
      }
      if (pos < end && text[pos] == '"') {
        arg.append(backslashes / 2, '\\');
        if (backslashes % 2 == 1) {
          arg += '"';
        } else if (in_quotes && pos + 1 < end && text[pos + 1] == '"') {
          // "" inside a group: one literal quote, the group goes on.
          arg += '"';
          ++pos;
        } else {
          in_quotes = !in_quotes;
        }
        ++pos;
        continue;
      }
      arg.append(backslashes, '\\');
      if (pos == end || (!in_quotes && IsSeparator(text[pos]))) break;
      arg += text[pos];
      ++pos;
    }
    args.push_back(std::move(arg));
  }
  return args;
}

}  // namespace tavrel
