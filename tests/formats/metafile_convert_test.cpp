// A metafile saved as the other kind keeps its drawing: shapes, lines, text and the objects they
// use become the other kind's records, not one bitmap, and the picture looks the same played
// either way. A record without a counterpart leaves the choice to the caller; damage gives nothing.
#include "formats/metafile_convert.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "document/document.h"
#include "formats/bitmap.h"
#include "formats/metafile.h"
#include "formats/picture_save.h"
#include "tests/support/qt_app.h"
#include "tests/support/test_env.h"

namespace {

constexpr int W = 120, H = 80;  // pixels at 96 dots per inch

class TEmfMaker {
 public:
  void Rec(uint32_t type, std::initializer_list<uint32_t> values, const std::vector<uint8_t>& tail = {}) {
    U32(type);
    U32(uint32_t(8 + 4 * values.size() + ((tail.size() + 3) & ~size_t(3))));
    for (uint32_t v : values) U32(v);
    Body.insert(Body.end(), tail.begin(), tail.end());
    while (Body.size() % 4) Body.push_back(0);
    ++Records;
  }
  std::vector<uint8_t> Finish() {
    Rec(14, {0, 16, 20});
    std::vector<uint8_t> out;
    auto put = [&](uint32_t v) {
      for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
    };
    put(1), put(88);
    for (uint32_t v : {0u, 0u, uint32_t(W - 1), uint32_t(H - 1)}) put(v);
    for (uint32_t v : {0u, 0u, uint32_t(W * 2540 / 96), uint32_t(H * 2540 / 96)}) put(v);
    put(0x464D4520), put(0x10000), put(uint32_t(88 + Body.size())), put(Records + 1);
    put(8);  // handles, reserved
    put(0), put(0), put(0);
    put(960), put(960), put(254), put(254);
    out.insert(out.end(), Body.begin(), Body.end());
    return out;
  }
  std::vector<uint8_t> Body;
  uint32_t Records = 0;

 private:
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) Body.push_back(uint8_t(v >> (8 * i)));
  }
};

std::vector<uint8_t> Utf16(const std::string& ascii, size_t units) {
  std::vector<uint8_t> b;
  for (size_t i = 0; i < units; ++i) {
    const char c = i < ascii.size() ? ascii[i] : 0;
    b.push_back(uint8_t(c)), b.push_back(0);
  }
  return b;
}

// Shapes, a line and a word of text, with brushes, pens and a font of their own and stock ones.
// Extra goes in before the end.
std::vector<uint8_t> DrawingEmf(const std::function<void(TEmfMaker&)>& extra = {}) {
  TEmfMaker m;
  m.Rec(39, {1, 0, 0x0000FF, 0});  // red brush
  m.Rec(37, {1});
  m.Rec(38, {2, 0, 3, 0, 0xFF0000});  // blue pen, 3 wide
  m.Rec(37, {2});
  m.Rec(43, {10, 10, 60, 40});  // rectangle
  m.Rec(39, {3, 0, 0x00C000, 0});
  m.Rec(37, {3});
  m.Rec(42, {70, 10, 110, 50});  // ellipse
  m.Rec(86, {0, 0, 0, 0, 3}, {20, 0, 70, 0, 30, 0, 75, 0, 5, 0, 75, 0});  // triangle
  m.Rec(37, {0x80000007});  // the black stock pen
  m.Rec(27, {5, 5});
  m.Rec(54, {115, 5});
  std::vector<uint8_t> font;  // LOGFONTW: height -14, weight 700, face Arial
  for (uint32_t v : {uint32_t(-14), 0u, 0u, 0u, 700u})
    for (int i = 0; i < 4; ++i) font.push_back(uint8_t(v >> (8 * i)));
  for (int i = 0; i < 8; ++i) font.push_back(0);
  const std::vector<uint8_t> face = Utf16("Arial", 32);
  font.insert(font.end(), face.begin(), face.end());
  m.Rec(82, {4}, font);
  m.Rec(37, {4});
  m.Rec(24, {0x008000});
  m.Rec(18, {1});  // transparent text
  std::vector<uint8_t> text = Utf16("Ab", 2);
  m.Rec(84, {0, 0, 0, 0, 1, 0, 0, 20, 60, 2, 76, 0, 0, 0, 0, 0, 0}, text);
  m.Rec(37, {0x80000005});  // the null brush
  m.Rec(40, {1});
  if (extra) extra(m);
  return m.Finish();
}

