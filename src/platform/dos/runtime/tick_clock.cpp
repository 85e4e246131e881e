#include "platform/dos/runtime/tick_clock.hpp"

namespace tavrel::dos {

namespace {

// 65,536 / 1,193,180 is 16,384 / 298,295. The products pass 32 bits, so
// each scaling goes in steps whose products do not: with ticks = q * D + r,
// ticks * K / D = q * K + r * K / D, and so on for the rest (the 16-bit
// program has no 64-bit division of its own).
constexpr std::uint32_t kDivisor = 298295;

// Rounded down: x * (128 * 128) / kDivisor, for x below 2^25.
std::uint32_t TimesSixteenThousand(std::uint32_t x) {
  const std::uint32_t u = x * 128;
  return u / kDivisor * 128 + u % kDivisor * 128 / kDivisor;
}

}  // namespace

TimeOfDay TimeOfDayFromTicks(std::uint32_t ticks) {
  if (ticks >= kTicksPerDay) ticks = kTicksPerDay - 1;
  const std::uint32_t seconds = TimesSixteenThousand(ticks);
  TimeOfDay time;
  time.hour = static_cast<std::uint8_t>(seconds / 3600);
  time.minute = static_cast<std::uint8_t>(seconds / 60 % 60);
  time.second = static_cast<std::uint8_t>(seconds % 60);
  return time;
}

std::uint32_t MillisecondsFromTicks(std::uint32_t ticks) {
  // ticks * 16,384,000 / kDivisor, with 16,384,000 = 1,024 * 128 * 125.
  const std::uint32_t whole = ticks / kDivisor * 16384000;
  const std::uint32_t u = ticks % kDivisor * 1024;
  const std::uint32_t b = u % kDivisor * 128;
  return whole + u / kDivisor * 16000 + b / kDivisor * 125 +
         b % kDivisor * 125 / kDivisor;
}

}  // namespace tavrel::dos
