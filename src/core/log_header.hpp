// The three lines that begin every log entry.
#pragma once

#include <string_view>

#include "core/run_state.hpp"
#include "kernel/dos_types.hpp"

namespace tavrel {

// The date and time line: "MM-DD-YYYY HH:MM:SS", zero-padded, 24-hour clock.
struct DateTimeText {
  char text[19];
  std::string_view view() const { return {text, sizeof(text)}; }
};
DateTimeText FormatDateTime(const DateTime& moment);

// Opens the log and writes the separator line, the date and time line and
// the command tail line. The screen copy and the log copy of the date and
// time line each take their own clock reading, the screen copy first.
void WriteLogHeader(RunContext& run, std::string_view log_file_name);

}  // namespace tavrel
