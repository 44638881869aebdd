// BMP files and packed DIBs: the BMP Suite against its reference pictures, bad files, round trips.
#include "formats/bmp.h"

#include <filesystem>
#include <set>

#include <gtest/gtest.h>

#include "formats/png.h"
#include "tests/formats/png_test_support.h"
#include "tests/support/test_env.h"
#include "fuzz/fuzz_entries.h"

namespace fs = std::filesystem;
using pngtest::Measure;
using pngtest::ReadFile;
using pngtest::TCost;

namespace {
fs::path Suite() { return fs::path(qmtest::CorpusDir()) / "pillow" / "bmpsuite"; }

void LoadBmp(TBitmap& bmp, const std::vector<uint8_t>& bytes) {
  TBytesViewStream s(bytes.data(), bytes.size());
  ReadBitmapFile(s, bmp);
}

// Tolerance: the suite's reference pictures round some palette colours differently by a step.
void ExpectSamePixels(const TBitmap& a, const TBitmap& b, int tolerance = 0) {
  ASSERT_EQ(a.Width(), b.Width());
  ASSERT_EQ(a.Height(), b.Height());
  int bad = 0;
  for (int y = 0; y < a.Height() && bad < 3; ++y)
    for (int x = 0; x < a.Width() && bad < 3; ++x)
      if (TColorRef p = a.Pixel(x, y), q = b.Pixel(x, y);
          std::abs(RedOf(p) - RedOf(q)) > tolerance || std::abs(GreenOf(p) - GreenOf(q)) > tolerance ||
          std::abs(BlueOf(p) - BlueOf(q)) > tolerance) {
        ++bad;
        ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << a.Pixel(x, y) << " vs " << b.Pixel(x, y);
      }
}
}  // namespace

TEST(BmpSuite, GoodFilesMatchTheirReferencePictures) {
  QM_REQUIRE_CORPUS();
  const std::pair<const char*, const char*> cases[] = {
      {"pal1", "pal1"},         {"pal1bg", "pal1bg"},     {"pal4", "pal4"},         {"pal4rle", "pal4"},
      {"pal8", "pal8"},         {"pal8-0", "pal8"},       {"pal8os2", "pal8"},      {"pal8rle", "pal8"},
      {"pal8topdown", "pal8"},  {"pal8v4", "pal8"},       {"pal8v5", "pal8"},       {"pal8w124", "pal8w124"},
      {"pal8w125", "pal8w125"}, {"pal8w126", "pal8w126"}, {"rgb16", "rgb16"},       {"rgb16-565", "rgb16-565"},
      {"rgb16-565pal", "rgb16-565"}, {"rgb24", "rgb24"}, {"rgb24pal", "rgb24"},    {"rgb32", "rgb24"},
      {"rgb32bf", "rgb24"},
  };
  for (const auto& [bmpName, pngName] : cases) {
    SCOPED_TRACE(bmpName);
    TBitmap bmp;
    ASSERT_NO_THROW(LoadBmp(bmp, ReadFile(Suite() / "g" / (std::string(bmpName) + ".bmp"))));
    TPNGImage ref;
    auto png = ReadFile(Suite() / "html" / (std::string(pngName) + ".png"));
    TBytesViewStream s(png.data(), png.size());
    ref.LoadFromStream(s);
    ExpectSamePixels(bmp, ref, 1);
  }
  // Every good file reads, including those without a reference here.
  for (const auto& e : fs::directory_iterator(Suite() / "g")) {
    TBitmap bmp;
    EXPECT_NO_THROW(LoadBmp(bmp, ReadFile(e.path()))) << e.path().filename();
  }
}

TEST(BmpSuite, BadAndQuestionableFilesNeverCrash) {
  QM_REQUIRE_CORPUS();
  // Files whose header or data cannot give a picture must be refused.
  const std::set<std::string> mustFail = {"badbitcount", "badheadersize", "badplanes",
                                          "badwidth",    "reallybig",   "rletopdown",    "shortfile",
                                          "badpalettesize"};
  for (const char* folder : {"b", "q"}) {
    for (const auto& e : fs::directory_iterator(Suite() / folder)) {
      const std::string name = e.path().stem().string();
      SCOPED_TRACE(name);
      TBitmap bmp;
      try {
        LoadBmp(bmp, ReadFile(e.path()));
        EXPECT_FALSE(mustFail.count(name)) << "read a file that cannot be a picture";
        EXPECT_GT(bmp.Width(), 0);
      } catch (const EAbort&) {
      }
    }
  }
  for (const auto& dir : {fs::path(qmtest::CorpusDir()) / "pillow" / "bmp-extra", fs::path(qmtest::CorpusDir()) / "pngsuite" / "bmp"}) {
    for (const auto& e : fs::directory_iterator(dir)) {
      TBitmap bmp;
      try {
        LoadBmp(bmp, ReadFile(e.path()));
      } catch (const EAbort&) {
      }
    }
  }
}

