#include "app/host_words.hpp"

namespace tavrel {
namespace {

constexpr std::string_view kVersion =
    "tavrel " TAVREL_VERSION
    "\n"
    "Copyright (C) " TAVREL_RELEASE_YEAR
    " The TAVREL developers\n"
    "License MIT <https://spdx.org/licenses/MIT.html>: you are free to "
    "change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

// How a switch is written where paths begin with "/".
constexpr std::string_view kSwitchForm =
    "A switch is /X:text or /X alone; other words, /root/backup among them, "
    "are text.\n";

constexpr std::string_view kHelp =
    "--help or /? alone shows this text; --version the version and "
    "licence.\n"
    "Report bugs to: " TAVREL_BUG_ADDRESS "\n";

}  // namespace

HostWords HostWordsFor(const KernelLimits& limits) {
  return HostWords{
      .version = kVersion,
      .switch_form = limits.paths_begin_with_slash ? kSwitchForm : "",
      .help = kHelp};
}

}  // namespace tavrel
