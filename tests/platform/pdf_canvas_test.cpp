// Our PDF writer: files that poppler reads whole, text that can be searched, glyphs where the
// advances put them, and the fills, clips and pictures of a page.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include <QRawFont>

#include <gtest/gtest.h>

#include "platform/charsets.h"
#include "platform/pdf_writer.h"
#include "platform/qt/canvas_qt.h"
#include "platform/qt/font_backend_qt.h"
#include "platform/qt/pdf_canvas_qt.h"
#include "tests/support/qt_app.h"
#include "tests/support/test_env.h"

namespace {

bool HavePoppler() { return !qmtest::CommandOutput("command -v pdftotext pdfinfo pdffonts pdftoppm").empty(); }

bool Readable(const std::string& path) { return std::ifstream(path).good(); }

const char* const kSerif = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf";
const char* const kSans = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
// Outlines in CFF (fonts-cantarell), embedded as the face's own CFF font.
const char* const kCff = "/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf";
// One face as OpenType-CFF and as Type 1 (fonts-urw-base35); the Type 1 outlines become a CFF font.
const char* const kUrwOpenType = "/usr/share/fonts/opentype/urw-base35/C059-Roman.otf";
const char* const kUrwType1 = "/usr/share/fonts/type1/urw-base35/C059-Roman.t1";

// A font of the face in File at an em of Em pixels, for the charset's bytes.
std::shared_ptr<const IFont> FaceFont(const char* file, int32_t em, int32_t charset = charsets::ANSI_CHARSET,
                                      bool underline = false) {
  QRawFont raw(QString::fromUtf8(file), 64);
  if (!raw.isValid()) return nullptr;
  raw.setPixelSize(raw.unitsPerEm());
  TFontDescription d;
  d.Face = raw.familyName().toStdString();
  d.Height = -em;
  d.Charset = charset;
  d.Underline = underline;
  return std::make_shared<TQtFont>(d, TQtFaceData::Make(raw, charset), em);
}

// The advances the font's own widths give.
std::vector<int32_t> AdvancesOf(const IFont& font, std::string_view bytes) {
  int32_t widths[256];
  font.Widths(widths);
  std::vector<int32_t> out;
  for (const char c : bytes) out.push_back(widths[uint8_t(c)]);
  return out;
}

class PdfCanvasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qmtest::EnsureQtApp();
    if (!HavePoppler()) GTEST_SKIP() << "poppler-utils is not installed";
  }
  std::string Dir = qmtest::MakeTempSubdir("pdf");

  std::string Save(TPdfCanvas& canvas, const std::string& name, const std::string& title = "test") {
    const std::string file = Dir + "/" + name + ".pdf";
    std::ofstream(file, std::ios::binary) << canvas.Finish(title);
    return file;
  }
  // Poppler's complaints about a file; empty when it reads it whole.
  static std::string Complaints(const std::string& pdf) {
    std::string out = qmtest::CommandOutput("pdfinfo '" + pdf + "' 2>&1 >/dev/null");
    out += qmtest::CommandOutput("pdftotext '" + pdf + "' /dev/null 2>&1");
    // Only drawing the glyphs loads the font programs.
    out += qmtest::CommandOutput("pdftoppm -r 20 -f 1 -l 1 -singlefile '" + pdf + "' '" + pdf + "-drawn' 2>&1 >/dev/null");
    return out;
  }
};

// An RGB rendering of a page (pdftoppm's PPM).
struct TPage {
  int Width = 0, Height = 0;
  std::string Pixels;
  uint32_t At(int x, int y) const {
    const size_t i = (size_t(y) * Width + x) * 3;
    return (uint32_t(uint8_t(Pixels[i])) << 16) | (uint32_t(uint8_t(Pixels[i + 1])) << 8) | uint8_t(Pixels[i + 2]);
  }
  bool Ink(int x, int y) const { return (At(x, y) & 0xFF) < 128; }
};

TPage Render(const std::string& pdf, int page, int dpi) {
  TPage out;
  const std::string stem = pdf + "-" + std::to_string(page);
  qmtest::CommandOutput("pdftoppm -q -r " + std::to_string(dpi) + " -f " + std::to_string(page) + " -l " + std::to_string(page) +
      " -singlefile '" + pdf + "' '" + stem + "'");
  FILE* f = std::fopen((stem + ".ppm").c_str(), "rb");
  if (!f) return out;
  int maxValue = 0;
  if (std::fscanf(f, "P6 %d %d %d", &out.Width, &out.Height, &maxValue) == 3 && std::fgetc(f) != EOF) {
    out.Pixels.resize(size_t(out.Width) * out.Height * 3);
    out.Pixels.resize(std::fread(out.Pixels.data(), 1, out.Pixels.size(), f));
  }
  std::fclose(f);
  if (out.Pixels.size() != size_t(out.Width) * out.Height * 3) out = {};
  return out;
}

