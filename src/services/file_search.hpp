// The file search services: how many files match a file specification, and
// the fixed-column entry of each of them in the slots of a MatchList.
//
// Both searches run inside the ServiceGuard: a device error never asks the
// user; the service returns with what it has. The two keep nothing between
// calls: a listing counts, makes its slots, then searches again to fill
// them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kernel/dos_types.hpp"
#include "services/match_list.hpp"
#include "services/service_layer.hpp"

namespace tavrel {

// The search attribute of both searches: ordinary, read-only, hidden,
// system and archive files; never a directory (nor "." and "..") nor the
// volume label.
inline constexpr std::uint8_t kFileSearchAttributes =
    kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive;

// The number of entries that match `spec`; 0 when none does and also when
// the search cannot be made (an empty or over-long specification, a path or
// drive that does not exist, a device error). The count is 32-bit: a host
// directory may hold more files than 16 bits can count.
std::uint32_t CountMatches(ServiceLayer& services, std::string_view spec);

// Searches for the list's element 0 and writes the k-th entry found over
// the k-th slot of a list fresh from Make, in the order the system gives
// them. Stops at the end of the search, at a device error (the slots
// written keep their entries, the others what they held), at a slot of
// fewer than kMatchEntryWidth characters, and after the last slot: files
// beyond it (more than were counted) are not listed.
void ListMatches(ServiceLayer& services, MatchList& list);

// Appends the entry for the file in `record`: its name in columns 1-13,
// its size right-justified in columns 14-21, a blank, the date as MM-DD-YY,
// a blank, the time as HH:MM on the 12-hour clock and "a" or "p": 37
// characters. A name of 13 or more characters is written whole with one
// blank after it, and a size of more than 8 digits whole; the later columns
// then move right for this entry. Date and time come from the record's bit
// fields as they are (a month of 0 shows "00"), the year from `host_year`
// when it is set.
void AppendMatchEntry(const SearchRecord& record, std::string& out);

}  // namespace tavrel
