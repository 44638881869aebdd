/*
 * Routes every clock reading through one shared set of optional overrides. Each reader calls its
 * override when one is set, and otherwise reads the system clock.
 */
#include "platform/clock.h"

#include <chrono>
#include <ctime>

namespace sysclock {

TClockServices& ClockServices() {
  // Built on the first call and shared by every caller, so values a test assigns here are seen by
  // both readers below.
  static TClockServices services;
  return services;
}

int64_t MonotonicMilliseconds() {
  if (const auto& now = ClockServices().MonotonicMilliseconds) return now();
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int64_t SecondsSinceEpoch() {
  if (const auto& now = ClockServices().SecondsSinceEpoch) return now();
  return static_cast<int64_t>(std::time(nullptr));
}

}  // namespace sysclock
