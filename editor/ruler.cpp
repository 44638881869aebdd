/*
 * Builds the ruler from a snapshot of the document, paints it and turns mouse presses, moves and
 * releases on it into document operations. TakeRulerSnapshot copies the page settings, paragraph
 * formats, tab table and view metrics; RulerHitTest and Paint both place every part through
 * ComputeRulerGeometry on that snapshot, so what is hit is what is drawn. TRulerModel keeps the
 * snapshot Snap_, the drag state Drag_ and the add-tab preview: Press starts a drag, Move updates
 * Drag_ and returns the guide x, Release runs the operation and refreshes. While a drag is active
 * or Frozen is set, UpdateFromDocument keeps the old snapshot and only follows the scroll
 * position.
 */
#include "editor/ruler.h"

#include <algorithm>
#include <cmath>

#include "foundation/colors.h"
#include "foundation/events.h"
#include "foundation/service_bitmap.h"
#include "document/document.h"
#include "document/operations.h"
#include "document/pages.h"
#include "document/pagination.h"
#include "document/paragraph.h"
#include "document/unit_conversions.h"
#include "document/value_not_set.h"
#include "document/view.h"

// Static, so it is shared by every ruler model: the kind a newly added stop gets, cycled by the
// selector.
uint8_t TRulerModel::CurrentTabKind = tabLeft;

const TRulerUnitInfo& RulerUnitInfo(uint8_t unit) {
  static const TRulerUnitInfo units[4] = {
      {100, 16, 4, 1440.0 / 2.54},  // centimetres
      {100, 16, 8, 1440.0},         // inches
      {3600, 20, 6, 20.0},          // points
      {600, 16, 6, 240.0},          // picas
  };
  // Any unit above 3 falls back to the first row.
  return units[unit < 4 ? unit : 0];
}

// Rounds to a grid of half a subdivision of the unit's base step. Example with Step 100,
// Subdivisions 8 and 1440 twips per unit: step is 1440, grid 90, so 1000 twips becomes 990.
int32_t RulerSnap(int32_t value, int32_t old, uint8_t unit) {
  const TRulerUnitInfo& u = RulerUnitInfo(unit);
  const double step = u.Step / 100.0 * u.TwipsPerUnit;
  const double grid = step / u.Subdivisions * 0.5;
  // Ties go to even, as the rest of the program rounds.
  const int32_t result = int32_t(std::nearbyint(std::nearbyint(value / grid) * grid));
  // The drag's old value wins only when strictly closer to the raw value than the grid point;
  // ValueNotSet turns this off. The 64-bit differences cannot overflow.
  if (old != ValueNotSet && std::abs(int64_t(value) - old) < std::abs(int64_t(value) - result)) return old;
  return result;
}

// spacing turns hundredths of a unit into pixels at dpi. The major step doubles until it is at
// least MinMajorSpacing pixels apart; the 1 << 28 cap ends the loop even when dpi is zero.
TRulerScale ComputeRulerScale(uint8_t unit, int32_t dpi) {
  const TRulerUnitInfo& u = RulerUnitInfo(unit);
  auto spacing = [&](double hundredths) { return hundredths / 100.0 * u.TwipsPerUnit * dpi / 1440.0; };
  TRulerScale s{u.Step, u.Subdivisions};
  while (spacing(s.Step) < u.MinMajorSpacing && s.Step < (1 << 28)) s.Step *= 2;
  // Subdivisions of the base step are thinned 8 to 4, 4 or 6 to 2, others halved, until they are
  // MinSubdivisionSpacing apart or fewer than 2 remain.
  while (spacing(double(u.Step) / s.Subdivisions) < MinSubdivisionSpacing && s.Subdivisions >= 2)
    s.Subdivisions = s.Subdivisions == 8 ? 4 : (s.Subdivisions == 4 || s.Subdivisions == 6) ? 2 : s.Subdivisions / 2;
  return s;
}

