// The font backends: the fake's fixed tables and the Qt backend's faces, widths and kerning.
#include "platform/font_backend.h"

#include <set>

#include <gtest/gtest.h>

#include "platform/charsets.h"
#include "platform/fake/font_backend_fake.h"
#include "platform/qt/font_backend_qt.h"
#include "tests/support/qt_app.h"

namespace {

TFontDescription Desc(const std::string& face, int32_t height, int32_t weight = 400, int32_t charset = 0) {
  TFontDescription d;
  d.Face = face;
  d.Height = height;
  d.Weight = weight;
  d.Charset = charset;
  return d;
}

TEST(FakeFontBackendTest, SubstitutesAndScalesItsTables) {
  TFakeFontBackend backend;
  backend.AddSubstitution("Garamond", "Liberation Mono");
  struct Case { const char* asked; const char* used; } cases[] = {
      {"Arial", "Liberation Sans"}, {"times new roman", "Liberation Serif"}, {"Garamond", "Liberation Mono"},
      {"Liberation Serif", "Liberation Serif"}, {"Unknown", "Liberation Sans"}};
  for (const Case& c : cases) EXPECT_EQ(backend.CreateFont(Desc(c.asked, -16))->FaceName(), c.used) << c.asked;
  backend.SetFallbackFace("Liberation Mono");
  EXPECT_EQ(backend.CreateFont(Desc("Unknown", -16))->FaceName(), "Liberation Mono");

  int32_t w[256];
  backend.CreateFont(Desc("Liberation Mono", -20))->Widths(w);
  EXPECT_EQ(w['i'], 12);
  EXPECT_EQ(w['W'], 12);
  // A positive height is the cell: the em is what is left without the internal leading.
  const auto cell = backend.CreateFont(Desc("Liberation Mono", 1133));
  EXPECT_EQ(cell->Metrics().Height, 1133);
  EXPECT_EQ(cell->Metrics().InternalLeading, 133);
}

class QtFontBackendTest : public ::testing::Test {
 protected:
  void SetUp() override { qmtest::EnsureQtApp(); }
  TQtFontBackend Backend;
};

TEST_F(QtFontBackendTest, WindowsFacesResolveToMetricCompatibleFaces) {
  struct Case { const char* asked; const char* used; } cases[] = {
      {"Times New Roman", "Liberation Serif"}, {"Arial", "Liberation Sans"}, {"Courier New", "Liberation Mono"},
      {"arial", "Liberation Sans"}, {"Liberation Mono", "Liberation Mono"}};
  for (const Case& c : cases) {
    EXPECT_EQ(Backend.CreateFont(Desc(c.asked, -16))->FaceName(), c.used) << c.asked;
    EXPECT_EQ(Backend.CreateFont(Desc(c.asked, -16, 700))->FaceName(), c.used) << c.asked << " bold";
  }
  const auto faces = Backend.EnumerateFaces();
  const bool hasSerif = std::any_of(faces.begin(), faces.end(), [](const TFontFaceInfo& f) {
    return f.Name == "Liberation Serif" && f.Charset == 0 && f.Scalable;
  });
  EXPECT_TRUE(hasSerif);
}

// A face the system lacks gives way to one of its kind, and a Japanese stand-in without Latin
// letters (the test fonts make it the stand-in of "Bitstream Vera Sans") never takes Latin text.
TEST_F(QtFontBackendTest, AFaceTheSystemLacksGivesWayToOneOfItsKind) {
  using namespace fontbits;
  struct Case { const char* asked; int32_t pitchAndFamily; int32_t charset; const char* used; } cases[] = {
      {"Garamond", FF_ROMAN | VARIABLE_PITCH, charsets::ANSI_CHARSET, "Liberation Serif"},
      {"Letter Gothic", FF_MODERN | FIXED_PITCH, charsets::ANSI_CHARSET, "Liberation Mono"},
      {"Letter Gothic", FIXED_PITCH, charsets::ANSI_CHARSET, "Liberation Mono"},
      {"Univers", FF_SWISS, charsets::ANSI_CHARSET, "Liberation Sans"},
      {"Univers", FF_SWISS, charsets::SHIFTJIS_CHARSET, "Liberation Sans"},
      {"Bitstream Vera Sans", FF_DONTCARE, charsets::SHIFTJIS_CHARSET, "Liberation Sans"},
      {"Bitstream Vera Sans", FF_DONTCARE, charsets::ANSI_CHARSET, "Liberation Sans"},
      {"Bitstream Vera Sans", FF_ROMAN, charsets::SHIFTJIS_CHARSET, "Liberation Serif"},
      {"Liberation Serif", FF_MODERN, charsets::ANSI_CHARSET, "Liberation Serif"},
  };
  for (const Case& c : cases) {
    TFontDescription d = Desc(c.asked, -16, 400, c.charset);
    d.PitchAndFamily = c.pitchAndFamily;
    const auto font = std::dynamic_pointer_cast<TQtFont>(Backend.CreateFont(d));
    ASSERT_TRUE(font) << c.asked;
    EXPECT_EQ(font->FaceName(), c.used) << c.asked << " " << c.pitchAndFamily << " " << c.charset;
    EXPECT_NE(font->Glyph('H'), 0u) << c.asked << " " << c.charset;
  }
}

// The test fonts hold one family from two foundries: the list names it once, and asking for it
// finds it.
TEST_F(QtFontBackendTest, AFamilyOfTwoFoundriesIsListedOnce) {
  std::set<std::string> names;
  size_t entries = 0;
  for (const TFontFaceInfo& f : Backend.EnumerateFaces()) {
    EXPECT_EQ(f.Name.find(" ["), std::string::npos) << f.Name;
    if (f.Name == "Quillmar Test Kana") ++entries;
    names.insert(f.Name);
  }
  EXPECT_EQ(entries, 1u);
  EXPECT_EQ(TQtFontBackend::ResolveFamily("quillmar test kana").toStdString(), "Quillmar Test Kana");
  // Asked for by name for its script, a face without Latin letters is what the user chose.
  EXPECT_EQ(Backend.CreateFont(Desc("Quillmar Test Kana", -16, 400, charsets::SHIFTJIS_CHARSET))->FaceName(),
            "Quillmar Test Kana");
}

TEST_F(QtFontBackendTest, WidthsAreDesignAdvancesRoundedOnce) {
  // Liberation Serif's advances in units of 2048 per em: A 1479, W 1933, a 909, i 569, m 1593,
  // o 1024, '.' 512; at 16 pixels 11.55, 15.10, 7.10, 4.45, 12.45, 8, 4.
  const auto font = Backend.CreateFont(Desc("Times New Roman", -16));
  int32_t w[256];
  font->Widths(w);
  struct Case { char c; int32_t width; } cases[] = {{'A', 12}, {'W', 15}, {'a', 7}, {'i', 4}, {'m', 12}, {'o', 8}, {'.', 4}};
  for (const Case& c : cases) EXPECT_EQ(w[uint8_t(c.c)], c.width) << c.c;
  // At the em size of the face the widths are the design units themselves.
  Backend.CreateFont(Desc("Times New Roman", -2048))->Widths(w);
  EXPECT_EQ(w['A'], 1479);
  EXPECT_EQ(w['o'], 1024);

  const TFontMetrics& m = font->Metrics();
  EXPECT_EQ(m.Height, m.Ascent + m.Descent);
  EXPECT_GE(m.Ascent * 64, 913);  // never less than the face's ascent (14.27 px)
  EXPECT_EQ(m.Height - m.InternalLeading, 16);
}

TEST_F(QtFontBackendTest, BytesMapThroughTheCharsetsCodePage) {
  const auto western = std::dynamic_pointer_cast<TQtFont>(Backend.CreateFont(Desc("Arial", -16, 400, 0)));
  const auto cyrillic =
      std::dynamic_pointer_cast<TQtFont>(Backend.CreateFont(Desc("Arial", -16, 400, charsets::RUSSIAN_CHARSET)));
  ASSERT_TRUE(western && cyrillic);
  EXPECT_EQ(western->Glyph('A'), cyrillic->Glyph('A'));
  EXPECT_NE(western->Glyph(0xC0), cyrillic->Glyph(0xC0));  // A grave against Cyrillic A
  EXPECT_NE(cyrillic->Glyph(0xC0), 0u);
}

TEST_F(QtFontBackendTest, KerningComesFromTheFacesTable) {
  const auto at = [&](int32_t height, uint16_t a, uint16_t b) {
    for (const TKerningPair& p : Backend.CreateFont(Desc("Times New Roman", height))->KerningPairs())
      if (p.First == a && p.Second == b) return p.Amount;
    return 0;
  };
  // A-V is -264 units of 2048 in Liberation Serif.
  EXPECT_EQ(at(-2048, 'A', 'V'), -264);
  EXPECT_EQ(at(-16, 'A', 'V'), -2);
  EXPECT_EQ(at(-128, 'A', 'V'), -17);
  EXPECT_EQ(at(-2048, 'a', 'b'), 0);
  const auto pairs = Backend.CreateFont(Desc("Arial", -128))->KerningPairs();
  ASSERT_FALSE(pairs.empty());
  EXPECT_TRUE(std::is_sorted(pairs.begin(), pairs.end(), [](const TKerningPair& x, const TKerningPair& y) {
    return x.First != y.First ? x.First < y.First : x.Second < y.Second;
  }));
}

TEST(KernTableTest, DamagedTablesGiveOnlyTheCompletePairs) {
  auto be16 = [](QByteArray& t, uint16_t v) { t.append(char(v >> 8)).append(char(v & 0xFF)); };
  QByteArray table;
  be16(table, 0);       // version
  be16(table, 1);       // one subtable
  be16(table, 0);       // subtable version
  be16(table, 0xFFFF);  // length past the end
  be16(table, 0x0001);  // horizontal, format 0
  be16(table, 1000);    // claims 1000 pairs
  for (int i = 0; i < 3; ++i) be16(table, 0);
  for (uint16_t v : {uint16_t(5), uint16_t(6), uint16_t(-40), uint16_t(7), uint16_t(8), uint16_t(12)}) be16(table, v);
  table.append('\x01');  // a torn third pair
  const auto pairs = ParseKernTable(table);
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[0].Value, -40);
  EXPECT_EQ(pairs[1].Right, 8u);
  EXPECT_TRUE(ParseKernTable(QByteArray("\0", 1)).empty());
  EXPECT_TRUE(ParseKernTable(QByteArray()).empty());
}

}  // namespace
