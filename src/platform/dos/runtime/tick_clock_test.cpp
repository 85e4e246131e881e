#include "platform/dos/runtime/tick_clock.hpp"

#include <gtest/gtest.h>

namespace tavrel::dos {
namespace {

struct TickCase {
  std::uint32_t ticks;
  int hour, minute, second;
};

TEST(TickClockTest, SecondsAreRoundedDownAndTheDayEndsAt235959) {
  const TickCase cases[] = {
      {0, 0, 0, 0},
      {18, 0, 0, 0},  // 0.989 s
      {19, 0, 0, 1},  // 1.044 s
      {1092, 0, 0, 59},
      {1093, 0, 1, 0},  // 60.03 s
      {65543, 0, 59, 59},
      {65544, 1, 0, 0},  // 3600.0 s: the first tick past the hour
      {595479, 9, 5, 6},
      {595480, 9, 5, 7},  // the first tick of 09:05:07
      {0x1800AF, 23, 59, 59},
      // The BIOS wraps the count a moment after it reaches a day.
      {kTicksPerDay, 23, 59, 59},
      {0xFFFFFFFF, 23, 59, 59},
  };
  for (const TickCase& c : cases) {
    const TimeOfDay time = TimeOfDayFromTicks(c.ticks);
    EXPECT_EQ(time.hour, c.hour) << c.ticks;
    EXPECT_EQ(time.minute, c.minute) << c.ticks;
    EXPECT_EQ(time.second, c.second) << c.ticks;
  }
}

// The milliseconds of a count of ticks as the 64-bit product gives them,
// whatever the count, wrapping as it does.
TEST(TickClockTest, MillisecondsAreTheTicksScaledAndRoundedDown) {
  for (const std::uint32_t ticks :
       {0u, 1u, 18u, 19u, 298294u, 298295u, 298296u, 0x1800AFu, kTicksPerDay,
        2 * kTicksPerDay + 12345, 78187493u, 78187494u, 0xFFFFFFFFu}) {
    const auto expected =
        static_cast<std::uint32_t>(std::uint64_t{ticks} * 65536000 / 1193180);
    EXPECT_EQ(MillisecondsFromTicks(ticks), expected) << ticks;
  }
}

}  // namespace
}  // namespace tavrel::dos
