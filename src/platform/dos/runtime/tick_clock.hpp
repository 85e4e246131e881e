// The time of day from the BIOS timer tick count since midnight (0040:006Ch),
// which runs at 1,193,180 / 65,536 ticks a second.
#pragma once

#include <cstdint>

namespace tavrel::dos {

// The tick count at which the BIOS wraps the count at midnight.
inline constexpr std::uint32_t kTicksPerDay = 0x1800B0;

struct TimeOfDay {
  std::uint8_t hour = 0;
  std::uint8_t minute = 0;
  std::uint8_t second = 0;
};

// Seconds since midnight = ticks * 65,536 / 1,193,180, rounded down. A count
// at or past a whole day (the BIOS wraps it a moment late) is the day's
// last second.
TimeOfDay TimeOfDayFromTicks(std::uint32_t ticks);

// Milliseconds = ticks * 65,536,000 / 1,193,180, rounded down, modulo 2^32
// (a count of ticks over the days, for measuring time spans).
std::uint32_t MillisecondsFromTicks(std::uint32_t ticks);

}  // namespace tavrel::dos
