// The date and time words of a FAT directory entry, packed and read back.
//
// The date word holds the year less 1980 in bits 15-9, the month in bits
// 8-5 and the day in bits 4-0; the time word the hour in bits 15-11, the
// minute in bits 10-5 and the seconds halved in bits 4-0.
#pragma once

#include <cstdint>
#include <optional>

#include "kernel/dos_types.hpp"

namespace tavrel {

// The years the date word can hold.
inline constexpr int kFirstFatYear = 1980;
inline constexpr int kLastFatYear = 2107;

// The date word of a day from kFirstFatYear to kLastFatYear.
constexpr std::uint16_t FatDate(int year, int month, int day) {
  return static_cast<std::uint16_t>(((year - kFirstFatYear) << 9) |
                                    (month << 5) | day);
}

// The time word of a time of day; an odd second counts as the one before.
constexpr std::uint16_t FatTime(int hour, int minute, int second) {
  return static_cast<std::uint16_t>((hour << 11) | (minute << 5) |
                                    (second / 2));
}

// Sets the record's date and time words to a moment of a host's clock. A
// year the date word cannot hold goes to `host_year`, the year bits then
// 0; without a moment (the host could not say) both words are 0 and there
// is no host year.
inline void SetEntryDateTime(SearchRecord& record,
                             const std::optional<DateTime>& moment) {
  record.date = 0;
  record.time = 0;
  record.host_year.reset();
  if (!moment) return;
  int year = moment->year;
  if (year < kFirstFatYear || year > kLastFatYear) {
    record.host_year = moment->year;
    year = kFirstFatYear;
  }
  record.date = FatDate(year, moment->month, moment->day);
  record.time = FatTime(moment->hour, moment->minute, moment->second);
}

// The date and time a record's words give, the year from `host_year` when
// it is set. Each field is read as it stands (a month of 0 stays 0); the
// seconds are even.
inline DateTime EntryDateTime(const SearchRecord& record) {
  DateTime moment;
  moment.year =
      record.host_year
          ? *record.host_year
          : static_cast<std::uint16_t>(kFirstFatYear + (record.date >> 9));
  moment.month = static_cast<std::uint8_t>((record.date >> 5) & 0x0F);
  moment.day = static_cast<std::uint8_t>(record.date & 0x1F);
  moment.hour = static_cast<std::uint8_t>(record.time >> 11);
  moment.minute = static_cast<std::uint8_t>((record.time >> 5) & 0x3F);
  moment.second = static_cast<std::uint8_t>((record.time & 0x1F) * 2);
  return moment;
}

}  // namespace tavrel
