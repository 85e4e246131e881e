// Argument vectors and the single argument text a DOS program sees.
//
// A host that hands the program an argument vector has to turn it into one
// command tail, and a child program started with a DOS-style argument text
// has to be given an argument vector again. Both directions follow the
// splitting rules of the Windows/DOS C runtime, as support/argument_reader.hpp
// reads them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// Joins `args` with single blanks into the text that SplitArgumentText splits
// back into exactly `args`. An argument that is empty or holds a blank or a
// tab is written in double quotes; a double quote in an argument is written
// as \", with the backslashes just before it doubled (and, in quotes, those
// before the closing quote). So an argument with a quote but no blank or
// tab is written without quotes around it (a\"b typed gives a\\\"b), and
// does not start inside a quoted span. Any other argument is written
// unchanged byte for byte, backslashes included. The text never starts with
// a blank or a tab.
std::string JoinArguments(const std::vector<std::string_view>& args);

// One word read by the C-runtime rules (quotes and their escapes resolved),
// with its blanks and tabs kept: a child's program name as typed. A text
// without a double quote comes back unchanged.
std::string ReadArgumentWord(std::string_view text);

// A command text of /R or /N as the hosts take it apart: the program name
// up to the first blank, and the argument text after that blank; or, for
// a text that begins with a double quote, the name up to the closing one
// (the quotes are not part of it: a name with a blank, as under
// "C:\Program Files"), and the argument text after that quote and a blank
// that follows it. A quote never closed ends the name at the end.
struct HostCommand {
  std::string_view program_name;
  std::string_view argument_text;
};
HostCommand SplitHostCommand(std::string_view command_text);

// Splits an argument text into arguments by the C-runtime rules above.
// An empty text, or one of blanks and tabs only, gives no arguments.
std::vector<std::string> SplitArgumentText(std::string_view text);

}  // namespace tavrel
