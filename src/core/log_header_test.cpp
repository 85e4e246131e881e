#include "core/log_header.hpp"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

TEST(FormatDateTime, ZeroPaddedMonthDayYearAnd24HourTime) {
  EXPECT_EQ(FormatDateTime({1992, 2, 3, 9, 5, 7}), "02-03-1992 09:05:07");
  EXPECT_EQ(FormatDateTime({2026, 12, 31, 23, 59, 59}), "12-31-2026 23:59:59");
  EXPECT_EQ(FormatDateTime({980, 1, 1, 0, 0, 0}), "01-01-0980 00:00:00");
}

TEST(TimeOfDayFromTicks, SecondsRoundedDown) {
  const struct {
    std::uint32_t ticks;
    const char* time;
  } cases[] = {
      {0, "00:00:00"},       {18, "00:00:00"},     // 18 ticks are 0.989 s
      {19, "00:00:01"},      {65543, "00:59:59"},  // 3599.98 s
      {65544, "01:00:00"},                         // 3600.04 s
      {1573039, "23:59:59"},                       // the last tick of the day
  };
  for (const auto& c : cases) {
    DateTime moment;
    TimeOfDayFromTicks(c.ticks, moment);
    EXPECT_EQ(FormatDateTime(moment).substr(11), c.time) << c.ticks;
  }
}

}  // namespace
}  // namespace tavrel