TRulerSnapshot TakeRulerSnapshot(TDocument& doc, uint8_t unit) {
  TRulerSnapshot s;
  s.Valid = true;
  s.Common = doc.CurrentParFormat;
  // Current is the format of the selection's first paragraph, or the caret's paragraph, clamped
  // into the paragraph range; Common is the document's current format, where ValueNotSet marks a
  // value the selection does not share.
  const int32_t par = std::clamp(doc.HasSelection() ? doc.Selection.Start.Par : doc.Caret.Par, 0,
                                 doc.GetParagraphCount() - 1);
  s.Current = doc.GetParagraph(par)->Format;
  s.Page = doc.GetPageParams();
  s.Caret = doc.Caret;
  s.Zoom = doc.GetZoomPercent();
  s.ZoomedDpiX = doc.GetZoomedDpiX();
  s.Unit = unit;
  s.DefaultTab = doc.GetTabManager().GetDefaultTabInterval();
  s.Preview = doc.InPreviewMode();
  const int32_t table = s.Common[paTabTable];
  s.TabsKnown = table != ValueNotSet;
  // An index outside the tab manager leaves Tabs empty while TabsKnown may still be true.
  if (table != ValueNotSet && table >= 0 && table < doc.GetTabManager().GetCount())
    s.Tabs = doc.GetTabManager().GetTable(table);
  if (TDocumentView* view = ViewOf(doc)) {
    s.TextArea = view->TextArea();
    s.Scroll = view->ScrollPos;
    const int32_t page = std::clamp(doc.Caret.Page, 0, std::max(0, doc.GetPageCount() - 1));
    // Without a view or without pages, the caret page is a paper-sized rectangle at the origin.
    if (TPage* p = doc.GetPageCount() > 0 ? GetPage(doc, page) : nullptr)
      s.CaretPage = view->PageRectInWindow(*p);
    else
      s.CaretPage = {0, 0, s.Page.ZoomedPaperWidth, s.Page.ZoomedPaperHeight};
  } else {
    s.CaretPage = {0, 0, s.Page.ZoomedPaperWidth, s.Page.ZoomedPaperHeight};
  }
  return s;
}

bool SameRulerPicture(const TRulerSnapshot& a, const TRulerSnapshot& b) {
  // Scroll and the vertical extents of CaretPage and TextArea are not compared, so scrolling that
  // keeps the caret page's left edge in place is not a change.
  return a.Valid == b.Valid && a.Common == b.Common && a.Current == b.Current && a.Page == b.Page &&
         a.Caret.Par == b.Caret.Par && a.Caret.Pos == b.Caret.Pos && a.CaretPage.Left == b.CaretPage.Left &&
         a.CaretPage.Right == b.CaretPage.Right && a.Zoom == b.Zoom && a.ZoomedDpiX == b.ZoomedDpiX &&
         a.TextArea.Left == b.TextArea.Left && a.TextArea.Right == b.TextArea.Right && a.Unit == b.Unit &&
         a.DefaultTab == b.DefaultTab && a.Preview == b.Preview && a.Tabs == b.Tabs && a.TabsKnown == b.TabsKnown;
}

int32_t TRulerGeometry::Px(int32_t twips) const { return units::TwipsToPixels(twips, DpiX); }
// DpiX of zero is treated as 1 to avoid dividing by zero.
int32_t TRulerGeometry::Twips(int32_t pixels) const { return units::MulDiv(pixels, 1440, std::max(1, DpiX)); }

// Only the horizontal parts are set here: the page from the caret page's left edge and the zoomed
// paper width, the text column inset from both edges by the margins converted to pixels.
TRulerGeometry ComputeRulerGeometry(const TRulerSnapshot& s) {
  TRulerGeometry g;
  g.DpiX = std::max(1, s.ZoomedDpiX);
  g.PageLeft = s.CaretPage.Left;
  g.PageRight = g.PageLeft + s.Page.ZoomedPaperWidth;
  g.TextStart = g.PageLeft + g.Px(s.Page.MarginLeft);
  g.TextEnd = g.PageRight - g.Px(s.Page.MarginRight);
  return g;
}

