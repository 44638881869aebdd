// Length conversions between twips, layout pixels and zoomed device pixels.
// "Half up" adds one when the remainder is at least half the divisor; negative values never get
// there, so they truncate toward zero. Existing documents were laid out with exactly these rules.
#pragma once
#include <cstdint>

namespace units {

// T x Dpi / 1440, half up.
int32_t TwipsToPixels(int32_t twips, int32_t dpi);
// T x Percent x Dpi / 144000, rounded up when the remainder exceeds 71999 (object sizes).
int32_t ScaledTwipsToPixels(int32_t twips, int32_t percent, int32_t dpi);
// V x Percent / 100, half up; V unchanged at 100 %.
int32_t Zoom(int32_t value, int32_t percent);
// -(S x Dpi / 144), the magnitude rounded up when the remainder exceeds 71.
int32_t FontHeight(int32_t halfPoints, int32_t dpi);
// Rounded to the nearest, halves away from zero, on a 64-bit product; 0 divisor gives -1.
int32_t MulDiv(int32_t number, int32_t numerator, int32_t denominator);

}  // namespace units
