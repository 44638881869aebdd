// A picture of the text written to a file of its own: every type of the save-picture dialog gives
// a file that reads back as the same picture; the picture's own bytes go out unchanged where the
// type matches; damaged data writes nothing.
#include "formats/picture_save.h"

#include <cstdlib>
#include <cstring>
#include <fstream>

#include <gtest/gtest.h>

#include "foundation/streams.h"
#include "document/doc_objects.h"
#include "document/document.h"
#include "formats/bitmap.h"
#include "formats/gif.h"
#include "formats/jpeg.h"
#include "formats/metafile.h"
#include "formats/picture_codecs.h"
#include "formats/png.h"
#include "tests/support/qt_app.h"
#include "tests/support/test_env.h"

namespace {

constexpr int W = 12, H = 8;
// Left half red, right half blue: enough to see the picture came through the right way round.
TColorRef Expected(int x) { return x < W / 2 ? TColorRef(0x0000FF) : TColorRef(0xFF0000); }

TBitmap Source() {
  TBitmap b(W, H, TPixelFormat::pf24bit);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) b.SetPixel(x, y, Expected(x));
  return b;
}

struct PictureFile : ::testing::Test {
  // Metafiles play on the Qt vector surface, as in the program.
  PictureFile() : Doc(TDocumentKind::Headless) { qmtest::EnsureQtApp(); }
  std::unique_ptr<TDocPicture> Picture(TStoredKind kind, std::vector<uint8_t> bytes, bool jpeg = false) {
    auto p = std::make_unique<TDocPicture>(&Doc);
    p->Width = W * 15;
    p->Height = H * 15;
    p->Image->Kind = kind;
    p->Image->Jpeg = jpeg;
    p->Image->StoredData = std::move(bytes);
    return p;
  }
  TDocument Doc;
};

// The file's pixels, decoded by the reader of its type.
bool Decode(int32_t type, const std::vector<uint8_t>& bytes, TBitmap& out) {
  TBytesViewStream in(bytes.data(), bytes.size());
  switch (type) {
    case pftBmp: out.LoadFromStream(in); break;
    case pftJpeg: {
      TJPEGImage j;
      j.LoadFromStream(in);
      out.Assign(j);
      break;
    }
    case pftGif: {
      TGIFImage g;
      g.LoadFromStream(in);
      g.AssignTo(out);
      break;
    }
    case pftPng: {
      TPNGImage p;
      p.LoadFromStream(in);
      out.Assign(p);
      break;
    }
    case pftEmf:
    case pftWmf: {
      TMetafileInfo info;
      std::vector<uint8_t> bits = bytes;
      if (!ReadMetafileInfo(bits, type == pftWmf, info)) return false;
      const TImageData image = RenderMetafile(bits, type == pftWmf, TMetafilePict{}, W, H);
      if (image.Width != W || image.Height != H) return false;
      out = TBitmap(W, H, TPixelFormat::pf24bit);
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
          const uint32_t p = image.Pixels[size_t(y) * W + size_t(x)];
          out.SetPixel(x, y, TColorRef(((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16)));
        }
      break;
    }
  }
  return out.Width() == W && out.Height() == H;
}

bool Near(TColorRef a, TColorRef b, int tolerance) {
  return std::abs(RedOf(a) - RedOf(b)) <= tolerance && std::abs(GreenOf(a) - GreenOf(b)) <= tolerance &&
         std::abs(BlueOf(a) - BlueOf(b)) <= tolerance;
}

TEST_F(PictureFile, EveryTypeReadsBackAsThePicture) {
  const auto picture = Picture(TStoredKind::Bitmap, EncodePicturePng(Source()));
  struct TCase {
    int32_t Type;
    int Tolerance;  // JPEG is lossy
  } cases[] = {{pftBmp, 0}, {pftEmf, 0}, {pftWmf, 0}, {pftJpeg, 40}, {pftGif, 0}, {pftPng, 0}};
  for (const TCase& c : cases) {
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(EncodePictureFile(*picture, c.Type, bytes)) << PictureFileExtension(c.Type);
    TBitmap back;
    ASSERT_TRUE(Decode(c.Type, bytes, back)) << PictureFileExtension(c.Type);
    for (int x : {0, W / 2 - 2, W / 2 + 1, W - 1})
      EXPECT_TRUE(Near(back.Pixel(x, H / 2), Expected(x), c.Tolerance))
          << PictureFileExtension(c.Type) << " x " << x << ": " << std::hex << back.Pixel(x, H / 2);
  }
}

