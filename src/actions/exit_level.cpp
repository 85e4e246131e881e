#include "actions/exit_level.hpp"

#include <optional>
#include <string_view>

#include "actions/parse_number.hpp"

namespace tavrel {

void SetExitLevel(RunContext& run, int index) {
  // The first two characters are the key and the third (normally ":") is
  // skipped unseen; the number starts at the fourth.
  const std::string_view word = run.state.ArgumentList.Word(index);
  const std::string_view number_text =
      word.size() > 3 ? word.substr(3) : std::string_view();
  const std::optional<int> level =
      ExitLevelFromNumber(ParseNumber(number_text));
  // A value out of range is dropped and the level from earlier words stays.
  if (level) run.state.ExitLevel = static_cast<std::int16_t>(*level);
}

}  // namespace tavrel
