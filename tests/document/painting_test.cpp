// Line and page painting, recorded on the recording canvas: runs, advances, highlights, special
// characters and marks, leaders, bar tabs, selection and page numbers.
#include "document/painting.h"

#include <climits>
#include <numeric>

#include <gtest/gtest.h>

#include "platform/fake/canvas_fake.h"
#include "platform/fake/view_host_fake.h"
#include "foundation/char_tables.h"
#include "foundation/colors.h"
#include "foundation/service_bitmap.h"
#include "foundation/services.h"
#include "document/pages.h"
#include "document/view.h"
#include "tests/document/layout_fixture.h"

namespace {

using test_text::Encode;
using test_text::Tag;

// Paints through the recording canvas; by default as for the printer (straight onto the canvas).
class PaintFixture : public LayoutFixture {
 public:
  // The text width in twips goes to the layout fixture; tests that need long lines or far tab
  // stops pass 2880 or 14400 instead of the default 1440.
  explicit PaintFixture(int32_t textWidthTwips = 1440) : LayoutFixture(textWidthTwips) {}

  void Printing() { Doc->SetState(dsPrinting, true); }
  // Screen mode clears the printing state; the marks flag gives the tests' mode 1 (off) and mode 2
  // (on).
  void ScreenWithMarks(bool marks) {
    Doc->SetState(dsPrinting, false);
    Doc->SetState(dsShowSpecialSymbols, marks);
  }
  // The text runs of painting line L of paragraph P at (0, 0).
  std::vector<const TCanvasOp*> Runs(const TParLine& l) {
    // Cleared first so the returned runs are only those of this one paint and not of earlier ones.
    Canvas.Clear();
    l.Paint(Canvas, 0, 0);
    return Canvas.OpsOf(TCanvasOpKind::TextRun);
  }
  static std::string Joined(const std::vector<const TCanvasOp*>& runs) {
    std::string s;
    // Joins the runs' bytes with a bar between them, so runs "ab" and "cd" give "ab|cd" and no
    // runs give an empty string.
    for (const TCanvasOp* r : runs) s += (s.empty() ? "" : "|") + r->Bytes;
    return s;
  }

  // Read by painting through the override below at each paint, so a test can change it, for
  // example MarginGuides or PageNum, between paints of the same fixture.
  TPaintOptions Options;
  TRecordingCanvas Canvas{2000, 2000};

