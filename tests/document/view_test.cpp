// The document view on the fake view host: page grid, visible pages, scroll decisions, the
// scroll origin for a rectangle, the paint entry, positions and the caret.
#include "document/view.h"

#include <cstdio>
#include <optional>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "platform/fake/view_host_fake.h"
#include "foundation/caret_bitmap.h"
#include "foundation/colors.h"
#include "foundation/services.h"
#include "document/pages.h"
#include "document/painting.h"
#include "tests/document/layout_fixture.h"

namespace {

// A document on pages of 2 x 2 inches (192 pixels at 100 %) in a window of the chosen size.
class ViewFixture : public LayoutFixture {
 public:
  // LayoutFixture gets 1440 and 1440 for the page, and the host is a window of w by h. A host
  // paint sets the update region to the text area and paints the view into the host canvas, so
  // Host.UpdateNow runs PaintView.
  explicit ViewFixture(int32_t w = 800, int32_t h = 600) : LayoutFixture(1440, 1440), Host(w, h), View(*Doc, &Host) {
    Host.OnPaint = [this] {
      View.SetUpdateRegion(View.TextArea());
      View.PaintView(Host.Canvas);
    };
  }
  // The paper size in pixels at the current zoom.
  int32_t PW() const { return Doc->GetPageParams().ZoomedPaperWidth; }
  int32_t PH() const { return Doc->GetPageParams().ZoomedPaperHeight; }
  // N paragraphs of one line each, enough for Pages pages.
  void FillPages(int32_t pages) {
    // The printable height is 96 pixels, six lines of 16.
    for (int32_t i = 0; i < pages * 6; ++i) Layout("line " + std::to_string(i) + "{P}", i);
  }

  TFakeViewHost Host;
  TDocumentView View;
  // Handed out by the paint environment override below, so a case can change options such as
  // DiscreteVerticalScroll.
  TPaintOptions Options;

