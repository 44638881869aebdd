// Eighths of a layout pixel, as the units module defines them, inline for the layout loops (and
// so that layout does not pull in the units module's tab-stop packing beside the tab module's).
#pragma once
#include <cstdint>

namespace layout {

// Negative values carry an offset of 7 so that FromEighths(ToEighths(n)) == n.
inline int32_t ToEighths(int32_t value) {
  const int64_t v = value >= 0 ? int64_t(value) * 8 : 1 - (1 - int64_t(value)) * 8;
  return static_cast<int32_t>(static_cast<uint32_t>(v));
}

inline int32_t FromEighths(int32_t value) {
  if (value >= 0) return (value & 4) ? value / 8 + 1 : value / 8;
  const int64_t y = 1 - int64_t(value);
  const int64_t q = y / 8;
  return static_cast<int32_t>((y & 4) ? -q : 1 - q);
}

}  // namespace layout
