#include "services/file_search.hpp"

#include "kernel/dos_date.hpp"
#include "support/format_number.hpp"
#include "support/line_text.hpp"

namespace tavrel {
namespace {

constexpr std::size_t kNameColumns = 13;
constexpr std::size_t kSizeColumns = 8;

}  // namespace

std::uint32_t CountMatches(ServiceLayer& services, std::string_view spec) {
  std::uint32_t count = 0;
  const bool finished =
      ForEachEntry(services, spec, kFileSearchAttributes, /*count_only=*/true,
                   [&count](const SearchRecord&) {
                     ++count;
                     return true;
                   });
  // A search a critical error broke off counts nothing: a count of what
  // it saw before would promise entries the listing cannot show.
  return finished ? count : 0;
}

void ListMatches(ServiceLayer& services, MatchList& list) {
  std::string entry;
  auto write_next = [&](const SearchRecord& record) {
    const std::uint32_t slot = list.WrittenCount() + 1;
    // Past the last slot (the directory grew since the count) nothing is
    // written.
    if (slot > list.SlotCount() || list.SlotText().size() < kMatchEntryWidth) {
      return false;
    }
    entry.clear();
    AppendMatchEntry(record, entry);
    return list.WriteNext(entry);
  };
  ForEachEntry(services, list.Spec(), kFileSearchAttributes,
               /*count_only=*/false, write_next);
}

void AppendMatchEntry(const SearchRecord& record, std::string& out) {
  // A host file name may hold control characters (DOS names never do); the
  // tab too would break the columns.
  AppendColumnText(record.name, out);
  out.append(
      record.name.size() < kNameColumns ? kNameColumns - record.name.size() : 1,
      ' ');
  std::string size;
  AppendDecimal(size, record.size);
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
