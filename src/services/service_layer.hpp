// The shared support of the DOS service layer.
//
// Every guarded service runs inside a ServiceGuard: while it is in force a
// device error (drive not ready, no medium, unreadable disk) never brings up
// the system's abort/retry/fail question; the CriticalErrorHandler notes it
// and the service gives up its remaining steps and returns its failure
// result. No service shows a message or raises an error of its own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "kernel/directory_search.hpp"
#include "kernel/dos_types.hpp"
#include "kernel/drives.hpp"
#include "kernel/host_paths.hpp"
#include "kernel/kernel_roles.hpp"
#include "kernel/process.hpp"

namespace tavrel {

// What the calls of a guarded layer share: the process whose critical-error
// vector a ServiceGuard sets, and the signal its handler raises.
struct GuardedLayer {
  explicit GuardedLayer(Process& guarded_process) : process(guarded_process) {}
  GuardedLayer(const GuardedLayer&) = delete;
  GuardedLayer& operator=(const GuardedLayer&) = delete;

  Process& process;
  // Set by the CriticalErrorHandler, cleared once a guarded call acted on it.
  bool critical_error_signal = false;
};

// Told every few hundred entries of a directory search, so that lines
// that wait meanwhile (the log's) still go out on time.
class SearchProgress {
 public:
  virtual void EntriesFound() = 0;

 protected:
  ~SearchProgress() = default;
};

// The data the services share, one instance for the whole program: the
// kernel's roles they call, its limits, and the buffers of their calls.
struct ServiceLayer : GuardedLayer {
  explicit ServiceLayer(const KernelRoles& kernel)
      : GuardedLayer(kernel.process),
        drives(kernel.drives),
        search(kernel.search),
        host_paths(kernel.host_paths),
        limits(kernel.limits) {}

  Drives& drives;
  DirectorySearch& search;
  HostPaths* host_paths;  // null where the kernel has no host paths
  const KernelLimits limits;
  // The path last handed to the system by ToPathText, or the last result of
  // GetCurrentDirectory; valid until the next service call.
  std::string PathBuffer;
  // The find-data record of the searches; keeps the last entry found.
  tavrel::SearchRecord SearchRecord;
  // Told of a search's progress; none when null.
  SearchProgress* progress = nullptr;
  // The system's last answer in the last search: kNoMoreFiles or
  // kFileNotFound when it ran out of entries, kNone when its taker stopped
  // it, else why it failed; for a word to the user of why nothing was
  // found.
  DosError search_end = DosError::kNone;
};

// The handler the guard installs (its context the GuardedLayer): notes the
// error and tells the system to ignore it, so the call returns to the
// service instead of asking the user. (The DOS kernel gives DOS an answer of
// its own rule, Fail where DOS allows it; the service acts on the note alone
// either way.)
CriticalErrorAnswer CriticalErrorHandler(void* layer);

// Scope of one guarded service. Entering saves the installed critical-error
// handler, installs CriticalErrorHandler and clears the signal; leaving puts
// the saved handler back, on every way out of the service.
class ServiceGuard {
 public:
  explicit ServiceGuard(GuardedLayer& layer);
  ~ServiceGuard();
  ServiceGuard(const ServiceGuard&) = delete;
  ServiceGuard& operator=(const ServiceGuard&) = delete;

  // Makes one system call inside the guard. After a call that raised a
  // critical error the signal is cleared and the result is empty: the
  // service then returns its failure result at once, whatever the call
  // seemed to give (an ignored error may leave it looking successful).
  template <typename Call>
  auto GuardedDosCall(Call&& call) -> std::optional<decltype(call())> {
    auto result = std::forward<Call>(call)();
    if (layer_.critical_error_signal) {
      layer_.critical_error_signal = false;
      return std::nullopt;
    }
    return result;
  }

 private:
  GuardedLayer& layer_;
  CriticalErrorVector saved_;
};

// Copies a path into the PathBuffer for the system, byte for byte. Refuses
// (false, nothing copied) an empty text and one longer than the kernel's
// path limit.
bool ToPathText(ServiceLayer& services, std::string_view text);

// The loop of ForEachEntry, one copy for every kind of `take`: it calls
// `take(context, record)` for each entry.
bool RunEntrySearch(ServiceLayer& services, std::string_view spec,
                    std::uint8_t attributes, bool count_only,
                    bool (*take)(void* context, const SearchRecord& record),
                    void* context);

// Runs one guarded directory search for the entries that match `spec` and
// the attribute mask, with the record's `count_only` as given, handing each
// entry found to `take` until it answers false; the services' progress
// hears of every few hundred entries. The first failure of the
// search, or a critical error, ends it; a specification that ToPathText
// refuses finds nothing. False after a critical error (what was handed on
// before it is not the whole search), true otherwise. The record keeps the
// last entry found; the kernel's search state in it is let go.
template <typename Take>
bool ForEachEntry(ServiceLayer& services, std::string_view spec,
                  std::uint8_t attributes, bool count_only, Take take) {
  return RunEntrySearch(
      services, spec, attributes, count_only,
      [](void* context, const SearchRecord& record) -> bool {
        return (*static_cast<Take*>(context))(record);
      },
      &take);
}

}  // namespace tavrel