const TTabMarkerShape& TabMarkerShape(uint8_t kind) {
  static const TTabMarkerShape shapes[5] = {{6, 6, 0}, {8, 6, 3}, {6, 6, 4}, {8, 6, 3}, {2, 6, 0}};
  // Any kind above 4 gets the first shape.
  return shapes[kind < 5 ? kind : 0];
}

namespace {

// The selector is the square at the ruler's top-left corner; indent boxes are 9 by 6 pixels.
constexpr int32_t SelectorSize = 24, BoxWidth = 9, BoxHeight = 6;

// Half-open: the right and bottom edges are outside.
bool In(TPoint p, int32_t l, int32_t t, int32_t r, int32_t b) { return p.X >= l && p.X < r && p.Y >= t && p.Y < b; }

// The boxes of the indents: first line at the top, the left box's two parts at the band's bottom
// edge, the right box above it.
TRect FirstBox(const TRulerGeometry& g, int32_t x) { return {x - 4, 2, x - 4 + BoxWidth, 2 + BoxHeight}; }
// Boxes start at x - 4, so x falls on the fifth of the nine columns.
TRect UpperBox(const TRulerGeometry& g, int32_t x) {
  return {x - 4, g.BandBottom - BoxHeight, x - 4 + BoxWidth, g.BandBottom};
}
TRect LowerBox(const TRulerGeometry& g, int32_t x) {
  return {x - 4, g.BandBottom, x - 4 + BoxWidth, g.BandBottom + BoxHeight};
}
bool In(TPoint p, const TRect& r) { return In(p, r.Left, r.Top, r.Right, r.Bottom); }

// The marker stands on the band's bottom edge, shifted left by the shape's stop offset so the
// stop's position lands inside it.
TRect TabMarker(const TRulerGeometry& g, int32_t x, uint8_t kind) {
  const TTabMarkerShape& m = TabMarkerShape(kind);
  return {x - m.StopOffset, g.BandBottom - m.Height, x - m.StopOffset + m.Width, g.BandBottom};
}

TColorRef Color(TColorElement e) {
  // Without a colour manager the element's default colour is used; the mask keeps only the low 24
  // bits.
  const TColor c = ColorManager ? ColorManager->GetCurrentPalette()[e] : DefaultElementColor(e);
  return TColorRef(uint32_t(c) & 0x00FFFFFFu);
}

}  // namespace

// Later tests override earlier ones, so the precedence runs tab stops, right indent, lower and
// upper left box, first-line box, right then left margin edge, add-tab band, text column, margin
// bands. Among overlapping stops the lowest index wins, as the loop stops at the first.
TRulerHit RulerHitTest(const TRulerSnapshot& s, TPoint p) {
  TRulerHit hit;
  const TRulerGeometry g = ComputeRulerGeometry(s);
  if (In(p, 0, 0, SelectorSize, SelectorSize)) {
    hit.Op = roSelector;
    return hit;  // painting clips everything else to the right of the selector
  }
  const bool band = p.Y >= g.BandTop && p.Y < g.BandBottom;
  // A nonzero margin leaves 3 pixels between its band and the text start, which is the edge zone
  // at 310; a zero margin leaves the band empty anyway.
  const int32_t ml = s.Page.MarginLeft ? 3 : 0, mr = s.Page.MarginRight ? 3 : 0;
  if (band && p.X >= g.PageLeft && p.X < g.TextStart - ml) hit.Op = roLeftMarginBand;
  if (band && p.X >= g.TextEnd + mr && p.X < g.PageRight) hit.Op = roRightMarginBand;
  // The text column covers the ruler's full height; its part inside the band becomes the add-tab
  // zone below.
  if (p.X >= g.TextStart && p.X < g.TextEnd && p.Y >= 0 && p.Y < g.Height) hit.Op = roTextColumn;
  if (band && p.X >= g.TextStart && p.X < g.TextEnd) hit.Op = roAddTab;
  if (band && p.X >= g.TextStart - 3 && p.X < g.TextStart) hit.Op = roLeftMarginEdge;
  if (band && p.X >= g.TextEnd && p.X < g.TextEnd + 3) hit.Op = roRightMarginEdge;
  // First is relative to Left, so the first-line box is at First + Left; the right indent is
  // measured leftward from the text end.
  const int32_t left = g.TextStart + g.Px(s.Left());
  if (In(p, FirstBox(g, g.TextStart + g.Px(s.First() + s.Left())))) hit.Op = roFirstIndent;
  if (In(p, UpperBox(g, left))) hit.Op = roLeftIndentUpper;
  if (In(p, LowerBox(g, left))) hit.Op = roLeftIndentLower;
  if (In(p, UpperBox(g, g.TextEnd - g.Px(s.Right())))) hit.Op = roRightIndent;
  for (int32_t i = 0; i < s.Tabs.GetCount(); ++i) {
    const TTabStop stop = s.Tabs.GetStop(i);
    if (In(p, TabMarker(g, g.TextStart + g.Px(TabStopPosition(stop)), TabStopKind(stop)))) {
      hit.Op = roTabStop;
      hit.TabIndex = i;
      break;
    }
  }
  return hit;
}