TEST_F(PdfCanvasTest, TextOfEveryKindOfFaceIsEmbeddedAndReadsBack) {
  struct TCase {
    const char* Name;
    const char* File;
    int32_t Charset;
    std::string Bytes;
    std::string Utf8;
    const char* Type;  // as pdffonts names the embedded program
    bool Optional;     // from fonts-urw-base35, which not every machine has
  };
  const TCase cases[] = {
      {"truetype", kSerif, charsets::ANSI_CHARSET, "caf\xE9 na\xEFve", "caf\xC3\xA9 na\xC3\xAFve", "CID TrueType", false},
      {"cyrillic", kSans, charsets::RUSSIAN_CHARSET, "\xCF\xF0\xE8\xE2\xE5\xF2",
       "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", "CID TrueType", false},
      {"cff", kCff, charsets::ANSI_CHARSET, "Quillmar", "Quillmar", "CID Type 0C (OT)", false},
      {"opentype", kUrwOpenType, charsets::ANSI_CHARSET, "caf\xE9 Quillmar", "caf\xC3\xA9 Quillmar", "CID Type 0C (OT)", true},
      {"type1", kUrwType1, charsets::ANSI_CHARSET, "caf\xE9 Quillmar", "caf\xC3\xA9 Quillmar", "CID Type 0C ", true},
  };
  const bool haveQpdf = !qmtest::CommandOutput("command -v qpdf").empty();
  for (const TCase& c : cases) {
    if (!Readable(c.File)) {
      if (!c.Optional) ADD_FAILURE() << c.Name << ": " << c.File << " is not installed";
      continue;
    }
    TPdfCanvas canvas(612, 792, 1200, 2);
    const std::shared_ptr<const IFont> font = FaceFont(c.File, 200, c.Charset);
    ASSERT_TRUE(font) << c.Name;
    canvas.SelectFont(font);
    canvas.TextRun(1200, 1200, c.Bytes, AdvancesOf(*font, c.Bytes));
    canvas.NewPage();
    canvas.TextRun(1200, 1200, c.Bytes, AdvancesOf(*font, c.Bytes));
    const std::string pdf = Save(canvas, c.Name, "R\xC3\xA9sum\xC3\xA9 \xE2\x98\x83");
    EXPECT_EQ(Complaints(pdf), "") << c.Name;
    if (haveQpdf) {
      EXPECT_NE(qmtest::CommandOutput("qpdf --check '" + pdf + "' 2>&1").find("No syntax or stream encoding errors"),
                std::string::npos) << c.Name;
    }
    const std::string info = qmtest::CommandOutput("pdfinfo '" + pdf + "'");
    EXPECT_NE(info.find("Pages:           2"), std::string::npos) << c.Name << info;
    EXPECT_NE(info.find("R\xC3\xA9sum\xC3\xA9 \xE2\x98\x83"), std::string::npos) << c.Name << info;
    EXPECT_EQ(qmtest::CommandOutput("pdftotext -q -enc UTF-8 -f 1 -l 1 '" + pdf + "' -"), c.Utf8 + "\n\n\f") << c.Name;
    // One face, embedded, with its text map: the columns "emb" and "uni" of pdffonts (the object
    // number takes the last two).
    const std::string fonts = qmtest::CommandOutput("pdffonts '" + pdf + "' | tail -n +3");
    std::istringstream words(fonts);
    std::vector<std::string> columns{std::istream_iterator<std::string>(words), {}};
    ASSERT_GE(columns.size(), 6u) << c.Name << fonts;
    EXPECT_EQ(columns[columns.size() - 5], "yes") << c.Name << fonts;
    EXPECT_EQ(columns[columns.size() - 3], "yes") << c.Name << fonts;
    EXPECT_EQ(fonts.find('\n'), fonts.size() - 1) << c.Name << fonts;
    EXPECT_NE(fonts.find(c.Type), std::string::npos) << c.Name << fonts;
  }
}

