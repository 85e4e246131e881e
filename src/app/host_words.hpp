// The words the POSIX and Windows programs answer by their systems'
// conventions, beyond the usage text: `--version` and the end of `--help`.
#pragma once

#include "app/program_run.hpp"
#include "kernel/dos_types.hpp"

namespace tavrel {

// The texts of a host whose kernel has `limits`: the version in the GNU
// form (name and version, copyright, licence, no warranty) and the lines
// that `--help` and `/?` add after the usage text (these words, how a
// switch is written there, where to report bugs).
HostWords HostWordsFor(const KernelLimits& limits);

}  // namespace tavrel