 private:
  // While the fixture lives, pagination places each page in this view and sizes the view
  // afterwards.
  TScopedOverride<std::function<void(TDocument&, TPage&)>> Place_{PaginationHooks().PlacePageInView, PlacePageInView};
  TScopedOverride<std::function<void(TDocument&)>> Size_{PaginationHooks().AfterPagination, SizeViewAfterPagination};
  TScopedOverride<std::function<TPaintOptions()>> Options_{PaintEnvironment().Options, [this] { return Options; }};
};

TEST(ViewGrid, NarrowWindowShowsOnePagePerRowAndScrollsAcrossThePageWidth) {
  // A window 150 wide cannot hold a page with its gaps, so there is one page per row. The extent
  // is the page width plus 10 on each side, and the height is three pitches of PH + 10 plus the
  // last gap.
  ViewFixture f(150, 400);
  f.Doc->ViewPageCount = 3;
  f.View.UpdateViewExtent();
  EXPECT_EQ(f.View.PagesPerRow, 1);
  EXPECT_EQ(f.View.ViewExtent.X, f.PW() + 20);
  EXPECT_EQ(f.View.RowCount, 3);
  EXPECT_EQ(f.View.ViewExtent.Y, (f.PH() + 10) * 3 + 10);
  EXPECT_EQ(f.Host.Bars[0].Maximum, f.PW() + 20);
  // Large changes are 90 % of the window: 135 of 150 wide and 360 of 400 high.
  EXPECT_EQ(f.Host.Bars[0].LargeChange, 135);
  EXPECT_EQ(f.Host.Bars[1].LargeChange, 360);
}

TEST(ViewGrid, ThreePagesPerRowWithSevenPagesMakeThreeCentredRows) {
  ViewFixture f(0, 0);
  const int32_t pw = f.PW(), ph = f.PH();
  // Three pages with their four gaps of 10, plus 40 pixels to spare.
  f.Host.Width = 3 * (pw + 10) + 10 + 40;  // 40 pixels to spare
  f.Host.Height = 2000;
  f.Doc->ViewPageCount = 7;
  f.View.UpdateViewExtent();
  EXPECT_EQ(f.View.PagesPerRow, 3);
  // Seven pages at three a row make rows of 3, 3 and 1. The extent grows to the window when
  // everything fits.
  EXPECT_EQ(f.View.RowCount, 3);
  EXPECT_EQ(f.View.ViewExtent.X, f.Host.Width);
  EXPECT_EQ(f.View.ViewExtent.Y, 2000);
  const TRect first = f.View.GetPageRect(0), last = f.View.GetPageRect(6);
  // Centred: the spare width and height split on both sides.
  EXPECT_EQ(first.Left, (f.Host.Width - (pw + 10) * 2 - pw) / 2);
  EXPECT_EQ(first.Top, (2000 - (ph + 10) * 2 - ph) / 2);
  // Page 6 starts the third row alone, in the first column.
  EXPECT_EQ(last.Left, first.Left);
  EXPECT_EQ(last.Top, first.Top + 2 * (ph + 10));
  EXPECT_EQ(last.Width(), pw);
  EXPECT_EQ(last.Height(), ph);
}

TEST(ViewGrid, ZoomKindsFixThePagesPerRow) {
  struct Case {
    TZoomKind kind;
    int32_t perRow;
  };
  for (const Case c : {Case{zkTextWidth, 1}, Case{zkOnePage, 1}, Case{zkTwoPages, 2}, Case{zkPercent, 3}}) {
    ViewFixture f(1000, 600);
    f.Doc->ViewPageCount = 9;
    f.Doc->SetZoomKind(c.kind);
    f.Doc->ApplyZoom(50);
    f.View.UpdateViewExtent();
    // At a percent zoom, the pages that fit in 1000 - 10 pixels set the count, at most the 9
    // pages. Each fitted zoom kind fixes its own count.
    EXPECT_EQ(f.View.PagesPerRow, c.kind == zkPercent ? std::min(9, (1000 - 10) / (f.PW() + 10)) : c.perRow)
        << int(c.kind);
  }
}

TEST(ViewGrid, ZoomAndPreviewPlaceThePagesAgain) {
  ViewFixture f(2000, 600);
  f.FillPages(3);
  PaginateAll(*f.Doc);
  const int32_t pw = f.PW();
  f.View.ApplyZoom(200);
  // Zoom 200 doubles the paper width, and each page's ViewRect follows its new grid rectangle.
  EXPECT_EQ(f.PW(), 2 * pw);
  const TPage& last = *GetPage(*f.Doc, 2);
  EXPECT_EQ(last.ViewRect.Right - last.ViewRect.Left, 2 * pw);
  EXPECT_EQ(last.ViewRect.Left, f.View.GetPageRect(2).Left);
  EXPECT_EQ(f.Host.Bars[0].Maximum, f.View.ViewExtent.X);
  // The preview's settings: one page, with marks; leaving it gives the view back.
  f.View.SetPreviewMode(true, {1, 50, zkOnePage});
  EXPECT_EQ(f.View.PagesPerRow, 1);
  EXPECT_TRUE(f.Doc->HasState(dsShowSpecialSymbols));
  f.View.SetPreviewMode(false, {});
  EXPECT_EQ(f.PW(), 2 * pw);
  EXPECT_EQ(f.View.PagesPerRow, std::min(3, (2000 - 10) / (2 * pw + 10)));
}

TEST(ViewGrid, VisiblePagesFollowTheScrollPosition) {
  ViewFixture f(250, 300);
  f.Doc->ViewPageCount = 20;
  f.View.UpdateViewExtent();
  // Page i's rectangle starts 10 + i * pitch down the extent.
  const int32_t pitch = f.PH() + 10;
  struct Case {
    int32_t y, first, last;
  };
  // At y = pitch + 3 the window top is 3 pixels below page 0's bottom, which still counts. At
  // pitch + 6 it is 6 below, so page 1 comes first. The last visible page is (y + 300) / pitch for
  // a window 300 high.
  for (const Case c : {Case{0, 0, 300 / pitch}, Case{pitch + 3, 0, (pitch + 303) / pitch},
                       Case{pitch + 6, 1, (pitch + 306) / pitch}, Case{3 * pitch + 50, 3, (3 * pitch + 350) / pitch}}) {
    f.View.ScrollPos = {0, c.y};
    EXPECT_EQ(f.View.GetFirstVisiblePage(), c.first) << c.y;
    EXPECT_EQ(f.View.GetLastVisiblePage(), c.last) << c.y;
  }
  // The frame and shadow count: a rectangle 4 pixels right of the page still meets it.
  const TRect p = f.View.GetPageRect(0);
  // Frame and shadow reach the page 4 pixels past its right edge: a rectangle starting at Right +
  // 4 meets it, one at Right + 5 does not.
  EXPECT_TRUE(f.View.IsPageVisible(0, {p.Right + 4, p.Top, p.Right + 10, p.Top + 5}));
  EXPECT_FALSE(f.View.IsPageVisible(0, {p.Right + 5, p.Top, p.Right + 10, p.Top + 5}));
}

TEST(ViewScrolling, SmallScrollsMoveThePixelsLargeOnesRepaint) {
  ViewFixture f(300, 200);
  f.FillPages(10);
  PaginateAll(*f.Doc);
  ASSERT_EQ(f.Doc->ViewPageCount, 10);
  f.Host.Log.clear();
  // A 10-pixel scroll moves the window's pixels and repaints nothing.
  f.View.ScrollTo({0, 10});
  EXPECT_EQ(f.Host.Count("scroll 0 -10"), 1);
  EXPECT_EQ(f.Host.Count("repaint"), 0);
  EXPECT_EQ(f.Host.Bars[1].Position, 10);
  // 85 % of the height (170 pixels) and more repaint the whole view.
  f.Host.Log.clear();
  // A scroll of 180 is at least 85 % of the 200 high window, so the view is repainted instead; 169
  // is below the 170 limit and still moves pixels.
  f.View.ScrollTo({0, 180});
  EXPECT_EQ(f.Host.Count("scroll"), 0);
  EXPECT_EQ(f.Host.Count("repaint"), 1);
  f.Host.Log.clear();
  f.View.ScrollTo({0, 180 + 169});
  EXPECT_EQ(f.Host.Count("scroll 0 -169"), 1);
  // Both axes at once repaint; clamping at both ends.
  f.View.ScrollTo({-50, 1 << 30});
  EXPECT_EQ(f.View.ScrollPos, (TPoint{0, f.View.ViewExtent.Y - 200}));
  EXPECT_EQ(f.Host.Bars[1].Position, f.View.ScrollPos.Y);
  // Frozen scrolling only stores the position.
  f.Host.Log.clear();
  f.Doc->SetState(dsFreezeScroll, true);
  // With scrolling frozen, ScrollTo stores the position and sends nothing to the host.
  f.View.ScrollTo({0, 5});
  EXPECT_EQ(f.View.ScrollPos.Y, 5);
  EXPECT_TRUE(f.Host.Log.empty());
}

TEST(ViewScrolling, ScrollOriginForARectangleInEachMode) {
  struct Case {
    const char* what;
    TRect r;
    TScrollMode mode;
    bool discrete;
    TPoint want;
  };
  // Window 200 x 100 at (100, 1000) of an extent of 1000 x 5000.
  const Case cases[] = {
      {"inside: unchanged", {150, 1020, 160, 1040}, TScrollMode::Minimal, false, {100, 1000}},
      {"left of the view", {50, 1020, 60, 1040}, TScrollMode::Minimal, false, {50, 1000}},
      {"left, typing lead", {50, 1020, 60, 1040}, TScrollMode::Typing, false, {10, 1000}},
      {"right overshoot", {290, 1020, 310, 1040}, TScrollMode::Minimal, false, {110, 1000}},
      {"right, typing lead", {290, 1020, 310, 1040}, TScrollMode::Typing, false, {150, 1000}},
      {"wider than the window", {400, 1020, 700, 1040}, TScrollMode::Minimal, false, {400, 1000}},
      {"above", {150, 900, 160, 920}, TScrollMode::Minimal, false, {100, 900}},
      {"below", {150, 1090, 160, 1110}, TScrollMode::Minimal, false, {100, 1010}},
      {"taller than the window", {150, 1200, 160, 1400}, TScrollMode::Minimal, false, {100, 1200}},
      {"centre mode", {150, 1060, 160, 1070}, TScrollMode::Centre, false, {100, 1020}},
      {"centre mode, above the middle", {150, 1010, 160, 1020}, TScrollMode::Centre, false, {100, 1000}},
      {"discrete, up", {150, 900, 160, 910}, TScrollMode::Minimal, true, {100, 870}},
      {"discrete, down", {150, 1090, 160, 1110}, TScrollMode::Minimal, true, {100, 1036}},
      {"clamped at the top", {150, 5, 160, 10}, TScrollMode::Minimal, true, {100, 0}},
      {"clamped at the right", {990, 1020, 999, 1040}, TScrollMode::Typing, false, {800, 1000}},
  };
  for (const Case& c : cases) {
    ViewFixture f(200, 100);
    f.Options.DiscreteVerticalScroll = c.discrete;
    f.View.ViewExtent = {1000, 5000};
    f.View.ScrollPos = {100, 1000};
    EXPECT_EQ(f.View.GetScrollOriginForRect(c.r, c.mode), c.want) << c.what;
  }
}

TEST(ViewScrolling, ScrollToTextStartBringsTheFirstTextIntoAWindowAtItsOrigin) {
  struct Case {
    const char* what;
    int32_t w, h;
    TZoomKind kind;
    bool starting;
    TPoint from, want;
  };
  // Paper 336 x 192 pixels, margins 120 left and right and 48 at the top; one page in the grid
  // lies 10 pixels in from the extent's left and top. The text start is the band from
  // (10 + 96, 10 + 57), 132 wide and 24 high.
  const Case cases[] = {
      {"narrow and low: the band's right end and bottom come in", 150, 80, zkPercent, false, {0, 0}, {88, 11}},
      {"the band already in the window", 400, 300, zkPercent, false, {0, 0}, {0, 0}},
      {"narrower than the band: its left end", 100, 300, zkPercent, false, {0, 0}, {106, 0}},
      {"a place of its own is kept", 150, 80, zkPercent, false, {5, 0}, {5, 0}},
      {"not while the program starts", 150, 80, zkPercent, true, {0, 0}, {0, 0}},
      {"not at a fitted zoom", 150, 80, zkTextWidth, false, {0, 0}, {0, 0}},
  };
  for (const Case& c : cases) {
    ViewFixture f(c.w, c.h);
    // Whether the program is starting is this case's value.
    TScopedOverride starting(DocumentEnvironment().ProgramStarting, [&c] { return c.starting; });
    f.Doc->SetZoomKind(c.kind);
    f.Doc->ViewPageCount = 1;
    f.View.UpdateViewExtent();
    f.View.ScrollPos = c.from;
    f.View.ScrollToTextStart();
    EXPECT_EQ(f.View.ScrollPos, c.want) << c.what;
  }
}

TEST(ViewPainting, PaintViewFramesPagesAndFillsTheSpaceBetween) {
  ViewFixture f(600, 600);
  f.FillPages(2);
  PaginateAll(*f.Doc);
  f.Host.Canvas.Clear();
  f.View.SetUpdateRegion(f.View.TextArea());
  f.View.PaintView(f.Host.Canvas);
  // Pages painted, framed and shadowed; the rest of the text area in the interpage colour.
  const TColorRef space = TColorRef(DefaultElementColor(ceInterpageSpace)) & 0xFFFFFF;
  int64_t area = 0;
  for (const TCanvasOp* op : f.Host.Canvas.OpsOf(TCanvasOpKind::FillRect))
    if (op->Color == space) area += int64_t(op->Rect.Width()) * op->Rect.Height();
  const int32_t pages = f.Doc->GetPageCount();
  // Each page covers its framed rectangle, PW + 2 by PH + 2, plus a 4-pixel shadow along one
  // horizontal edge and along PH + 2 - 4 of a vertical one. Whatever is left of the window is
  // interpage fill.
  const int64_t covered = int64_t(pages) * ((f.PW() + 2) * (f.PH() + 2) + 4 * (f.PW() + 2) + 4 * (f.PH() + 2 - 4));
  EXPECT_EQ(area, 600 * 600 - covered);
  EXPECT_GT(f.Host.Canvas.Count(TCanvasOpKind::TextRun), 0);
  // Only the region asked for: a strip below the pages paints no page.
  f.Host.Canvas.Clear();
  // A strip at the bottom of the window crosses no page, so no text is drawn.
  f.View.SetUpdateRegion({0, 590, 600, 600});
  f.View.PaintView(f.Host.Canvas);
  EXPECT_EQ(f.Host.Canvas.Count(TCanvasOpKind::TextRun), 0);
}

TEST(ViewPainting, PaintingThatChangesThePageCountRepaintsExactlyOnceMore) {
  ViewFixture f(600, 900);
  f.FillPages(3);
  f.Doc->ViewPageCount = 1;
  f.View.UpdateViewExtent();
  f.Host.Log.clear();
  f.Host.PaintPending = true;
  // The window paint paginates the visible pages; the grid grows from 1 to every page, and the
  // view invalidates itself once.
  f.Host.UpdateNow();  // the window's paint: it paginates the visible pages, the grid grows
  EXPECT_EQ(f.View.PaintCount, 1);
  EXPECT_EQ(f.Doc->ViewPageCount, f.Doc->GetPageCount());
  EXPECT_FALSE(f.Doc->HasState(dsPainting));
  EXPECT_EQ(f.Host.Count("invalidate"), 1);
  f.Host.UpdateNow();
  f.Host.UpdateNow();
  // The first further UpdateNow paints again, the second finds nothing pending, so two paints and
  // one invalidation in all.
  EXPECT_EQ(f.View.PaintCount, 2);
  EXPECT_EQ(f.Host.Count("invalidate"), 1);
  EXPECT_GT(f.Host.Canvas.Count(TCanvasOpKind::TextRun), 0);
}

TEST(ViewPainting, RepaintLinePaintsOnlyThatLineOnTheWindowAndShowsIt) {
  ViewFixture f(600, 600);
  f.FillPages(6);
  PaginateAll(*f.Doc);
  TTextPosition p{3, 0};
  // LocatePosition fills in the position's line and page before RepaintLine uses them.
  f.View.LocatePosition(p, false);
  f.Host.Canvas.Clear();
  f.Host.Log.clear();
  f.View.RepaintLine(p);
  const TParLine& l = *f.Par(3).GetLine(0);
  const TRect page = f.View.PageRectInWindow(*GetPage(*f.Doc, 0));
  const int32_t top = page.Top + l.Top;
  // The repainted rectangle spans the page's width and runs from the line's top for its paint
  // height plus one pixel.
  const TRect want{page.Left, top, page.Right, top + l.GetPaintHeight() + 1};
  EXPECT_EQ(f.Host.Count("repaint " + std::to_string(want.Left) + " " + std::to_string(want.Top)), 1);
  const auto runs = f.Host.Canvas.OpsOf(TCanvasOpKind::TextRun);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0]->Bytes, "line 3");
  EXPECT_EQ(f.Host.Canvas.OpsOf(TCanvasOpKind::SetClip).front()->Region.Bounds(), want);
  // A line on a page out of sight is left alone.
  f.View.ScrollTo({0, 1000});
  f.Host.Log.clear();
  f.View.RepaintLine(p);
  EXPECT_EQ(f.Host.Count("repaint"), 0);
}

