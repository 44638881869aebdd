/*
 * Holds the 17-entry standard text colour table and finds the entry nearest to an RGB value.
 */
#include "formats/rtf_reader_colors.h"

#include <cstdlib>

const TStandardColorRgb RtfStandardTextColors[17] = {
    {0, 0, 0},       {0, 0, 0},     {0, 0, 255},   {0, 255, 255}, {0, 255, 0},   {255, 0, 255},
    {255, 0, 0},     {255, 255, 0}, {255, 255, 255}, {0, 0, 128}, {0, 128, 128}, {0, 128, 0},
    {128, 0, 128},   {128, 0, 0},   {128, 128, 0}, {128, 128, 128}, {192, 192, 192},
};

int32_t NearestStandardColor(TStandardColorRgb rgb) {
  // Entry 0 is never a result, and only a strictly smaller distance wins. Example: (0,0,200) is 55
  // from entry 2 and 72 from entry 9, giving 2.
  int32_t best = 1, bestDistance = 1 << 30;
  for (int32_t i = 1; i <= 16; ++i) {
    const TStandardColorRgb& c = RtfStandardTextColors[i];
    const int32_t d = std::abs(c.R - rgb.R) + std::abs(c.G - rgb.G) + std::abs(c.B - rgb.B);
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return best;
}
