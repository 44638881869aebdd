// The shared monochrome caret bitmap: its header, its stored row layout and when sizing keeps it.
#include "foundation/caret_bitmap.h"

#include <cstring>

#include <gtest/gtest.h>

namespace {
uint32_t U32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
uint16_t U16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
}  // namespace

TEST(CaretBitmap, HeaderDescribesAOneBitBlackAndWhiteBitmapOfItsSize) {
  TCaretBitmap b;
  EXPECT_FALSE(b.HasBitmap());
  b.SetSize(6, 16);
  const uint8_t* h = b.BitmapInfo().data();
  EXPECT_EQ(U32(h), 40u);
  EXPECT_EQ(U32(h + 4), 6u);
  EXPECT_EQ(U32(h + 8), 16u);
  EXPECT_EQ(U16(h + 12), 1u);
  EXPECT_EQ(U16(h + 14), 1u);
  EXPECT_EQ(U32(h + 16), 0u);
  EXPECT_EQ(U32(h + 40), 0x000000u);
  EXPECT_EQ(U32(h + 44), 0xFFFFFFu);
  // 6 pixels a row take one byte, padded to four.
  EXPECT_EQ(b.RowBytes(), 4);
  EXPECT_EQ(b.Bits().size(), 64u);
}

TEST(CaretBitmap, RowsAreStoredBottomUpFromTheHighBit) {
  TCaretBitmap b;
  b.SetSize(40, 3);
  b.Fill(false);
  b.FillRect({1, 0, 3, 1}, true);    // top row, pixels 1 and 2
  b.FillRect({33, 2, 34, 3}, true);  // bottom row, pixel 33 in the fifth byte
  ASSERT_EQ(b.RowBytes(), 8);
  const std::vector<uint8_t>& bits = b.Bits();
  EXPECT_EQ(bits[0 * 8 + 4], 0x40);  // the bottom row comes first
  EXPECT_EQ(bits[2 * 8 + 0], 0x60);
  EXPECT_TRUE(b.IsWhite(2, 0));
  EXPECT_FALSE(b.IsWhite(3, 0));
  const TImageData image = b.Image();
  EXPECT_EQ(image.Pixels[1], 0xFFFFFFFFu);
  EXPECT_EQ(image.Pixels[0], 0xFF000000u);
  EXPECT_EQ(image.Pixels[2 * 40 + 33], 0xFFFFFFFFu);
  // Drawing outside the bitmap is left out.
  b.FillRect({-5, -5, 100, 0}, true);
  b.FillRect({38, 2, 100, 100}, true);
  EXPECT_TRUE(b.IsWhite(39, 2));
  EXPECT_FALSE(b.IsWhite(40, 2));
}

TEST(CaretBitmap, OnlyANewSizeMakesANewBitmap) {
  TCaretBitmap b;
  b.SetSize(5, 8);
  b.Fill(true);
  b.SetSize(5, 8);  // the same size: what was drawn stays
  EXPECT_TRUE(b.IsWhite(4, 7));
  b.SetSize(5, 12);
  EXPECT_EQ(b.Height(), 12);
  EXPECT_FALSE(b.IsWhite(4, 7));
  EXPECT_EQ(b.Bits().size(), size_t(4 * 12));
}
