// Small helpers shared by the document engine's own files; nothing outside document/ includes this.
#pragma once
#include <cstdint>
#include <cstring>

#include "document/value_not_set.h"

// End of the run of character bytes (up to the next tag's zero byte) that starts at P, looked for
// up to Len.
inline int32_t RunEnd(const uint8_t* t, int32_t p, int32_t len) {
  const void* z = std::memchr(t + p, 0, static_cast<size_t>(len - p));
  return z ? static_cast<int32_t>(static_cast<const uint8_t*>(z) - t) : len;
}