TEST(Bmp, PackedDibWithoutFileHeaderReads) {
  TBitmap src(5, 3, TPixelFormat::pf4bit);
  src.Palette() = {{0, 0, 0, 0}, {255, 0, 0, 0}, {0, 255, 0, 0}};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) src.SetPixel(x, y, TColorRef((x + y) % 3));
  TMemoryStream file;
  WriteBitmapFile(file, src);
  std::vector<uint8_t> dib(file.Bytes().begin() + 14, file.Bytes().end());
  TBitmap back;
  LoadBmp(back, dib);
  EXPECT_EQ(back.PixelFormat(), TPixelFormat::pf4bit);
  ExpectSamePixels(back, src);
}

TEST(Bmp, EveryPixelFormatRoundTrips) {
  for (TPixelFormat pf : {TPixelFormat::pf1bit, TPixelFormat::pf4bit, TPixelFormat::pf8bit, TPixelFormat::pf24bit,
                          TPixelFormat::pf32bit}) {
    TBitmap src(13, 7, pf);
    if (IsPaletteFormat(pf))
      for (int i = 0; i < (1 << BitsPerPixel(pf)); ++i) src.Palette().push_back({uint8_t(i * 3), uint8_t(255 - i), uint8_t(i), 0});
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 13; ++x) src.SetPixel(x, y, IsPaletteFormat(pf) ? TColorRef(x * 5 + y) : RGBColor(uint8_t(x * 19), uint8_t(y * 31), 7));
    TMemoryStream s;
    src.SaveToStream(s);
    s.SetPosition(0);
    TBitmap back;
    back.LoadFromStream(s);
    EXPECT_EQ(back.PixelFormat(), pf);
    ExpectSamePixels(back, src);
  }
}

TEST(Bmp, HostileHeadersFailAndLeaveTheBitmapAlone) {
  TBitmap src(4, 4, TPixelFormat::pf24bit);
  TMemoryStream s;
  WriteBitmapFile(s, src);
  auto good = s.Bytes();
  TBitmap src8(4, 4, TPixelFormat::pf8bit);
  src8.Palette().resize(4);
  TMemoryStream s8;
  WriteBitmapFile(s8, src8);
  auto patch = [&](size_t at, uint32_t v, int bytes = 4, bool eightBit = false) {
    auto f = eightBit ? s8.Bytes() : good;
    for (int i = 0; i < bytes; ++i) f[at + i] = uint8_t(v >> (8 * i));
    return f;
  };
  const std::pair<const char*, std::vector<uint8_t>> cases[] = {
      {"huge width", patch(18, 0x7FFFFFFF)},
      {"negative width", patch(18, 0xFFFFFFFF)},
      {"height of INT_MIN", patch(22, 0x80000000)},
      {"pixels past the end", patch(22, 1000)},
      {"bad header size", patch(14, 41)},
      {"RLE at 24 bits", patch(30, 1)},
      {"palette count past the end", patch(46, 0x40000000, 4, true)},
      {"too short", std::vector<uint8_t>(good.begin(), good.begin() + 20)},
  };
  for (const auto& [what, f] : cases) {
    TBitmap bmp(2, 2, TPixelFormat::pf8bit);
    EXPECT_THROW(LoadBmp(bmp, f), EAbort) << what;
    EXPECT_EQ(bmp.Width(), 2) << what;
  }
}

namespace {
// An 8-bit file with an 8-entry grey palette and the given pixel data.
std::vector<uint8_t> DeclaringFile(int32_t width, int32_t height, uint32_t compression, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> f(54 + 4 * 8, 0);
  auto put = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) f[at + i] = uint8_t(v >> (8 * i));
  };
  f[0] = 'B', f[1] = 'M';
  put(10, uint32_t(f.size()));
  put(14, 40);
  put(18, uint32_t(width));
  put(22, uint32_t(height));
  f[26] = 1, f[28] = 8;
  put(30, compression);
  put(34, uint32_t(data.size()));
  put(46, 8);
  for (int i = 0; i < 8; ++i) f[54 + 4 * i] = f[55 + 4 * i] = f[56 + 4 * i] = uint8_t(i);
  f.insert(f.end(), data.begin(), data.end());
  return f;
}

