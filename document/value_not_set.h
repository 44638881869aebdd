// The marker of a format slot left open: not set, untouched or mixed; "none" in an index.
#pragma once
#include <cstdint>

inline constexpr int32_t ValueNotSet = INT32_MIN;  // hexadecimal 80000000