// Function numbers of a Windows metafile's records, and types of an enhanced one's.
std::map<uint32_t, int> WmfRecords(const std::vector<uint8_t>& b) {
  std::map<uint32_t, int> seen;
  size_t at = 22 + 18;
  while (at + 6 <= b.size()) {
    const uint32_t words = b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
    const uint32_t fn = b[at + 4] | b[at + 5] << 8;
    ++seen[fn];
    if (words < 3 || fn == 0) break;
    at += size_t(words) * 2;
  }
  return seen;
}
std::map<uint32_t, int> EmfRecords(const std::vector<uint8_t>& b) {
  std::map<uint32_t, int> seen;
  size_t at = 0;
  while (at + 8 <= b.size()) {
    uint32_t type, size;
    std::memcpy(&type, b.data() + at, 4);
    std::memcpy(&size, b.data() + at + 4, 4);
    ++seen[type];
    if (size < 8 || type == 14) break;
    at += size;
  }
  return seen;
}

// The share of pixels that differ clearly between two renderings of the same size.
double Difference(const TImageData& a, const TImageData& b) {
  if (a.Width != b.Width || a.Height != b.Height || a.Pixels.empty()) return 1;
  size_t differ = 0;
  for (size_t i = 0; i < a.Pixels.size(); ++i) {
    int d = 0;
    for (int c = 0; c < 24; c += 8) d = std::max(d, std::abs(int((a.Pixels[i] >> c) & 255) - int((b.Pixels[i] >> c) & 255)));
    if (d > 60) ++differ;
  }
  return double(differ) / double(a.Pixels.size());
}

struct MetafileConvert : ::testing::Test {
  MetafileConvert() : Doc(TDocumentKind::Headless) { qmtest::EnsureQtApp(); }
  std::unique_ptr<TDocPicture> Picture(std::vector<uint8_t> bytes, bool win) {
    auto p = std::make_unique<TDocPicture>(&Doc);
    p->Width = W * 15;
    p->Height = H * 15;
    p->Image->Kind = TStoredKind::Metafile;
    p->Image->IsWinMetafile = win;
    p->Image->StoredData = std::move(bytes);
    return p;
  }
  TDocument Doc;
};