// RLE8 rows of one short run each, ended by a row end, then the end of the picture.
std::vector<uint8_t> RleRows(int rows) {
  std::vector<uint8_t> d;
  for (int i = 0; i < rows; ++i) d.insert(d.end(), {3, uint8_t(1 + i % 7), 0, 0});
  d.insert(d.end(), {0, 1});
  return d;
}
}  // namespace

// An RLE picture whose data end early keeps its rows that no data reached blank, in memory that
// costs nothing; but a picture far larger than its data could describe costs its full size once
// written back, so it is refused. Uncompressed pixels must all be there. Each file is read and
// written back as the fuzz entry does, bounded by CPU time and memory.
TEST(Bmp, SmallFilesDeclaringHugePicturesAreRefusedCheaply) {
  constexpr uint32_t Rgb = 0, Rle8 = 1;
  // A run of 255 pixels of colour 7, a jump of 255 rows up, another run, the end.
  const std::vector<uint8_t> jump = {255, 7, 0, 2, 0, 255, 255, 7, 0, 1};
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    bool refused;
  } cases[] = {
      {"data reaching the last row", DeclaringFile(1024, 256, Rle8, jump), false},
      {"only the end of the picture, small", DeclaringFile(1024, 1024, Rle8, {0, 1}), false},
      {"a row end for every row", DeclaringFile(16384, 1024, Rle8, RleRows(1024)), false},
      {"216 bytes for 8,513 x 24,864", DeclaringFile(8513, 24864, Rle8, RleRows(31)), true},
      {"1,983 bytes for 127 x 2,097,216", DeclaringFile(127, 2097216, Rle8, RleRows(473)), true},
      {"jumps to the corner of the largest picture", DeclaringFile(16384, 16384, Rle8, jump), true},
      {"uncompressed pixels missing", DeclaringFile(16384, 16384, Rgb, std::vector<uint8_t>(64, 9)), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_LT(c.file.size(), 10000u);
    TBitmap bmp(2, 2, TPixelFormat::pf8bit);
    bool refused = false;
    const TCost cost = Measure([&] {
      try {
        LoadBmp(bmp, c.file);
        qmfuzz::BmpReader(c.file.data(), c.file.size());
      } catch (const EAbort&) {
        refused = true;
      }
    });
    EXPECT_EQ(refused, c.refused);
    if (refused) {
      EXPECT_EQ(bmp.Width(), 2);
    }
    if (cost.PeakBytes >= 0) {
      EXPECT_LT(cost.PeakBytes, int64_t(160) << 20);
    }
    EXPECT_LT(cost.Milliseconds, 3000);
  }

  TBitmap bmp;
  LoadBmp(bmp, cases[0].file);
  EXPECT_EQ(bmp.PixelIndex(254, 255), 7);
  EXPECT_EQ(bmp.PixelIndex(255, 255), 0);
  EXPECT_EQ(bmp.PixelIndex(255, 0), 7);
  EXPECT_EQ(bmp.PixelIndex(254, 0), 0);
}

// A bitmap is written into a stream in memory in one block of its own size, not one that grew
// by doubling.
TEST(Bmp, WritingIntoMemoryTakesOneBlockOfTheFileSize) {
  for (const auto pf : {TPixelFormat::pf1bit, TPixelFormat::pf8bit, TPixelFormat::pf24bit, TPixelFormat::pf32bit}) {
    TBitmap src(333, 97, pf);
    if (IsPaletteFormat(pf)) src.Palette().resize(2);
    TMemoryStream out;
    WriteBitmapFile(out, src);
    EXPECT_EQ(out.Bytes().capacity(), out.Bytes().size()) << BitsPerPixel(pf);
  }
}

TEST(BmpFuzzEntry, SurvivesTheBadFilesAndMutationsOfTheSuite) {
  QM_REQUIRE_CORPUS();
  uint32_t seed = 777;
  auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  for (const char* folder : {"b", "q", "g"}) {
    for (const auto& e : fs::directory_iterator(Suite() / folder)) {
      auto f = ReadFile(e.path());
      qmfuzz::BmpReader(f.data(), f.size());
      for (size_t cut : {size_t(14), size_t(40), f.size() / 2, f.size() - 1}) qmfuzz::BmpReader(f.data(), std::min(cut, f.size()));
      for (int round = 0; round < 12; ++round) {
        auto m = f;
        // Mostly the headers, where the lengths and counts live.
        size_t span = round % 2 ? std::min<size_t>(m.size(), 150) : m.size();
        for (int k = 0; k < 1 + round % 3; ++k) m[next() % span] ^= uint8_t(1u << (next() % 8));
        qmfuzz::BmpReader(m.data(), m.size());
      }
    }
  }
}
