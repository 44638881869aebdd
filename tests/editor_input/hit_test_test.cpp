// Hit testing over laid-out pages on the fake font (8 pixels a character, lines of 16) and the
// Click & Type plans made from it.
#include <gtest/gtest.h>

#include "platform/fake/view_host_fake.h"
#include "foundation/services.h"
#include "document/doc_objects.h"
#include "document/line_breaking.h"
#include "document/pages.h"
#include "document/painting.h"
#include "document/view.h"
#include "editor/input/hit_test.h"
#include "tests/document/layout_fixture.h"

namespace {

// Pages of 6.5 x 3 inches (624 x 288 pixels) with a text area of 4 x 2 inches (384 x 192: 48
// characters, 12 lines) at (120, 48), one page to a row in a window 800 x 300, so that page i
// stands at (88, 10 + 298 i) however many pages are made.
class HitFixture : public LayoutFixture {
 public:
  // The base gets the text area in twips: 5760 x 2880 at 15 twips a pixel is 384 x 192 pixels.
  // Host is declared before View, so it is built first and View can take its address; Doc comes
  // from the base, which is built before both.
  HitFixture() : LayoutFixture(5760, 2880), Host(800, 300), View(*Doc, &Host) {}

  // 88 centres a 624-pixel page in the 800-pixel window ((800 - 624) / 2), and 298 is the page
  // height 288 plus a 10-pixel gap, so page 1 starts at y 308.
  TPoint PageOrigin(int32_t page) const { return {88, 10 + 298 * page}; }
  // A point given relative to page Page's text area (negative: in the margins).
  THitTestInfo At(int32_t page, int32_t x, int32_t y, bool clickType = true) {
    // Adds the text area's offset inside the page: page 0, x 19, y 5 becomes window point (88 +
    // 120 + 19, 10 + 48 + 5) = (227, 63). This holds only at scroll position 0 with no host
    // origin; WindowPointsFollowTheScrollPositionAndTextAreaOrigin adds both by hand when it sets
    // them.
    const TPoint o = PageOrigin(page);
    // clickType goes into the settings; a Click & Type plan comes out only when it is true, as
    // NoPlanWithTheOptionOffOrOutsideTheTextRectangle shows.
    return HitTest(View, o.X + 120 + x, o.Y + 48 + y, THitTestSettings{clickType});
  }

  TFakeViewHost Host;
  TDocumentView View;
  // Handed out by the Options_ override below, so a test can change what painting sees by
  // assigning this field.
  TPaintOptions Options;

