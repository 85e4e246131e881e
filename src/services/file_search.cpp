#include "services/file_search.hpp"

#include "kernel/dos_date.hpp"
#include "support/format_number.hpp"
#include "support/line_text.hpp"

namespace tavrel {
namespace {

constexpr std::size_t kNameColumns = 13;
constexpr std::size_t kSizeColumns = 8;

// Runs one guarded search for the files that match `spec`, handing each
// entry found to `take` until it answers false. The first failure of the
// search, or a critical error, ends it; false after a critical error.
template <typename Take>
bool SearchFiles(ServiceLayer& services, std::string_view spec, bool count_only,
                 Take take) {
  ServiceGuard guard(services);
  if (!ToPathText(services, spec)) return true;
  DirectorySearch& search = services.search;
  SearchRecord& record = services.SearchRecord;
  record.count_only = count_only;
  std::optional<DosError> result = guard.GuardedDosCall([&] {
    return search.FindFirst(services.PathBuffer, kFileSearchAttributes, record);
  });
  while (result == DosError::kNone && take(record)) {
    result = guard.GuardedDosCall([&] { return search.FindNext(record); });
  }
  // The record keeps the last entry found; a host kernel's open directory
  // is let go now rather than at the next search.
  record.state.reset();
  return result.has_value();
}

}  // namespace

std::uint32_t CountMatches(ServiceLayer& services, std::string_view spec) {
  std::uint32_t count = 0;
  const bool finished =
      SearchFiles(services, spec, true, [&count](const SearchRecord&) {
        ++count;
        return true;
      });
  // A search a critical error broke off counts nothing: a count of what
  // it saw before would promise entries the listing cannot show.
  return finished ? count : 0;
}

void ListMatches(ServiceLayer& services, MatchList& list) {
  std::string entry;
  SearchFiles(services, list.Spec(), false, [&](const SearchRecord& record) {
    const std::uint32_t slot = list.WrittenCount() + 1;
    // Past the last slot (the directory grew since the count) nothing is
    // written.
    if (slot > list.SlotCount() || list.SlotText().size() < kMatchEntryWidth) {
      return false;
    }
    entry.clear();
    AppendMatchEntry(record, entry);
    return list.WriteNext(entry);
  });
}

std::string NumberToText(std::int64_t value) {
  std::string text;
  AppendDecimal(text, value);
  return text;
}

void AppendMatchEntry(const SearchRecord& record, std::string& out) {
  // A host file name may hold control characters (DOS names never do); the
  // tab too would break the columns.
  AppendColumnText(record.name, out);
  out.append(
      record.name.size() < kNameColumns ? kNameColumns - record.name.size() : 1,
      ' ');
  const std::string size = NumberToText(record.size);
  if (size.size() < kSizeColumns) out.append(kSizeColumns - size.size(), ' ');
  out += size;

  out.push_back(' ');
  const DateTime stamp = EntryDateTime(record);
  AppendTwoDigits(out, stamp.month);
  out.push_back('-');
  AppendTwoDigits(out, stamp.day);
  out.push_back('-');
  AppendTwoDigits(out, stamp.year % 100);

  out.push_back(' ');
  unsigned clock_hour = stamp.hour >= 12 ? stamp.hour - 12u : stamp.hour;
  if (clock_hour == 0) clock_hour = 12;
  AppendTwoDigits(out, clock_hour);
  out.push_back(':');
  AppendTwoDigits(out, stamp.minute);
  out.push_back(stamp.hour >= 12 ? 'p' : 'a');
}

}  // namespace tavrel