bool TRulerModel::UpdateFromDocument() {
  // During a drag or while frozen the snapshot stays as it was, so Drag_ keeps matching it; only
  // the scroll position follows.
  if (Dragging() || Frozen) {
    Snap_.Scroll = Doc_.DocView ? Doc_.DocView->ScrollPos : Snap_.Scroll;
    return false;
  }
  TRulerSnapshot s = TakeRulerSnapshot(Doc_, Unit);
  const bool changed = !SameRulerPicture(s, Snap_);
  Snap_ = std::move(s);
  return changed;
}

// Returns true when the preview changed, so the caller knows to repaint. The preview is the
// snapped position capped at the text width, and none at zero or where a stop already exists.
bool TRulerModel::Hover(TPoint p) {
  std::optional<int32_t> preview;
  if (!Dragging() && Snap_.Valid && RulerHitTest(Snap_, p).Op == roAddTab) {
    const TRulerGeometry g = Geometry();
    const int32_t pos = std::min(RulerSnap(g.Twips(p.X - g.TextStart), ValueNotSet, Unit), Snap_.Page.TextWidth);
    if (pos > 0 && !Snap_.Tabs.HasPosition(pos)) preview = pos;
  }
  if (preview == Preview_) return false;
  Preview_ = preview;
  return true;
}

bool TRulerModel::ClearPreview() {
  if (!Preview_) return false;
  Preview_.reset();
  return true;
}

bool TRulerModel::Press(TPoint p) {
  // The snapshot is refreshed before hit-testing so the press acts on the document as it is now.
  // Returns true only when a drag starts.
  Message = 0;
  Preview_.reset();
  UpdateFromDocument();
  const TRulerHit hit = RulerHitTest(Snap_, p);
  const TRulerGeometry g = Geometry();
  Drag_ = {};
  switch (hit.Op) {
    case roSelector:
      CycleTabKind();
      LastEvent = evTabSwitch;
      return false;
    case roLeftMarginEdge:
    case roRightMarginEdge:
      Drag_.Kind = TRulerDrag::Margin;
      Drag_.RightSide = hit.Op == roRightMarginEdge;
      Drag_.Start = Drag_.Value = Drag_.RightSide ? Snap_.Page.MarginRight : Snap_.Page.MarginLeft;
      return true;
    case roAddTab:
      AddTabAt(p.X - g.TextStart);
      return false;
    case roFirstIndent:
    case roLeftIndentUpper:
    case roLeftIndentLower:
    case roRightIndent:
      Drag_.Kind = TRulerDrag::Indent;
      // The box index relies on the four indent ops being consecutive in this order: Move and
      // GuideX read 0 as first line, 1 upper, 2 lower, 3 right.
      Drag_.Box = hit.Op - roFirstIndent;
      Drag_.First = Drag_.First0 = Snap_.First();
      Drag_.Left = Drag_.Left0 = Snap_.Left();
      Drag_.Right = Drag_.Right0 = Snap_.Right();
      return true;
    case roTabStop:
      Drag_.Kind = TRulerDrag::Tab;
      Drag_.TabIndex = hit.TabIndex;
      Drag_.Start = Drag_.Value = TabStopPosition(Snap_.Tabs.GetStop(hit.TabIndex));
      return true;
    default:
      return false;
  }
}