 private:
  // These members are declared after View and so are set up after it. They route pagination's page
  // placement and its after-pagination step to PlacePageInView and SizeViewAfterPagination, which
  // give pages the rectangles PageOrigin counts on.
  TScopedOverride<std::function<void(TDocument&, TPage&)>> Place_{PaginationHooks().PlacePageInView, PlacePageInView};
  TScopedOverride<std::function<void(TDocument&)>> Size_{PaginationHooks().AfterPagination, SizeViewAfterPagination};
  // The lambda reads Options when painting asks, not when the fixture is made, so later changes to
  // the field take effect.
  TScopedOverride<std::function<TPaintOptions()>> Options_{PaintEnvironment().Options, [this] { return Options; }};
};

// "hello world", "ab cd", then twelve lines "x": page 0 holds paragraphs 0-11, page 1 12-13.
void FillTwoPages(HitFixture& f) {
  // With 12 lines of 16 pixels to the 192-pixel text area, the twelve "x" paragraphs after the
  // first two push paragraphs 12 and 13 onto page 1.
  f.Layout("hello world{P}", 0);
  f.Layout("ab cd{P}", 1);
  for (int32_t i = 2; i < 14; ++i) f.Layout("x{P}", i);
}

TEST(HitTest, ZonesPositionsAndCharactersOverTwoPages) {
  HitFixture f;
  FillTwoPages(f);
  // Pagination has to run before the page count and page rectangles are read; without it pages are
  // made only as a hit test reaches them, as APointBelowThePagesMadeMakesTheNextPage shows.
  PaginateAll(*f.Doc);
  ASSERT_EQ(f.Doc->GetPageCount(), 2);
  // Checks that the view places page 1 where PageOrigin says (y 308), since every case relies on
  // that arithmetic.
  ASSERT_EQ(f.View.GetPageRect(1).Top, f.PageOrigin(1).Y);

  struct Case {
    const char* what;
    int32_t page, x, y;
    THitZone zone;
    int32_t par, line, pos, hitChar, charPos;
  };
  // Characters are 8 pixels wide, so character 2 spans x 16..24: x 19 is 3 pixels in and rounds to
  // boundary 2, x 20 is exactly half-way and rounds to 3, and x 24 is already in character 3. The
  // space of "hello world" is character 5 (40..48); x 46 is in its right half, so the boundary is
  // 6. Lines are 16 pixels, so y 18 is in paragraph 1, and y 72 on page 1 lies below paragraphs 12
  // and 13.
  const Case cases[] = {
      {"inside the third character, nearer its left edge", 0, 19, 5, hzText, 0, 0, 2, 2, 2},
      {"exactly half-way between two boundaries: the right one", 0, 20, 5, hzText, 0, 0, 3, 2, 2},
      {"on a boundary: the cell right of it", 0, 24, 5, hzText, 0, 0, 3, 3, 2},
      {"in the right half of the space", 0, 46, 5, hzText, 0, 0, 6, 5, HitOnSpace},
      {"second paragraph", 0, 3, 16 + 2, hzText, 1, 0, 0, 0, 0},
      {"top margin: the page's first line", 0, 20, -30, hzAboveText, 0, 0, 3, 2, 2},
      {"bottom band: the page's last line", 1, 3, 32 + 40, hzBelowText, 13, 0, 0, 0, 0},
      {"a little left of the text is still text", 0, -5, 5, hzText, 0, 0, 0, 0, 0},
      {"further left is the selection bar", 0, -11, 5, hzSelectionBar, 0, 0, 0, 0, 0},
      // After "hello world" and its mark: the word-selection character steps back off the mark.
      {"right of the line", 0, 300, 5, hzRightOfLine, 0, 0, 12, 12, 10},
      {"right of a one-letter paragraph: its letter for word selection", 0, 300, 16 * 5 + 2, hzRightOfLine, 5, 0, 2, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The plan is switched off here since only zones and positions are compared.
    const THitTestInfo h = f.At(c.page, c.x, c.y, false);
    EXPECT_EQ(h.Zone, c.zone);
    EXPECT_EQ(h.Pos.Par, c.par);
    EXPECT_EQ(h.Pos.Page, c.page);
    EXPECT_EQ(h.Pos.Line, c.line);
    // A hit on a line reports that same line as its hint.
    EXPECT_EQ(h.Pos.LineHint, c.line);
    EXPECT_EQ(h.Pos.Pos, c.pos);
    EXPECT_EQ(h.HitChar.Pos, c.hitChar);
    EXPECT_EQ(h.CharPos.Pos, c.charPos);
    // Ties the reported caret x to the line's own measurement of that boundary, so hit testing and
    // caret placement agree.
    EXPECT_EQ(h.Pos.X, f.Par(c.par).GetLine(c.line)->GetRawCharX(c.pos)) << "the caret's x of that boundary";
  }
}

TEST(HitTest, OutsideThePagesIsNoPageAndNothingElse) {
  HitFixture f;
  FillTwoPages(f);
  PaginateAll(*f.Doc);
  // A selection over the whole first paragraph, so that InSelection would show if a point outside
  // the pages were still matched against text.
  f.Doc->SetSelection(0, 0, 1, 0);
  const TPoint o = f.PageOrigin(0);
  // Three points off page 0: 4 pixels into the 10-pixel gap below it (the page is 288 tall), 3
  // pixels left of it, and 6 pixels right of its 624-pixel width.
  for (const TPoint p : {TPoint{o.X + 200, o.Y + 288 + 4}, TPoint{o.X - 3, o.Y + 60}, TPoint{o.X + 630, o.Y + 60}}) {
    const THitTestInfo h = HitTest(f.View, p.X, p.Y, THitTestSettings{true});
    EXPECT_EQ(h.Zone, hzNoPage);
    EXPECT_FALSE(h.InSelection);
    EXPECT_FALSE(h.OnObject);
    EXPECT_FALSE(h.Plan.Applicable);
    EXPECT_TRUE(h.Plan.Steps.empty());
  }
}

TEST(HitTest, APointBelowThePagesMadeMakesTheNextPage) {
  HitFixture f;
  FillTwoPages(f);
  // No pagination has run, so the hit on page 1 has to make pages first; afterwards there are two,
  // the pages the fourteen paragraphs need.
  const THitTestInfo h = f.At(1, 3, 2, false);
  EXPECT_EQ(h.Zone, hzText);
  EXPECT_EQ(h.Pos.Par, 12);
  EXPECT_EQ(h.Pos.Page, 1);
  EXPECT_EQ(f.Doc->GetPageCount(), 2);
}

TEST(HitTest, WindowPointsFollowTheScrollPositionAndTextAreaOrigin) {
  HitFixture f;
  FillTwoPages(f);
  PaginateAll(*f.Doc);
  // The host's origin moves the text area inside the window and the scroll position moves the
  // view, so a window point is the view point minus the scroll plus the origin.
  f.Host.Origin = {30, 20};
  f.View.ScrollPos = {0, 298};  // page 1 at the window's top
  const TPoint o = f.PageOrigin(1);
  // For page 1 at y 308: 308 - 298 + 48 + 2 + 20 = 80 in the window, which lands 2 pixels into
  // page 1's text area, on paragraph 12.
  const THitTestInfo h = HitTest(f.View, o.X + 120 + 3 + 30, o.Y - 298 + 48 + 2 + 20, THitTestSettings{false});
  EXPECT_EQ(h.Zone, hzText);
  EXPECT_EQ(h.Pos.Par, 12);
}

TEST(HitTest, SelectionCoversTheCharacterUnderThePoint) {
  HitFixture f;
  FillTwoPages(f);
  PaginateAll(*f.Doc);
  f.Doc->SetSelection(0, 2, 0, 5);  // "llo"
  struct Case {
    int32_t x;
    bool in;
  };
  // "llo" spans x 16..40. x 19 and 39 fall in characters 2 and 4. x 41 is in the space, though it
  // rounds to boundary 5, the selection's end; x 15 is in "e", though it rounds to boundary 2, the
  // selection's start. Membership goes by the character under the point.
  for (const Case c : {Case{19, true}, Case{39, true}, Case{41, false}, Case{15, false}}) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(f.At(0, c.x, 5, false).InSelection, c.in);
  }
  // A selection that begins after the end of the line under the point does not hold it.
  f.Doc->SetSelection(0, 12, 1, 3);
  // x 300 is right of the line, whose last boundary is 12, exactly where this selection begins.
  EXPECT_FALSE(f.At(0, 300, 5, false).InSelection);
}

TEST(HitTest, InternetAddressUnderTheCaretPosition) {
  HitFixture f;
  f.Layout("see http://example.com now{P}");
  PaginateAll(*f.Doc);
  // x 66 is in character 8, inside the address; x 2 below is in the "s" of "see".
  const THitTestInfo on = f.At(0, 8 * 8 + 2, 5, false);
  EXPECT_TRUE(on.OnUrl);
  EXPECT_EQ(on.Url.Start.Pos, 4);
  EXPECT_EQ(on.Url.Length, 18);
  EXPECT_FALSE(f.At(0, 2, 5, false).OnUrl);
}

// A 16 x 16 pixel picture after "ab", drawn by a recording painter.
class PictureFixture : public HitFixture {
 public:
  PictureFixture() {
    auto picture = std::make_unique<TDocPicture>(Doc.get());
    // 240 twips at 15 a pixel make the 16 x 16 pixels of the fixture's description.
    picture->Width = picture->Height = 240;
    Picture = picture.get();
    // AddObject takes the object and returns the id the layout markup names in {X<id>}; Picture
    // keeps a raw pointer to the object the manager now holds.
    Id = Doc->GetObjectManager().AddObject(std::move(picture));
    // The picture becomes character 2 of the paragraph, between "ab" and "cd", so it spans x
    // 16..32.
    Layout("ab{X" + std::to_string(Id) + "}cd{P}");
    Layout("next{P}", 1);
    PaginateAll(*Doc);
  }
  // The picture's rectangle as the painter draws it, in view coordinates (the window's at scroll 0).
  TRect PaintedRect() {
    TRect painted;
    // Swaps the object painter for one that records the request's window rectangle; if no object
    // is painted, the default TRect comes back.
    TScopedOverride<std::function<void(TDocument&, ICanvas&, const TObjectPaintRequest&)>> record{
        PaintEnvironment().PaintObject,
        [&](TDocument&, ICanvas&, const TObjectPaintRequest& r) { painted = r.WindowRect; }};
    // Marks the whole text area for update so PaintView draws the line that holds the picture.
    View.SetUpdateRegion(View.TextArea());
    View.PaintView(Host.Canvas);
    return painted;
  }

