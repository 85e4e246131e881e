#include "actions/exit_level.hpp"

#include <optional>
#include <string_view>

#include "actions/parse_number.hpp"
#include "core/command_line.hpp"

namespace tavrel {

void SetExitLevel(RunContext& run, int index) {
  const std::string_view number_text =
      SwitchText(run.state.ArgumentList.Word(index));
  const std::optional<int> level =
      ExitLevelFromNumber(ParseNumber(number_text));
  // A value out of range is dropped and the level from earlier words stays.
  if (level) run.state.ExitLevel = static_cast<std::int16_t>(*level);
}

}  // namespace tavrel