// A rectangular block changed step by step: each change repaints the lines whose highlight it
// changes, and no others.
TEST(ViewPainting, BlockSelectionChangeRepaintsOnlyTheLinesWhoseHighlightChanged) {
  ViewFixture f(600, 600);
  const char* const texts[] = {"abcdefgh{P}", "ab{P}", "abcdefghij{P}", "abcdef{P}", "abcdefgh{P}", "abc{P}"};
  // Paragraph i holds texts[i], one line each.
  for (int32_t i = 0; i < 6; ++i) f.Layout(texts[i], i);
  PaginateAll(*f.Doc);
  const TRect page = f.View.PageRectInWindow(*GetPage(*f.Doc, 0));
  const int32_t margin = f.Doc->GetPageParams().ZoomedMarginLeft;
  auto lineTop = [&](int32_t par) { return page.Top + f.Par(par).GetLine(0)->Top; };
  // Lines Top to Bottom, from pixel Left to pixel Right of the text (characters are 8 wide).
  auto block = [&](int32_t top, int32_t bottom, int32_t left, int32_t right) {
    return TRect{page.Left + margin + left, lineTop(top), page.Left + margin + right,
                 lineTop(bottom) + f.Par(bottom).GetLine(0)->Height};
  };
  struct Step {
    const char* Name;
    std::optional<TRect> Block;
    bool WholeChars;
    std::set<int32_t> Repainted;  // paragraphs, one line each
  };
  const Step steps[] = {
      {"a block appears", block(1, 3, 8, 32), true, {1, 2, 3}},
      {"its bottom moves down a line", block(1, 4, 8, 32), true, {4}},
      {"its right edge moves within a character", block(1, 4, 8, 35), true, {}},
      {"its right edge moves past two characters", block(1, 4, 8, 48), true, {2, 3, 4}},
      {"its top moves down a line", block(2, 4, 8, 48), true, {1}},
      {"exact limits instead of whole characters", block(2, 4, 8, 48), false, {2, 3, 4}},
      {"its right edge moves by three pixels, exactly", block(2, 4, 8, 51), false, {2, 3, 4}},
      {"the same block again", block(2, 4, 8, 51), false, {}},
      {"the block goes", std::nullopt, false, {2, 3, 4}},
      {"no block stays none", std::nullopt, true, {}},
  };
  for (const Step& s : steps) {
    f.Host.Log.clear();
    f.View.SetBlockSelection(s.Block, s.WholeChars);
    std::set<int32_t> repainted;
    for (const std::string& entry : f.Host.Log) {
      int32_t l = 0, t = 0, r = 0, b = 0;
      if (sscanf(entry.c_str(), "repaint %d %d %d %d", &l, &t, &r, &b) != 4) continue;
      for (int32_t i = 0; i < 6; ++i)
        if (lineTop(i) == t) repainted.insert(i);
    }
    EXPECT_EQ(repainted, s.Repainted) << s.Name;
    // Exactly one repaint per changed line, and no invalidation.
    EXPECT_EQ(f.Host.Count("repaint"), int(s.Repainted.size())) << s.Name;
    EXPECT_EQ(f.Host.Count("invalidate"), 0) << s.Name;
  }
}

