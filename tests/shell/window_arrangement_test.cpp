// Where the Window menu's cascade and tiles put the document windows.
#include "shell/main_window/window_arrangement.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowArrangement, CascadeStepsOnAndStartsAgainAtTheCornerBeforeTheLast200Pixels) {
  struct TCase {
    const char* Name;
    int Count;
    TPoint Area;
    std::vector<int32_t> Lefts;  // tops are the same: the step goes both ways
    int32_t Width, Height;
  };
  const TCase cases[] = {
      {"one window", 1, {800, 600}, {5}, 785, 585},
      {"three in a large area", 3, {800, 600}, {5, 35, 65}, 725, 525},
      // 60 + 200 stays below 300, 120 + 200 does not: the third starts at the corner again.
      {"the third starts again", 3, {300, 300}, {5, 65, 5}, 225, 225},
  };
  for (const TCase& c : cases) {
    // The 300-pixel area uses a 60-pixel step and the others use 30.
    const int32_t step = c.Area.X == 300 ? 60 : 30;
    // The size is the area less 15 less the largest offset: 800 - 15 - 60 = 725 for three windows,
    // and 300 - 15 - 60 = 225 when the third window starts over.
    const std::vector<TRect> rects = ArrangeWindowRects(TArrangeKind::Cascade, c.Count, c.Area, step);
    ASSERT_EQ(rects.size(), c.Lefts.size()) << c.Name;
    for (size_t i = 0; i < rects.size(); ++i) {
      EXPECT_EQ(rects[i].Left, c.Lefts[i]) << c.Name << " " << i;
      EXPECT_EQ(rects[i].Top, c.Lefts[i]) << c.Name << " " << i;
      EXPECT_EQ(rects[i].Width(), c.Width) << c.Name;
      EXPECT_EQ(rects[i].Height(), c.Height) << c.Name;
    }
    // The last cascade position is the last window's left edge without the 5-pixel margin.
    EXPECT_EQ(LastCascadePosition(c.Count, c.Area, step).X, c.Lefts.back() - 5) << c.Name;
  }
}

TEST(WindowArrangement, TilesStackOrStandSideBySideAndWrapWhenTooThin) {
  struct TCase {
    const char* Name;
    TArrangeKind Kind;
    int Count;
    std::vector<TRect> Rects;
  };
  const TCase cases[] = {
      {"horizontally: one above the other", TArrangeKind::TileHorizontally, 3,
       {{0, 0, 800, 200}, {0, 200, 800, 400}, {0, 400, 800, 600}}},
      {"vertically: side by side", TArrangeKind::TileVertically, 2, {{0, 0, 400, 600}, {400, 0, 800, 600}}},
      {"the last takes what the division leaves", TArrangeKind::TileVertically, 3,
       {{0, 0, 266, 600}, {266, 0, 532, 600}, {532, 0, 800, 600}}},
      // Seven rows of 85 pixels would be thinner than a window may be: two columns of six and one.
      {"wrapped into columns", TArrangeKind::TileHorizontally, 7,
       {{0, 0, 400, 100}, {0, 100, 400, 200}, {0, 200, 400, 300}, {0, 300, 400, 400}, {0, 400, 400, 500},
        {0, 500, 400, 600}, {400, 0, 800, 600}}},
  };
  for (const TCase& c : cases) {
    const std::vector<TRect> rects = ArrangeWindowRects(c.Kind, c.Count, {800, 600}, 30);
    ASSERT_EQ(rects.size(), c.Rects.size()) << c.Name;
    for (size_t i = 0; i < rects.size(); ++i) {
      EXPECT_EQ(rects[i], c.Rects[i]) << c.Name << " " << i << ": " << rects[i].Left << "," << rects[i].Top << ","
                                      << rects[i].Right << "," << rects[i].Bottom;
    }
  }
  // No windows gives no rectangles.
  EXPECT_TRUE(ArrangeWindowRects(TArrangeKind::TileVertically, 0, {800, 600}, 30).empty());
}

}  // namespace