  TDocObject* Picture = nullptr;
  int32_t Id = 0;

 private:
  // Object sizes come from the object's own fields; an unknown id reports failure so layout takes
  // no size for it.
  TScopedOverride<std::function<bool(TDocument&, int32_t, TLayoutObjectSize&)>> Size_{
      DocumentEnvironment().LayoutObjectSize, [](TDocument& doc, int32_t id, TLayoutObjectSize& size) {
        const TDocObject* o = doc.GetObjectManager().Find(id);
        if (!o) return false;
        size = {o->Width, o->Height, o->ScaleX, o->ScaleY};
        return true;
      }};
};

TEST(HitTest, PictureRectangleIsWhereThePainterDrawsIt) {
  PictureFixture f;
  const TRect painted = f.PaintedRect();
  ASSERT_EQ(painted.Width(), 16);
  ASSERT_EQ(painted.Height(), 16);
  const int32_t lineY = f.Par(0).GetLine(0)->Ascent - 2;  // inside the picture, above the baseline
  // x 19 is 3 pixels into the picture, which spans 16..32 after the 8-pixel "a" and "b".
  const THitTestInfo on = f.At(0, 16 + 3, lineY, false);
  EXPECT_TRUE(on.OnObject);
  EXPECT_EQ(on.ObjectRef, f.Picture);
  EXPECT_EQ(on.ObjectRect, painted);
  EXPECT_EQ(on.Handle, 0) << "handles belong to a selected picture only";
  EXPECT_FALSE(f.At(0, 8 + 3, lineY, false).OnObject) << "the character before it";
  EXPECT_FALSE(f.At(0, 32 + 3, lineY, false).OnObject) << "the character after it";
}

TEST(HitTest, ZoomedViewAgreesWithThePainter) {
  PictureFixture f;
  // At 150 % the 16-pixel picture becomes 24 pixels and characters 12, hence the expectations
  // below; pagination is run again for the zoomed pages.
  f.View.ApplyZoom(150);
  PaginateAll(*f.Doc);
  f.View.ScrollTo({0, 0});  // the zoom keeps the text in view; the painted rectangle is the one at 0, 0
  const TRect painted = f.PaintedRect();
  ASSERT_EQ(painted.Width(), 24);
  // Near the painted rectangle's bottom-left corner; view points serve directly because the scroll
  // position is 0.
  const THitTestInfo on = HitTest(f.View, painted.Left + 2, painted.Bottom - 2, THitTestSettings{false});
  EXPECT_TRUE(on.OnObject);
  EXPECT_EQ(on.ObjectRect, painted);
  // "ab" before the picture: 12 zoomed pixels a character; 7 pixels into "b" is nearer its end.
  const TRect page = f.View.GetPageRect(0);
  // ZoomedMarginLeft is the left margin at this zoom, so left is the x where page 0's text area
  // begins.
  const int32_t left = page.Left + f.Doc->GetPageParams().ZoomedMarginLeft;
  const THitTestInfo b = HitTest(f.View, left + 12 + 7, painted.Bottom - 2, THitTestSettings{false});
  EXPECT_EQ(b.HitChar.Pos, 1);
  EXPECT_EQ(b.Pos.Pos, 2);
}

TEST(HitTest, SelectedPictureShowsTheHandleUnderThePoint) {
  PictureFixture f;
  const TRect r = f.PaintedRect();
  f.Doc->SetSelection(0, 2, 0, 3);
  auto at = [&](int32_t dx, int32_t dy) { return HitTest(f.View, r.Left + dx, r.Top + dy, THitTestSettings{false}); };
  // The picture is the whole selection (boundary 2 to 3), so its handles are live; (2, 2) is near
  // its top-left corner and (14, 14) near its bottom-right.
  EXPECT_EQ(at(2, 2).Handle, 1);
  EXPECT_EQ(at(3, 3).Handle, 4) << "equally near handles 2 and 4: the higher number";
  EXPECT_EQ(at(14, 14).Handle, 8);
  EXPECT_TRUE(at(8, 8).InSelection);
  f.Doc->SetSelection(0, 1, 0, 3);  // more than the picture: no handles
  EXPECT_EQ(at(2, 2).Handle, 0);
}

TEST(HitTest, HandleBoxesOfATinyRectangleGoToTheNearestCentre) {
  const TRect r{100, 100, 116, 116};  // boxes of 12 pixels overlap on a 16-pixel object
  struct Case {
    TPoint p;
    uint8_t handle;
  };
  // Points go to HandleAtPoint alone, with no document; 0 means no handle, as for (93, 100) just
  // outside and (116, 116).
  const Case cases[] = {
      {{94, 94}, 1},   {{93, 100}, 0},  {{102, 100}, 1}, {{103, 100}, 2}, {{111, 100}, 3},
      {{103, 103}, 4}, {{115, 108}, 5}, {{100, 112}, 6}, {{106, 115}, 7}, {{108, 115}, 8},
      {{115, 121}, 8}, {{116, 116}, 0}, {{108, 108}, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.p.X << "," << c.p.Y);
    EXPECT_EQ(HandleAtPoint(r, c.p), c.handle);
  }
}

// --- Click & Type

struct Step {
  // Mirrors TClickTypeStep field by field so whole plans compare with EXPECT_EQ; the defaulted ==
  // compares Kind, Value and Value2.
  uint8_t Kind;
  int32_t Value, Value2 = 0;
  bool operator==(const Step&) const = default;
};
// Copies the plan's steps in order, so the order of steps is part of each comparison.
std::vector<Step> StepsOf(const TClickTypePlan& plan) {
  std::vector<Step> s;
  for (const TClickTypeStep& t : plan.Steps) s.push_back({t.Kind, t.Value, t.Value2});
  return s;
}
// gtest finds this for failure messages; Kind is printed as a number since it is a uint8_t.
void PrintTo(const Step& s, std::ostream* os) { *os << "{" << int(s.Kind) << "," << s.Value << "," << s.Value2 << "}"; }

// At 96 dpi: 0.19 inch is 18 pixels, 0.5 inch 48, the centre zone 168..216 of the 384-pixel text
// width, the first-line window 36..60. Twips are 15 a pixel.
TEST(ClickTypePlan, PlansForEmptySpaceAndTextParagraphs) {
  // One paragraph to lay out: its markup and the value stored in paAlignment (0 left, 1 centred, 2
  // right, going by the cases' names).
  struct Par {
    const char* text;
    int32_t alignment;
  };
  struct Case {
    const char* what;
    std::vector<Par> pars;
    int32_t clickPar;  // the click's y is this paragraph's first line + 8, or Y when given
    int32_t x;
    int32_t y;
    bool applicable;
    uint8_t cursor;
    // The index of the paragraph the plan works on.
    int32_t target;
    std::vector<Step> steps;
    bool done = false;  // the document is in state dsClickTypeDone
  };
  // Marks cases whose click y is given outright rather than taken from a paragraph.
  const int32_t below = -1;
  // Tab stops are in twips, 15 to the pixel: x 300 gives 4500, x 100 gives 1500, the centre 192
  // gives 2880, the right edge 384 gives 5760, and x 48 in the first-line window a first indent of
  // 720. Below one empty 16-pixel paragraph, y 56 falls in the fourth line slot (48..64), so three
  // paragraphs are added and paragraph 3 is the target. A tab goes in at the text's end: 5 after
  // "hello", 3 after "a{T}b", 6 after a tab put before the 5 letters of "Title".
  const Case cases[] = {
      {"below a short document, left part: paragraphs and a left tab",
       {{"{P}", 0}}, below, 300, 56, true, crClickTypeL, 3,
       {{ctsAddParagraphs, 3}, {ctsSetAlignment, 0}, {ctsClearTabsFrom, 0}, {ctsAddTabStop, 4500, tabLeft}, {ctsInsertTab, 0}}},
      {"near the bottom margin fewer paragraphs fit than the point would need",
       {{"{P}", 0}}, below, 300, 187, true, crClickTypeL, 10,
       {{ctsAddParagraphs, 10}, {ctsSetAlignment, 0}, {ctsClearTabsFrom, 0}, {ctsAddTabStop, 4500, tabLeft}, {ctsInsertTab, 0}}},
      {"below, in the first-line window", {{"{P}", 0}}, below, 48, 56, true, crClickTypeFL, 3,
       {{ctsAddParagraphs, 3}, {ctsSetAlignment, 0}, {ctsSetFirstIndent, 720}}},
      {"below, near the right edge", {{"{P}", 0}}, below, 360, 56, true, crClickTypeR, 3,
       {{ctsAddParagraphs, 3}, {ctsSetAlignment, 2}}},
      {"below, in the centre", {{"{P}", 0}}, below, 192, 56, true, crClickTypeC, 3,
       {{ctsAddParagraphs, 3}, {ctsSetAlignment, 1}}},
      {"below, close to the left edge: the paragraphs alone", {{"{P}", 0}}, below, 10, 56, true, crClickTypeL, 3,
       {{ctsAddParagraphs, 3}, {ctsSetAlignment, 0}}},
      {"an empty paragraph inside the text, centre", {{"text{P}", 0}, {"{P}", 0}, {"more{P}", 0}}, 1, 192, 0, true,
       crClickTypeC, 1, {{ctsSetAlignment, 1}}},
      {"an empty paragraph, too close to the line start", {{"text{P}", 0}, {"{P}", 0}, {"more{P}", 0}}, 1, 10, 0,
       false, 0, 1, {}},
      {"right of a left-aligned line, in the centre zone: a centre stop", {{"hello{P}", 0}, {"more{P}", 0}}, 0, 200, 0,
       true, crClickTypeC, 0, {{ctsAddTabStop, 3000, tabCenter}, {ctsInsertTab, 5}}},
      {"right of a left-aligned line: a left stop", {{"hello{P}", 0}, {"more{P}", 0}}, 0, 100, 0, true, crClickTypeL, 0,
       {{ctsAddTabStop, 1500, tabLeft}, {ctsInsertTab, 5}}},
      {"right of a left-aligned line near the edge: a right stop at the edge", {{"hello{P}", 0}, {"more{P}", 0}}, 0, 350,
       0, true, crClickTypeR, 0, {{ctsAddTabStop, 5760, tabRight}, {ctsInsertTab, 5}}},
      {"just right of the line's end", {{"hello{P}", 0}, {"more{P}", 0}}, 0, 50, 0, false, 0, 0, {}},
      {"a paragraph with a tab", {{"a{T}b{P}", 0}, {"more{P}", 0}}, 0, 200, 0, false, 0, 0, {}},
      {"a paragraph with a tab right after a Click & Type formatting", {{"a{T}b{P}", 0}, {"more{P}", 0}}, 0, 200, 0, true,
       crClickTypeC, 0, {{ctsAddTabStop, 3000, tabCenter}, {ctsInsertTab, 3}}, true},
      {"right of a centred heading near the edge: centre stop kept, right stop added",
       {{"Title{P}", 1}, {"more{P}", 0}}, 0, 370, 0, true, crClickTypeR, 0,
       {{ctsSetAlignment, 0}, {ctsAddTabStop, 2880, tabCenter}, {ctsInsertTab, 0}, {ctsAddTabStop, 5760, tabRight},
        {ctsInsertTab, 6}}},
      {"right of a centred heading: a left stop at the point", {{"Title{P}", 1}, {"more{P}", 0}}, 0, 280, 0, true,
       crClickTypeL, 0,
       {{ctsSetAlignment, 0}, {ctsAddTabStop, 2880, tabCenter}, {ctsInsertTab, 0}, {ctsAddTabStop, 4200, tabLeft},
        {ctsInsertTab, 6}}},
      {"left of a centred heading: the lead-in", {{"Title{P}", 1}, {"more{P}", 0}}, 0, 100, 0, true, crClickTypeL, 0,
       {{ctsSetAlignment, 0}, {ctsAddTabStop, 2880, tabCenter}, {ctsInsertTab, 0}, {ctsAddTabStop, 1500, tabLeft},
        {ctsInsertTab, 0}, {ctsSetCaretPos, 1}}},
      {"left of a right-aligned line: right stop and lead-in", {{"Date{P}", 2}, {"more{P}", 0}}, 0, 100, 0, true,
       crClickTypeL, 0,
       {{ctsSetAlignment, 0}, {ctsAddTabStop, 5760, tabRight}, {ctsInsertTab, 0}, {ctsAddTabStop, 1500, tabLeft},
        {ctsInsertTab, 0}, {ctsSetCaretPos, 1}}},
      {"at the left edge of a right-aligned line: the caret before the tab", {{"Date{P}", 2}, {"more{P}", 0}}, 0, 5, 0,
       true, crClickTypeL, 0,
       {{ctsSetAlignment, 0}, {ctsAddTabStop, 5760, tabRight}, {ctsInsertTab, 0}, {ctsSetCaretPos, 0}}},
      {"in the centre left of a right-aligned line", {{"Date{P}", 2}, {"more{P}", 0}}, 0, 192, 0, true, crClickTypeC, 0,
       {{ctsSetAlignment, 0}, {ctsAddTabStop, 2880, tabCenter}, {ctsInsertTab, 0}, {ctsAddTabStop, 5760, tabRight},
        {ctsInsertTab, 0}, {ctsSetCaretPos, 1}}},
  };
  // Each case gets a new fixture, so no document or state carries over.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HitFixture f;
    for (size_t i = 0; i < c.pars.size(); ++i) {
      f.Layout(c.pars[i].text, int32_t(i));
      // Alignment is set after the first layout, and Reformat lays the paragraph out again so its
      // lines reflect it.
      f.Par(int32_t(i)).Format[paAlignment] = c.pars[i].alignment;
      f.Par(int32_t(i)).Reformat(TReformatMode::LayOut);
    }
    // Set for every case, so the cases that leave done false run with the state cleared.
    f.Doc->SetState(dsClickTypeDone, c.done);
    PaginateAll(*f.Doc);
    // 16 * par + 8 is half-way down that paragraph's only line.
    const int32_t y = c.clickPar == below ? c.y : 16 * c.clickPar + 8;
    const THitTestInfo h = f.At(0, c.x, y);
    EXPECT_EQ(h.Plan.Applicable, c.applicable);
    // Cursor, target and steps are compared only for applicable plans.
    if (!c.applicable) continue;
    EXPECT_EQ(h.Plan.Cursor, c.cursor);
    EXPECT_EQ(h.Plan.Par, c.target);
    EXPECT_EQ(StepsOf(h.Plan), c.steps);
  }
}

TEST(ClickTypePlan, NoPlanWithTheOptionOffOrOutsideTheTextRectangle) {
  HitFixture f;
  f.Layout("{P}");
  PaginateAll(*f.Doc);
  // y 56 lies below the empty paragraph but inside the text area, where the same point gives a
  // plan only while the option is on.
  EXPECT_TRUE(f.At(0, 300, 56).Plan.Applicable);
  EXPECT_FALSE(f.At(0, 300, 56, false).Plan.Applicable);
  // x -20 is further left than -11, which already counts as the selection bar, and y 200 is past
  // the 192-pixel text height.
  EXPECT_FALSE(f.At(0, -20, 56).Plan.Applicable) << "left margin";
  EXPECT_FALSE(f.At(0, 300, 200).Plan.Applicable) << "bottom margin";
}

}  // namespace
