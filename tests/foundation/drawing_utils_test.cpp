// Guide lines and outlined text on the recording canvas, rectangle clipping, the dialog button row
// and the colour-depth reduction of bitmaps.
#include "foundation/drawing_utils.h"

#include <cstring>
#include <set>
#include <utility>

#include <gtest/gtest.h>

#include "platform/fake/canvas_fake.h"
#include "foundation/dialog_buttons.h"

namespace {

// The pixels the recorded dotted lines set, with their colours.
std::set<std::pair<TPoint, TColorRef>, bool (*)(const std::pair<TPoint, TColorRef>&, const std::pair<TPoint, TColorRef>&)>
PixelSet() {
  // The lambda captures nothing, so it converts to the function pointer that decltype(PixelSet())
  // names. The set orders entries by X, then Y, then colour.
  return decltype(PixelSet())([](const auto& a, const auto& b) {
    return std::tie(a.first.X, a.first.Y, a.second) < std::tie(b.first.X, b.first.Y, b.second);
  });
}
// Every recorded dotted line is expanded into the pixels its pattern sets. Tests therefore compare
// what was drawn, not how the calls split it into ops.
auto DottedPixels(const TRecordingCanvas& canvas) {
  auto pixels = PixelSet();
  for (const TCanvasOp* op : canvas.OpsOf(TCanvasOpKind::DottedLine)) {
    // A line counts as vertical when both ends share X, and as horizontal otherwise. Length runs
    // from From to To, so To must not lie before From.
    const bool vertical = op->From.X == op->To.X;
    const int32_t length = vertical ? op->To.Y - op->From.Y : op->To.X - op->From.X;
    // The loop is inclusive: a length of 4 visits offsets 0 to 4, both ends included.
    for (int32_t i = 0; i <= length; ++i)
      if (op->Pattern.IsSet(i))
        pixels.insert({vertical ? TPoint{op->From.X, op->From.Y + i} : TPoint{op->From.X + i, op->From.Y}, op->Color});
  }
  return pixels;
}

TEST(GuideLines, DottedAndPatternedPixels) {
  constexpr TColorRef C = 1, C2 = 2;
  {
    TRecordingCanvas canvas;
    // Groups start every 5 pixels, and each group sets offsets 0 and 2. The group at 20 still sets
    // 22, past the end value 20.
    DrawDottedVLine(canvas, 4, 10, C, 20);  // groups at 10, 15, 20
    auto expected = PixelSet();
    for (int32_t y : {10, 12, 15, 17, 20, 22}) expected.insert({{4, y}, C});
    EXPECT_EQ(DottedPixels(canvas), expected);
  }
  {
    TRecordingCanvas canvas;
    // From 0 to 6, the groups start at 0 and 5. The group at 5 is still drawn in full, to x = 9,
    // with each group coloured C2, C, C2, C, C.
    DrawPatternHLine(canvas, 0, 6, C, C2, 3);  // groups at 0 and 5
    auto expected = PixelSet();
    const TColorRef group[] = {C2, C, C2, C, C};
    for (int32_t x = 0; x < 10; ++x) expected.insert({{x, 3}, group[x % 5]});
    EXPECT_EQ(DottedPixels(canvas), expected);
  }
  {
    TRecordingCanvas canvas;
    // From 2 to 4 only the group at 2 starts, and it covers y = 2 to 6.
    DrawPatternVLine(canvas, 7, 2, C, C2, 4);  // one group
    auto expected = PixelSet();
    const TColorRef group[] = {C2, C, C2, C, C};
    for (int32_t i = 0; i < 5; ++i) expected.insert({{7, 2 + i}, group[i]});
    EXPECT_EQ(DottedPixels(canvas), expected);
  }
  // In both calls the end lies before the start, so not even an empty line op may be recorded.
  TRecordingCanvas empty;
  DrawDottedVLine(empty, 0, 5, C, 4);
  DrawPatternHLine(empty, 5, 4, C, C2, 0);
  EXPECT_TRUE(empty.Ops().empty());
}

TEST(OutlinedText, EightOutlinesThenTheText) {
  TRecordingCanvas canvas;
  const int32_t advances[] = {5, 5};
  DrawOutlinedText(canvas, 10, 20, "ab", advances, 0x111111, 0x222222);
  const auto runs = canvas.OpsOf(TCanvasOpKind::TextRun);
  ASSERT_EQ(runs.size(), 9u);
  // Eight runs and eight distinct offsets in the set mean each neighbour of (10, 20) gets exactly
  // one outline run.
  std::set<std::pair<int32_t, int32_t>> around;
  for (size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(runs[i]->Color, 0x111111u);
    around.insert({runs[i]->From.X - 10, runs[i]->From.Y - 20});
  }
  EXPECT_EQ(around, (std::set<std::pair<int32_t, int32_t>>{
                        {-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}}));
  // The ninth run, in the text colour at the origin, comes after all eight outline runs.
  EXPECT_EQ(runs[8]->Color, 0x222222u);
  EXPECT_EQ(runs[8]->From, (TPoint{10, 20}));
  EXPECT_EQ(runs[8]->Bytes, "ab");
}

TEST(Geometry, ClipRectToClipsHorizontallyFirst) {
  TRect apart{0, 5, 10, 15};
  // With no horizontal overlap the call returns false before Top and Bottom are touched.
  EXPECT_FALSE(ClipRectTo(apart, {20, 0, 30, 8}));
  EXPECT_EQ(apart.Top, 5);
  EXPECT_EQ(apart.Bottom, 15);
  TRect below{0, 0, 10, 10};
  EXPECT_FALSE(ClipRectTo(below, {5, 20, 30, 30}));
  // The horizontal step has already set Left to 5 when the vertical test fails. The rectangle is
  // left as {5, 20, 10, 10}, so its values mean nothing after false.
  EXPECT_EQ(below, (TRect{5, 20, 10, 10}));
  TRect overlap{0, 0, 10, 10};
  EXPECT_TRUE(ClipRectTo(overlap, {5, 2, 30, 8}));
  EXPECT_EQ(overlap, (TRect{5, 2, 10, 8}));
  EXPECT_TRUE(PointsEqual({5, 2}, overlap));
  EXPECT_EQ(CenteredWindowPos(200, 100, {0, 0, 1000, 700}), (TPoint{400, 200}));
  // 74 * 144 / 96 = 111 exactly, while 22 * 120 / 96 = 27.5, which becomes 28.
  EXPECT_EQ(ScaleToScreenDpi(74, 144), 111);
  EXPECT_EQ(ScaleToScreenDpi(22, 120), 28);  // 27.5 rounds away from zero
}

TEST(DialogButtons, RowFromTheButtonIndexes) {
  using P = TDlgButtonPlace;
  // Each character's position picks a button: 0 is OK, 1 is Cancel, 2 is Apply. The digit gives
  // its place in the row, and a space leaves it out. So "021" puts OK first, Apply second, Cancel
  // last. Buttons sit against the right edge: at 96 dpi, Cancel's x is 300 - 8 - 74 = 218, the
  // step is 74 + 6 = 80, and y is 200 - 8 - 22 = 170.
  const struct {
    const char* indexes;
    int32_t dpi;
    std::vector<P> places;
  } cases[] = {
      {"021", 96, {{dbkOK, 58, 170, 74, 22}, {dbkApply, 138, 170, 74, 22}, {dbkCancel, 218, 170, 74, 22}}},
      {"01", 96, {{dbkOK, 138, 170, 74, 22}, {dbkCancel, 218, 170, 74, 22}}},
      {" 10", 96, {{dbkApply, 138, 170, 74, 22}, {dbkCancel, 218, 170, 74, 22}}},
      {" 0", 96, {{dbkCancel, 218, 170, 74, 22}}},
      {"", 96, {}},
      // At 144 dots per inch: width 111, height 33, margins 12, clearance 9.
      {"01", 144, {{dbkOK, 300 - 12 - 9 - 222, 155, 111, 33}, {dbkCancel, 300 - 12 - 111, 155, 111, 33}}},
  };
  for (const auto& c : cases) {
    TDlgButtonsLayout layout;
    layout.ButtonIndexes = c.indexes;
    EXPECT_EQ(ArrangeDlgButtons(layout.Scaled(c.dpi), 300, 200), c.places) << c.indexes << " " << c.dpi;
  }
}

TBitmap24 MakeBitmap(int32_t w, int32_t h, std::vector<uint32_t> pixels) {
  TBitmap24 b;
  b.Width = w;
  b.Height = h;
  b.Pixels = std::move(pixels);
  return b;
}

// memcpy reads host byte order, so these checks expect the little-endian layout of BMP and EMF
// data to match the host.
uint32_t Read32(const std::vector<uint8_t>& d, size_t at) {
  uint32_t v;
  std::memcpy(&v, d.data() + at, 4);
  return v;
}

TEST(BitmapDepth, SmallestDepthThatHoldsTheColours) {
  // Two colours: 1 bit, the table in ascending order, pixels from the high bit, rows bottom-up.
  const TDib two = OptimizeBitmapColorDepth(MakeBitmap(3, 2, {0xFF0000, 0x00FF00, 0xFF0000, 0x00FF00, 0x00FF00, 0x00FF00}));
  EXPECT_EQ(two.BitsPerPixel, 1);
  EXPECT_EQ(two.ColorTable, (std::vector<uint32_t>{0x00FF00, 0xFF0000}));
  ASSERT_EQ(two.Bits.size(), 8u);
  EXPECT_EQ(two.Bits[0], 0x00);        // the bottom row: all green
  EXPECT_EQ(two.Bits[4], 0b10100000);  // the top row: red, green, red

  // Five colours: 4 bits, even columns in the high nibble.
  const TDib five = OptimizeBitmapColorDepth(MakeBitmap(5, 1, {5, 4, 3, 2, 1}));
  EXPECT_EQ(five.BitsPerPixel, 4);
  EXPECT_EQ(five.ColorTable.size(), 16u);
  EXPECT_EQ(five.Bits[0], 0x43);
  EXPECT_EQ(five.Bits[1], 0x21);
  EXPECT_EQ(five.Bits[2], 0x00);

  // 300 distinct colours exceed a 256-entry table, so pixels are stored as 3 bytes with no table.
  // Pixel 299 is 0x00012B, stored as 0x2B, 0x01, 0x00.
  std::vector<uint32_t> many(300);
  for (uint32_t i = 0; i < 300; ++i) many[i] = i;
  const TDib full = OptimizeBitmapColorDepth(MakeBitmap(300, 1, many));
  EXPECT_EQ(full.BitsPerPixel, 24);
  EXPECT_TRUE(full.ColorTable.empty());
  EXPECT_EQ(full.Bits[3 * 299], 0x2B);  // the last pixel, 299, blue byte first
  EXPECT_EQ(full.Bits[3 * 299 + 1], 0x01);

  std::vector<uint32_t> some(200);
  for (uint32_t i = 0; i < 200; ++i) some[i] = i;
  // 200 distinct colours fit an 8-bit table.
  EXPECT_EQ(OptimizeBitmapColorDepth(MakeBitmap(200, 1, some)).BitsPerPixel, 8);
}

TEST(BitmapDepth, TransparentColourBecomesWhite) {
  TBitmap24 b = MakeBitmap(2, 1, {0x00FF00, 0x0000FF});
  b.Transparent = true;
  b.TransparentColor = 0x00FF00;
  // The sorted table holds 0x0000FF, 0x00FF00 and 0xFFFFFF. Green stays in the table though no
  // pixel uses it, and three entries already need 4 bits.
  const TDib dib = OptimizeBitmapColorDepth(b);
  // Green, blue and the added white: 4 bits.
  EXPECT_EQ(dib.BitsPerPixel, 4);
  EXPECT_EQ(dib.ColorTable[0], 0x0000FFu);
  EXPECT_EQ(dib.ColorTable[2], 0xFFFFFFu);
  // The transparent first pixel becomes white (index 2, high nibble) and the blue pixel is index
  // 0.
  EXPECT_EQ(dib.Bits[0], 0x20);  // white, then blue
}

TEST(BitmapDepth, BmpFileAndMetafileHoldTheDib) {
  const TBitmap24 b = MakeBitmap(3, 2, {1, 2, 1, 2, 2, 2});
  const std::vector<uint8_t> bmp = DibToBmpFile(OptimizeBitmapColorDepth(b));
  ASSERT_GE(bmp.size(), 62u);
  EXPECT_EQ(bmp[0], 'B');
  EXPECT_EQ(bmp[1], 'M');
  EXPECT_EQ(Read32(bmp, 2), bmp.size());
  // 14 bytes of file header plus 40 of info header make 54, and the two-entry table adds 8. The
  // pixel data, two padded rows of 4 bytes, follows at 62.
  EXPECT_EQ(Read32(bmp, 10), 54u + 4 * 2);  // headers and a two-entry table
  EXPECT_EQ(bmp.size(), 62u + 8);

  // The metafile holds three records, as the count at offset 52 shows: header, then stretch blit,
  // then end-of-file. The header's size field at offset 4 is where the blit record starts.
  const std::vector<uint8_t> emf = BitmapToEnhMetafile(b);
  ASSERT_GE(emf.size(), 88u + 80u + 20u);
  EXPECT_EQ(Read32(emf, 0), 1u);            // EMR_HEADER
  EXPECT_EQ(Read32(emf, 40), 0x464D4520u);  // signature
  EXPECT_EQ(Read32(emf, 48), emf.size());
  EXPECT_EQ(Read32(emf, 52), 3u);
  EXPECT_EQ(Read32(emf, 16), 2u);           // right of the bounds: width - 1
  const size_t blit = Read32(emf, 4);
  EXPECT_EQ(Read32(emf, blit), 81u);  // EMR_STRETCHDIBITS
  const size_t blitSize = Read32(emf, blit + 4);
  // These fields hold the blit's header offset and size, and its bits' offset and size, all
  // relative to the record. Offset 68 holds the raster operation, SRCCOPY.
  EXPECT_EQ(Read32(emf, blit + 48), 80u);                               // header offset
  EXPECT_EQ(Read32(emf, blit + 56), 80u + Read32(emf, blit + 52));      // bits follow the header
  EXPECT_EQ(Read32(emf, blit + 56) + Read32(emf, blit + 60), blitSize);  // and end the record
  EXPECT_EQ(Read32(emf, blit + 68), 0x00CC0020u);
  EXPECT_EQ(Read32(emf, blit + blitSize), 14u);  // EMR_EOF
  // The 20-byte end-of-file record ends the metafile.
  EXPECT_EQ(blit + blitSize + 20, emf.size());
}

TEST(BitmapRotation, QuarterTurnCounterClockwise) {
  // 3 x 2:  a b c      2 x 3:  c f
  //         d e f              b e
  //                            a d
  const std::vector<uint8_t> in = {'a', 'b', 'c', 'd', 'e', 'f'};
  EXPECT_EQ(RotateBitmap90CCW(in, 3, 2), (std::vector<uint8_t>{'c', 'f', 'b', 'e', 'a', 'd'}));
  // A 4 x 2 bitmap needs 8 bytes. Given only 6, the rotation returns an empty result.
  EXPECT_TRUE(RotateBitmap90CCW(in, 4, 2).empty());
}

}  // namespace