TEST(ViewPositions, PrevAndNextCrossParagraphEndsAndStopAtTheDocumentsEnds) {
  ViewFixture f;
  f.Layout("ab{P}", 0);
  f.Layout("c{P}", 1);
  TTextPosition p{0, 0};
  std::string walked;
  while (f.View.NextPosition(p)) walked += std::to_string(p.Par) + ":" + std::to_string(p.Pos) + " ";
  // The walk includes each mark's position, 0:2 of "ab". It stops at 1:1, the last position, where
  // NextPosition returns false and leaves the position there.
  EXPECT_EQ(walked, "0:1 0:2 1:0 1:1 ");
  EXPECT_EQ(p.Par, 1);
  EXPECT_EQ(p.Pos, 1);
  walked.clear();
  while (f.View.PrevPosition(p)) walked += std::to_string(p.Par) + ":" + std::to_string(p.Pos) + " ";
  EXPECT_EQ(walked, "1:0 0:2 0:1 0:0 ");
  // Positions compare by paragraph first, then by position.
  EXPECT_EQ(TDocumentView::ComparePositions({0, 5}, {1, 0}), -1);
  EXPECT_EQ(TDocumentView::ComparePositions({1, 2}, {1, 2}), 0);
  EXPECT_EQ(TDocumentView::ComparePositions({1, 3}, {1, 2}), 1);
}

