// The 16 standard text colours that colour slots index, and the nearest of them to an RGB value,
// for mapping RTF colour tables. Kept here until the colour manager provides the same.
#pragma once
#include <cstdint>

struct TStandardColorRgb {
  uint8_t R, G, B;
};

// Index 1..16 (index 0 is "automatic"): Black, Blue, Aqua, Lime, Fuchsia, Red, Yellow, White,
// Navy, Teal, Green, Purple, Maroon, Olive, Gray, Lightgray.
extern const TStandardColorRgb RtfStandardTextColors[17];

// The standard colour with the smallest sum of absolute component differences; the lower index
// wins a tie.
int32_t NearestStandardColor(TStandardColorRgb rgb);