TEST_F(MetafileConvert, AnEnhancedDrawingSavedAsAWindowsMetafileStaysADrawing) {
  const std::vector<uint8_t> emf = DrawingEmf();
  const auto picture = Picture(emf, false);
  std::vector<uint8_t> wmf;
  ASSERT_TRUE(EncodePictureFile(*picture, pftWmf, wmf));
  TMetafileInfo info;
  ASSERT_TRUE(ReadMetafileInfo(wmf, true, info));
  EXPECT_FALSE(info.Enhanced);
  EXPECT_EQ(info.Width, W);
  EXPECT_EQ(info.Height, H);
  const std::map<uint32_t, int> records = WmfRecords(wmf);
  for (uint32_t bitmap : {0x0F43u, 0x0B41u, 0x0940u}) EXPECT_EQ(records.count(bitmap), 0u) << std::hex << bitmap;
  for (uint32_t drawing : {0x041Bu, 0x0418u, 0x0324u, 0x0213u, 0x0A32u, 0x02FBu, 0x02FAu})
    EXPECT_EQ(records.count(drawing), 1u) << std::hex << drawing;
  EXPECT_EQ(records.at(0x02FC), 3);  // two brushes and the null stock brush
  EXPECT_LT(Difference(RenderMetafile(emf, false, {}, W, H), RenderMetafile(wmf, true, {}, W, H)), 0.01);

  // And back: the Windows metafile saved as an enhanced one.
  const auto back = Picture(wmf, true);
  std::vector<uint8_t> emf2;
  ASSERT_TRUE(EncodePictureFile(*back, pftEmf, emf2));
  ASSERT_TRUE(ReadMetafileInfo(emf2, false, info));
  EXPECT_TRUE(info.Enhanced);
  EXPECT_NEAR(info.Width, W, 1);
  EXPECT_NEAR(info.Height, H, 1);
  const std::map<uint32_t, int> types = EmfRecords(emf2);
  EXPECT_EQ(types.count(81), 0u);
  for (uint32_t drawing : {43u, 42u, 86u, 54u, 84u, 82u, 38u}) EXPECT_EQ(types.count(drawing), 1u) << drawing;
  EXPECT_LT(Difference(RenderMetafile(emf, false, {}, W, H), RenderMetafile(emf2, false, {}, W, H)), 0.01);
}

TEST_F(MetafileConvert, WhatTheOtherKindCannotSayIsRenderedInstead) {
  const struct {
    const char* Name;
    std::function<void(TEmfMaker&)> Extra;
  } cases[] = {
      {"a path", [](TEmfMaker& m) { m.Rec(59, {}), m.Rec(54, {1, 1}), m.Rec(60, {}), m.Rec(64, {0, 0, 0, 0}); }},
      {"a world transform", [](TEmfMaker& m) { m.Rec(35, {0x3F800000, 0, 0, 0x3F800000, 0x41200000, 0}); }},
      {"a Bezier curve", [](TEmfMaker& m) { m.Rec(85, {0, 0, 0, 0, 4}, std::vector<uint8_t>(16, 1)); }},
      {"a coordinate past 16 bits", [](TEmfMaker& m) { m.Rec(43, {0, 0, 70000, 10}); }},
  };
  for (const auto& c : cases) {
    const std::vector<uint8_t> emf = DrawingEmf(c.Extra);
    EXPECT_TRUE(EnhancedToWindowsMetafile(emf).empty()) << c.Name;
    const auto picture = Picture(emf, false);
    std::vector<uint8_t> wmf;
    ASSERT_TRUE(EncodePictureFile(*picture, pftWmf, wmf)) << c.Name;
    EXPECT_EQ(WmfRecords(wmf).count(0x0F43), 1u) << c.Name;  // one bitmap of the rendering
  }
  // A Windows metafile that changes its mapping once it has drawn, and one that gives no size.
  const std::vector<uint8_t> wmf = EnhancedToWindowsMetafile(DrawingEmf());
  ASSERT_FALSE(wmf.empty());
  const uint8_t windowExt[] = {5, 0, 0, 0, 0x0C, 0x02, 10, 0, 10, 0};
  const uint8_t viewportExt[] = {5, 0, 0, 0, 0x0E, 0x02, 10, 0, 10, 0};
  std::vector<uint8_t> before = wmf, after = wmf, viewport = wmf;
  before.insert(before.begin() + 22 + 18, std::begin(windowExt), std::end(windowExt));
  after.insert(after.end() - 6, std::begin(windowExt), std::end(windowExt));
  viewport.insert(viewport.begin() + 22 + 18, std::begin(viewportExt), std::end(viewportExt));
  // Before the drawing the placeable box decides where it goes, as the player shows it.
  const std::vector<uint8_t> fromBefore = WindowsToEnhancedMetafile(before, {});
  EXPECT_LT(Difference(RenderMetafile(before, true, {}, W, H), RenderMetafile(fromBefore, false, {}, W, H)), 0.01);
  EXPECT_TRUE(WindowsToEnhancedMetafile(after, {}).empty());
  EXPECT_TRUE(WindowsToEnhancedMetafile(viewport, {}).empty());
  const std::vector<uint8_t> bare(wmf.begin() + 22, wmf.end());
  EXPECT_TRUE(WindowsToEnhancedMetafile(bare, {}).empty());
  EXPECT_FALSE(WindowsToEnhancedMetafile(bare, TMetafilePict{8, W * 2540 / 96, H * 2540 / 96}).empty());
}

