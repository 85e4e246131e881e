#include "support/line_text.hpp"

namespace tavrel {
namespace {

void AppendShown(std::string_view text, bool tab_kept, std::string& line) {
  // One append, then the control characters marked in place.
  const std::size_t from = line.size();
  line.append(text);
  ShowControlCharacters(line.data() + from, text.size(), tab_kept);
}

}  // namespace

void ShowControlCharacters(char* text, std::size_t size, bool tab_kept) {
  for (char* at = text; at != text + size; ++at) {
    const auto code = static_cast<unsigned char>(*at);
    const bool control = code < 0x20 || code == 0x7F;
    if (control && !(tab_kept && *at == '\t')) *at = '?';
  }
}

void AppendLineText(std::string_view text, std::string& line) {
  AppendShown(text, /*tab_kept=*/true, line);
}

void AppendColumnText(std::string_view text, std::string& line) {
  AppendShown(text, /*tab_kept=*/false, line);
}

}  // namespace tavrel
