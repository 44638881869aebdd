// Icon, cursor and animated-cursor files as pictures: masks and alpha over the background, the
// image each kind picks, and damaged files, which must be refused or read, never overrun.
#include "formats/icon_files.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/system_colors.h"
#include "foundation/errors.h"
#include "foundation/file_utils.h"
#include "formats/picture_codecs.h"
#include "tests/support/icon_file_maker.h"
#include "tests/support/test_env.h"

namespace {

namespace fs = std::filesystem;

using namespace iconfile;

// Gives the same colour at every position and leaves the other TMadePixel fields at their
// defaults.
TPixelFunc Solid(uint32_t color) {
  return [color](int, int) { return TMadePixel{color}; };
}

// ReadIconFile fills a fresh bitmap. Any exception it throws reaches the caller unchanged, and the
// refusal tests below catch it there.
TBitmap Read(const std::string& file, TIconFileKind kind, TColorRef background) {
  TBitmap b;
  ReadIconFile(reinterpret_cast<const uint8_t*>(file.data()), file.size(), kind, background, b);
  return b;
}

// A mid grey tells a transparent pixel, which shows the background as it is, apart from an
// inverted one, which shows the background's complement.
constexpr TColorRef Grey = 0x808080;

TEST(IconFilesTest, MasksAndAlphaAreDrawnOverTheBackground) {
  // Row 0: colour, transparent (black under the mask), inverted (white under the mask).
  const TPixelFunc masked = [](int x, int) {
    if (x == 0) return TMadePixel{0x0000FF};
    if (x == 1) return TMadePixel{0x000000, 255, true};
    return TMadePixel{0xFFFFFF, 255, true};
  };
  // One 4-bit 3 x 1 image in a type-1 file. A 4-bit DIB has no alpha, so the mask alone decides
  // what shows.
  const TBitmap four = Read(IconFile(1, {{3, DibImage(3, 1, 4, masked)}}), TIconFileKind::Icon, Grey);
  ASSERT_EQ(four.Width(), 3);
  EXPECT_EQ(four.Pixel(0, 0), TColorRef(0x0000FF));
  EXPECT_EQ(four.Pixel(1, 0), Grey);
  // An inverted pixel XORs the background: 0x808080 ^ 0xFFFFFF = 0x7F7F7F.
  EXPECT_EQ(four.Pixel(2, 0), TColorRef(0x7F7F7F));

  const TPixelFunc alpha = [](int x, int) { return TMadePixel{0xFF0000, uint8_t(x == 0 ? 255 : x == 1 ? 0 : 128)}; };
  const TBitmap deep = Read(IconFile(1, {{3, DibImage(3, 1, 32, alpha)}}), TIconFileKind::Icon, 0xFFFFFF);
  EXPECT_EQ(deep.Pixel(0, 0), TColorRef(0xFF0000));
  EXPECT_EQ(deep.Pixel(1, 0), TColorRef(0xFFFFFF));
  // Alpha 128 over white: a channel that is 0xFF in the pixel stays 0xFF, and a 0x00 channel
  // becomes 0xFF * (255 - 128) / 255 = 0x7F, hence 0xFF7F7F.
  EXPECT_EQ(deep.Pixel(2, 0), TColorRef(0xFF7F7F));

  // An image stored as PNG.
  TBitmap source(2, 2, TPixelFormat::pf24bit);
  // Only this pixel is set, so the corner checked below shows the bitmap's untouched colour,
  // black.
  source.SetPixel(1, 1, 0x00FF00);
  const std::vector<uint8_t> png = EncodePicturePng(source);
  // The PNG bytes go into the entry as they are, with no DIB header, so the reader has to
  // recognise them by their content.
  const TBitmap fromPng =
      Read(IconFile(1, {{2, std::string(png.begin(), png.end())}}), TIconFileKind::Icon, 0xFFFFFF);
  ASSERT_EQ(fromPng.Width(), 2);
  EXPECT_EQ(fromPng.Pixel(1, 1), TColorRef(0x00FF00));
  EXPECT_EQ(fromPng.Pixel(0, 0), TColorRef(0));
}

TEST(IconFilesTest, EachKindPicksTheImageTheDesktopWouldShow) {
  const std::string small = DibImage(16, 16, 4, Solid(0x0000FF));
  const std::string large = DibImage(48, 48, 4, Solid(0xFF0000));
  const std::string cursorSized = DibImage(32, 32, 32, Solid(0xFFFFFF));
  // For an icon, the larger of the two entries (48 over 16) is the one read.
  const TBitmap icon = Read(IconFile(1, {{16, small}, {48, large}}), TIconFileKind::Icon, 0);
  EXPECT_EQ(icon.Width(), 48);
  EXPECT_EQ(icon.Pixel(0, 0), TColorRef(0xFF0000));

  // A cursor takes its 32-pixel entry over both the larger and the smaller one, whatever their
  // order in the directory.
  const TBitmap cursor = Read(IconFile(2, {{48, large}, {32, cursorSized}, {16, small}}), TIconFileKind::Cursor, 0);
  EXPECT_EQ(cursor.Width(), 32);
  EXPECT_EQ(cursor.Pixel(5, 5), TColorRef(0xFFFFFF));
  // Only a small image: scaled up to the cursor size.
  const TBitmap scaled = Read(IconFile(2, {{16, small}}), TIconFileKind::Cursor, 0);
  EXPECT_EQ(scaled.Width(), CursorImageSize);
  EXPECT_EQ(scaled.Height(), CursorImageSize);
  // The far corner still carries the solid colour, so the scaled image fills the whole target.
  EXPECT_EQ(scaled.Pixel(31, 31), TColorRef(0x0000FF));

  // An animated cursor shows the frame of its first step.
  const std::string red = IconFile(2, {{32, DibImage(32, 32, 4, Solid(0x0000FF))}});
  const std::string blue = IconFile(2, {{32, DibImage(32, 32, 4, Solid(0xFF0000))}});
  // The sequence {1, 0} starts with frame 1, so the second file's colour shows. With no sequence,
  // or with a step naming frame 7 of a one-frame animation, the first frame shows.
  EXPECT_EQ(Read(AnimatedCursor({red, blue}, {1, 0}), TIconFileKind::AnimatedCursor, 0).Pixel(3, 3), TColorRef(0xFF0000));
  EXPECT_EQ(Read(AnimatedCursor({red, blue}, {}), TIconFileKind::AnimatedCursor, 0).Pixel(3, 3), TColorRef(0x0000FF));
  EXPECT_EQ(Read(AnimatedCursor({red}, {7}), TIconFileKind::AnimatedCursor, 0).Pixel(3, 3), TColorRef(0x0000FF));
}

TEST(IconFilesTest, ACursorImageShowsItsTransparentPixelsOverItsBackground) {
  const TPixelFunc holed = [](int x, int) { return x == 0 ? TMadePixel{0x000000, 255, true} : TMadePixel{0x0000FF}; };
  const std::string cursor = IconFile(2, {{32, DibImage(32, 32, 4, holed)}});
  const std::string animated = AnimatedCursor({cursor}, {0});
  constexpr int ButtonFace = 15;
  for (bool white : {false, true}) {
    for (const std::string* file : {&cursor, &animated}) {
      TCursorImage image;
      image.WhiteBackground = white;
      // The last argument marks the bytes as an animated cursor. It is true only for the second
      // file of each pass.
      image.LoadFromData(reinterpret_cast<const uint8_t*>(file->data()), file->size(), file == &animated);
      ASSERT_EQ(image.Width(), CursorImageSize);
      // The transparent column shows the chosen background: white, or system colour 15. The
      // streamed flag labels a failure.
      EXPECT_EQ(image.Pixel(0, 5), white ? TColorRef(0xFFFFFF) : TColorRef(GetSysColor(ButtonFace))) << white;
      EXPECT_EQ(image.Pixel(5, 5), TColorRef(0x0000FF));
    }
  }
}

TEST(IconFilesTest, FilesThatAreNoIconsAreRefused) {
  // A valid 8 x 8 icon from which the cut cases below are taken.
  const std::string icon = IconFile(1, {{8, DibImage(8, 8, 4, Solid(0))}});
  struct Case {
    const char* Name;
    std::string File;
    TIconFileKind Kind;
  } cases[] = {
      {"empty", "", TIconFileKind::Icon},
      {"a BMP file", "BM" + icon, TIconFileKind::Icon},
      {"no entries", IconFile(1, {}), TIconFileKind::Icon},
      {"entry past the end", icon.substr(0, 30), TIconFileKind::Icon},
      {"colour rows cut short", icon.substr(0, icon.size() - 40), TIconFileKind::Icon},
      {"a cursor file as animated", icon, TIconFileKind::AnimatedCursor},
      {"animation without frames", AnimatedCursor({}, {}), TIconFileKind::AnimatedCursor},
  };
  // Each case must throw EAbort itself. Another exception type, or a normal return, fails the
  // case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_THROW(Read(c.File, c.Kind, 0), EAbort);
  }
}