TEST_F(PictureFile, APicturesOwnBytesGoOutUnchangedWhenTheTypeMatches) {
  TJPEGImage j;
  j.Assign(Source());
  TMemoryStream jpegOut;
  j.SaveToStream(jpegOut);
  const std::vector<uint8_t> jpeg = jpegOut.Bytes();
  const auto fromJpeg = Picture(TStoredKind::Bitmap, jpeg, true);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(EncodePictureFile(*fromJpeg, pftJpeg, bytes));
  EXPECT_EQ(bytes, jpeg);

  const std::vector<uint8_t> emf = BitmapToEnhancedMetafile(Source());
  const auto fromEmf = Picture(TStoredKind::Metafile, emf);
  ASSERT_TRUE(EncodePictureFile(*fromEmf, pftEmf, bytes));
  EXPECT_EQ(bytes, emf);
  // The metafile as a bitmap: played at its own size.
  ASSERT_TRUE(EncodePictureFile(*fromEmf, pftBmp, bytes));
  TBitmap back;
  ASSERT_TRUE(Decode(pftBmp, bytes, back));
  EXPECT_EQ(back.Pixel(0, 0), Expected(0));
  EXPECT_EQ(back.Pixel(W - 1, 0), Expected(W - 1));
}

TEST_F(PictureFile, DamagedOrMissingDataWritesNothing) {
  const auto damaged = Picture(TStoredKind::Bitmap, std::vector<uint8_t>(64, 0x5A));
  const auto empty = Picture(TStoredKind::Bitmap, {});
  const auto badMetafile = Picture(TStoredKind::Metafile, std::vector<uint8_t>(40, 1));
  for (const TDocPicture* p : {damaged.get(), empty.get(), badMetafile.get()})
    for (int32_t type = pftBmp; type <= pftPng; ++type) {
      std::vector<uint8_t> bytes;
      EXPECT_FALSE(EncodePictureFile(*p, type, bytes)) << type;
      EXPECT_TRUE(bytes.empty());
    }
}

void Put32(std::vector<uint8_t>& b, size_t at, int32_t v) { std::memcpy(b.data() + at, &v, 4); }

// Rendered at the frame's size on the device the metafile was made for, in as few colours as it has.
TEST_F(PictureFile, AnEnhancedMetafileRendersAtItsFrameOnItsReferenceDevice) {
  std::vector<uint8_t> emf = BitmapToEnhancedMetafile(Source());
  // Made on a device of 192 pixels an inch: the 12 x 8 pixels are a frame of 1/16 x 1/24 inch,
  // which at 96 dots per inch would be 6 x 4.
  Put32(emf, 24, 0), Put32(emf, 28, 0), Put32(emf, 32, 159), Put32(emf, 36, 106);
  Put32(emf, 72, 2048), Put32(emf, 76, 1536), Put32(emf, 80, 271), Put32(emf, 84, 203);
  TBitmap b;
  ASSERT_TRUE(RenderEnhMetafile(emf, b));
  EXPECT_EQ(b.Width(), W);
  EXPECT_EQ(b.Height(), H);
  EXPECT_EQ(b.PixelFormat(), TPixelFormat::pf1bit);  // red and blue only
  for (int x : {0, W / 2 - 1, W / 2, W - 1}) EXPECT_EQ(b.Pixel(x, H / 2), Expected(x)) << x;

  TJPEGImage j;
  ASSERT_TRUE(EnhMetafileToJpeg(emf, j));
  EXPECT_EQ(j.Width(), W);
  // Saved as a bitmap file of any type, the picture comes from that rendering; a BMP keeps its
  // colours in a small palette.
  const auto picture = Picture(TStoredKind::Metafile, emf);
  std::vector<uint8_t> bytes;
  for (const auto& [type, tolerance] : {std::pair{pftJpeg, 40}, {pftGif, 0}, {pftPng, 0}, {pftBmp, 0}}) {
    ASSERT_TRUE(EncodePictureFile(*picture, type, bytes)) << type;
    TBitmap back;
    ASSERT_TRUE(Decode(type, bytes, back)) << type;
    for (int x : {0, W - 1}) EXPECT_TRUE(Near(back.Pixel(x, H / 2), Expected(x), tolerance)) << type << " " << x;
  }
  ASSERT_GT(bytes.size(), 30u);
  EXPECT_EQ(bytes[28], 1);  // bits a pixel

  const std::vector<uint8_t> wmf = BitmapToWindowsMetafile(Source());
  for (const std::vector<uint8_t>* bad : {&wmf, static_cast<const std::vector<uint8_t>*>(&bytes)}) {
    TBitmap untouched(3, 3, TPixelFormat::pf24bit);
    EXPECT_FALSE(RenderEnhMetafile(*bad, untouched));
    EXPECT_EQ(untouched.Width(), 3);
  }
}

