// The marker of a format slot left open: not set, untouched or mixed; "none" in an index.
#pragma once
#include <cstdint>

inline constexpr int32_t ValueNotSet = INT32_MIN;  // hexadecimal 80000000

// A format slot's value with an open slot read as 0.
inline constexpr int32_t Slot(int32_t v) { return v == ValueNotSet ? 0 : v; }
