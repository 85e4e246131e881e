#include "core/log_header.hpp"

#include "support/format_number.hpp"

namespace tavrel {
namespace {

constexpr std::string_view kSeparator =
    "==============================================================="
    "================";
static_assert(kSeparator.size() == 79);

}  // namespace

DateTimeText FormatDateTime(const DateTime& moment) {
  // MM-DD-YYYY HH:MM:SS, formed in place.
  DateTimeText formed = {{'0', '0', '-', '0', '0', '-', '0', '0', '0', '0', ' ',
                          '0', '0', ':', '0', '0', ':', '0', '0'}};
  char* text = formed.text;
  const unsigned parts[] = {moment.month,       moment.day,  moment.year / 100u,
                            moment.year % 100u, moment.hour, moment.minute,
                            moment.second};
  const int at[] = {0, 3, 6, 8, 11, 14, 17};
  for (int i = 0; i < 7; ++i) {
    text[at[i]] = static_cast<char>('0' + parts[i] / 10 % 10);
    text[at[i] + 1] = static_cast<char>('0' + parts[i] % 10);
  }
  return formed;
}

void WriteLogHeader(RunContext& run, std::string_view log_file_name) {
  run.output.OpenLog(log_file_name);
  run.output.ReportLine({kSeparator});
  run.output.ShowLine({FormatDateTime(run.kernel.clock.ReadClock()).view()});
  run.output.LogLine({FormatDateTime(run.kernel.clock.ReadClock()).view()});
  run.output.ReportLine({OutsideText{run.state.CommandTail}});
}

}  // namespace tavrel
