// The ruler: drags on a real document window that change margins, indents and tab stops by one
// undoable operation each (the snapping and the scale: tests/editor_models/).
#include "editor/ruler.h"

#include <QMouseEvent>

#include <gtest/gtest.h>

#include "platform/qt/view_host_qt.h"
#include "foundation/events.h"
#include "foundation/messages.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "document/undo.h"
#include "document/value_not_set.h"
#include "document/view.h"
#include "editor/qt/ruler_widget.h"
#include "tests/editor/form_fixture.h"

namespace {

// The RTF gives paragraph 0 a first-line indent of 360 twips and a left indent of 720, and
// paragraph 1 neither. The first-line box therefore stands 720 + 360 = 1080 twips from the text
// start.
struct RulerDragTest : FormFixture {
  TDocumentForm* Form = nullptr;
  TStraightEdge* Ruler = nullptr;

  void SetUp() override {
    Form = FromRtf("{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}\\f0\\fs24 \\pard\\fi360\\li720 first paragraph\\par "
                   "\\pard second\\par}");
    ASSERT_TRUE(Form);
    Ruler = Form->StraightEdge();
    ASSERT_TRUE(Ruler);
    ASSERT_TRUE(Ruler->isVisible());
    // The caret goes into paragraph 0 and the ruler is refreshed, so hit tests start from
    // paragraph 0's indents.
    Doc().SetSelection(0, 1, 0, 1);
    Ruler->UpdateFromDocument();
  }
  TDocument& Doc() { return Form->Document(); }
  TRulerModel& Model() { return Ruler->Model(); }
  TRulerGeometry Geometry() { return Model().Geometry(); }