TEST(ViewPositions, LocatePositionFindsLinePageAndXMakingPagesAsNeeded) {
  ViewFixture f;
  f.FillPages(3);
  // Paragraph 14 is the third of page 2, since pages hold six lines. Its first line is
  // "abcdefghijkl " of 13 characters.
  f.Layout("abcdefghijkl mnop{P}", 14);  // two lines, on the third page
  TTextPosition p{14, 14};
  f.View.LocatePosition(p, false);
  EXPECT_EQ(p.Line, 1);
  EXPECT_EQ(p.Page, 2);
  EXPECT_EQ(f.Doc->GetPageCount(), 3);
  EXPECT_EQ(p.X, f.Par(14).GetLine(1)->GetRawCharX(1));
  // At the wrap point the upper line unless the hint says the lower.
  TTextPosition w{14, 13, 0};
  f.View.LocatePosition(w, false);
  EXPECT_EQ(w.Line, 0);
  w.LineHint = 1;
  f.View.LocatePosition(w, false);
  EXPECT_EQ(w.Line, 1);
}

TEST(ViewCaret, SuperscriptCaretStandsHigherBySomeOfTheScaledAscent) {
  ViewFixture f;
  f.Layout("ab{o0}c{P}");
  PaginateAll(*f.Doc);
  f.View.SetCaret(0, 1, 0, TCaretMoveFlags::None);
  const int32_t normalY = f.View.CaretY, ascent = f.View.CaretAscent;
  f.Doc->CurrentCharFormat[caScript] = 1;
  // With this state, SetCaret uses CurrentCharFormat rather than the text's format.
  f.Doc->SetState(dsKeepCaretFormat, true);
  f.View.SetCaret(0, 1, 0, TCaretMoveFlags::None);
  const int32_t smallAscent = f.View.CaretAscent;
  EXPECT_LT(smallAscent, ascent);
  // The raised caret's top is smallAscent * 100 / 65 higher than the plain caret's baseline point.
  EXPECT_EQ(normalY + ascent - f.View.CaretY, smallAscent * 100 / 65);
}