 private:
  // For the fixture's lifetime the paint environment's options come from this fixture's Options
  // field; the lambda reads the field on every call rather than a copy taken here.
  TScopedOverride<std::function<TPaintOptions()>> Options_{PaintEnvironment().Options, [this] { return Options; }};
};

TEST(LinePainting, AdvancesSumToTheScaledWidthAndRunsAbutAtEveryZoom) {
  PaintFixture f(2880);
  f.Printing();
  // Kerned pairs, a size change and justification give boundaries that are not whole pixels.
  f.Par().Format[paAlignment] = 3;
  TParagraph& p = f.Layout("AV{s30}AVA{s20}AV wide {s30}AVAV more {s20}words AV to justify the line and wrap it over "
                           "into a second line so that the first one is stretched{P}");
  ASSERT_GE(p.GetLineCount(), 2);
  const TParLine& l = *p.GetLine(0);
  // Zooms such as 33 and 217 scale the raw positions to fractions of a pixel, which is where
  // rounding could open gaps or drift.
  for (const int32_t zoom : {10, 33, 75, 100, 150, 217, 333, 500}) {
    SCOPED_TRACE(zoom);
    f.Doc->ApplyZoom(zoom);
    const auto runs = f.Runs(l);
    ASSERT_GE(runs.size(), 3u);
    int64_t sum = 0;
    for (size_t k = 0; k < runs.size(); ++k) {
      // Summed in 64 bits so the total width cannot overflow at large zooms.
      const int64_t own = std::accumulate(runs[k]->Advances.begin(), runs[k]->Advances.end(), int64_t(0));
      if (k + 1 < runs.size()) {
        // Each run must start exactly where the previous run's advances end: no pixel of gap or
        // overlap between runs.
        EXPECT_EQ(runs[k]->From.X + own, runs[k + 1]->From.X) << "run " << k;
      }
      sum += own;
    }
    // The line's last character is a space that the runs end with; the exact width is of all.
    const double exact = double(l.GetRawCharX(l.CharCount) - l.GetRawCharX(0)) * zoom / 800.0;
    // The rounded advances may differ from the exact width by less than one pixel over the whole
    // line, so rounding must not build up run by run.
    EXPECT_LT(std::abs(double(sum) - exact), 1.0);
  }
}

TEST(LinePainting, RunsSplitOnFontAndColourTagsOnly) {
  struct Case {
    const char* text;
    const char* runs;
  };
  const std::string spacing = Tag(tagSpacing, 40), kerning = Tag(tagKerning, 2);
  // Each case gives the runs expected when a tag changes the format inside the line; only the last
  // case's tags leave a single run.
  const Case cases[] = {
      {"ab{b1}cd{b0}ef{P}", "ab|cd|ef"},
      {"ab{i1}cd{P}", "ab|cd"},
      {"ab{s30}cd{P}", "ab|cd"},
      {"ab{o3}cd{P}", "ab|cd"},
      {"ab{u1}cd{k1}ef{P}", "ab|cd|ef"},
      {"ab{c2}cd{P}", "ab|cd"},
      {"ab{h3}cd{l1031}ef{P}", "abcdef"},
  };
  // A new fixture for each case, so one case's layout and state cannot affect the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    PaintFixture f;
    f.Printing();
    TParagraph& p = f.Layout(c.text);
    EXPECT_EQ(PaintFixture::Joined(f.Runs(*p.GetLine(0))), c.runs);
  }
  // Spacing and kerning tags have no notation letter.
  PaintFixture f;
  f.Printing();
  // Built with Tag and appended to encoded text, since these tags cannot be written in the
  // notation.
  TParagraph& p = f.LayoutEncoded(Encode("ab") + spacing + "cd" + kerning + "ef" + Encode("{P}"));
  EXPECT_EQ(PaintFixture::Joined(f.Runs(*p.GetLine(0))), "abcdef");
}

TEST(LinePainting, AColourTagColoursOnlyTheCharactersAfterIt) {
  PaintFixture f;
  f.Printing();
  TParagraph& p = f.Layout("ab{c2}cd{c0}e{P}");
  const auto runs = f.Runs(*p.GetLine(0));
  ASSERT_EQ(runs.size(), 3u);
  // Compared on the low 24 bits only, as the recorded run colours are.
  const TColorRef automatic = TColorRef(DefaultElementColor(ceAutoText)) & 0xFFFFFF;
  EXPECT_EQ(runs[0]->Color, automatic);
  EXPECT_EQ(runs[1]->Color, TColorRef(StandardTextColors[2].Color) & 0xFFFFFF);
  // After the {c0} tag the colour returns to the automatic one, so the first and last runs match.
  EXPECT_EQ(runs[2]->Color, automatic);
}