// Every cut and many changed bytes of made and corpus icons and cursors are refused or read.
TEST(IconFilesTest, DamagedFilesAreRefusedOrReadWithinBounds) {
  // The made inputs are an icon with a 4-bit and a 32-bit entry and a one-frame animated cursor.
  // Corpus files are added only when a corpus directory is set.
  std::vector<std::pair<std::string, TIconFileKind>> inputs = {
      {IconFile(1, {{16, DibImage(16, 16, 4, Solid(0xFF0000))}, {32, DibImage(32, 32, 32, Solid(0xFF))}}),
       TIconFileKind::Icon},
      {AnimatedCursor({IconFile(2, {{32, DibImage(32, 32, 4, Solid(0xFF))}})}, {0}), TIconFileKind::AnimatedCursor},
  };
  if (!qmtest::CorpusDir().empty()) {
    for (const auto& e : fs::directory_iterator(qmtest::CorpusDir() + "/pillow/ico")) {
      std::string bytes;
      if (!ReadFileBytes(e.path().string(), bytes, 1 << 24)) continue;
      // Only a .cur extension makes a cursor; every other corpus file is read as an icon.
      const bool cursor = e.path().extension() == ".cur";
      inputs.emplace_back(bytes, cursor ? TIconFileKind::Cursor : TIconFileKind::Icon);
      // Each corpus file is read or refused whole too; a read gives a picture of its kind's size.
      try {
        const TBitmap b = Read(bytes, cursor ? TIconFileKind::Cursor : TIconFileKind::Icon, 0);
        EXPECT_GT(b.Width(), 0) << e.path();
        if (cursor) {
          EXPECT_EQ(b.Width(), CursorImageSize) << e.path();
        }
      } catch (const EQuillmarError&) {
      }
    }
  }
  // A fixed seed gives the same damaged copies on every run.
  uint32_t seed = 99;
  auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  // Reading the far corner makes the reader's claimed size meet the pixel buffer. Only
  // EQuillmarError counts as a refusal.
  auto attempt = [](const std::string& bytes, TIconFileKind kind) {
    try {
      const TBitmap b = Read(bytes, kind, 0x123456);
      if (b.Width() > 0) (void)b.Pixel(b.Width() - 1, b.Height() - 1);
    } catch (const EQuillmarError&) {
    }
  };
  for (const auto& [input, kind] : inputs) {
    // At most 64 cuts. A 1,000-byte input is cut at 1000 * k / 64 bytes: 0, 15, 31 and so on, up
    // to the whole file at k = 64. Inputs under 64 bytes are cut at every length.
    const size_t cuts = std::min<size_t>(input.size(), 64);
    for (size_t k = 0; k <= cuts; ++k) attempt(input.substr(0, input.size() * k / cuts), kind);
    const int flips = input.size() > 100000 ? 20 : 200;
    for (int k = 0; k < flips; ++k) {
      std::string spoilt = input;
      // Each copy gets three bytes overwritten. The index and the value use the generator's upper
      // bits, because the low bits of this kind of generator repeat on short cycles.
      for (int j = 0; j < 3; ++j) spoilt[(next() >> 8) % spoilt.size()] = char(next() >> 16);
      attempt(spoilt, kind);
    }
  }
}

}  // namespace
