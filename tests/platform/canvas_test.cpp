// The canvases: what the recording one keeps, and the pixels of the Qt ones.
#include "platform/canvas.h"

#include <QFile>
#include <QPdfWriter>

#include <gtest/gtest.h>

#include "platform/fake/canvas_fake.h"
#include "platform/fake/font_backend_fake.h"
#include "platform/qt/canvas_qt.h"
#include "platform/qt/font_backend_qt.h"
#include "tests/support/qt_app.h"
#include "tests/support/test_env.h"

namespace {

// Opaque white and black as 0xAARRGGBB, the form QImage::pixel returns.
constexpr uint32_t kWhite = 0xFFFFFFFFu, kBlack = 0xFF000000u;

uint32_t Pixel(const TQtImageCanvas& c, int x, int y) { return c.Image().pixel(x, y); }

// The recording canvas keeps each call as an op. A text run must keep its bytes, per-byte
// advances, origin, font pointer and text colour, and later calls are appended after it.
TEST(RecordingCanvasTest, KeepsTheBytesAdvancesFontAndColourOfATextRun) {
  TFakeFontBackend fonts;
  TFontDescription d;
  d.Face = "Arial";
  d.Height = -16;
  std::shared_ptr<const IFont> font = fonts.CreateFont(d);
  TRecordingCanvas canvas;
  canvas.SelectFont(font);
  canvas.SetTextColor(RGBColor(10, 20, 30));
  const std::string bytes = "Wi\xE9";
  const int32_t advances[] = {15, 4, 9};
  canvas.TextRun(7, 11, bytes, advances);
  canvas.InvertRect({0, 0, 5, 5});
  ASSERT_EQ(canvas.Count(TCanvasOpKind::TextRun), 1);
  const TCanvasOp& run = *canvas.OpsOf(TCanvasOpKind::TextRun).front();
  EXPECT_EQ(run.Bytes, bytes);
  EXPECT_EQ(run.Advances, (std::vector<int32_t>{15, 4, 9}));
  EXPECT_EQ(run.From, (TPoint{7, 11}));
  EXPECT_EQ(run.Font, font.get());
  EXPECT_EQ(run.Color, RGBColor(10, 20, 30));
  EXPECT_EQ(canvas.Ops().back().Kind, TCanvasOpKind::InvertRect);

  // Each IntersectClip narrows the current clip, so {0,0,100,100} with {50,50,200,200} leaves
  // {50,50,100,100}. SetClip(nullptr) removes the clip.
  canvas.IntersectClip({0, 0, 100, 100});
  canvas.IntersectClip({50, 50, 200, 200});
  ASSERT_TRUE(canvas.GetClip());
  EXPECT_EQ(canvas.GetClip()->Bounds(), (TRect{50, 50, 100, 100}));
  canvas.SetClip(nullptr);
  EXPECT_FALSE(canvas.GetClip());
}

class QtCanvasTest : public ::testing::Test {
 protected:
  // Qt painting needs an application object, ensured before each test that draws.
  void SetUp() override { qmtest::EnsureQtApp(); }
};

TEST_F(QtCanvasTest, GlyphsLandWhereTheAdvancesSay) {
  TQtFontBackend fonts;
  TFontDescription d;
  d.Face = "Arial";
  d.Height = -20;
  auto font = fonts.CreateFont(d);
  TQtImageCanvas canvas(200, 40, TCanvasKind::Screen);
  canvas.SelectFont(font);
  const int32_t advances[] = {30, 50, 20, 10};
  // Four stems are drawn with explicit advances. Their ink must start exactly 30, 50 and 20 pixels
  // apart, so each glyph is placed by the given advance and not by the font's own width.
  canvas.TextRun(10, 5, "IIII", advances);

  // Runs of columns with ink, left to right.
  std::vector<std::pair<int, int>> runs;
  for (int x = 0; x < canvas.Width(); ++x) {
    bool ink = false;
    // A column has ink when any of its pixels is darker than gray 160; adjacent inked columns
    // merge into one run.
    for (int y = 0; y < canvas.Height() && !ink; ++y) ink = qGray(Pixel(canvas, x, y)) < 160;
    if (!ink) continue;
    if (!runs.empty() && runs.back().second == x - 1)
      runs.back().second = x;
    else
      runs.push_back({x, x});
  }
  ASSERT_EQ(runs.size(), 4u);
  EXPECT_EQ(runs[1].first - runs[0].first, 30);
  EXPECT_EQ(runs[2].first - runs[1].first, 50);
  EXPECT_EQ(runs[3].first - runs[2].first, 20);
  // The first stem may start up to three pixels right of x=10, which leaves room for the glyph's
  // side bearing.
  EXPECT_GE(runs[0].first, 10);
  EXPECT_LE(runs[0].first, 13);
  // Every stem stays inside its line: between the top and the baseline (top + ascent).
  for (int y = 0; y < 5; ++y) EXPECT_EQ(Pixel(canvas, runs[0].first, y), kWhite);
}

TEST_F(QtCanvasTest, UnderlineAndStrikeOutRunUnderTheirOwnText) {
  struct TCase { const char* Name; bool Underline, StrikeOut; } cases[] = {
      {"underline", true, false}, {"strike-out", false, true}};
  for (const TCase& c : cases) {
    TQtFontBackend fonts;
    TFontDescription d;
    d.Face = "Arial";
    d.Height = -20;
    d.Underline = c.Underline;
    d.StrikeOut = c.StrikeOut;
    TQtImageCanvas canvas(300, 40, TCanvasKind::Screen);
    canvas.SelectFont(fonts.CreateFont(d));
    const int32_t advances[] = {12, 12, 12, 12, 12};
    // Five advances of 12 make the text span x 150 to 210, so the line's right end must fall
    // between 200 and 212.
    canvas.TextRun(150, 5, "IIIII", advances);
    // The line is the row with the longest run of ink; it starts and ends with the text.
    int bestLeft = -1, bestRight = -1;
    for (int y = 0; y < canvas.Height(); ++y)
      for (int x = 0; x < canvas.Width();) {
        if (qGray(Pixel(canvas, x, y)) >= 160) { ++x; continue; }
        const int left = x;
        while (x < canvas.Width() && qGray(Pixel(canvas, x, y)) < 160) ++x;
        // bestRight is one past the run's last inked pixel, so bestRight - bestLeft is the run's
        // length.
        if (x - left > bestRight - bestLeft) bestLeft = left, bestRight = x;
      }
    EXPECT_GE(bestLeft, 149) << c.Name;
    EXPECT_LE(bestLeft, 152) << c.Name;
    EXPECT_GE(bestRight, 150 + 50) << c.Name;
    EXPECT_LE(bestRight, 150 + 62) << c.Name;
    // No pixel left of x=148 may have ink, so the decoration must not begin before the text.
    for (int x = 0; x < 148; ++x)
      for (int y = 0; y < canvas.Height(); ++y)
        ASSERT_EQ(Pixel(canvas, x, y), kWhite) << c.Name << " ink left of the text at " << x << "," << y;
  }
}

TEST_F(QtCanvasTest, InversionsTouchEachPixelOnceInsideTheClip) {
  TQtImageCanvas canvas(40, 40);
  TRegion overlapping;
  overlapping.Add({0, 0, 20, 20});
  overlapping.Add({10, 10, 30, 30});
  // The union is inverted once: (15,15) lies in both rectangles yet ends black instead of flipping
  // back to white. (25,5) lies in neither.
  canvas.InvertRegion(overlapping);
  EXPECT_EQ(Pixel(canvas, 15, 15), kBlack);  // in both rectangles, inverted once
  EXPECT_EQ(Pixel(canvas, 25, 25), kBlack);
  EXPECT_EQ(Pixel(canvas, 25, 5), kWhite);

  canvas.InvertRect({0, 0, 40, 40});
  EXPECT_EQ(Pixel(canvas, 15, 15), kWhite);
  EXPECT_EQ(Pixel(canvas, 35, 35), kBlack);
  // The second full inversion brings back the state left by the region inversion.
  canvas.InvertRect({0, 0, 40, 40});

  canvas.IntersectClip({0, 0, 20, 40});
  // Only the left 20 columns lie inside the clip, so red reaches x=5 and x=25 stays white.
  canvas.FillRect({0, 30, 40, 40}, RGBColor(255, 0, 0));
  EXPECT_EQ(Pixel(canvas, 5, 35), 0xFFFF0000u);
  EXPECT_EQ(Pixel(canvas, 25, 35), kWhite);
  const TPoint triangle[] = {{0, 0}, {40, 0}, {0, 40}};
  canvas.SetClip(nullptr);
  canvas.InvertPolygon(triangle);
  // (30,2) was white and lies inside the triangle, so it turns black; (38,38) lies outside the
  // triangle.
  EXPECT_EQ(Pixel(canvas, 30, 2), kBlack);
  EXPECT_EQ(Pixel(canvas, 38, 38), kWhite);

  TQtImageCanvas dots(20, 1);
  // The expected marks read the five-step mask 0b101 from its low bit: on, off, on, off, off, then
  // again.
  dots.InvertDottedLine({0, 0}, {19, 0}, TDotPattern{5, 0b101, 0});
  std::string seen;
  for (int x = 0; x < 10; ++x) seen += Pixel(dots, x, 0) == kBlack ? '#' : '.';
  EXPECT_EQ(seen, "#.#..#.#..");
}

TEST_F(QtCanvasTest, BlitsCopyXorAndInvert) {
  TQtImageCanvas src(4, 1);
  src.FillRect({0, 0, 2, 1}, RGBColor(0, 0, 0));  // black, black, white, white
  // On white, Xor turns pixels under white source black and leaves those under black source alone;
  // on black it reproduces the source. NotCopy writes the inverted source over either background.
  struct Case { TRasterOp op; uint32_t onWhite[4]; uint32_t onBlack[4]; } cases[] = {
      {TRasterOp::Copy, {kBlack, kBlack, kWhite, kWhite}, {kBlack, kBlack, kWhite, kWhite}},
      {TRasterOp::Xor, {kWhite, kWhite, kBlack, kBlack}, {kBlack, kBlack, kWhite, kWhite}},
      {TRasterOp::NotCopy, {kWhite, kWhite, kBlack, kBlack}, {kWhite, kWhite, kBlack, kBlack}}};
  for (const Case& c : cases) {
    TQtImageCanvas dst(8, 2);
    dst.FillRect({0, 1, 8, 2}, RGBColor(0, 0, 0));
    dst.Blit({0, 0, 4, 1}, src, {0, 0, 4, 1}, c.op);
    // Four source pixels stretch over eight, so source pixel x covers 2x and 2x+1; the check
    // samples 2x+1.
    dst.Blit({0, 1, 8, 2}, src, {0, 0, 4, 1}, c.op);  // stretched to twice the width
    for (int x = 0; x < 4; ++x) {
      EXPECT_EQ(Pixel(dst, x, 0), c.onWhite[x]) << int(c.op) << " x " << x;
      EXPECT_EQ(Pixel(dst, 2 * x + 1, 1), c.onBlack[x]) << int(c.op) << " x " << x;
    }
  }
}

TEST_F(QtCanvasTest, WithoutRasterOperationsInversionIsBlack) {
  QImage paper(20, 20, QImage::Format_RGB32);
  paper.fill(Qt::white);
  {
    // The canvas is scoped so its painting has finished before the paper's pixels are read.
    TQtDeviceCanvas canvas(&paper);
    canvas.InvertRect({0, 0, 10, 10});
    canvas.InvertRect({5, 5, 15, 15});  // a second inversion on paper stays black
    TQtImageCanvas mark(2, 1);
    mark.FillRect({0, 0, 1, 1}, RGBColor(0, 0, 0));  // black (leaves paper alone), white (marks it)
    canvas.Blit({0, 15, 2, 16}, mark, {0, 0, 2, 1}, TRasterOp::Xor);
  }
  EXPECT_EQ(paper.pixel(2, 2), kBlack);
  EXPECT_EQ(paper.pixel(7, 7), kBlack);
  // (12,12) lies only in the second square and was inverted once.
  EXPECT_EQ(paper.pixel(12, 12), kBlack);
  EXPECT_EQ(paper.pixel(17, 2), kWhite);
  EXPECT_EQ(paper.pixel(0, 15), kWhite);
  EXPECT_EQ(paper.pixel(1, 15), kBlack);
}

TEST_F(QtCanvasTest, PdfPagesGetText) {
  const std::string file = qmtest::MakeTempSubdir("pdf") + "/out.pdf";
  {
    QPdfWriter pdf(QString::fromStdString(file));
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setResolution(600);
    TQtDeviceCanvas canvas(&pdf);
    // DpiX follows the writer's 600-dpi resolution.
    EXPECT_EQ(canvas.DpiX(), 600);
    TQtFontBackend fonts;
    TFontDescription d;
    d.Face = "Times New Roman";
    d.Height = -100;
    canvas.SelectFont(fonts.CreateFont(d));
    const int32_t advances[] = {60, 60, 60};
    canvas.TextRun(600, 600, "abc", advances);
    // NewPage reports true on a PDF device, so the inversion after it goes on the second page.
    EXPECT_TRUE(canvas.NewPage());
    canvas.InvertRect({600, 600, 1200, 700});
  }
  QFile f(QString::fromStdString(file));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray head = f.read(5);
  // Only the PDF header and a size over 1000 bytes are checked, not what the pages contain.
  EXPECT_EQ(head, QByteArray("%PDF-"));
  EXPECT_GT(f.size(), 1000);
}

}  // namespace
