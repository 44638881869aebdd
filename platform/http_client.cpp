/*
 * Keeps the run's single HTTP services record and gives transfers their time, from the installed
 * clock or the system's.
 */
#include "platform/http_client.h"

#include <chrono>

THttpServices& HttpServices() {
  static THttpServices services;
  return services;
}

int64_t HttpSteadyMs() {
  // An empty std::function tests false, so only a clock set by tests replaces the steady clock.
  if (const auto& clock = HttpServices().SteadyMs) return clock();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
