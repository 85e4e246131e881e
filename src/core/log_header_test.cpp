#include "core/log_header.hpp"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

TEST(FormatDateTime, ZeroPaddedMonthDayYearAnd24HourTime) {
  EXPECT_EQ(FormatDateTime({1992, 2, 3, 9, 5, 7}).view(),
            "02-03-1992 09:05:07");
  EXPECT_EQ(FormatDateTime({2026, 12, 31, 23, 59, 59}).view(),
            "12-31-2026 23:59:59");
  EXPECT_EQ(FormatDateTime({980, 1, 1, 0, 0, 0}).view(), "01-01-0980 00:00:00");
}

}  // namespace
}  // namespace tavrel
