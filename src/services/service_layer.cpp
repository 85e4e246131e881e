#include "services/service_layer.hpp"

namespace tavrel {

CriticalErrorAnswer CriticalErrorHandler(void* layer) {
  static_cast<GuardedLayer*>(layer)->critical_error_signal = true;
  return CriticalErrorAnswer::kIgnore;
}

ServiceGuard::ServiceGuard(GuardedLayer& layer)
    : layer_(layer), saved_(layer.process.GetCriticalErrorVector()) {
  layer_.process.SetCriticalErrorVector(
      CriticalErrorVector{&CriticalErrorHandler, &layer_});
  layer_.critical_error_signal = false;
}

ServiceGuard::~ServiceGuard() { layer_.process.SetCriticalErrorVector(saved_); }

bool ToPathText(ServiceLayer& services, std::string_view text) {
  if (text.empty() || text.size() > services.limits.path_text) {
    return false;
  }
  services.PathBuffer.assign(text);
  return true;
}

bool RunEntrySearch(ServiceLayer& services, std::string_view spec,
                    std::uint8_t attributes, bool count_only,
                    bool (*take)(void* context, const SearchRecord& record),
                    void* context) {
  ServiceGuard guard(services);
  if (!ToPathText(services, spec)) return true;
  DirectorySearch& search = services.search;
  SearchRecord& record = services.SearchRecord;
  record.count_only = count_only;
  // Each answer is kept: the last one tells how the search ended.
  DosError& end = services.search_end;
  std::optional<DosError> result = guard.GuardedDosCall([&] {
    return end = search.FindFirst(services.PathBuffer, attributes, record);
  });
  // Every 256 entries (where the counter wraps) the progress hears of it:
  // it looks at the clock, which costs next to nothing beside the entries'
  // own system calls.
  std::uint8_t found = 0;
  while (result == DosError::kNone && take(context, record)) {
    if (++found == 0 && services.progress != nullptr) {
      services.progress->EntriesFound();
    }
    result =
        guard.GuardedDosCall([&] { return end = search.FindNext(record); });
  }
  // A host kernel's open directory is let go now, not held for the rest of
  // the run (a search that stops early) or until the next search.
  record.state.reset();
  return result.has_value();
}

}  // namespace tavrel
