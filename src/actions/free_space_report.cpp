#include "actions/free_space_report.hpp"

#include <string_view>

#include "core/command_line.hpp"
#include "services/free_space.hpp"

namespace tavrel {

void ReportFreeSpace(RunContext& run, int index) {
  const std::string_view drive_text =
      SwitchText(run.state.ArgumentList.Word(index));
  const std::int64_t free_bytes = GetFreeSpace(run.services, drive_text);
  run.output.ReportLine({"Disk space :", free_bytes,
                         " bytes available on drive", " ",
                         OutsideText{drive_text}});
}

}  // namespace tavrel
