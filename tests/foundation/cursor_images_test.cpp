// The document window's own cursors: every number has a drawing of its own with its hot spot on
// it, named as the cursor manager names them; other numbers are the platform's.
#include "foundation/cursor_images.h"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

TEST(CursorImages, EveryCursorHasADrawingOfItsOwn) {
  std::set<std::vector<uint32_t>> seen;
  for (int32_t n = 1; n <= CursorCount; ++n) {
    SCOPED_TRACE(std::string(CursorResourceName(n)));
    const TCursorShape c = MakeCursorShape(n);
    ASSERT_EQ(c.Image.Width, CursorImageSide);
    ASSERT_EQ(c.Image.Height, CursorImageSide);
    ASSERT_EQ(c.Image.Pixels.size(), size_t(CursorImageSide * CursorImageSide));
    EXPECT_TRUE(seen.insert(c.Image.Pixels).second) << "drawn like another cursor";
    ASSERT_GE(c.HotSpot.X, 0);
    ASSERT_GE(c.HotSpot.Y, 0);
    ASSERT_LT(c.HotSpot.X, CursorImageSide);
    ASSERT_LT(c.HotSpot.Y, CursorImageSide);
    // The hot spot is on the drawing, and the drawing has a white rim that shows on dark text.
    EXPECT_EQ(c.Image.Pixels[size_t(c.HotSpot.Y * CursorImageSide + c.HotSpot.X)] >> 24, 0xFFu);
    bool dark = false, light = false, clear = false;
    for (uint32_t p : c.Image.Pixels) {
      dark |= p == 0xFF000000u;
      light |= p == 0xFFFFFFFFu;
      clear |= (p >> 24) == 0;
    }
    EXPECT_TRUE(dark && light && clear);
  }
}

TEST(CursorImages, NamesFollowTheCursorNumbers) {
  const struct {
    int32_t Number;
    const char* Name;
  } cases[] = {{1, "NormalCaret"},  {4, "BoldItalicCaret"}, {14, "FormatByTemplateSelectLine"},
               {15, "Hand"},        {18, "Finger"},          {26, "FontColorSelectLine"},
               {27, "ClickTypeL"},  {31, "FormatPicker"},    {0, ""},
               {-2, ""},            {32, ""}};
  for (const auto& c : cases) {
    EXPECT_EQ(CursorResourceName(c.Number), c.Name) << c.Number;
    if (!*c.Name) {
      EXPECT_TRUE(MakeCursorShape(c.Number).Image.Pixels.empty()) << c.Number;
    }
  }
}