TEST_F(MetafileConvert, ABitmapInTheDrawingStaysOneBitmapRecordEitherWay) {
  TBitmap source(W, H, TPixelFormat::pf24bit);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) source.SetPixel(x, y, x < W / 2 ? TColorRef(0x0000FF) : TColorRef(0xFF0000));
  const std::vector<uint8_t> emf = BitmapToEnhancedMetafile(source);
  const std::vector<uint8_t> wmf = EnhancedToWindowsMetafile(emf);
  ASSERT_FALSE(wmf.empty());
  EXPECT_EQ(WmfRecords(wmf).at(0x0F43), 1);
  const std::vector<uint8_t> emf2 = WindowsToEnhancedMetafile(wmf, {});
  ASSERT_FALSE(emf2.empty());
  EXPECT_EQ(EmfRecords(emf2).at(81), 1);
  const TImageData first = RenderMetafile(emf, false, {}, W, H);
  EXPECT_LT(Difference(first, RenderMetafile(wmf, true, {}, W, H)), 0.01);
  EXPECT_LT(Difference(first, RenderMetafile(emf2, false, {}, W, H)), 0.01);
}

// The player's own test pictures, each kind converted to the other wherever it can be, look the
// same afterwards.
TEST_F(MetafileConvert, ThePlayersTestPicturesLookTheSameConverted) {
  const std::string folder = qmtest::SourceDir() + "/fuzz/metafile_seeds/";
  int converted = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    const bool win = name.rfind("wmf_", 0) == 0;
    if (!win && name.rfind("emf_", 0) != 0) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<uint8_t> bits((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const TMetafilePict pict{8, 2540, 2540};
    const std::vector<uint8_t> other = win ? WindowsToEnhancedMetafile(bits, pict) : EnhancedToWindowsMetafile(bits);
    if (other.empty()) continue;
    ++converted;
    const TImageData before = RenderMetafile(bits, win, pict, 64, 64);
    if (before.Pixels.empty()) continue;  // nothing in it plays
    EXPECT_LT(Difference(before, RenderMetafile(other, !win, pict, 64, 64)), 0.01) << name;
  }
  EXPECT_GT(converted, 10);
}

TEST_F(MetafileConvert, DamagedPicturesConvertToNothing) {
  const std::vector<uint8_t> emf = DrawingEmf();
  const std::vector<uint8_t> wmf = EnhancedToWindowsMetafile(emf);
  ASSERT_FALSE(wmf.empty());
  for (size_t cut = 0; cut < emf.size(); cut += 7)
    EXPECT_TRUE(EnhancedToWindowsMetafile(std::vector<uint8_t>(emf.begin(), emf.begin() + cut)).empty()) << cut;
  for (size_t cut = 0; cut < wmf.size(); cut += 5)
    EXPECT_TRUE(WindowsToEnhancedMetafile(std::vector<uint8_t>(wmf.begin(), wmf.begin() + cut), {}).empty()) << cut;
  // Objects that were never made, and a record longer than the file.
  std::vector<uint8_t> selectsNothing = DrawingEmf([](TEmfMaker& m) { m.Rec(37, {42}); });
  EXPECT_TRUE(EnhancedToWindowsMetafile(selectsNothing).empty());
  std::vector<uint8_t> overlong = emf;
  overlong[88 + 4] = 0xF0;
  EXPECT_TRUE(EnhancedToWindowsMetafile(overlong).empty());
}

}  // namespace
