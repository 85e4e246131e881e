// Text from outside the program as it may stand in a line.
//
// A line of the screen or the log ends with CR LF and nowhere else: a text
// that comes from outside (the command tail, a switch's text, a file name)
// could otherwise end a line early and pass what follows for lines of the
// program's own, such as a forged log entry. So each control character in
// such a text is shown as "?".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tavrel {

// Shows each control character (codes 0 to 31 and 127) of the `size` bytes
// at `text` as "?", in place; the tab too unless `tab_kept`.
void ShowControlCharacters(char* text, std::size_t size, bool tab_kept);

// Appends `text` to `line` with every control character (codes 0 to 31 and
// 127) but the tab shown as "?".
void AppendLineText(std::string_view text, std::string& line);

// The same, and the tab shown as "?" too: for text in a column whose width
// a tab would break.
void AppendColumnText(std::string_view text, std::string& line);

}  // namespace tavrel
