// The clock role: the date and time of day, and the time that passes.
#pragma once

#include <cstdint>

#include "kernel/dos_types.hpp"

namespace tavrel {

class Clock {
 public:
  // The local date and time of day, to the whole second, in one reading.
  virtual DateTime ReadClock() = 0;
  // A count of milliseconds that only moves on, for bounded waits (DOS: the
  // BIOS tick count, about 55 ms a tick). It may wrap: only the difference
  // of two readings counts.
  virtual std::uint32_t MonotonicMilliseconds() = 0;
  // Waits about `milliseconds`, giving the processor away where the system
  // can; at least until MonotonicMilliseconds has moved on.
  virtual void Pause(std::uint32_t milliseconds) = 0;

 protected:
  ~Clock() = default;
};

}  // namespace tavrel
