// The ruler's model: snapping and the scale. The drags on a real document window are
// tests/editor/ruler_test.cpp.
#include "editor/ruler.h"

#include <gtest/gtest.h>

#include "document/value_not_set.h"

namespace {

TEST(RulerSnapTest, SnapsToHalfASubdivisionAndHoldsNearTheOldValue) {
  struct TCase {
    uint8_t Unit;
    int32_t Value, Old, Expected;
  };
  const TCase cases[] = {
      // Inches: a grid of 1/16 inch = 90 twips.
      {1, 100, ValueNotSet, 90},
      {1, 140, ValueNotSet, 180},
      {1, -100, ValueNotSet, -90},
      {1, 0, ValueNotSet, 0},
      {1, 100, 95, 95},    // nearer the old value than the grid point
      {1, 100, 120, 90},   // the grid point is nearer
      // Centimetres: 1/8 cm = 70.87 twips.
      {0, 567, ValueNotSet, 567},
      {0, 100, ValueNotSet, 71},
      {0, -30, ValueNotSet, 0},
      // Points: 3 points = 60 twips; picas: half a pica = 120 twips.
      {2, 89, ValueNotSet, 60},
      {2, 91, ValueNotSet, 120},
      {3, 170, ValueNotSet, 120},
      {3, 190, ValueNotSet, 240},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(RulerSnap(c.Value, c.Old, c.Unit), c.Expected) << int(c.Unit) << " " << c.Value << " " << c.Old;
}

TEST(RulerScaleTest, NumbersAndSubdivisionsThinOutAtSmallZooms) {
  struct TCase {
    uint8_t Unit;
    int32_t Dpi;
    int32_t Step, Subdivisions;
  };
  const TCase cases[] = {
      {0, 96, 100, 4},  // 1 cm = 37.8 px, a quarter 9.4 px
      {0, 48, 100, 2},  // a quarter cm = 4.7 px: two parts
      {0, 24, 200, 1},  // 1 cm = 9.4 px: numbers every 2 cm, halves of 4.7 px dropped to one part
      {0, 10, 800, 1},  // 4 cm = 15.7 px is still below 16
      {1, 96, 100, 8},
      {1, 48, 100, 8},  // an eighth of an inch = 6 px is enough
      {1, 40, 100, 4},
      {2, 96, 3600, 6},
      {3, 96, 600, 6},
  };
  for (const TCase& c : cases) {
    const TRulerScale s = ComputeRulerScale(c.Unit, c.Dpi);
    EXPECT_EQ(s.Step, c.Step) << int(c.Unit) << " at " << c.Dpi;
    EXPECT_EQ(s.Subdivisions, c.Subdivisions) << int(c.Unit) << " at " << c.Dpi;
  }
}

}  // namespace