TEST(LinePainting, HighlightsCoverExactlyTheTaggedCharacters) {
  struct Case {
    const char* text;
    std::vector<std::pair<int, int>> chars;  // [first, end) of each fill
  };
  int32_t objectWidth = 0;
  const Case cases[] = {
      {"{h3}ab{h0}cd{h5}e{h0}f{P}", {{0, 2}, {4, 5}}},
      // A picture counts as a character of the run.
      {"x{h3}ab{X1}cd{h0}ef{P}", {{1, 6}}},
      // The run stops before the paragraph end.
      {"ab{h4}cd{P}", {{2, 4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    PaintFixture f;
    f.Printing();
    // Every laid-out object gets the same fixed size, so the picture in the second case has a
    // known width and position.
    TScopedOverride sizes(DocumentEnvironment().LayoutObjectSize, [&](TDocument&, int32_t, TLayoutObjectSize& s) {
      s = {240, 240, 100, 100};
      objectWidth = 16;
      return true;
    });
    TParagraph& p = f.Layout(c.text);
    const TParLine& l = *p.GetLine(0);
    f.Canvas.Clear();
    l.Paint(f.Canvas, 0, 0);
    const auto fills = f.Canvas.OpsOf(TCanvasOpKind::FillRect);
    // One fill per highlighted stretch; in the first case {h0} ends the first fill after two
    // characters and the {h5} stretch gives a second fill over character 4.
    ASSERT_EQ(fills.size(), c.chars.size());
    // GetCharX counts from the text start, so the margin is added to get canvas positions.
    const int32_t margin = f.Doc->GetPageParams().ZoomedMarginLeft;
    for (size_t k = 0; k < fills.size(); ++k) {
      EXPECT_EQ(fills[k]->Rect.Left, margin + l.GetCharX(c.chars[k].first));
      EXPECT_EQ(fills[k]->Rect.Right, margin + l.GetCharX(c.chars[k].second));
      EXPECT_EQ(fills[k]->Rect.Top, 0);
      // Each fill spans the line's ascent plus descent from the top of the line.
      EXPECT_EQ(fills[k]->Rect.Bottom, l.Ascent + l.Descent);
    }
  }
  (void)objectWidth;
}

TEST(LinePainting, SpecialCharactersWithMarksOffOnAndPrinting) {
  struct Case {
    const char* text;
    int mode;  // 0 printing, 1 screen without marks, 2 screen with marks
    std::string runs;
  };
  // The mark characters as single bytes, by their character codes.
  const std::string mid(1, char(183)), deg(1, char(176)), pil(1, char(182));
  const Case cases[] = {
      {"a{N}b{P}", 0, "a| |b"},
      {"a{N}b{P}", 1, "a| |b"},
      {"a{N}b{P}", 2, "a|" + deg + "|b|" + pil},
      {"a b{P}", 2, "a" + mid + "b|" + pil},
      {"a{-}b{P}", 0, std::string("a|") + char(150) + "|b"},
      // An optional hyphen inside a line shows nothing on paper.
      {"ab{H}cd{P}", 0, "ab|cd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + std::to_string(c.mode));
    PaintFixture f;
    // Mode 0 prints; the other modes paint for the screen, with marks only in mode 2.
    if (c.mode == 0) f.Printing(); else f.ScreenWithMarks(c.mode == 2);
    TParagraph& p = f.Layout(c.text);
    // With marks, for example, the paragraph end adds a last run of its own, and "a b" stays one
    // run with the mark in place of the space.
    EXPECT_EQ(PaintFixture::Joined(f.Runs(*p.GetLine(0))), c.runs);
  }
}

TEST(LinePainting, OptionalHyphenAtALineEndPrintsAsAHyphenOrShowsAHook) {
  PaintFixture f;
  f.Printing();
  TParagraph& p = f.Layout("abcdefgh{H}ijklmnop{P}");
  ASSERT_EQ(PaintFixture::Lines(p), "abcdefgh~|ijklmnop#");
  // On paper the optional hyphen at the break paints as a separate hyphen run after the line's
  // text.
  EXPECT_EQ(PaintFixture::Joined(f.Runs(*p.GetLine(0))), "abcdefgh|-");
  f.ScreenWithMarks(true);
  // The returned runs are not used; the call repaints the line so the canvas holds only this
  // screen paint.
  f.Runs(*p.GetLine(0));
  // The hook: a bar and a tick, in the colour of the marks, and no hyphen glyph.
  EXPECT_EQ(PaintFixture::Joined(f.Canvas.OpsOf(TCanvasOpKind::TextRun)), "abcdefgh");
  // The hook is drawn as two Line strokes, the bar and the tick.
  EXPECT_EQ(f.Canvas.Count(TCanvasOpKind::Line), 2);
}

TEST(LinePainting, MarksForBreaksAndTabsOnlyOnTheScreenWithMarks) {
  for (int mode = 0; mode < 3; ++mode) {
    SCOPED_TRACE(mode);
    PaintFixture f;
    if (mode == 0) f.Printing(); else f.ScreenWithMarks(mode == 2);
    TParagraph& p = f.Layout("a{T}b{L}c{P}");
    f.Runs(*p.GetLine(0));
    // Four strokes for the bent arrow, three for the tab arrow.
    EXPECT_EQ(f.Canvas.Count(TCanvasOpKind::Line), mode == 2 ? 7 : 0);
    // Every stroke of both arrows uses the special-symbol colour.
    for (const TCanvasOp* op : f.Canvas.OpsOf(TCanvasOpKind::Line))
      EXPECT_EQ(op->Color, TColorRef(DefaultElementColor(ceSpecialSymbol)) & 0xFFFFFF);
  }
}

TEST(LinePainting, DottedRightTabLeaderDrawsWholeDotsFromTheRemainder) {
  // A wide text width keeps both tab stops, at 1500 and 3000 twips, on the first line.
  PaintFixture f(14400);
  f.Printing();
  TTabTable table;
  table.AddStop(MakeTabStop(1500, tabRight, tldDot));
  table.AddStop(MakeTabStop(3000, tabCenter, tldHyphen));
  f.Par().Format[paTabTable] = f.Doc->GetTabManager().InternTable(table);
  TParagraph& p = f.Layout("ab{T}cd{T}ef{P}");
  const TParLine& l = *p.GetLine(0);
  const auto runs = f.Runs(l);
  ASSERT_EQ(PaintFixture::Joined(runs).substr(0, 3), "ab|");
  const int32_t margin = f.Doc->GetPageParams().ZoomedMarginLeft;
  for (const int k : {0, 1}) {
    // Runs alternate text and leader, "ab", leader, "cd", leader, "ef", so the leaders are runs 1
    // and 3.
    const TCanvasOp* leader = runs[size_t(1 + 2 * k)];
    // The two tabs are characters 2 and 5 of "ab", tab, "cd", tab, "ef".
    const int tabChar = k == 0 ? 2 : 5;
    const int32_t x0 = margin + l.GetCharX(tabChar), w = l.GetCharX(tabChar + 1) - l.GetCharX(tabChar);
    const int32_t cw = 8;  // the fixed face's dot and hyphen at 12 points
    // Only whole dots are drawn: a tab 50 pixels wide holds 50 / 8 = 6 dots, leaving 2 pixels
    // over.
    ASSERT_EQ(int32_t(leader->Bytes.size()), w / cw);
    EXPECT_EQ(leader->Bytes, std::string(size_t(w / cw), k == 0 ? '.' : '-'));
    const int32_t rest = w - (w / cw) * cw;
    // The right tab puts all the remainder before the dots; the centre tab puts half of it there,
    // so a remainder of 2 moves the centre leader by 1.
    EXPECT_EQ(leader->From.X, x0 + (k == 0 ? rest : rest / 2));
    for (int32_t a : leader->Advances) EXPECT_EQ(a, cw);
  }
}

TEST(LinePainting, BarTabsInvertOverThePaintHeightEvenOnPaper) {
  PaintFixture f;
  f.Printing();
  TTabTable table;
  // A bar stop at 720 twips, with no leader.
  table.AddStop(MakeTabStop(720, tabBar, 0));
  f.Par().Format[paTabTable] = f.Doc->GetTabManager().InternTable(table);
  TParagraph& p = f.Layout("abc{P}");
  f.Runs(*p.GetLine(0));
  const auto inv = f.Canvas.OpsOf(TCanvasOpKind::InvertRect);
  ASSERT_EQ(inv.size(), 1u);
  const int32_t x = f.Doc->GetPageParams().ZoomedMarginLeft + 48;
  // The bar is one pixel wide and runs from the line's top down to its paint height, even in the
  // printing state.
  EXPECT_EQ(inv[0]->Rect, (TRect{x, 0, x + 1, p.GetLine(0)->GetPaintHeight()}));
}

TEST(LinePainting, BulletStandsLeftOfTheFirstRunInTheParagraphEndFormat) {
  PaintFixture f;
  // The bullet is drawn with the symbol font, so the test needs one to be loaded.
  const int32_t symbol = f.Fonts->SymbolFont;
  ASSERT_GE(symbol, 0);
  f.Printing();
  f.Par().Format[paBullet] = 1;
  // The colour tag before the first character is expected to give the bullet its colour.
  TParagraph& p = f.Layout("{c3}ab{P}");
  const auto runs = f.Runs(*p.GetLine(0));
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0]->Bytes, std::string(1, char(183)));
  EXPECT_EQ(runs[0]->Color, TColorRef(StandardTextColors[3].Color) & 0xFFFFFF);
  // The bullet stands left of the text by the larger of 270 twips converted to screen units and
  // its own glyph advance.
  const int32_t b = std::max(f.Doc->TwipsToScreenY(270), runs[0]->Advances[0]);
  EXPECT_EQ(runs[0]->From.X, runs[1]->From.X - b);
  // A first line that starts with a tab shows none.
  TParagraph& q = f.Layout("{T}ab{P}");
  EXPECT_EQ(PaintFixture::Joined(f.Runs(*q.GetLine(0))), "ab");
}

TEST(LinePainting, SelectionInvertsItsPartOfTheLine) {
  PaintFixture f;
  f.ScreenWithMarks(false);
  TFakeViewHost host;
  TDocumentView view(*f.Doc, &host);
  TParagraph& p = f.Layout("abcdef{P}");
  // The selection runs from character 1 to character 4 of paragraph 0, so the inversion spans
  // GetCharX(1) to GetCharX(4).
  f.Doc->Selection = {{0, 1}, {0, 4}};
  const TParLine& l = *p.GetLine(0);
  f.Runs(l);
  const auto inv = f.Canvas.OpsOf(TCanvasOpKind::InvertRect);
  ASSERT_EQ(inv.size(), 1u);
  const int32_t m = f.Doc->GetPageParams().ZoomedMarginLeft;
  EXPECT_EQ(inv[0]->Rect, (TRect{m + l.GetCharX(1), 0, m + l.GetCharX(4), l.GetPaintHeight()}));
  // Italic at an end leans the inversion.
  TParagraph& q = f.Layout("ab{i1}cd{P}");
  f.Doc->Selection = {{0, 1}, {0, 3}};
  f.Runs(*q.GetLine(0));
  // With italic at one end the inversion becomes a single slanted polygon and no rectangle is
  // inverted.
  EXPECT_EQ(f.Canvas.Count(TCanvasOpKind::InvertPolygon), 1);
  EXPECT_EQ(f.Canvas.Count(TCanvasOpKind::InvertRect), 0);
}

TEST(LinePainting, ScreenLinesGoThroughTheServiceBitmap) {
  PaintFixture f;
  f.ScreenWithMarks(false);
  TRecordingCanvasFactory factory;
  TServiceBitmap bitmap(factory);
  // The limits are large enough that a line of this paper width fits in the bitmap.
  bitmap.MaxWidth = 4000;
  bitmap.MaxHeight = 400;
  TParagraph& p = f.Layout("abc{P}");
  f.Canvas.Clear();
  {
    // The service bitmap is installed only inside this block and restored when the override ends.
    TScopedOverride installed(ServiceBitmap, &bitmap);
    p.GetLine(0)->Paint(f.Canvas, 30, 40);
    // A second paint of the same line at another y needs the same size, so the grown bitmap is
    // reused rather than created again.
    p.GetLine(0)->Paint(f.Canvas, 30, 60);
  }
  // Besides the initial 1 x 1 bitmap one, grown once and reused; the window only gets the copies.
  EXPECT_EQ(factory.Created, 2);
  // No text reaches the window canvas directly; it only receives the blits.
  EXPECT_EQ(f.Canvas.Count(TCanvasOpKind::TextRun), 0);
  const auto blits = f.Canvas.OpsOf(TCanvasOpKind::Blit);
  ASSERT_EQ(blits.size(), 2u);
  const int32_t pw = f.Doc->GetPageParams().ZoomedPaperWidth, h = p.GetLine(0)->GetPaintHeight();
  // Each copy covers the full zoomed paper width by the line's paint height at the given position,
  // taken from the bitmap's origin.
  EXPECT_EQ(blits[0]->Rect, (TRect{30, 40, 30 + pw, 40 + h}));
  EXPECT_EQ(blits[0]->SrcRect, (TRect{0, 0, pw, h}));
  auto& drawn = static_cast<TRecordingCanvas&>(bitmap.Canvas());
  // Both paints drew their text on the bitmap's own canvas.
  EXPECT_EQ(drawn.Count(TCanvasOpKind::TextRun), 2);
}

TEST(LinePainting, ParFormatAttrsGlyphsAreMadeAndInvertedOnce) {
  TRecordingCanvasFactory factory;
  TFakeFontBackend fonts;
  // The current screen device is saved so it can be restored at the end of the test.
  const bool had = HasScreenDevice();
  const TScreenDevice saved = had ? GetScreenDC() : TScreenDevice{};
  // Freed first, so the next Get call has to create the canvas.
  FreeParFormatAttrsDC();
  SetScreenDevice(&fonts, &factory);
  ICanvas* a = GetParFormatAttrsDC();
  ICanvas* b = GetParFormatAttrsDC();
  ASSERT_NE(a, nullptr);
  // The second call returns the cached canvas instead of creating another one.
  EXPECT_EQ(a, b);
  EXPECT_EQ(factory.Created, 1);
  // The canvas is inverted once, when it is made, not on each Get call.
  EXPECT_EQ(static_cast<TRecordingCanvas*>(a)->Count(TCanvasOpKind::InvertRect), 1);
  FreeParFormatAttrsDC();
  SetScreenDevice(had ? saved.Fonts : nullptr, had ? saved.Bitmaps : nullptr);
}

TEST(PageNumbers, FormatsInTheFiveStyles) {
  struct Case {
    int32_t number, format;
    const char* text;
  };
  // Format 3 repeats a letter after the alphabet, so 28 gives "bb"; number 0 in format 2 gives an
  // empty string.
  const Case cases[] = {{12, 0, "12"}, {4, 1, "iv"}, {14, 2, "XIV"}, {28, 3, "bb"}, {28, 4, "BB"}, {0, 2, ""}};
  for (const Case& c : cases) EXPECT_EQ(FormatPageNumber(c.number, c.format), c.text) << c.number << " " << c.format;
}

TEST(PageNumbers, ShownFromStartAndHideWithTheirNumbersAndPlaces) {
  struct Case {
    int32_t index, startFrom, hide;
    uint8_t align;
    const char* text;  // empty: none
    char where;        // l left margin, r ending at the right margin, c centred
  };
  const Case cases[] = {
      {0, 1, 0, 0, "1", 'l'},
      {2, 1, 0, 2, "3", 'r'},
      {0, 2, 0, 0, "", 'l'},      // numbering starts on the second page
      {1, 2, 0, 0, "1", 'l'},
      {1, 2, 1, 0, "", 'l'},      // counted but hidden
      {2, 2, 1, 1, "2", 'c'},
      {3, 1, 0, 3, "4", 'r'},     // odd index: right
      {4, 1, 0, 3, "5", 'l'},
      {3, 1, 0, 4, "4", 'l'},
      {4, 1, 0, 4, "5", 'r'},
      {5, INT32_MAX, INT32_MAX, 0, "", 'l'},  // no overflow at the maxima
      {INT32_MAX - 1, INT32_MAX, 0, 0, "1", 'l'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.index) + " " + std::to_string(c.startFrom) + " " + std::to_string(c.hide));
    PaintFixture f;
    f.Printing();
    // Only the alignment, the starting number and the hide limit vary between cases.
    f.Options.PageNum = {true, 1, c.align, 0, c.startFrom, c.hide};
    TPage page(f.Doc.get(), c.index);
    f.Canvas.Clear();
    page.PaintPageNumber(f.Canvas, 0, 0);
    const auto runs = f.Canvas.OpsOf(TCanvasOpKind::TextRun);
    // An empty expected text means that no run at all may be painted.
    if (!*c.text) {
      EXPECT_TRUE(runs.empty());
      continue;
    }
    ASSERT_EQ(runs.size(), 1u);
    // The number shown is index + 2 - startFrom: index 1 with start 2 gives "1", and the hide
    // limit suppresses numbers up to it, so hide 1 hides that "1".
    EXPECT_EQ(runs[0]->Bytes, c.text);
    const TPageParams& pp = f.Doc->GetPageParams();
    const int32_t w = std::accumulate(runs[0]->Advances.begin(), runs[0]->Advances.end(), 0);
    const int32_t left = pp.ZoomedMarginLeft, right = pp.ZoomedPaperWidth - pp.ZoomedMarginRight;
    // Centred means half the free space between the margins on the left: left + (right - left - w)
    // / 2.
    const int32_t want = c.where == 'l' ? left : c.where == 'r' ? right - w : left + (right - left - w) / 2;
    EXPECT_EQ(runs[0]->From.X, want);
    // The number is placed at or below the bottom margin line.
    EXPECT_GE(runs[0]->From.Y, pp.ZoomedPaperHeight - pp.ZoomedMarginBottom);
    EXPECT_EQ(runs[0]->Color, TColorRef(DefaultElementColor(ceSpecialSymbol)) & 0xFFFFFF);
  }
}

TEST(PagePainting, PaintsItsLinesAndBandsWithGuidesOnTheScreen) {
  PaintFixture f;
  f.ScreenWithMarks(false);
  TFakeViewHost host(2000, 2000);
  TDocumentView view(*f.Doc, &host);
  f.Layout("first line of text over two{P}");
  // Paginated so the document has a page to paint.
  PaginateAll(*f.Doc);
  ASSERT_EQ(f.Doc->GetPageCount(), 1);
  const TPage& page = *GetPage(*f.Doc, 0);
  // The update region covers the whole host, so no line of the page is skipped.
  view.SetUpdateRegion({0, 0, 2000, 2000});
  f.Canvas.Clear();
  page.Paint(f.Canvas, 10, ValueNotSet, 20);
  // Every line painted (directly: there is no service bitmap here), the clip set and removed.
  EXPECT_EQ(f.Canvas.Count(TCanvasOpKind::TextRun), page.GetLineCount());
  const auto clips = f.Canvas.OpsOf(TCanvasOpKind::SetClip);
  // Two clip changes: one set to the page rectangle at (10, 20), then an empty region that removes
  // it.
  ASSERT_EQ(clips.size(), 2u);
  EXPECT_EQ(clips.front()->Region.Bounds(), (TRect{10, 20, 10 + f.Doc->GetPageParams().ZoomedPaperWidth,
                                                   20 + f.Doc->GetPageParams().ZoomedPaperHeight}));
  EXPECT_TRUE(clips.back()->Region.IsEmpty());
  EXPECT_GT(f.Canvas.Count(TCanvasOpKind::DottedLine), 0);
  // Without guides, no dotted lines.
  f.Options.MarginGuides = false;
  f.Canvas.Clear();
  page.Paint(f.Canvas, 10, ValueNotSet, 20);
  EXPECT_EQ(f.Canvas.Count(TCanvasOpKind::DottedLine), 0);
}

TEST(LinePainting, ValuesAtTheModelsLimitsPaintWithoutOverflow) {
  PaintFixture f(14400);
  f.ScreenWithMarks(true);
  TTabTable table;
  // A right tab and a bar tab both at the largest allowed position.
  table.AddStop(MakeTabStop(MaxTabPosition, tabRight, tldDot));
  table.AddStop(MakeTabStop(MaxTabPosition, tabBar, 0));
  f.Par().Format[paTabTable] = f.Doc->GetTabManager().InternTable(table);
  f.Layout("a{T}b{s3276}big{P}");
  TParagraph& empty = f.Layout("{P}", 1);
  std::string many;
  // 50000 line breaks give 50000 lines plus the last one ending at the paragraph end.
  for (int i = 0; i < 50000; ++i) many += "w" + Encode("{L}");
  TParagraph& tall = f.LayoutEncoded(many + Encode("{P}"), 2);
  ASSERT_EQ(tall.GetLineCount(), 50001);
  for (const int32_t zoom : {10, 500}) {
    f.Doc->ApplyZoom(zoom);
    for (TParagraph* p : {&f.Par(0), &empty})
      for (int32_t i = 0; i < p->GetLineCount(); ++i) p->GetLine(i)->Paint(f.Canvas, 0, 0);
    // Every 997th line is painted, which covers the start, the middle and the far end of the tall
    // paragraph.
    for (int32_t i = 0; i < tall.GetLineCount(); i += 997) tall.GetLine(i)->Paint(f.Canvas, 0, 0);
  }
  // The main check is that painting at these limits finishes; this only confirms that some text
  // was painted.
  EXPECT_GT(f.Canvas.Count(TCanvasOpKind::TextRun), 0);
}

}  // namespace
