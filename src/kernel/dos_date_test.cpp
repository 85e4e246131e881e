#include "kernel/dos_date.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace tavrel {
namespace {

// A moment packed into a record's words, the words themselves, and the
// moment they give back (seconds even; the year from host_year when the
// date word cannot hold it).
TEST(DosDate, PacksAndReadsBackTheWords) {
  const struct {
    DateTime moment;
    std::uint16_t date;
    std::uint16_t time;
    std::optional<std::uint16_t> host_year;
    std::uint8_t second_read_back;
  } cases[] = {
      {{1991, 6, 14, 23, 5, 30}, 0x16CE, 0xB8AF, std::nullopt, 30},
      {{1980, 1, 1, 0, 0, 0}, 0x0021, 0x0000, std::nullopt, 0},
      {{2107, 12, 31, 23, 59, 59}, 0xFF9F, 0xBF7D, std::nullopt, 58},
      // A leap second still fits the seconds field.
      {{2016, 12, 31, 23, 59, 60}, 0x499F, 0xBF7E, std::nullopt, 60},
      // Years the word cannot hold: their bits are 0.
      {{1979, 12, 31, 12, 0, 0}, 0x019F, 0x6000, 1979, 0},
      {{2108, 1, 1, 0, 1, 2}, 0x0021, 0x0021, 2108, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.moment.year);
    SearchRecord record;
    record.host_year = 1234;  // left by an earlier entry
    SetEntryDateTime(record, c.moment);
    EXPECT_EQ(record.date, c.date);
    EXPECT_EQ(record.time, c.time);
    EXPECT_EQ(record.host_year, c.host_year);
    if (!c.host_year) {
      EXPECT_EQ(record.date,
                FatDate(c.moment.year, c.moment.month, c.moment.day));
      EXPECT_EQ(record.time,
                FatTime(c.moment.hour, c.moment.minute, c.moment.second));
    }

    const DateTime back = EntryDateTime(record);
    EXPECT_EQ(back.year, c.moment.year);
    EXPECT_EQ(back.month, c.moment.month);
    EXPECT_EQ(back.day, c.moment.day);
    EXPECT_EQ(back.hour, c.moment.hour);
    EXPECT_EQ(back.minute, c.moment.minute);
    EXPECT_EQ(back.second, c.second_read_back);
  }
}

TEST(DosDate, NoMomentGivesEmptyWords) {
  SearchRecord record;
  record.date = 0x16CE;
  record.time = 0xB8AF;
  record.host_year = 1975;
  SetEntryDateTime(record, std::nullopt);
  EXPECT_EQ(record.date, 0);
  EXPECT_EQ(record.time, 0);
  EXPECT_EQ(record.host_year, std::nullopt);
}

// The words as a DOS directory holds them are read field by field, even
// those no clock gives.
TEST(DosDate, ReadsEveryFieldAsItStands) {
  SearchRecord record;
  record.date = 0xFFFF;  // 2107, month 15, day 31
  record.time = 0xFFFF;  // hour 31, minute 63, 62 seconds
  const DateTime back = EntryDateTime(record);
  EXPECT_EQ(back.year, 2107);
  EXPECT_EQ(back.month, 15);
  EXPECT_EQ(back.day, 31);
  EXPECT_EQ(back.hour, 31);
  EXPECT_EQ(back.minute, 63);
  EXPECT_EQ(back.second, 62);
  record.date = 0;
  EXPECT_EQ(EntryDateTime(record).month, 0);
  EXPECT_EQ(EntryDateTime(record).year, 1980);
}

}  // namespace
}  // namespace tavrel
