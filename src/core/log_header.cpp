#include "core/log_header.hpp"

#include "support/format_number.hpp"

namespace tavrel {

std::string FormatDateTime(const DateTime& moment) {
  // MM-DD-YYYY HH:MM:SS, formed in place and copied once.
  char text[] = "00-00-0000 00:00:00";
  const unsigned parts[] = {moment.month,       moment.day,  moment.year / 100u,
                            moment.year % 100u, moment.hour, moment.minute,
                            moment.second};
  const int at[] = {0, 3, 6, 8, 11, 14, 17};
  for (int i = 0; i < 7; ++i) {
    text[at[i]] = static_cast<char>('0' + parts[i] / 10 % 10);
    text[at[i] + 1] = static_cast<char>('0' + parts[i] % 10);
  }
  return std::string(text, sizeof(text) - 1);
}

void WriteLogHeader(RunContext& run, std::string_view log_file_name) {
  run.output.OpenLog(log_file_name);
  run.output.ReportLine({std::string(79, '=')});
  run.output.ShowLine({FormatDateTime(run.kernel.clock.ReadClock())});
  run.output.LogLine({FormatDateTime(run.kernel.clock.ReadClock())});
  run.output.ReportLine({OutsideText{run.state.CommandTail}});
}

}  // namespace tavrel