TEST(ViewCaret, ShapeForPlainBoldItalicAndBoldItalic) {
  struct Case {
    int bold, italic;
    int32_t width;
    int32_t barWidth;  // 0: solid
  };
  // Plain and bold carets are solid, 2 and 3 wide. Italic is 5 wide, bars 2 wide; bold italic is 6
  // wide, bars 3 wide. Width = bar width + 3 for the three steps of slant.
  for (const Case c : {Case{0, 0, 2, 0}, Case{1, 0, 3, 0}, Case{0, 1, 5, 2}, Case{1, 1, 6, 3}}) {
    SCOPED_TRACE(std::to_string(c.bold) + std::to_string(c.italic));
    ViewFixture f;
    f.Layout("ab{P}");
    PaginateAll(*f.Doc);
    f.Host.Focus = true;
    f.Doc->CurrentCharFormat[caBold] = c.bold;
    f.Doc->CurrentCharFormat[caItalic] = c.italic;
    f.Doc->SetState(dsKeepCaretFormat, true);
    f.View.SetCaret(0, 1, 0, TCaretMoveFlags::None);
    // 16 pixels high: 4 bars of 4 rows.
    EXPECT_EQ(f.View.CaretHeight, 16);
    EXPECT_EQ(f.View.CaretWidth, c.width);
    EXPECT_EQ(f.Host.Caret.Width, c.width);
    EXPECT_TRUE(f.Host.Caret.Visible);
    EXPECT_EQ(f.Host.Caret.FromBitmap, c.barWidth != 0);
    if (!c.barWidth) {
      EXPECT_EQ(f.View.CaretOverhang, 1);
      continue;
    }
    // For a slanted caret the overhang is (3 + 3) / 4 + 1 = 2, against 1 for a solid one.
    EXPECT_EQ(f.View.CaretOverhang, (3 + 3) / 4 + 1);
    const TImageData& b = f.View.CaretImage;
    auto white = [&](int x, int y) { return b.Pixels[size_t(y * b.Width + x)] == 0xFFFFFFFFu; };
    for (int k = 0; k < 4; ++k) {
      // Row y is the top row of bar k counting from the bottom: 12 for k = 0, 0 for k = 3. Bar k
      // is white from pixel k for its bar width.
      const int y = 16 - 4 * k - 4;
      for (int x = 0; x < b.Width; ++x) EXPECT_EQ(white(x, y), x >= k && x < k + c.barWidth) << k << " " << x;
    }
  }
}

