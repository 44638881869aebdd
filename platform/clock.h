// The system's clock. The engine reads the time only here, so that a test can set it.
#pragma once
#include <cstdint>
#include <functional>

namespace sysclock {

struct TClockServices {
  // Milliseconds of a clock that only goes forward (not the time of day); empty: the system's.
  // Left empty by the program: the system's clocks are the program's; tests set their own.
  std::function<int64_t()> MonotonicMilliseconds;
  // The time of day in seconds since 1970 (UTC); empty: the system's.
  // Left empty by the program: the system's clocks are the program's; tests set their own.
  std::function<int64_t()> SecondsSinceEpoch;
};
TClockServices& ClockServices();

// The field when it is set, otherwise the system's steady clock.
int64_t MonotonicMilliseconds();
// The field when it is set, otherwise the system's time of day.
int64_t SecondsSinceEpoch();

}  // namespace sysclock