// pixels is measured from the text start. A full table sets Message and adds nothing.
void TRulerModel::AddTabAt(int32_t pixels) {
  const TRulerGeometry g = Geometry();
  TTabTable table = Snap_.Tabs;
  if (table.GetCount() >= MaxTabStops) {
    Message = 2520;
    return;
  }
  int32_t pos = RulerSnap(g.Twips(pixels), ValueNotSet, Unit);
  pos = std::min(pos, Snap_.Page.TextWidth);
  // A position at zero or on an existing stop adds nothing and raises no event.
  if (pos <= 0 || table.HasPosition(pos)) return;
  table.AddStop(MakeTabStop(pos, CurrentTabKind, tldNone));
  table.Sort();
  TFormatTabsParams params;
  params.DefaultTabInterval = Doc_.GetTabManager().GetDefaultTabInterval();
  params.TabTable = Doc_.GetTabManager().InternTable(table);
  Doc_.GetSelectedParagraphs(params.Range);
  // The edited copy of the snapshot's table is interned and applied to the selected paragraphs.
  Doc_.ExecuteOperation(okFormatTabs, params);
  LastEvent = evRulerPlaceTabStop;
}

// Returns the guide x for the widget, or nothing when no drag is active or a tab stop is dragged
// off the ruler.
std::optional<int32_t> TRulerModel::Move(TPoint p) {
  const TRulerGeometry g = Geometry();
  const TPageParams& pp = Snap_.Page;
  const int32_t tw = pp.TextWidth;
  auto changed = [&](int32_t before, int32_t after, int32_t event) {
    if (before != after) LastEvent = event;
  };
  switch (Drag_.Kind) {
    case TRulerDrag::Margin: {
      // The distance is measured inward from the page edge of the side being dragged; negative
      // gives 0.
      const int32_t distance = g.Twips(Drag_.RightSide ? g.PageRight - p.X : p.X - g.PageLeft);
      int32_t v = distance >= 0 ? RulerSnap(distance, Drag_.Start, Unit) : 0;
      // Capped at 40 % of the paper width, rounded: a paper width of 12240 gives (48960 + 5) / 10
      // = 4896.
      v = std::min(v, int32_t((int64_t(pp.PaperWidth) * 4 + 5) / 10));
      changed(Drag_.Value, v, evRulerChangeMargin);
      Drag_.Value = v;
      break;
    }
    case TRulerDrag::Indent: {
      const int32_t at = g.Twips(p.X - g.TextStart);
      // The values before this move, to tell whether an event is due.
      const int32_t first0 = Drag_.First, left0 = Drag_.Left, right0 = Drag_.Right;
      switch (Drag_.Box) {
        case 0: {
          // The first-line box moves the line's absolute start, snapping toward its original
          // start, between the paper's left edge (-MarginLeft) and the text width; First is stored
          // back relative to Left. Example: Left 720, start 360 gives First -360.
          int32_t start = RulerSnap(at, Drag_.First0 + Drag_.Left0, Unit);
          start = std::clamp(start, -pp.MarginLeft, tw);
          Drag_.First = start - Drag_.Left;
          break;
        }
        case 1:
          Drag_.Left = std::clamp(RulerSnap(at, Drag_.Left0, Unit), 0, tw);
          // The upper box shifts the first line against Left, keeping its absolute place. Example:
          // Left0 720, First0 0, new Left 1080 gives First -360, still at 720.
          Drag_.First = Drag_.First0 - (Drag_.Left - Drag_.Left0);
          break;
        case 2:
          Drag_.Left = std::clamp(RulerSnap(at, Drag_.Left0, Unit), 0, tw);
          // The lower box moves only Left, so the relative first line moves with it.
          break;
        default:
          // The right indent is the distance back from the text width.
          Drag_.Right = std::clamp(RulerSnap(tw - at, Drag_.Right0, Unit), 0, tw);
          break;
      }
      if (first0 != Drag_.First || left0 != Drag_.Left || right0 != Drag_.Right) LastEvent = evRulerDragBox;
      break;
    }
    case TRulerDrag::Tab: {
      // Outside this area the stop is marked removed and no guide is shown; coming back clears the
      // mark.
      const bool inArea = p.X >= g.TextStart && p.X < g.PageRight && p.Y >= 0 && p.Y < g.Height;
      if (!inArea) {
        Drag_.Removed = true;
        return std::nullopt;
      }
      Drag_.Removed = false;
      const int32_t at = g.Twips(p.X - g.TextStart);
      if (at > 0) {
        // Capped at the page's right edge; a position at zero or on another stop keeps the
        // previous value.
        const int32_t v = std::min(RulerSnap(at, Drag_.Start, Unit), pp.PaperWidth - pp.MarginLeft);
        const int32_t other = Snap_.Tabs.FindPosition(v);
        if (v > 0 && (other == -1 || other == Drag_.TabIndex)) {
          changed(Drag_.Value, v, evRulerDragTabStop);
          Drag_.Value = v;
        }
      }
      break;
    }
    default:
      return std::nullopt;
  }
  return GuideX();
}