TEST_F(PictureFile, AGifFrameBecomesAMetafileWhiteWhereItIsTransparent) {
  TBitmap frame(W, H, TPixelFormat::pf24bit);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) frame.SetPixel(x, y, x < W / 2 ? TColorRef(0x00FF00) : TColorRef(0xFF0000));
  TGIFImage gif;
  gif.AddFrame(frame);
  gif.Frame(0).TransparentColor = TColorRef(0x00FF00);
  const std::vector<uint8_t> emf = GifToEnhMetafile(gif);
  TMetafileInfo info;
  ASSERT_TRUE(ReadMetafileInfo(emf, false, info));
  const TImageData image = RenderMetafile(emf, false, TMetafilePict{}, W, H);
  ASSERT_EQ(image.Width, W);
  EXPECT_EQ(image.Pixels[size_t(H / 2) * W + 1] & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(image.Pixels[size_t(H / 2) * W + W - 1] & 0xFFFFFF, 0x0000FFu);
  TGIFImage empty;
  EXPECT_TRUE(GifToEnhMetafile(empty).empty());
}

TEST(PictureResources, AMissingJpegResourceLoadsNothing) {
  TJPEGImage j;
  EXPECT_FALSE(LoadJpegResource("NoSuchSplash", j));
  EXPECT_EQ(j.Width(), 0);
}

TEST(PictureFileTypes, ExtensionsFollowTheFilter) {
  const char* expected[] = {"bmp", "emf", "wmf", "jpg", "gif", "png"};
  for (int32_t i = 1; i <= 6; ++i) EXPECT_EQ(PictureFileExtension(i), expected[i - 1]);
  EXPECT_EQ(PictureFileExtension(0), "bmp");
  EXPECT_EQ(PictureFileExtension(7), "bmp");
}

// The files as tools of their own read them.
TEST_F(PictureFile, ThePngAndTheBitmapPassIndependentReaders) {
  if (std::system("command -v pngcheck >/dev/null 2>&1 && command -v bmptopnm >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "pngcheck or netpbm missing";
  const auto picture = Picture(TStoredKind::Bitmap, EncodePicturePng(Source()));
  const std::string folder = qmtest::MakeTempSubdir("picture-save");
  for (const auto& [type, command] : {std::pair{pftPng, std::string("pngcheck -q ")},
                                      std::pair{pftBmp, std::string("bmptopnm >/dev/null 2>&1 ")},
                                      std::pair{pftGif, std::string("giftopnm >/dev/null 2>&1 ")}}) {
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(EncodePictureFile(*picture, type, bytes));
    const std::string file = folder + "/picture." + PictureFileExtension(type);
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    EXPECT_EQ(std::system((command + "'" + file + "'").c_str()), 0) << file;
  }
}

}  // namespace
