// Integer rounding rules that callers must not mix up: RoundTiesToEven (an exact half goes to the
// even neighbour) and MulDiv (64-bit product, an exact half goes away from zero). The document
// engine's half-up conversions are a third rule and live with the engine.
#pragma once
#include <cmath>
#include <cstdint>
#include <limits>

// The nearest integer, an exact half going to the even neighbour (1.5 -> 2, 2.5 -> 2, -2.5 -> -2).
// Long double keeps the 64-bit mantissa that the stored values were computed with.
inline int64_t RoundTiesToEven(long double x) {
  const long double f = std::floor(x);
  const long double diff = x - f;
  long double r;
  if (diff > 0.5L)
    r = f + 1;
  else if (diff < 0.5L)
    r = f;
  else
    r = (std::fmod(f, 2.0L) == 0) ? f : f + 1;
  return static_cast<int64_t>(r);
}

// A x B / C with a 64-bit intermediate, rounded half away from zero. -1 when C is 0 or the result
// does not fit in 32 bits, as the system call reports it.
inline int32_t MulDiv(int32_t a, int32_t b, int32_t c) {
  if (c == 0) return -1;
  const int64_t product = static_cast<int64_t>(a) * b;
  const int64_t divisor = c;
  const int64_t half = (divisor < 0 ? -divisor : divisor) / 2;
  // Half the divisor pushes the product away from zero; the division then truncates towards zero.
  const int64_t q = (product < 0 ? product - half : product + half) / divisor;
  if (q > std::numeric_limits<int32_t>::max() || q < std::numeric_limits<int32_t>::min()) return -1;
  return static_cast<int32_t>(q);
}
