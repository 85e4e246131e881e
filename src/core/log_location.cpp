#include "core/log_location.hpp"

namespace tavrel {

void ApplyLogLocation(RunContext& run) { static_cast<void>(run); }

}  // namespace tavrel