// A Western family asked for under any charset prints its ASCII letters from a face that has
// them: the text layer reads what the screen shows, never missing glyphs. "Bitstream Vera Sans"
// is not installed, and the test fonts make a Japanese face without Latin letters its stand-in.
TEST_F(PdfCanvasTest, AsciiOfAWesternFamilyReadsBackUnderEveryCharset) {
  using namespace charsets;
  TQtFontBackend backend;
  for (const char* face : {"Liberation Sans", "Bitstream Vera Sans"})
  for (const int32_t charset : {ANSI_CHARSET, SHIFTJIS_CHARSET, HANGUL_CHARSET, GB2312_CHARSET, CHINESEBIG5_CHARSET,
                                GREEK_CHARSET, TURKISH_CHARSET, VIETNAMESE_CHARSET, HEBREW_CHARSET, ARABIC_CHARSET,
                                BALTIC_CHARSET, RUSSIAN_CHARSET, THAI_CHARSET, EASTEUROPE_CHARSET, MAC_CHARSET,
                                OEM_CHARSET}) {
    TFontDescription d;
    d.Face = face;
    d.Height = -200;
    d.Charset = charset;
    const std::shared_ptr<const IFont> font = backend.CreateFont(d);
    ASSERT_TRUE(font) << charset;
    const std::string bytes = "Hello world";
    TPdfCanvas canvas(612, 792, 1200, 2);
    canvas.SelectFont(font);
    canvas.TextRun(1200, 1200, bytes, AdvancesOf(*font, bytes));
    const std::string pdf = Save(canvas, "charset" + std::to_string(charset));
    EXPECT_EQ(qmtest::CommandOutput("pdftotext -q -enc UTF-8 '" + pdf + "' -"), bytes + "\n\n\f") << face << " " << charset;
  }
}

TEST_F(PdfCanvasTest, LettersLookAsOnTheScreen) {
  // Liberation builds its accented letters from the plain letter and the accent, so the parts of
  // a composite glyph must follow it into the subset under their new numbers.
  const std::shared_ptr<const IFont> font = FaceFont(kSerif, 100);
  ASSERT_TRUE(font);
  for (const char* letter : {"e", "\xE9", "\xC4", "\xF1", "\xC7"}) {
    // One device pixel a point on paper, rendered at 72 dpi: the same pixels as the bitmap.
    TPdfCanvas canvas(200, 200, 72, 1);
    canvas.SelectFont(font);
    canvas.TextRun(50, 50, letter, AdvancesOf(*font, letter));
    const TPage page = Render(Save(canvas, "letter"), 1, 72);
    ASSERT_EQ(page.Width, 200);
    TQtImageCanvas screen(200, 200);
    screen.SelectFont(font);
    screen.TextRun(50, 50, letter, AdvancesOf(*font, letter));
    int printed = 0, shown = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 200; ++x) {
        printed += page.Ink(x, y);
        shown += qGray(screen.Image().pixel(x, y)) < 128;
      }
    EXPECT_GT(shown, 300) << letter;
    EXPECT_NEAR(printed, shown, shown / 10) << letter;
  }
}

TEST_F(PdfCanvasTest, GlyphsLandWhereTheAdvancesSay) {
  // Far wider than the face's own widths, and uneven: every glyph needs a move of its own.
  const std::vector<int32_t> advances = {600, 900, 300, 1200, 600};
  for (const char* file : {kSerif, kCff, kUrwType1}) {
    if (!Readable(file)) continue;
    TPdfCanvas canvas(612, 792, 1200, 1);
    const std::shared_ptr<const IFont> font = FaceFont(file, 400);
    ASSERT_TRUE(font);
    canvas.SelectFont(font);
    canvas.TextRun(1200, 1200, "lllll", advances);
    const TPage page = Render(Save(canvas, "advances"), 1, 120);
    ASSERT_GT(page.Width, 0);
    // The left edges of the stems, in the 120 dpi rendering (a tenth of the device pixels).
    std::vector<bool> inked(size_t(page.Width), false);
    for (int x = 0; x < page.Width; ++x)
      for (int y = 0; y < page.Height && !inked[size_t(x)]; ++y) inked[size_t(x)] = page.Ink(x, y);
    std::vector<int> lefts;
    for (int x = 1; x < page.Width; ++x)
      if (inked[size_t(x)] && !inked[size_t(x) - 1]) lefts.push_back(x);
    ASSERT_EQ(lefts.size(), advances.size()) << file;
    for (size_t i = 1; i < lefts.size(); ++i) EXPECT_NEAR(lefts[i] - lefts[i - 1], advances[i - 1] / 10, 2) << file;
  }
}

