#include "testing/whole_run.hpp"

#include <algorithm>

namespace tavrel {
namespace {

std::vector<std::string> DropFront(std::vector<std::string> lines,
                                   std::size_t count) {
  lines.erase(lines.begin(),
              lines.begin() +
                  static_cast<std::ptrdiff_t>(std::min(count, lines.size())));
  return lines;
}

}  // namespace

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t end = text.find("\r\n");
    lines.emplace_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 2);
  }
  return lines;
}

std::uint8_t RunTavrel(FakeKernel& machine, std::string_view command_tail,
                       const HostWords* host_words) {
  return RunTavrel(machine.Roles(), machine.trouble_record(), command_tail,
                   host_words);
}

WholeRun RunWhole(FakeKernel& kernel, std::string_view command_tail) {
  WholeRun run;
  run.exit_code = RunTavrel(kernel, command_tail);
  run.screen = DropFront(SplitLines(kernel.screen()), 4);
  run.log = DropFront(
      SplitLines(kernel.FileContent("C:\\TAVREL.LOG").value_or("")), 3);
  return run;
}

}  // namespace tavrel
