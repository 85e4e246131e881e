// The command tail and its words.
#pragma once

#include <cstddef>
#include <string_view>

#include "core/run_state.hpp"
#include "kernel/dos_types.hpp"

namespace tavrel {

// Splits the command tail into words at blanks and tabs (nothing else
// separates; quotes keep their place in the words), filling slots 1 to at
// most `max_args` of the list and setting `arg_count`. Each word remembers
// where it starts in the tail, and whether it starts inside a quoted span
// as the C runtime reads the tail (the opening quote counts as inside). A
// word past the last slot, and everything after it, is dropped.
void SplitCommandLine(std::string_view command_tail,
                      ArgumentList& argument_list, std::size_t max_args,
                      int& arg_count);

// Whether any word of the tail can be a switch: one holds a "/".
bool MayHoldSwitches(std::string_view command_tail);

// The number of words SplitCommandLine would find, at most `max_args`.
int CountWords(std::string_view command_tail, std::size_t max_args);

// The reading of switch words, in one place: which word is a switch
// (SwitchKey), which switch it is (KeyIs), and what it carries after its
// key (SwitchText, ListingSpecText, SwitchCommandText).

// The switch key of a word: its first two characters, when it is at least
// two characters long, holds a "/" somewhere and does not start inside a
// quoted span, and, where the system's paths begin with "/" (`limits`),
// is "/X:" and its text or "/X" alone (so "/root/backup" is text there);
// otherwise empty.
std::string_view SwitchKey(const Argument& word, const KernelLimits& limits);

// True when `key` is "/" and the upper-case letter `upper` in either case.
bool KeyIs(std::string_view key, char upper);

// What a switch word carries: the word from its fourth character on. The
// first two characters are the key and the third (normally ":") is dropped
// unseen, whatever it is: "/A:C" gives "C", "/Abc" gives "c". Empty for a
// word of 3 characters or fewer ("/E5", "/O:").
std::string_view SwitchText(std::string_view word);

// The file specification of a listing's word: its SwitchText, but a single
// character is no specification at all, so a word of 4 characters or fewer
// gives none ("/D:x" lists nothing; a one-character file name cannot be
// listed this way).
std::string_view ListingSpecText(std::string_view word);

// The command a run switch carries (/R, /N): the command tail from the
// word's third character, right after its key, to the end of the tail, so
// the words after the switch are the command's arguments; one ":" there is
// skipped ("/R:prog" and "/Rprog" both give "prog").
std::string_view SwitchCommandText(std::string_view command_tail,
                                   const Argument& word);

// The number of the first word that runs a child program (/R or /N): the
// words after it are the child's command line and never switches of this
// run. ArgCount + 1 when there is none.
int FirstChildCommandWord(const RunState& state, const KernelLimits& limits);

}  // namespace tavrel