TEST_F(PdfCanvasTest, FillsClipsPicturesAndUnderlines) {
  // A page of 1000 x 1000 device pixels at 72 dpi: one pixel a point.
  TPdfCanvas canvas(1000, 1000, 72, 2);
  const TRegion left(TRect{0, 0, 500, 1000});
  canvas.SetClip(&left);
  canvas.FillRect({0, 0, 1000, 400}, RGBColor(0, 0, 0));
  canvas.SetClip(nullptr);
  canvas.FillRect({600, 500, 700, 600}, RGBColor(0, 0, 255));
  canvas.IntersectClip({0, 0, 1000, 800});
  canvas.IntersectClip({0, 700, 1000, 1000});
  canvas.FillRect({0, 650, 1000, 900}, RGBColor(255, 0, 0));  // only 700..800 shows
  canvas.SetClip(nullptr);
  // Two pixels: opaque green, then see-through, over the black band's edge.
  TImageData picture{2, 1, {0xFF00FF00u, 0x00FFFFFFu}};
  canvas.FillRect({100, 450, 300, 500}, RGBColor(0, 0, 0));
  canvas.DrawImage({100, 420, 300, 520}, picture);
  canvas.FrameRect({800, 100, 900, 200}, RGBColor(0, 0, 0));
  canvas.InvertPolygon(std::vector<TPoint>{{800, 300}, {900, 300}, {850, 380}});
  const std::shared_ptr<const IFont> font = FaceFont(kSans, 60, charsets::ANSI_CHARSET, true);
  ASSERT_TRUE(font);
  canvas.SelectFont(font);
  canvas.TextRun(600, 880, "under", AdvancesOf(*font, "under"));
  const std::string pdf = Save(canvas, "drawing");
  EXPECT_EQ(Complaints(pdf), "");
  const TPage page = Render(pdf, 1, 72);
  ASSERT_EQ(page.Width, 1000);
  struct TProbe {
    int X, Y;
    uint32_t Rgb;
    const char* What;
  };
  const TProbe probes[] = {
      {250, 200, 0x000000, "inside the clip"},     {750, 200, 0xFFFFFF, "outside the clip"},
      {650, 550, 0x0000FF, "after the clip is gone"}, {500, 750, 0xFF0000, "the two clips' overlap"},
      {500, 680, 0xFFFFFF, "left of the overlap"},  {500, 850, 0xFFFFFF, "right of the overlap"},
      {150, 440, 0x00FF00, "the opaque pixel"},     {250, 480, 0x000000, "through the clear pixel"},
      {250, 440, 0xFFFFFF, "through the clear pixel, on white"},
      {800, 150, 0x000000, "the frame's edge"},     {850, 150, 0xFFFFFF, "inside the frame"},
      {850, 320, 0x000000, "the inverted polygon"},
  };
  for (const TProbe& p : probes) {
    const uint32_t got = page.At(p.X, p.Y);
    for (int shift : {0, 8, 16})
      EXPECT_NEAR(int((got >> shift) & 0xFF), int((p.Rgb >> shift) & 0xFF), 40) << p.What;
  }
  // The underline: a row of ink under the word, as wide as the word's advances.
  const std::vector<int32_t> adv = AdvancesOf(*font, "under");
  int32_t width = 0;
  for (int32_t a : adv) width += a;
  int longest = 0;
  for (int y = 880; y < 1000; ++y) {
    int run = 0;
    for (int x = 590; x < 1000; ++x) {
      run = page.Ink(x, y) ? run + 1 : 0;
      longest = std::max(longest, run);
    }
  }
  EXPECT_NEAR(longest, width, 3);
}

TEST(PdfWriterTest, NumbersAreWrittenShort) {
  const std::pair<double, const char*> cases[] = {
      {0, "0"}, {792, "792"}, {-3, "-3"}, {0.06, "0.06"}, {-0.06, "-0.06"}, {1.5, "1.5"}, {0.0004, "0"},
      {12.3456, "12.346"}, {-0.0006, "-0.001"}};
  for (const auto& [value, text] : cases) {
    std::string out;
    PdfAppendNumber(out, value);
    EXPECT_EQ(out, text) << value;
  }
}