TEST(ViewCaret, SlantedCaretIsDrawnInTheSharedCaretBitmap) {
  TCaretBitmap shared;
  // The view draws its slanted caret in this bitmap instead of the default.
  TScopedOverride useShared(CaretBitmap, &shared);
  ViewFixture f;
  f.Layout("ab{P}");
  PaginateAll(*f.Doc);
  f.Host.Focus = true;
  f.Doc->CurrentCharFormat[caItalic] = 1;
  f.Doc->SetState(dsKeepCaretFormat, true);
  f.View.SetCaret(0, 1, 0, TCaretMoveFlags::None);
  ASSERT_EQ(shared.Width(), f.View.CaretWidth);
  ASSERT_EQ(shared.Height(), f.View.CaretHeight);
  // The lowest bar: rows height - 4 .. height - 1, pixels 0 and 1.
  EXPECT_TRUE(shared.IsWhite(1, shared.Height() - 1));
  EXPECT_FALSE(shared.IsWhite(2, shared.Height() - 1));
  EXPECT_EQ(f.View.CaretImage.Pixels, shared.Image().Pixels);
}

TEST(ViewCaret, CaretAfterABreakAtALineEndSnapsBeforeIt) {
  ViewFixture f;
  f.Layout("abc{L}def{P}");
  PaginateAll(*f.Doc);
  TTextPosition p{0, 4, 0};
  // Position 4 comes just after the line break at 3; located with true, it gets the upper line, as
  // a click at that line's end does.
  f.View.LocatePosition(p, true);
  ASSERT_EQ(p.Line, 0);  // after the break, at the end of the upper line (as a click there gives)
  // Moving there snaps the caret to 3, before the break. NoSnap keeps 4.
  f.View.MoveCaretTo(p, TCaretMoveFlags::None);
  EXPECT_EQ(f.Doc->Caret.Pos, 3);
  EXPECT_EQ(f.Doc->Caret.Line, 0);
  // Unless told not to snap.
  f.View.MoveCaretTo(p, TCaretMoveFlags::NoSnap);
  EXPECT_EQ(f.Doc->Caret.Pos, 4);
}