  // Points are in ruler coordinates and the global position is mapped from them. sendEvent
  // delivers the event synchronously, so the ruler has handled it on return.
  void Send(QEvent::Type type, TPoint p, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent e(type, QPointF(p.X, p.Y), Ruler->mapToGlobal(QPointF(p.X, p.Y)), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(Ruler, &e);
  }
  // The drag is a press, a move to the X midpoint at the target's Y, a move to the target, and a
  // release, with the left button held in between. From X 100 to 160 the middle move is at 130.
  void Drag(TPoint from, TPoint to) {
    Send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    Send(QEvent::MouseMove, {(from.X + to.X) / 2, to.Y}, Qt::NoButton, Qt::LeftButton);
    Send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    Send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
  }
  void Click(TPoint p) {
    Send(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
    Send(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
  }
  const TParFormatAttrs& Format(int32_t par) { return Doc().GetParagraph(par)->Format; }
  // A negative or ValueNotSet table index reads as an empty table, so GetCount gives 0.
  TTabTable Tabs() {
    const int32_t t = Format(0)[paTabTable];
    return t >= 0 && t != ValueNotSet ? Doc().GetTabManager().GetTable(t) : TTabTable();
  }
  // Turns pixel x into the twip position a drop there is expected to give. It is measured from the
  // text start and snapped with the ruler's unit.
  int32_t SnapAt(int32_t x) { return RulerSnap(Geometry().Twips(x - Geometry().TextStart), ValueNotSet, Model().Unit); }
  // Refreshes after the undo so the following hit tests and format checks see the restored state.
  void Undo() {
    Doc().OperationManager()->Undo();
    Ruler->UpdateFromDocument();
  }
};

TEST_F(RulerDragTest, IndentBoxesMoveTheIndentsToWhereTheyAreDropped) {
  const TRulerGeometry g = Geometry();
  // The left box is at 720 twips, the first-line box at 1080, and the right box at the text end,
  // since the right indent is 0.
  const int32_t leftX = g.TextStart + g.Px(720), firstX = g.TextStart + g.Px(1080), rightX = g.TextEnd;
  struct TCase {
    const char* Name;
    TPoint From;
    TRulerOp Op;
    int32_t Dx;
  };
  // The upper half of the left box keeps the first line's absolute place; the lower half moves
  // both, keeping the first-line indent relative to the left.
  const TCase cases[] = {
      {"first line", {firstX, 4}, roFirstIndent, 60},
      {"left, upper: the first line stays", {leftX, g.BandBottom - 2}, roLeftIndentUpper, 50},
      {"left, lower: both move", {leftX, g.BandBottom + 2}, roLeftIndentLower, 50},
      {"right", {rightX, g.BandBottom - 2}, roRightIndent, -70},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_EQ(RulerHitTest(Model().Snapshot(), c.From).Op, c.Op);
    const TParFormatAttrs before = Format(0);
    const TPoint to{c.From.X + c.Dx, c.From.Y};
    Drag(c.From, to);
    EXPECT_FALSE(Ruler->GuideShownAt()) << "the guide goes with the drag";
    const TParFormatAttrs after = Format(0);
    const int32_t at = SnapAt(to.X);
    // The first-line indent is stored relative to the left indent, so their sum is the absolute
    // place. A drop at 1140 with left 720 must give a first-line indent of 420.
    switch (c.Op) {
      case roFirstIndent:
        EXPECT_EQ(after[paFirstIndent] + after[paLeftIndent], at);
        EXPECT_EQ(after[paLeftIndent], before[paLeftIndent]);
        break;
      case roLeftIndentUpper:
        EXPECT_EQ(after[paLeftIndent], at);
        EXPECT_EQ(after[paFirstIndent] + after[paLeftIndent], before[paFirstIndent] + before[paLeftIndent]);
        break;
      case roLeftIndentLower:
        EXPECT_EQ(after[paLeftIndent], at);
        EXPECT_EQ(after[paFirstIndent], before[paFirstIndent]);
        break;
      // The right indent is measured back from the text's right end: text width minus the dropped
      // distance from the text start, then snapped.
      default:
        EXPECT_EQ(after[paRightIndent], RulerSnap(Doc().GetPageParams().TextWidth - Geometry().Twips(to.X - g.TextStart),
                                                  ValueNotSet, Model().Unit));
        break;
    }
    // The ruler shows the box where it was dropped, and the other paragraph is untouched.
    EXPECT_EQ(RulerHitTest(Model().Snapshot(), {to.X, c.From.Y}).Op, c.Op);
    // Paragraph 1 keeps its left indent of 0.
    EXPECT_EQ(Format(1)[paLeftIndent], 0);
    Undo();
    // The whole format must be equal, not only the attribute the drag changed.
    EXPECT_EQ(Format(0), before) << "one undo takes the drag back";
  }
}

TEST_F(RulerDragTest, TabStopsAreAddedDraggedAndDraggedOff) {
  const TRulerGeometry g = Geometry();
  const int32_t y = g.BandTop + 3;
  // A click in the band adds a stop of the selector's kind.
  TRulerModel::CurrentTabKind = tabRight;
  const int32_t x = g.TextStart + 150;
  Click({x, y});
  ASSERT_EQ(Tabs().GetCount(), 1);
  const int32_t pos = SnapAt(x);
  EXPECT_EQ(TabStopPosition(Tabs().GetStop(0)), pos);
  EXPECT_EQ(TabStopKind(Tabs().GetStop(0)), tabRight);
  EXPECT_EQ(Host.Events.back(), evRulerPlaceTabStop);
  // A second click there adds nothing.
  Click({x, y});
  EXPECT_EQ(Tabs().GetCount(), 1);

  // Dragged along the ruler: the stop goes where the ruler shows it.
  const int32_t stopX = g.TextStart + g.Px(pos);
  const TPoint grab{stopX, g.BandBottom - 2};
  ASSERT_EQ(RulerHitTest(Model().Snapshot(), grab).Op, roTabStop);
  Drag(grab, {stopX + 80, grab.Y});
  ASSERT_EQ(Tabs().GetCount(), 1);
  const int32_t moved = TabStopPosition(Tabs().GetStop(0));
  EXPECT_EQ(moved, SnapAt(stopX + 80));
  EXPECT_EQ(TabStopKind(Tabs().GetStop(0)), tabRight);
  EXPECT_EQ(RulerHitTest(Model().Snapshot(), {g.TextStart + g.Px(moved), grab.Y}).Op, roTabStop);
  Undo();
  ASSERT_EQ(Tabs().GetCount(), 1);
  EXPECT_EQ(TabStopPosition(Tabs().GetStop(0)), pos);

  // Dragged off the ruler: removed; one undo brings it back.
  Drag(grab, {stopX, 80});
  EXPECT_EQ(Tabs().GetCount(), 0);
  Undo();
  EXPECT_EQ(Tabs().GetCount(), 1);
  TRulerModel::CurrentTabKind = tabLeft;
}

TEST_F(RulerDragTest, ATableOfFiftyStopsTakesNoMore) {
  TTabTable full;
  // MaxTabStops left stops every 90 twips: 90, 180, and so on.
  for (int i = 1; i <= MaxTabStops; ++i) full.AddStop(MakeTabStop(i * 90, tabLeft, tldNone));
  TFormatTabsParams params;
  params.DefaultTabInterval = Doc().GetTabManager().GetDefaultTabInterval();
  params.TabTable = Doc().GetTabManager().InternTable(full);
  Doc().GetSelectedParagraphs(params.Range);
  Doc().ExecuteOperation(okFormatTabs, params);
  Ruler->UpdateFromDocument();
  ASSERT_EQ(Model().Snapshot().Tabs.GetCount(), MaxTabStops);
  const TRulerGeometry g = Geometry();
  // 90 * 7 + 45 = 675 twips, between the seventh stop at 630 and the eighth at 720, in the band
  // where a click adds a stop.
  Click({g.TextStart + g.Px(90 * 7 + 45), g.BandTop + 2});
  EXPECT_EQ(Tabs().GetCount(), MaxTabStops);
  // Instead of a stop, exactly one message box, 2520, appears, with the limit as its argument.
  ASSERT_EQ(Dialogs.Numbers(), std::vector<int32_t>{2520});
  EXPECT_EQ(Dialogs.Boxes[0].Args, std::vector<std::string>{std::to_string(MaxTabStops)});
}

TEST_F(RulerDragTest, MarginsDragToAtMostFortyPercentOfThePaper) {
  const TRulerGeometry g = Geometry();
  const TPageParams before = Doc().GetPageParams();
  // One pixel left of the text start is the left margin edge.
  const TPoint edge{g.TextStart - 1, g.BandTop + 3};
  ASSERT_EQ(RulerHitTest(Model().Snapshot(), edge).Op, roLeftMarginEdge);
  Drag(edge, {edge.X + 40, edge.Y});
  // The margin is measured from the paper's left edge and snapped, with the old margin as the
  // second argument.
  EXPECT_EQ(Doc().GetPageParams().MarginLeft,
            RulerSnap(Geometry().Twips(edge.X + 40 - g.PageLeft), before.MarginLeft, Model().Unit));
  Undo();
  EXPECT_EQ(Doc().GetPageParams().MarginLeft, before.MarginLeft);
  // Far to the right: the margin stops at 40 % of the paper's width.
  Drag(edge, {g.PageRight - 5, edge.Y});
  // 40 % rounded to the nearest twip: a paper 12240 twips wide gives (48960 + 5) / 10 = 4896.
  EXPECT_EQ(Doc().GetPageParams().MarginLeft, (before.PaperWidth * 4 + 5) / 10);
  Undo();
  EXPECT_EQ(Doc().GetPageParams(), before);
}

TEST_F(RulerDragTest, MixedIndentsDrawGrayedBoxesAndSayTheyDiffer) {
  // The selection runs from paragraph 0 offset 0 to paragraph 1 offset 2, so it spans both
  // paragraphs, whose left indents are 720 and 0.
  Doc().SetSelection(0, 0, 1, 2);
  Ruler->UpdateFromDocument();
  const TRulerSnapshot& s = Model().Snapshot();
  EXPECT_EQ(s.Common[paLeftIndent], ValueNotSet);
  // The boxes stand at the first paragraph's own values.
  EXPECT_EQ(s.Left(), 720);
  const TRulerGeometry g = Geometry();
  const std::string hint = Ruler->HintAt({g.TextStart + g.Px(1080), 4});
  // The hint over the first-line box carries message 6260.
  EXPECT_NE(hint.find(LoadMsg(6260)), std::string::npos) << hint;
  // Painting the same picture again is not asked for.
  EXPECT_FALSE(Model().UpdateFromDocument());
}

TEST_F(RulerDragTest, EachIndentHintSaysWhenTheSelectedParagraphsDiffer) {
  // The second paragraph gets a right indent of its own, so that both sides can differ.
  TFormatParagraphsParams right;
  Doc().SetSelection(1, 0, 1, 1);
  Doc().GetSelectedParagraphs(right.Range);
  // The delta is cleared so that only the right indent of paragraph 1 changes.
  ClearParFormatAttrs(right.Delta);
  right.Delta[paRightIndent] = 360;
  Doc().ExecuteOperation(okFormatParagraphs, right);
  struct TCase {
    const char* Name;
    int32_t LastPar;  // the selection runs from paragraph 0 to this one
    TRulerOp Op;
    int32_t Remark;  // the remark the hint ends with, 0 none
  };
  const TCase cases[] = {
      {"left box, both paragraphs", 1, roLeftIndentUpper, 6300},
      {"left box, lower part", 1, roLeftIndentLower, 6300},
      {"right box, both paragraphs", 1, roRightIndent, 6340},
      {"left box, one paragraph", 0, roLeftIndentUpper, 0},
      {"right box, one paragraph", 0, roRightIndent, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Doc().SetSelection(0, 0, c.LastPar, 1);
    Ruler->UpdateFromDocument();
    const TRulerGeometry g = Geometry();
    const TRulerSnapshot& s = Model().Snapshot();
    // The right box is found back from the text end by the right indent. The left box's lower part
    // lies below the band bottom and its upper part above it.
    const TPoint p = c.Op == roRightIndent          ? TPoint{g.TextEnd - g.Px(s.Right()), g.BandBottom - 2}
                     : c.Op == roLeftIndentLower ? TPoint{g.TextStart + g.Px(s.Left()), g.BandBottom + 2}
                                                  : TPoint{g.TextStart + g.Px(s.Left()), g.BandBottom - 2};
    ASSERT_EQ(RulerHitTest(s, p).Op, c.Op);
    const std::string hint = Ruler->HintAt(p);
    // Each of the three remarks must appear exactly when it is the case's remark, so a case with 0
    // expects none of them.
    for (int32_t remark : {6260, 6300, 6340}) {
      const bool present = hint.find(LoadMsg(remark)) != std::string::npos;
      EXPECT_EQ(present, remark == c.Remark) << remark << ": " << hint;
    }
  }
}

TEST_F(RulerDragTest, DoubleClicksOpenTheDialogOfThePlace) {
  // Two stops at 2880 and 4320 twips are set on paragraph 0 in one format-tabs operation.
  TTabTable table;
  table.AddStop(MakeTabStop(2880, tabLeft, tldNone));
  table.AddStop(MakeTabStop(4320, tabLeft, tldNone));
  TFormatTabsParams params;
  params.DefaultTabInterval = Doc().GetTabManager().GetDefaultTabInterval();
  params.TabTable = Doc().GetTabManager().InternTable(table);
  Doc().GetSelectedParagraphs(params.Range);
  Doc().ExecuteOperation(okFormatTabs, params);
  Ruler->UpdateFromDocument();
  const TRulerGeometry g = Geometry();
  struct TCase {
    const char* Name;
    TPoint At;
    TRulerOp Op;
    int32_t Command;
    int32_t Arg;  // for the tabs dialog: the stop's index, ValueNotSet for none
  };
  // Two pixels right of a stop still hit it, and 3600 twips lies between the stops. Command 209100
  // expects the stop's index, or ValueNotSet away from any stop.
  const TCase cases[] = {
      {"the second stop", {g.TextStart + g.Px(4320) + 2, g.BandBottom - 2}, roTabStop, 209100, 1},
      {"the first stop", {g.TextStart + g.Px(2880) + 2, g.BandBottom - 2}, roTabStop, 209100, 0},
      {"the band between stops", {g.TextStart + g.Px(3600), g.BandTop + 2}, roAddTab, 209100, ValueNotSet},
      {"the text column below the band", {g.TextStart + g.Px(3600), g.BandBottom + 3}, roTextColumn, 209100,
       ValueNotSet},
      {"the left margin, right of the selector", {(std::max(g.PageLeft, 24) + g.TextStart - 3) / 2, g.BandTop + 2},
       roLeftMarginBand, 260, 0},
      {"the first-line box", {g.TextStart + g.Px(1080), 4}, roFirstIndent, 9000, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_EQ(RulerHitTest(Model().Snapshot(), c.At).Op, c.Op);
    // The records are cleared for each case, so each case checks only its own double click.
    Host.Commands.clear();
    Host.CommandsWithArg.clear();
    Send(QEvent::MouseButtonDblClick, c.At, Qt::LeftButton, Qt::LeftButton);
    // The tabs dialog's command goes out with an argument, the other commands without one.
    if (c.Command == 209100) {
      EXPECT_TRUE(Host.Commands.empty());
      EXPECT_EQ(Host.CommandsWithArg, (std::vector<std::pair<int32_t, int32_t>>{{c.Command, c.Arg}}));
    } else {
      EXPECT_EQ(Host.Commands, std::vector<int32_t>{c.Command});
      EXPECT_TRUE(Host.CommandsWithArg.empty());
    }
  }
}

TEST_F(RulerDragTest, AFrozenRulerKeepsItsPictureButFollowsTheScrolling) {
  const TRulerSnapshot before = Model().Snapshot();
  TFormatParagraphsParams params;
  Doc().GetSelectedParagraphs(params.Range);
  ClearParFormatAttrs(params.Delta);
  params.Delta[paRightIndent] = 720;
  // The ruler is frozen before the format change, so the change must not reach its picture.
  Model().Frozen = true;
  Doc().ExecuteOperation(okFormatParagraphs, params);
  TDocumentView& view = Form->View();
  view.ScrollTo({view.ScrollPos.X + 30, view.ScrollPos.Y});
  ASSERT_FALSE(view.ScrollPos == before.Scroll) << "the view must be able to scroll";
  // The refresh reports no repaint and keeps the old indents, but takes over the new scroll
  // position.
  EXPECT_FALSE(Model().UpdateFromDocument());
  EXPECT_EQ(Model().Snapshot().Current, before.Current);
  EXPECT_EQ(Model().Snapshot().Scroll, view.ScrollPos);
  // A drag's end while frozen takes no picture either; thawed, the next refresh shows the change.
  Model().Cancel();
  EXPECT_EQ(Model().Snapshot().Current[paRightIndent], before.Current[paRightIndent]);
  Model().Frozen = false;
  // Once thawed, the refresh reports a change and shows the right indent of 720.
  EXPECT_TRUE(Model().UpdateFromDocument());
  EXPECT_EQ(Model().Snapshot().Current[paRightIndent], 720);
}

}  // namespace