// Turns the dragged value back into a ruler x by the same geometry Move used; 0 without a drag.
int32_t TRulerModel::GuideX() const {
  const TRulerGeometry g = Geometry();
  switch (Drag_.Kind) {
    case TRulerDrag::Margin:
      return Drag_.RightSide ? g.PageRight - g.Px(Drag_.Value) : g.PageLeft + g.Px(Drag_.Value);
    case TRulerDrag::Indent:
      if (Drag_.Box == 3) return g.TextEnd - g.Px(Drag_.Right);
      return g.TextStart + g.Px(Drag_.Box == 0 ? Drag_.First + Drag_.Left : Drag_.Left);
    case TRulerDrag::Tab:
      return g.TextStart + g.Px(Drag_.Value);
    default:
      return 0;
  }
}

// Unless frozen, the old snapshot is dropped and retaken; when frozen the snapshot is left as it
// was.
void TRulerModel::Cancel() {
  Drag_ = {};
  Preview_.reset();
  if (Frozen) return;
  Snap_ = {};
  UpdateFromDocument();
}

void TRulerModel::Release() {
  // A copy, since Cancel clears Drag_.
  const TRulerDrag d = Drag_;
  // The margins and indents end their drag frozen before the operation; a moved stop after it.
  const auto endFrozen = [this] {
    Frozen = true;
    Cancel();
    Frozen = false;
  };
  switch (d.Kind) {
    case TRulerDrag::Margin: {
      // An unchanged value ends without any operation.
      if (d.Value == d.Start) return Cancel();
      endFrozen();
      TPageParams p = Doc_.GetPageParams();
      (d.RightSide ? p.MarginRight : p.MarginLeft) = d.Value;
      Doc_.ExecuteOperation(okChangePageSettings, TPageSettingsParams{p});
      break;
    }
    case TRulerDrag::Indent: {
      TFormatParagraphsParams params;
      Doc_.GetSelectedParagraphs(params.Range);
      // Only the changed indents are set in the delta; the rest stay cleared.
      ClearParFormatAttrs(params.Delta);
      if (d.Box == 3) {
        if (d.Right == d.Right0) return Cancel();
        params.Delta[paRightIndent] = d.Right;
      } else {
        if (d.First == d.First0 && d.Left == d.Left0) return Cancel();
        params.Delta[paFirstIndent] = d.First;
        params.Delta[paLeftIndent] = d.Left;
      }
      endFrozen();
      Doc_.ExecuteOperation(okFormatParagraphs, params);
      break;
    }
    case TRulerDrag::Tab: {
      // The stop's operation runs with Drag_ still set; the Cancel after it then retakes the
      // snapshot.
      if (!d.Removed && d.Value == d.Start) return Cancel();
      TTabTable table = Snap_.Tabs;
      const TTabStop stop = table.GetStop(d.TabIndex);
      table.DeleteStop(d.TabIndex);
      // A moved stop keeps its kind and leader; a removed one is only deleted.
      if (!d.Removed) table.AddStop(MakeTabStop(d.Value, TabStopKind(stop), TabStopLeader(stop)));
      table.Sort();
      TFormatTabsParams params;
      params.DefaultTabInterval = Doc_.GetTabManager().GetDefaultTabInterval();
      params.TabTable = Doc_.GetTabManager().InternTable(table);
      Doc_.GetSelectedParagraphs(params.Range);
      Doc_.ExecuteOperation(okFormatTabs, params);
      LastEvent = evRulerPlaceTabStop;
      return Cancel();
    }
    default:
      return Cancel();
  }
  UpdateFromDocument();
}

