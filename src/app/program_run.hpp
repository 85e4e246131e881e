// One run of the program, from the banner to the exit status.
#pragma once

#include <cstdint>
#include <string_view>

#include "kernel/kernel_roles.hpp"
#include "kernel/log_trouble_reporter.hpp"
#include "kernel/process.hpp"

namespace tavrel {

// The words a host's own tools answer by convention. Every program, DOS
// included, answers `/?` (the help switch of DOS and Windows) with the
// banner and the usage text when it stands alone on the tail, blanks and
// tabs around it aside. The POSIX and Windows programs hand in these texts:
// they also answer `--help` (the same) and `--version` standing alone, and
// their help goes on after an empty line. Each ends with status 0 without a
// log entry; any other tail is read as TAVREL words. A text holds whole
// lines, each ending in "\n".
struct HostWords {
  // What `--version` shows, in place of the banner.
  std::string_view version;
  // How a switch is written on this host, where the usage text does not
  // say it all; else empty. Shown first after the usage text.
  std::string_view switch_form;
  // What follows it: the help's own words, where to report bugs.
  std::string_view help;
};

// Puts in force, from now on, the end that memory refused during a run
// gets (exit status 255, nothing written to any stream): for a main that
// allocates while it reads the command line, before RunTavrel is called.
// `process` is the kernel's that ends it.
void EndProcessWhenMemoryIsRefused(Process& process);

// Runs the program on a command tail as the system handed it over and
// returns the process's exit status (the low 8 bits of the exit level).
// `kernel` holds the system's roles; `reporter` tells the user of an entry
// that does not reach its log. Nothing in a run fails outright: a log that
// cannot be opened or written loses its copies of the lines, a screen that
// cannot be written loses its copies, and the run goes on with the same
// exit status (the error policy).
std::uint8_t RunTavrel(const KernelRoles& kernel, LogTroubleReporter& reporter,
                       std::string_view command_tail,
                       const HostWords* host_words = nullptr);

}  // namespace tavrel
