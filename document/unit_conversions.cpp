/*
 * Converts lengths between twips, pixels, zoom percentages and font heights on 64-bit products, so
 * a twip value times a dpi or a percentage cannot overflow before the single division, and rounds
 * by comparing the remainder with half the divisor.
 */
#include "document/unit_conversions.h"

#include <cstdlib>

#include "foundation/int_math.h"

namespace units {
namespace {
// Example: 1000 twips at 96 dpi gives 96000 / 1440 = 66 remainder 960, and 1920 >= 1440, so 67.
// With a negative product, C++ gives a remainder of zero or less, so the test fails and the
// quotient truncates toward zero.
int32_t HalfUp(int64_t product, int64_t divisor) {
  const int64_t q = product / divisor;
  const int64_t r = product % divisor;
  return static_cast<int32_t>(r * 2 >= divisor ? q + 1 : q);
}
}  // namespace

int32_t TwipsToPixels(int32_t twips, int32_t dpi) { return HalfUp(static_cast<int64_t>(twips) * dpi, 1440); }

int32_t ScaledTwipsToPixels(int32_t twips, int32_t percent, int32_t dpi) {
  const int64_t p = static_cast<int64_t>(twips) * percent * dpi;
  const int64_t q = p / 144000;
  // 71999 is one less than half of 144000, so a remainder of 72000 or more rounds up.
  return static_cast<int32_t>(p % 144000 > 71999 ? q + 1 : q);
}

int32_t Zoom(int32_t value, int32_t percent) {
  if (percent == 100) return value;
  return HalfUp(static_cast<int64_t>(value) * percent, 100);
}

int32_t FontHeight(int32_t halfPoints, int32_t dpi) {
  const int64_t p = static_cast<int64_t>(halfPoints) * dpi;
  // The magnitude is rounded, so positive and negative sizes round alike. Example: 24 half-points
  // at 96 dpi is 2304 / 144 = 16, so the result is -16.
  int64_t mag = std::llabs(p) / 144;
  if (std::llabs(p) % 144 > 71) ++mag;
  return static_cast<int32_t>(p < 0 ? mag : -mag);
}

int32_t MulDiv(int32_t number, int32_t numerator, int32_t denominator) {
  return ::MulDiv(number, numerator, denominator);
}

}  // namespace units