TEST(PdfWriterTest, AFaceWhoseTablesDoNotHoldTogetherIsNotCutDown) {
  qmtest::EnsureQtApp();  // fonts need the application
  const QRawFont raw(QString::fromUtf8(kSerif), 2048);
  if (!raw.isValid()) GTEST_SKIP() << kSerif << " is not installed";
  std::map<uint32_t, std::string> tables;
  for (const char* tag : {"head", "hhea", "maxp", "loca", "glyf", "hmtx"}) {
    const QByteArray t = raw.fontTable(tag);
    tables[PdfTag(tag)] = std::string(t.constData(), size_t(t.size()));
  }
  const auto from = [](std::map<uint32_t, std::string> t) {
    return [t](uint32_t tag) { return t.count(tag) ? t.at(tag) : std::string(); };
  };
  EXPECT_FALSE(SubsetTrueTypeFont(from(tables), {36, 72}).empty());
  struct TCase {
    const char* Name;
    const char* Tag;
    size_t Keep;
  };
  const TCase damaged[] = {{"no outlines", "glyf", 0}, {"short locations", "loca", 10}, {"short header", "head", 20}};
  for (const TCase& c : damaged) {
    auto t = tables;
    std::string& table = t[PdfTag(c.Tag)];
    table.resize(std::min(table.size(), c.Keep));
    EXPECT_TRUE(SubsetTrueTypeFont(from(t), {36, 72}).empty()) << c.Name;
  }
}

// Only a JPEG file that every reader decodes is kept as it is; a damaged or unusual one is not.
TEST(PdfWriterTest, JpegFramesAreReadOnlyWhenTheyHoldTogether) {
  // SOI, an Adobe APP14, a frame of Marker (8-bit, 3 x 2, Components), then SOS.
  auto file = [](uint8_t marker, uint8_t precision, int components, bool adobe) {
    std::vector<uint8_t> f = {0xFF, 0xD8};
    if (adobe) f.insert(f.end(), {0xFF, 0xEE, 0x00, 0x0E, 'A', 'd', 'o', 'b', 'e', 0, 100, 0, 0, 0, 0, 2});
    const uint16_t length = uint16_t(8 + 3 * components);
    f.insert(f.end(), {0xFF, marker, uint8_t(length >> 8), uint8_t(length), precision, 0, 2, 0, 3, uint8_t(components)});
    for (int i = 0; i < components; ++i) f.insert(f.end(), {uint8_t(i + 1), 0x11, 0});
    f.insert(f.end(), {0xFF, 0xDA, 0x00, 0x02, 0xFF, 0xD9});
    return f;
  };
  struct TCase {
    const char* Name;
    std::vector<uint8_t> Bytes;
    bool Ok;
    int32_t Components;
    bool Adobe;
  };
  std::vector<uint8_t> cut = file(0xC0, 8, 3, false);
  cut.resize(14);
  std::vector<uint8_t> longSegment = file(0xC0, 8, 3, false);
  longSegment[4] = 0x7F;  // a frame longer than the file
  const TCase cases[] = {
      {"baseline colour", file(0xC0, 8, 3, false), true, 3, false},
      {"progressive grey", file(0xC2, 8, 1, false), true, 1, false},
      {"Adobe CMYK", file(0xC1, 8, 4, true), true, 4, true},
      {"12-bit samples", file(0xC1, 12, 3, false), false, 0, false},
      {"lossless", file(0xC3, 8, 3, false), false, 0, false},
      {"arithmetic coding", file(0xC9, 8, 3, false), false, 0, false},
      {"two components", file(0xC0, 8, 2, false), false, 0, false},
      {"cut short", cut, false, 0, false},
      {"segment past the end", longSegment, false, 0, false},
      {"no frame", {0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02, 0xFF, 0xD9}, false, 0, false},
      {"not a JPEG file", {'G', 'I', 'F', '8', '9', 'a'}, false, 0, false},
      {"empty", {}, false, 0, false},
  };
  for (const TCase& c : cases) {
    TJpegFrame frame;
    EXPECT_EQ(ReadJpegFrame(c.Bytes, frame), c.Ok) << c.Name;
    if (!c.Ok) continue;
    EXPECT_EQ(frame.Width, 3) << c.Name;
    EXPECT_EQ(frame.Height, 2) << c.Name;
    EXPECT_EQ(frame.Components, c.Components) << c.Name;
    EXPECT_EQ(frame.Adobe, c.Adobe) << c.Name;
  }
}

}  // namespace
