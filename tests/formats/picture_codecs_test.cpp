// Pictures made live by the real codecs: a PNG picture's pixels land on a bitmap canvas, stored
// bytes come back as they were, a picture made here is stored as PNG, and damaged data stays
// stored and paints the placeholder.
#include "formats/picture_codecs.h"

#include <gtest/gtest.h>

#include "platform/fake/canvas_fake.h"
#include "platform/qt/canvas_qt.h"
#include "foundation/services.h"
#include "document/doc_objects.h"
#include "document/document.h"
#include "document/painting.h"
#include "formats/bitmap.h"
#include "formats/jpeg.h"
#include "formats/png.h"
#include "tests/formats/png_test_support.h"
#include "tests/support/qt_app.h"

namespace {

// Four quadrants: red, green, blue, white (a 24-bit bitmap of W x H).
TBitmap Quadrants(int w, int h) {
  TBitmap b(w, h, TPixelFormat::pf24bit);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // A column counts as right once x reaches w / 2, so with an odd width the right half takes
      // the extra column: for w = 5, columns 0-1 are left and 2-4 are right.
      const bool right = x >= w / 2, low = y >= h / 2;
      b.SetPixel(x, y, !low ? (right ? RGBColor(0, 255, 0) : RGBColor(255, 0, 0))
                            : (right ? RGBColor(255, 255, 255) : RGBColor(0, 0, 255)));
    }
  return b;
}

// Saves the graphic through its own codec into memory, so the bmp and jpeg cases below store each
// format's own bytes.
std::vector<uint8_t> Encode(TGraphic& g) {
  TMemoryStream out;
  g.SaveToStream(out);
  return out.Bytes();
}

using pngtest::PngOf;

class CodecsFixture : public ::testing::Test {
 protected:
  // The objects go while this fixture's cache still counts them.
  ~CodecsFixture() override {
    // The destructor body runs before any member is destroyed, so the overrides still point the
    // cache service at Cache while each picture is deleted.
    TObjectManager& m = Doc.GetObjectManager();
    while (!m.Objects().empty()) m.DeleteObject(m.Objects().back().get());
  }
  // Every picture is 1440 by 1440 with the given bytes as its stored data; the returned reference
  // stays usable while the object manager owns the object.
  TDocPicture& Add(TStoredKind kind, std::vector<uint8_t> bytes, bool jpeg = false) {
    auto p = std::make_unique<TDocPicture>(&Doc);
    p->Width = 1440;
    p->Height = 1440;
    p->Image->Kind = kind;
    p->Image->Jpeg = jpeg;
    p->Image->StoredData = std::move(bytes);
    TDocPicture& raw = *p;
    Doc.GetObjectManager().AddObject(std::move(p));
    return raw;
  }
  static void Paint(TDocObject& o, ICanvas& dc, const TRect& r) {
    TObjectRepaintCommand c;
    c.Object = &o;
    c.DC = &dc;
    c.Rect = r;
    o.Paint(c);
  }

  TDocument Doc{TDocumentKind::Headless};
  TPictureCache Cache;

 private:
  // For this fixture's lifetime, the cache service returns this fixture's Cache, so LiveCount and
  // LiveBytes start at zero in each test. The MakeLive codec is MakeLivePicture, and paint options
  // are the defaults.
  TScopedOverride<std::function<TPictureCache&()>> Cache_{PictureCacheServices().Cache,
                                                          [this]() -> TPictureCache& { return Cache; }};
  TScopedOverride<decltype(TPictureCodecs::MakeLive)> Codecs_{PictureCodecs().MakeLive, MakeLivePicture};
  TScopedOverride<std::function<TPaintOptions()>> Options_{PaintEnvironment().Options, [] { return TPaintOptions(); }};
};

// The 4 x 4 picture is stretched into the 8 x 8 rectangle from (10,10) to (18,18), so each source
// pixel covers 2 x 2 canvas pixels. Point (13,13) maps to source (1,1), which is red, and (14,14)
// maps to source (2,2), which is white. Masking with 0xFFFFFF drops the top byte of each pixel.
TEST_F(CodecsFixture, APngPicturesPixelsLandStretchedInItsRectangle) {
  qmtest::EnsureQtApp();
  TDocPicture& p = Add(TStoredKind::Bitmap, PngOf(Quadrants(4, 4)));
  TQtImageCanvas canvas(40, 40);
  Paint(p, canvas, {10, 10, 18, 18});
  const TImageData shot = canvas.Snapshot();
  auto at = [&](int x, int y) { return shot.Pixels[size_t(y) * size_t(shot.Width) + size_t(x)] & 0xFFFFFFu; };
  EXPECT_EQ(at(11, 11), 0xFF0000u);
  EXPECT_EQ(at(16, 11), 0x00FF00u);
  EXPECT_EQ(at(11, 16), 0x0000FFu);
  EXPECT_EQ(at(16, 16), 0xFFFFFFu);
  EXPECT_EQ(at(13, 13), 0xFF0000u);  // each source pixel covers two
  EXPECT_EQ(at(14, 14), 0xFFFFFFu);
  // Nothing outside the rectangle.
  for (const auto& [x, y] : {std::pair{9, 9}, {18, 12}, {12, 18}, {30, 30}}) EXPECT_EQ(at(x, y), 0xFFFFFFu);
  // At its own size it is copied pixel for pixel.
  Paint(p, canvas, {20, 20, 24, 24});
  const TImageData again = canvas.Snapshot();
  // Pixels are indexed as y * 40 + x on the 40-wide canvas. The 4 x 4 rectangle at (20,20) puts
  // source (1,0) at (21,20), source (2,0) at (22,20) and source (1,2) at (21,22).
  EXPECT_EQ(again.Pixels[size_t(20) * 40 + 21] & 0xFFFFFFu, 0xFF0000u);
  EXPECT_EQ(again.Pixels[size_t(20) * 40 + 22] & 0xFFFFFFu, 0x00FF00u);
  EXPECT_EQ(again.Pixels[size_t(22) * 40 + 21] & 0xFFFFFFu, 0x0000FFu);
}

