// One run of the program, from the banner to the exit status.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/dos_kernel.hpp"

namespace tavrel {

// Runs the program on a command tail as the system handed it over and
// returns the process's exit status (the low 8 bits of the exit level).
// Nothing in a run fails outright: a log that cannot be opened or written
// loses its copies of the lines, a screen that cannot be written loses
// its copies, and the run goes on with the same exit status (the error
// policy).
std::uint8_t RunTavrel(DosKernel& kernel, std::string_view command_tail);

}  // namespace tavrel
