// Layout keeps horizontal positions and font heights in eighths of a layout pixel. Inline for the
// layout loops, and on its own so that layout does not pull in the measurement units.
#pragma once
#include <cstdint>

// Negative values carry an offset of 7 so that FromEighths(ToEighths(n)) == n for every n.
inline int32_t ToEighths(int32_t value) {
  // Computed in 64 bits and wrapped like the 32-bit arithmetic it stands for.
  const int64_t v = value >= 0 ? int64_t(value) * 8 : 1 - (1 - int64_t(value)) * 8;
  return static_cast<int32_t>(static_cast<uint32_t>(v));
}

// Eighths back to whole units, halves up.
inline int32_t FromEighths(int32_t value) {
  if (value >= 0) return (value & 4) ? value / 8 + 1 : value / 8;
  const int64_t y = 1 - int64_t(value);
  const int64_t q = y / 8;
  return static_cast<int32_t>((y & 4) ? -q : 1 - q);
}
