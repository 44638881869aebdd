// A colour in the stored layout 0x00BBGGRR, shared by the canvas and the bitmaps.
#pragma once
#include <cstdint>

using TColorRef = uint32_t;
constexpr TColorRef RGBColor(uint8_t r, uint8_t g, uint8_t b) {
  return TColorRef(r) | (TColorRef(g) << 8) | (TColorRef(b) << 16);
}
constexpr uint8_t RedOf(TColorRef c) { return uint8_t(c); }
constexpr uint8_t GreenOf(TColorRef c) { return uint8_t(c >> 8); }
constexpr uint8_t BlueOf(TColorRef c) { return uint8_t(c >> 16); }