// The selector is drawn before clipping; everything after is clipped to its right, matching the
// hit test's rule.
void TRulerModel::Paint(ICanvas& dc, int32_t width) const {
  const TRulerGeometry g = Geometry();
  const TRulerSnapshot& s = Snap_;
  dc.SetClip(nullptr);
  dc.FillRect({0, 0, width, g.Height}, Color(ceRulerBackground));
  // The selector with the current kind's marker.
  dc.FrameRect({3, 3, 20, 20}, Color(ceRulerMargin));
  dc.FrameRect({4, 4, 19, 19}, Color(ceRulerCore));
  auto marker = [&](int32_t x, uint8_t kind, int32_t bottom, TColorRef color) {
    const TTabMarkerShape& m = TabMarkerShape(kind);
    const int32_t left = x - m.StopOffset, top = bottom - m.Height;
    switch (kind) {
      case tabBar: dc.FillRect({left, top, left + 2, bottom}, color); break;
      case tabLeft:
        dc.FillRect({left, top, left + 2, bottom}, color);
        dc.FillRect({left, bottom - 2, left + m.Width, bottom}, color);
        break;
      case tabRight:
        dc.FillRect({left + m.Width - 2, top, left + m.Width, bottom}, color);
        dc.FillRect({left, bottom - 2, left + m.Width, bottom}, color);
        break;
      default:  // centre and decimal: a post on a foot; decimal adds its point
        dc.FillRect({left + 3, top, left + 5, bottom}, color);
        dc.FillRect({left, bottom - 2, left + m.Width, bottom}, color);
        if (kind == tabDecimal) dc.FillRect({left + 6, top + 1, left + 8, top + 3}, color);
        break;
    }
  };
  {
    const TTabMarkerShape& m = TabMarkerShape(CurrentTabKind);
    // Centres the current kind's marker in the selector: its left edge lands at 12 - Width / 2.
    marker(12 - m.Width / 2 + m.StopOffset, CurrentTabKind, 12 + m.Height / 2, Color(ceRulerText));
  }
  dc.IntersectClip({SelectorSize, 0, width, g.Height});
  dc.FillRect({g.PageLeft, g.BandTop, g.TextStart, g.BandBottom}, Color(ceRulerMargin));
  dc.FillRect({g.TextEnd, g.BandTop, g.PageRight, g.BandBottom}, Color(ceRulerMargin));
  dc.FillRect({g.TextStart, g.BandTop, g.TextEnd, g.BandBottom}, Color(ceRulerCore));

  // Scale: subdivision ticks both ways from the left margin (numbers are left to the widget,
  // which has the scale font).
  const TRulerScale scale = ComputeRulerScale(s.Unit, g.DpiX);
  const TRulerUnitInfo& u = RulerUnitInfo(s.Unit);
  const double stepTwips = scale.Step / 100.0 * u.TwipsPerUnit;
  // Ticks are spaced by the base step over the scale's subdivisions, matching the thinning in
  // ComputeRulerScale.
  const double subTwips = u.Step / 100.0 * u.TwipsPerUnit / std::max(1, scale.Subdivisions);
  const int32_t mid = (g.BandTop + g.BandBottom) / 2;
  if (scale.Subdivisions >= 2) {
    for (int side = -1; side <= 1; side += 2) {
      const double limit = side > 0 ? s.Page.PaperWidth - s.Page.MarginLeft : s.Page.MarginLeft;
      // Ticks go both ways from the text start: rightward to the page's right edge, leftward
      // across the left margin; k is capped to bound the loop.
      for (int32_t k = 1; k * subTwips < limit && k < 100000; ++k) {
        const double t = k * subTwips;
        // Skips ticks within half a twip of a major step. Example: step 1440, t 1440 gives fmod
        // 0.5, skipped.
        if (std::fmod(t + 0.5, stepTwips) < 1.0) continue;
        const int32_t x = g.TextStart + side * g.Px(int32_t(std::lround(t)));
        dc.FillRect({x, mid - 1, x + 1, mid + 1}, Color(ceRulerText));
      }
    }
  }

  // Indent boxes (grayed ones where the selection's values differ, and at a drag's old place).
  const bool mixedFirst = s.Common[paFirstIndent] == ValueNotSet || s.Common[paLeftIndent] == ValueNotSet;
  const bool mixedRight = s.Common[paRightIndent] == ValueNotSet;
  auto box = [&](const TRect& r, bool grayed) {
    dc.FillRect(r, grayed ? Color(ceRulerGrayedTabPosition) : Color(ceRulerBackground));
    dc.FrameRect(r, grayed ? Color(ceRulerGrayedTabPosition) : Color(ceRulerText));
  };
  const bool indentDrag = Drag_.Kind == TRulerDrag::Indent;
  const int32_t first = indentDrag ? Drag_.First : s.First(), left = indentDrag ? Drag_.Left : s.Left();
  const int32_t right = indentDrag ? Drag_.Right : s.Right();
  // During an indent drag the old places are drawn grayed first and the moving values over them;
  // the lower box has no grayed copy.
  if (indentDrag) {
    box(FirstBox(g, g.TextStart + g.Px(Drag_.First0 + Drag_.Left0)), true);
    box(UpperBox(g, g.TextStart + g.Px(Drag_.Left0)), true);
    box(UpperBox(g, g.TextEnd - g.Px(Drag_.Right0)), true);
  }
  box(FirstBox(g, g.TextStart + g.Px(first + left)), mixedFirst);
  box(UpperBox(g, g.TextStart + g.Px(left)), mixedFirst);
  box(LowerBox(g, g.TextStart + g.Px(left)), mixedFirst);
  box(UpperBox(g, g.TextEnd - g.Px(right)), mixedRight);

  // Tab stops, the dragged one grayed at its old place.
  int32_t lastStop = 0;
  for (int32_t i = 0; i < s.Tabs.GetCount(); ++i) {
    const TTabStop stop = s.Tabs.GetStop(i);
    lastStop = std::max(lastStop, TabStopPosition(stop));
    const bool dragged = Drag_.Kind == TRulerDrag::Tab && Drag_.TabIndex == i;
    marker(g.TextStart + g.Px(TabStopPosition(stop)), TabStopKind(stop), g.BandBottom,
           Color(dragged ? ceRulerGrayedTabPosition : ceRulerTabPosition));
    // A stop dragged off the ruler shows only its grayed old place.
    if (dragged && !Drag_.Removed)
      marker(g.TextStart + g.Px(Drag_.Value), TabStopKind(stop), g.BandBottom, Color(ceRulerTabPosition));
  }
  if (Preview_) marker(g.TextStart + g.Px(*Preview_), CurrentTabKind, g.BandBottom, Color(ceRulerNewTabPosition));
  // Default stops after the last own one.
  if (s.TabsKnown && s.DefaultTab > 0 && g.Px(s.DefaultTab) >= 20) {
    for (int32_t t = (lastStop / s.DefaultTab + 1) * s.DefaultTab; t <= s.Page.TextWidth; t += s.DefaultTab) {
      const int32_t x = g.TextStart + g.Px(t);
      dc.FillRect({x, g.BandBottom, x + 1, g.BandBottom + 3}, Color(ceRulerText));
    }
  }
  // The clip is reset so the caller's later drawing is not confined to the ruler's area.
  dc.SetClip(nullptr);
}
