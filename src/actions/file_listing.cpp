#include "actions/file_listing.hpp"

#include <cstdint>
#include <string_view>

#include "core/command_line.hpp"
#include "core/output.hpp"
#include "services/file_search.hpp"
#include "services/match_list.hpp"

namespace tavrel {

void ReportMatchingFiles(RunContext& run, int index) {
  const std::string_view spec =
      ListingSpecText(run.state.ArgumentList.Word(index));

  // Both searches are over before the first line, so the heading is
  // followed by exactly one line per slot, in the order the system gave;
  // a slot the listing did not fill is a line of blanks. The lines are
  // formed once, in place, and shown and logged from there. A listing the
  // memory cannot hold shows the entries that fitted and how many matches
  // it left out.
  const std::uint32_t count = CountMatches(run.services, spec);
  std::uint32_t left_out = count;
  run.output.ReportLinesInPlace(
      {"Files matching :", OutsideText{spec}},
      [&](LineBlock& lines) {
        MatchList list(lines);
        list.Make(spec, count);
        ListMatches(run.services, list);
        left_out = list.Finish();
      },
      [&] {
        if (left_out != 0) {
          run.output.ReportLine({"Files not listed :", left_out});
        }
      });
}

}  // namespace tavrel
