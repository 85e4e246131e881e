// The date and time line of a log entry, which the real clock makes
// different in every run: end-to-end tests recognise it by its form.
#pragma once

#include <cstddef>
#include <string_view>

namespace tavrel {

// True for a line of the form "MM-DD-YYYY HH:MM:SS" (digits and the
// separators in their places; the values are not checked).
inline bool IsDateLine(std::string_view line) {
  constexpr std::string_view kForm = "00-00-0000 00:00:00";
  if (line.size() != kForm.size()) return false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const bool digit = line[i] >= '0' && line[i] <= '9';
    if ((kForm[i] == '0') != digit) return false;
    if (!digit && line[i] != kForm[i]) return false;
  }
  return true;
}

}  // namespace tavrel