TEST_F(CodecsFixture, StoredBitmapsComeBackAsTheyWereAndCountTheirPixels) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool jpeg;
  };
  TBitmap q = Quadrants(6, 4);
  TJPEGImage j;
  j.Assign(q);
  const Case cases[] = {
      {"png", PngOf(q), false},
      {"bmp", Encode(q), false},
      {"jpeg", Encode(j), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TDocPicture& p = Add(TStoredKind::Bitmap, c.bytes, c.jpeg);
    // SetStored(false) decodes the stored bytes into a live picture. SetStored(true) must hand
    // back the original bytes unchanged, not a new encoding, and must empty the cache again.
    p.Image->SetStored(false);
    ASSERT_FALSE(p.Image->Stored);
    EXPECT_EQ(p.Image->Live->Width(), 6);
    EXPECT_EQ(p.Image->Live->Height(), 4);
    // The live size is 4 bytes a pixel, whatever the stored coding: 6 * 4 * 4 = 96, even for the
    // 24-bit bitmap and the JPEG.
    EXPECT_EQ(p.Image->LiveSize, 6 * 4 * 4);
    EXPECT_EQ(Cache.LiveBytes, 6 * 4 * 4);
    p.Image->SetStored(true);
    EXPECT_EQ(p.Image->StoredData, c.bytes);
    EXPECT_EQ(Cache.LiveCount, 0);
    EXPECT_EQ(Cache.LiveBytes, 0);
  }
}

TEST_F(CodecsFixture, APictureMadeHereIsStoredAsPngOfTheSamePixels) {
  const TBitmap q = Quadrants(60, 50);
  TDocPicture& p = Add(TStoredKind::Bitmap, {});
  // Live is assigned directly rather than through SetStored, so Stored is cleared by hand.
  // SetStored(true) then has no stored bytes to fall back on and must encode the pixels.
  p.Image->Live = MakeLiveBitmap(q);
  p.Image->Stored = false;
  p.Image->SetStored(true);
  ASSERT_TRUE(p.Image->Stored);
  TPNGImage back;
  TBytesViewStream in(p.Image->StoredData.data(), p.Image->StoredData.size());
  back.LoadFromStream(in);
  ASSERT_EQ(back.Width(), 60);
  ASSERT_EQ(back.Height(), 50);
  // Only every seventh pixel in each direction is compared, which still samples all four
  // quadrants.
  for (int y = 0; y < 50; y += 7)
    for (int x = 0; x < 60; x += 7) EXPECT_EQ(back.Pixel(x, y), q.Pixel(x, y)) << x << "," << y;
}

TEST_F(CodecsFixture, DamagedPicturesStayStoredAndPaintThePlaceholder) {
  struct Case {
    const char* name;
    TStoredKind kind;
    std::vector<uint8_t> bytes;
    bool jpeg;
  };
  std::vector<uint8_t> png = PngOf(Quadrants(8, 8));
  std::vector<uint8_t> truncated(png.begin(), png.begin() + long(png.size() / 2));
  // 33 bytes are the 8-byte signature plus the IHDR chunk: a 4-byte length, a 4-byte type, 13
  // bytes of data and a 4-byte CRC.
  std::vector<uint8_t> header(png.begin(), png.begin() + 33);  // signature and IHDR only
  // A PNG that claims a picture past every cap.
  const std::vector<uint8_t> huge = pngtest::File(
      {pngtest::Chunk("IHDR", pngtest::Ihdr(100000, 100000, 8, 2)), pngtest::Chunk("IDAT", {0x78, 0x01, 0x03, 0, 0, 0, 0, 1}),
       pngtest::Chunk("IEND", {})});
  const Case cases[] = {
      {"truncated png", TStoredKind::Bitmap, truncated, false},
      {"png without data", TStoredKind::Bitmap, header, false},
      {"png of a huge size", TStoredKind::Bitmap, huge, false},
      {"not a bitmap", TStoredKind::Bitmap, {'n', 'o', 'p', 'e', 0, 0, 0, 0}, false},
      {"broken jpeg", TStoredKind::Bitmap, {0xFF, 0xD8, 0xFF, 0xE0, 0, 3}, true},
      {"not a metafile", TStoredKind::Metafile, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, false},
  };
  // For each damaged picture, painting leaves the picture stored with its bytes untouched and no
  // live picture. The canvas records no DrawImage and exactly one FrameRect, the placeholder, and
  // nothing is left counted in the cache.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TDocPicture& p = Add(c.kind, c.bytes, c.jpeg);
    TRecordingCanvas canvas;
    Paint(p, canvas, {0, 0, 50, 50});
    EXPECT_TRUE(p.Image->Stored);
    EXPECT_FALSE(p.Image->Live);
    EXPECT_EQ(p.Image->StoredData, c.bytes);
    EXPECT_EQ(canvas.Count(TCanvasOpKind::DrawImage), 0);
    EXPECT_EQ(canvas.Count(TCanvasOpKind::FrameRect), 1);
    EXPECT_EQ(Cache.LiveCount, 0);
  }
}

}  // namespace
