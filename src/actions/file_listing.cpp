#include "actions/file_listing.hpp"

#include <cstdint>
#include <string_view>

#include "dos/file_search.hpp"
#include "dos/match_list.hpp"

namespace tavrel {

void ReportMatchingFiles(RunContext& run, int index) {
  // The specification starts at the fourth character; the third (the
  // separator, normally ":") is dropped whatever it is.
  const std::string_view word = run.state.ArgumentList.Word(index);
  const std::string_view spec =
      word.size() >= 5 ? word.substr(3) : std::string_view();

  // Both searches are over before the first line, so the heading is
  // followed by exactly one line per slot, in the order the system gave;
  // a slot the listing did not fill is a line of blanks. A listing too
  // large for the list's memory budget shows the entries that fitted.
  const std::uint32_t count = CountMatches(run.services, spec);
  MatchList list;
  list.Make(spec, count);
  ListMatches(run.services, list);

  run.output.ReportLine({"Files matching :", OutsideText{list.Spec()}});
  for (std::uint32_t slot = 1; slot <= list.SlotCount(); ++slot) {
    run.output.ReportLine({list.Slot(slot)});
  }
}

}  // namespace tavrel