TEST(ViewCaret, CaretCoordinatesFollowPageAndLineAndScrollIntoView) {
  ViewFixture f(300, 150);
  f.FillPages(3);
  PaginateAll(*f.Doc);
  // Paragraph 13 is the second line of page 2.
  f.View.SetCaret(13, 2, 0, TCaretMoveFlags::None);  // page 2, line 2
  const TPage& page = *GetPage(*f.Doc, 2);
  const TParLine& l = *f.Par(13).GetLine(0);
  // Position 2 is 16 pixels into the line at 8 per character, and the caret stands one pixel left
  // of that.
  EXPECT_EQ(f.View.CaretX, page.ViewRect.Left + f.Doc->GetPageParams().ZoomedMarginLeft + 16 - 1);
  // The caret's ascent is aligned with the line's ascent, so their baselines meet.
  EXPECT_EQ(f.View.CaretY, page.ViewRect.Top + l.Top + l.Ascent - f.View.CaretAscent);
  EXPECT_TRUE(f.View.IsCaretVisible());
  const TRect c = f.View.GetCaretRect();
  // Setting the caret scrolled the 150-high window until the caret rectangle lies inside it.
  EXPECT_GE(c.Top, f.View.ScrollPos.Y);
  EXPECT_LE(c.Bottom, f.View.ScrollPos.Y + 150);
  f.Doc->SetState(dsNoScrollToCaret, true);
  const TPoint before = f.View.ScrollPos;
  // With dsNoScrollToCaret, moving the caret to the document start leaves the scroll position
  // alone.
  f.View.SetCaret(0, 0, 0, TCaretMoveFlags::None);
  EXPECT_EQ(f.View.ScrollPos, before);
}

}  // namespace
