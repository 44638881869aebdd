// The document view: page grid, scrolling, the paint entry, positions and the caret.
#include "document/view.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/view_host.h"
#include "foundation/caret_bitmap.h"
#include "foundation/colors.h"
#include "foundation/eighths.h"
#include "foundation/font_manager.h"
#include "foundation/measurements.h"
#include "foundation/options.h"
#include "document/document.h"
#include "document/engine_internal.h"
#include "document/pages.h"
#include "document/pagination.h"
#include "document/painting.h"
#include "document/par_line.h"
#include "document/paragraph.h"
#include "document/tags.h"


namespace {

// Keeps only the low 24 bits of the colour value and drops the top byte.
inline TColorRef Ref(TColor c) { return TColorRef(uint32_t(c) & 0x00FFFFFFu); }

TColorRef ElementColor(TColorElement e) {
  // Uses the current palette when a colour manager exists, and the built-in default colour for the
  // element otherwise.
  if (ColorManager) return Ref(ColorManager->GetCurrentPalette()[e]);
  return Ref(DefaultElementColor(e));
}

TRect FromPageRect(const TPageRect& r) { return {r.Left, r.Top, r.Right, r.Bottom}; }

// Rectangle lists standing for regions: R minus Cut, in at most four pieces.
void SubtractRect(std::vector<TRect>& rects, const TRect& cut) {
  // A rectangle that misses Cut is kept whole. Otherwise up to four pieces are kept: full-width
  // bands above and below the intersection, and side pieces only as tall as the intersection, so
  // no two pieces overlap. Example: r {0,0,100,100} minus {20,30,60,70} gives {0,0,100,30},
  // {0,70,100,100}, {0,30,20,70} and {60,30,100,70}.
  std::vector<TRect> out;
  out.reserve(rects.size() + 4);
  for (const TRect& r : rects) {
    const TRect i = IntersectRects(r, cut);
    if (i.IsEmpty()) {
      out.push_back(r);
      continue;
    }
    if (r.Top < i.Top) out.push_back({r.Left, r.Top, r.Right, i.Top});
    if (i.Bottom < r.Bottom) out.push_back({r.Left, i.Bottom, r.Right, r.Bottom});
    if (r.Left < i.Left) out.push_back({r.Left, i.Top, i.Left, i.Bottom});
    if (i.Right < r.Right) out.push_back({i.Right, i.Top, r.Right, i.Bottom});
  }
  rects.swap(out);
}

void FillInRegion(ICanvas& dc, const TRect& r, TColorRef color, const TRegion& region) {
  // Fills only where R meets each rectangle of the region, so nothing outside the update region is
  // painted.
  for (const TRect& u : region.Rects()) {
    const TRect i = IntersectRects(r, u);
    if (!i.IsEmpty()) dc.FillRect(i, color);
  }
}

// Rounds v × tenths / 10 to the nearest. Example: 9 tenths of 517 is 465.3, which gives 465.
int32_t RoundTenths(int32_t v, int32_t tenths) { return int32_t(std::lround(double(v) * tenths / 10.0)); }

}  // namespace

TDocumentView* ViewOf(const TDocument& doc) { return doc.DocView; }

void PlacePageInView(TDocument& doc, TPage& page) {
  // Without a view the page keeps its old rectangle.
  if (TDocumentView* v = ViewOf(doc)) {
    const TRect r = v->GetPageRect(page.Index);
    page.ViewRect = {r.Left, r.Top, r.Right, r.Bottom};
  }
}

void SizeViewAfterPagination(TDocument& doc) {
  if (TDocumentView* v = ViewOf(doc)) v->SetViewPageCount(doc.GetPageCount());
}

// Walks the tagged text from its start. Attribute tags overwrite slots of the default format.
// Every other tag, and each plain byte, counts as one character. The walk stops on reaching
// character Index, so the result is the format in effect at that character, and the cost grows
// with Index, not with the paragraph's length.
TCharFormatAttrs CharFormatAtChar(const TParagraph& par, int32_t index) {
  TCharFormatAttrs f = DefaultCharFormat;
  const uint8_t* p = par.Text.Bytes();
  const int32_t len = par.Text.GetLength();
  int32_t k = 0;
  for (int32_t i = 0; i < len;) {
    if (p[i] != 0) {
      // A run of plain characters at once: only the tags between runs change the format. The run
      // is looked at only as far as the character asked for.
      const int32_t window = int32_t(std::min<int64_t>(len - i, int64_t(index) - k + 1));
      const void* z = window > 0 ? std::memchr(p + i, 0, size_t(window)) : nullptr;
      // The run ends at the next zero byte, where a tag starts, or at the end of the window.
      const int32_t run = z ? int32_t(static_cast<const uint8_t*>(z) - p) - i : window;
      // The asked character lies inside this run, so no later tag can change its format.
      if (index - k < run) break;
      k += run;
      i += run;
      continue;
    }
    // A tag cut short by the end of the text ends the walk.
    if (i + FormatTagSize > len) break;
    const TFormatTag tag = TFormatTag::Read(p + i);
    if (IsAttributeTagKind(tag.Kind)) {
      f[tag.Kind] = tag.Value;
    } else {
      // A non-attribute tag takes one character place; when it is the asked character, the format
      // before it applies.
      if (k == index) break;
      ++k;
    }
    i += FormatTagSize;
  }
  return f;
}

TDocumentView::TDocumentView(TDocument& doc, IViewHost* host) : Doc_(doc), View_(host) {
  // Registers itself as the document's view; the destructor undoes this only when it is still the
  // one registered.
  Doc_.DocView = this;
  if (host) Doc_.AttachView(host);
  CaretFormat = DefaultCharFormat;
}

TDocumentView::~TDocumentView() {
  // Another view registered later keeps its link.
  if (Doc_.DocView == this) Doc_.DocView = nullptr;
  if (View_ && Doc_.GetView() == View_) Doc_.AttachView(nullptr);
}

// Without a host the client is 0 × 0; a negative size from the host is read as 0.
int32_t TDocumentView::ClientWidth() const { return View_ ? std::max(0, View_->ClientWidth()) : 0; }
int32_t TDocumentView::ClientHeight() const { return View_ ? std::max(0, View_->ClientHeight()) : 0; }
TPoint TDocumentView::TextAreaOrigin() const {
  if (!View_) return {};
  const TViewPoint o = View_->TextAreaOrigin();
  return {o.X, o.Y};
}
TRect TDocumentView::TextArea() const {
  // The client size placed at the text-area origin, in window coordinates.
  const TPoint o = TextAreaOrigin();
  return {o.X, o.Y, o.X + ClientWidth(), o.Y + ClientHeight()};
}

// --- The grid

void TDocumentView::UpdateViewExtent() {
  // Lays out the page grid with a 10-pixel gap between pages and around them, then places every
  // page, clamps the scroll position to the new extent, and sets the scroll bars and the caret.
  const TPageParams& pp = Doc_.GetPageParams();
  const int32_t w = ClientWidth(), h = ClientHeight();
  const int32_t pw = pp.ZoomedPaperWidth, ph = pp.ZoomedPaperHeight;
  switch (Doc_.GetZoomKind()) {
    case zkTextWidth: case zkOnePage: PagesPerRow = 1; break;
    case zkTwoPages: PagesPerRow = 2; break;
    // At percent zoom, as many columns as fit. Example: client width 1000 and page width 300 give
    // 990 / 310 = 3.
    default: PagesPerRow = (w - 10) / (pw + 10); break;
  }
  // Never more columns than pages.
  PagesPerRow = std::min(PagesPerRow, Doc_.ViewPageCount);
  // This branch is taken when not even one page fits, or when there are no pages: one column and
  // an extent of one page plus 20.
  if (PagesPerRow <= 0) {
    ViewExtent.X = pw + 20;
    PagesPerRow = 1;
  } else {
    ViewExtent.X = int32_t(std::max<int64_t>(w, int64_t(PagesPerRow) * (pw + 10) + 10));
  }
  // Ceiling division: 5 pages at 2 per row make 3 rows.
  RowCount = (std::max(0, Doc_.ViewPageCount) + PagesPerRow - 1) / PagesPerRow;
  // At least the client height, and at most INT32_MAX / 2, so that adding page offsets and client
  // sizes later cannot overflow.
  ViewExtent.Y = int32_t(std::clamp<int64_t>(int64_t(ph + 10) * RowCount + 10, h, INT32_MAX / 2));
  ViewExtent.X = std::max(ViewExtent.X, w);
  // Done after the extent is known, because GetPageRect centres the grid within the extent.
  for (int32_t i = 0; i < Doc_.GetPageCount(); ++i) PlacePageInView(Doc_, *GetPage(Doc_, i));
  TPoint p = ScrollPos;
  ClampScrollPos(p);
  // Scrolls only when clamping moved the position.
  if (!(p == ScrollPos)) ScrollTo(p);
  SetScrollBars();
  if (Doc_.HasState(dsCaretTracking)) {
    UpdateCaretCoordinates();
    if (View_ && View_->HasFocus()) SetSystemCaretPos();
  }
}

void TDocumentView::SetScrollBars() {
  if (!View_) return;
  // The scroll bars' page size is nine tenths of the client size, so a page step keeps a tenth of
  // the old view in sight.
  View_->SetScrollBar(TScrollAxis::Horizontal, ScrollPos.X, ViewExtent.X, RoundTenths(ClientWidth(), 9));
  View_->SetScrollBar(TScrollAxis::Vertical, ScrollPos.Y, ViewExtent.Y, RoundTenths(ClientHeight(), 9));
}

// The grid is centred in the extent. The offset is (extent − grid width) / 2, where grid width =
// (pw + 10) × (perRow − 1) + pw. Example: extent 1000, pw 300 and 2 per row give a grid of 610 and
// an offset of 195, so column 1 starts at 505.
TRect TDocumentView::GetPageRect(int32_t index) const {
  const TPageParams& pp = Doc_.GetPageParams();
  const int32_t pw = pp.ZoomedPaperWidth, ph = pp.ZoomedPaperHeight;
  const int32_t perRow = std::max(1, PagesPerRow);
  const int32_t column = index % perRow, row = index / perRow;
  const int64_t left = int64_t(column) * (pw + 10) + (ViewExtent.X - int64_t(pw + 10) * (perRow - 1) - pw) / 2;
  const int64_t top = int64_t(row) * (ph + 10) + (ViewExtent.Y - int64_t(ph + 10) * (std::max(1, RowCount) - 1) - ph) / 2;
  // Clamped to half the int32 range, so that page right and bottom edges stay in range.
  const int32_t l = int32_t(std::clamp<int64_t>(left, INT32_MIN / 2, INT32_MAX / 2));
  const int32_t t = int32_t(std::clamp<int64_t>(top, INT32_MIN / 2, INT32_MAX / 2));
  return {l, t, l + pw, t + ph};
}

TRect TDocumentView::PageRectOf(int32_t index) const {
  // A page that exists keeps the rectangle placed at the last layout; a page not made yet gets its
  // computed place.
  if (const TPage* page = GetPage(Doc_, index)) return FromPageRect(page->ViewRect);
  return GetPageRect(index);
}

// At least 1, so a zero page height cannot divide by zero.
int32_t TDocumentView::PagePitchY() const { return std::max(1, Doc_.GetPageParams().ZoomedPaperHeight + 10); }

// Example: pitch 1010 and scroll 2023 give row 2 with remainder 3. Because 3 < 6, row 1 counts as
// visible too, since its bottom border and shadow may still show.
int32_t TDocumentView::GetFirstVisiblePage() const {
  int32_t r = ScrollPos.Y / PagePitchY();
  if (r > 0 && ScrollPos.Y % PagePitchY() < 6) --r;
  return r * PagesPerRow;
}

int32_t TDocumentView::GetLastVisiblePage() const {
  // The row holding the view's bottom edge plus one more row. The index may pass the page count,
  // so callers bound it.
  return int32_t(((int64_t(ScrollPos.Y) + ClientHeight()) / PagePitchY() + 1) * PagesPerRow - 1);
}

bool TDocumentView::IsPageVisible(int32_t index, const TRect& r) const {
  // Grown 1 pixel up and left and 5 pixels down and right to cover the border and the 4-pixel
  // shadow.
  TRect p = PageRectOf(index);
  p = {p.Left - 1, p.Top - 1, p.Right + 5, p.Bottom + 5};
  return !IntersectRects(p, r).IsEmpty();
}

TRect TDocumentView::PageRectInWindow(const TPage& page) const {
  const TPoint o = TextAreaOrigin();
  const TRect r = FromPageRect(page.ViewRect);
  const int32_t dx = o.X - ScrollPos.X, dy = o.Y - ScrollPos.Y;
  // From view coordinates to window coordinates: add the text-area origin and subtract the scroll
  // position.
  return {r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
}

void TDocumentView::SetViewPageCount(int32_t count) {
  // Compares the visible page range, its rectangles and the scroll position before and after the
  // change, and repaints only when one of them differs.
  if (count == Doc_.ViewPageCount) return;
  struct TSeen {
    int32_t First, Last;
    std::vector<TRect> Rects;
    TPoint Scroll;
    bool operator==(const TSeen&) const = default;
  };
  auto seen = [&] {
    TSeen s{GetFirstVisiblePage(), GetLastVisiblePage(), {}, ScrollPos};
    for (int32_t i = s.First; i <= s.Last && i < Doc_.ViewPageCount; ++i) s.Rects.push_back(GetPageRect(i));
    return s;
  };
  const TSeen before = seen();
  Doc_.ViewPageCount = count;
  {
    TStateGuard guard(Doc_);
    // While scrolling is frozen, a ScrollTo inside UpdateViewExtent only records the position and
    // paints nothing.
    guard.Include(dsFreezeScroll);
    UpdateViewExtent();
  }
  // A deferred repaint is left to whoever set that state.
  if (Doc_.HasState(dsDeferViewRepaint) || seen() == before) return;
  if (Doc_.HasState(dsPainting)) {
    // The paint under way stops; the window paints again once it is done.
    Doc_.SetState(dsRepaintAgain, true);
    if (View_) View_->InvalidateAll();
  } else {
    RepaintView();
  }
}

// --- Scrolling

void TDocumentView::ClampScrollPos(TPoint& p) const {
  // The upper bound is extent minus client size; UpdateViewExtent keeps the extent at least the
  // client size, so the bound is not negative.
  p.X = std::min(std::max(p.X, 0), ViewExtent.X - ClientWidth());
  p.Y = std::min(std::max(p.Y, 0), ViewExtent.Y - ClientHeight());
}

void TDocumentView::ScrollBy(TScrollAxis axis, int32_t delta) {
  const bool vertical = axis == TScrollAxis::Vertical;
  if (View_) View_->ShowCaret(false);
  const int32_t client = vertical ? ClientHeight() : ClientWidth();
  // A move of 85 % of the client or more, or having no host, repaints everything. Example: with a
  // 600-pixel client, a delta of 510 or more repaints; 509 moves the pixels.
  if (std::abs(int64_t(delta)) * 100 >= int64_t(client) * 85 || !View_) {
    (vertical ? ScrollPos.Y : ScrollPos.X) += delta;
    RepaintView();
  } else {
    // The content moves opposite to the scroll: scrolling down by 40 moves the pixels up by 40,
    // and UpdateNow paints the uncovered strip.
    View_->ScrollContent(vertical ? 0 : -delta, vertical ? -delta : 0);
    (vertical ? ScrollPos.Y : ScrollPos.X) += delta;
    View_->UpdateNow();
  }
  // The ruler guide follows horizontal scrolls only.
  if (!vertical && PaintEnvironment().RedrawRulerGuide) PaintEnvironment().RedrawRulerGuide(Doc_);
}

void TDocumentView::ScrollTo(TPoint p) {
  // A move along one axis goes through ScrollBy, so the pixels can be shifted; a move along both
  // axes repaints the whole view.
  ClampScrollPos(p);
  if (p == ScrollPos) return;
  if (Doc_.HasState(dsFreezeScroll)) {
    // Frozen: only the position is recorded; whoever froze scrolling repaints.
    ScrollPos = p;
    return;
  }
  if (p.Y == ScrollPos.Y) {
    ScrollBy(TScrollAxis::Horizontal, p.X - ScrollPos.X);
  } else if (p.X == ScrollPos.X) {
    ScrollBy(TScrollAxis::Vertical, p.Y - ScrollPos.Y);
  } else {
    ScrollPos = p;
    RepaintView();
  }
  SetScrollBars();
  if (View_) View_->UpdateNow();
  // The system caret is placed again because the view moved under it.
  if (Doc_.HasState(dsCaretTracking)) RefreshCaretAfterScroll();
  if (View_) View_->InterfaceChanged();
}

void TDocumentView::RefreshCaretAfterScroll() {
  if (!View_ || !View_->HasFocus()) return;
  SetSystemCaretPos();
  View_->ShowCaret(true);
}

TPoint TDocumentView::GetScrollOriginForRect(const TRect& r, TScrollMode mode) const {
  return OriginForRect(r, mode, ScrollPos, CurrentPaintOptions().DiscreteVerticalScroll);
}

// Finds the scroll origin, starting from From, that brings R into the view. Typing mode leaves a
// lead of a fifth of the client width, except at text-width zoom. Centre mode puts the bottom of R
// at mid-height. Discrete mode adds a third of the spare height. X is capped only on the right
// here; ScrollTo clamps again.
TPoint TDocumentView::OriginForRect(const TRect& r, TScrollMode mode, TPoint from, bool discrete) const {
  const int32_t w = ClientWidth(), h = ClientHeight();
  const TRect v{from.X, from.Y, from.X + w, from.Y + h};
  const bool lead = mode == TScrollMode::Typing && Doc_.GetZoomKind() != zkTextWidth;
  TPoint o = from;
  if (r.Left < v.Left) {
    // Example: width 500 gives a lead of 100, so r.Left 300 scrolls to X 200.
    o.X = r.Left - (lead ? w / 5 : 0);
  } else if (r.Right > v.Right) {
    // A rectangle narrower than the view scrolls just far enough; a wider one has its left edge
    // aligned.
    if (r.Width() < w)
      o.X += r.Right - v.Right + (lead ? w / 5 : 0);
    else
      o.X = r.Left;
  }
  if (r.Top < v.Top) {
    o.Y = r.Top;
  } else if (mode == TScrollMode::Centre && r.Bottom > v.Top + h / 2) {
    // Example: h 600, view top 0 and r.Bottom 450 give 0 + 450 − 300 = 150, so the bottom lands at
    // mid-height. The origin never goes above the current top.
    o.Y = std::max(v.Top, o.Y + r.Bottom - (v.Top + h / 2));
  } else if (r.Bottom > v.Bottom) {
    if (r.Height() < h)
      o.Y += r.Bottom - v.Bottom;
    else
      o.Y = r.Top;
  }
  if (discrete && r.Height() < h) {
    // Example: h 600 and a 30-pixel rectangle give an extra 190 pixels in the direction of the
    // move.
    const int32_t d = (h - r.Height()) / 3;
    if (o.Y < from.Y)
      o.Y -= d;
    else if (r.Bottom >= v.Bottom)
      o.Y += d;
  }
  o.X = std::min(o.X, ViewExtent.X - w);
  o.Y = std::min(std::max(o.Y, 0), ViewExtent.Y - h);
  return o;
}

void TDocumentView::ScrollCaretIntoView(TScrollMode mode) {
  if (Doc_.HasState(dsNoScrollToCaret)) return;
  // The caret rectangle is padded by 10 pixels at the sides and 2 at the top and bottom, so a
  // caret near the edge still scrolls.
  const TRect c = GetCaretRect();
  const TRect v{ScrollPos.X, ScrollPos.Y, ScrollPos.X + ClientWidth(), ScrollPos.Y + ClientHeight()};
  const bool whole = IntersectRects(c, v) == c;
  if (mode == TScrollMode::Centre || !whole) ScrollTo(GetScrollOriginForRect(c, mode));
}

void TDocumentView::ScrollToTextStart() {
  // Acts only at percent zoom, only after startup, and only while the view is still at its origin,
  // so it never overrides a place the user or a file chose.
  if (Doc_.GetZoomKind() != zkPercent || DocumentEnvironment().ProgramStarting()) return;
  if (ScrollPos.X != 0 || ScrollPos.Y != 0) return;
  const TPageParams& pp = Doc_.GetPageParams();
  const int32_t ml = pp.ZoomedMarginLeft, mt = pp.ZoomedMarginTop;
  const TRect page = PageRectOf(0);
  // Example: margins of 100 give a target starting 80 in from the page's left edge and 120 down
  // from its top, 50 tall.
  const int32_t left = page.Left + ml * 4 / 5, top = page.Top + mt * 6 / 5;
  const int32_t width = pp.ZoomedPaperWidth - ml - pp.ZoomedMarginRight + ml * 3 / 10;
  const TRect start{left, top, left + width, top + mt / 2};
  ScrollTo(GetScrollOriginForRect(start, TScrollMode::Minimal));
}

// --- Zoom

namespace {
// V at zoom From, at zoom To (rounded to the nearest, kept within what a view can hold).
int32_t Rescaled(int32_t v, int32_t to, int32_t from) {
  // Rounds half away from zero. Example: v 101 from 100 % to 150 % gives (15150 + 50) / 100 = 152,
  // and -101 gives -152. A zero or negative From leaves V as it is.
  if (from == to || from <= 0) return v;
  const int64_t p = int64_t(v) * to;
  const int64_t q = (p < 0 ? p - from / 2 : p + from / 2) / from;
  return int32_t(std::clamp<int64_t>(q, INT32_MIN / 2, INT32_MAX / 2));
}
}  // namespace

// Converts the client point to view coordinates and looks for the visible page that holds it. When
// no visible page holds it, a.Page keeps its default, and KeepZoomPlace then uses the view-wide
// point.
TZoomAnchor TDocumentView::AnchorAt(TPoint client) const {
  const TPoint o = TextAreaOrigin();
  const TPoint v{client.X - o.X + ScrollPos.X, client.Y - o.Y + ScrollPos.Y};
  TZoomAnchor a;
  a.Client = client;
  const int32_t last = std::min(GetLastVisiblePage(), std::max(0, Doc_.ViewPageCount - 1));
  for (int32_t i = std::max(0, GetFirstVisiblePage()); i <= last; ++i) {
    const TRect r = PageRectOf(i);
    if (v.X >= r.Left && v.X < r.Right && v.Y >= r.Top && v.Y < r.Bottom) {
      a.Page = i;
      a.OnPage = {v.X - r.Left, v.Y - r.Top};
      break;
    }
  }
  return a;
}

// Records what a zoom change should keep in view. An explicit anchor is kept as a point.
// Otherwise, the caret's page is kept if the caret shows. Otherwise, the text area of the first
// visible page is kept. The visible part of that area is stored relative to its page, because
// pages move when the grid is rebuilt. Page -1 means there is nothing to keep.
TDocumentView::TZoomPlace TDocumentView::FixZoomPlace(const std::optional<TZoomAnchor>& anchor) {
  TZoomPlace place;
  place.Zoom = Doc_.GetZoomPercent();
  // A view not laid out yet shows nothing a zoom could keep.
  if (!View_ || Doc_.HasState(dsNoView) || ViewExtent.X <= 0 || ViewExtent.Y <= 0) return place;
  if (anchor) {
    place.Anchor = anchor;
    const TPoint o = TextAreaOrigin();
    place.AnchorView = {anchor->Client.X - o.X + ScrollPos.X, anchor->Client.Y - o.Y + ScrollPos.Y};
    return place;
  }
  const TRect visible{ScrollPos.X, ScrollPos.Y, ScrollPos.X + ClientWidth(), ScrollPos.Y + ClientHeight()};
  // Updated first, so the visibility test uses the caret's present place.
  UpdateCaretCoordinates();
  const TRect caret{CaretX, CaretY, CaretX + CaretWidth, CaretY + CaretHeight};
  TRect area;
  if (GetPage(Doc_, Doc_.Caret.Page) && !IntersectRects(caret, visible).IsEmpty()) {
    place.Page = Doc_.Caret.Page;
    place.CaretInView = true;
    area = PageRectOf(place.Page);
  } else {
    place.Page = std::max(0, GetFirstVisiblePage());
    // The first visible row lies past the last page.
    if (place.Page >= Doc_.ViewPageCount) {
      place.Page = -1;
      return place;
    }
    const TPageParams& pp = Doc_.GetPageParams();
    const TRect page = PageRectOf(place.Page);
    area = {page.Left + pp.ZoomedMarginLeft, page.Top + pp.ZoomedMarginTop, page.Right - pp.ZoomedMarginRight,
            page.Bottom - pp.ZoomedMarginBottom};
  }
  const TRect kept = IntersectRects(area, visible);
  if (kept.IsEmpty()) {
    place.Page = -1;
    return place;
  }
  const TRect page = PageRectOf(place.Page);
  place.OnPage = {kept.Left - page.Left, kept.Top - page.Top, kept.Right - page.Left, kept.Bottom - page.Top};
  return place;
}

void TDocumentView::KeepZoomPlace(const TZoomPlace& place) {
  // Without a host or a view, the settings are only applied, with no place to keep.
  if (!View_ || Doc_.HasState(dsNoView)) return ViewSettingsChanged();
  const TPoint before = ScrollPos;
  {
    // Inside the frozen guard, the ScrollTo calls below only set the position; InvalidateAll after
    // the block paints the result once.
    TStateGuard guard(Doc_);
    guard.Include(dsFreezeScroll);
    UpdateViewExtent();
    const int32_t now = Doc_.GetZoomPercent();
    auto scaled = [&](int32_t v) { return Rescaled(v, now, place.Zoom); };
    TPoint target = ScrollPos;
    // A window that has only just been filled from a file keeps the place the file gave it.
    const bool anchored = !Doc_.HasState(dsJustLoaded);
    if (anchored && place.Anchor) {
      const TZoomAnchor& a = *place.Anchor;
      const TPoint o = TextAreaOrigin();
      TPoint v{scaled(place.AnchorView.X), scaled(place.AnchorView.Y)};
      if (a.Page >= 0 && a.Page < Doc_.ViewPageCount) {
        const TRect page = PageRectOf(a.Page);
        // A point on a page is rescaled relative to that page, because the grid's centring offsets
        // do not scale with the zoom.
        v = {page.Left + scaled(a.OnPage.X), page.Top + scaled(a.OnPage.Y)};
      }
      // Example: anchor at client (200, 150), text origin (0, 0) and point now at view (900, 700)
      // give scroll (700, 550), so the point stays under the cursor.
      target = {v.X - (a.Client.X - o.X), v.Y - (a.Client.Y - o.Y)};
    } else if (anchored && place.Page >= 0 && place.Page < Doc_.ViewPageCount) {
      const TRect page = PageRectOf(place.Page);
      const TRect kept{page.Left + scaled(place.OnPage.Left), page.Top + scaled(place.OnPage.Top),
                       page.Left + scaled(place.OnPage.Right), page.Top + scaled(place.OnPage.Bottom)};
      // As much of it as fits brought in with the least move.
      target = OriginForRect(kept, TScrollMode::Minimal, ScrollPos, false);
      // At text-width zoom the view starts 20 pixels before the left margin.
      if (Doc_.GetZoomKind() == zkTextWidth) target.X = page.Left + Doc_.GetPageParams().ZoomedMarginLeft - 20;
    }
    ClampScrollPos(target);
    ScrollTo(target);
    UpdateCaretShape();
    UpdateCaretCoordinates();
    // The caret showed before the zoom; if it no longer shows, a least move brings it back.
    if (anchored && place.CaretInView && !IsCaretVisible()) {
      TPoint p = OriginForRect(GetCaretRect(), TScrollMode::Minimal, ScrollPos, false);
      ClampScrollPos(p);
      ScrollTo(p);
    }
  }
  SetScrollBars();
  if (Doc_.HasState(dsCaretTracking)) {
    UpdateCaretCoordinates();
    if (View_->HasFocus()) SetSystemCaretPos();
  }
  View_->InvalidateAll();
  // The host is told only when the scroll position actually changed.
  if (!(ScrollPos == before)) View_->InterfaceChanged();
}

void TDocumentView::ApplyZoom(int32_t percent, const std::optional<TZoomAnchor>& anchor) {
  // Order matters: the place is recorded at the old zoom, before the document changes it.
  const TZoomPlace place = FixZoomPlace(anchor);
  Doc_.ApplyZoom(percent);
  KeepZoomPlace(place);
}

void TDocumentView::SetZoomKind(TZoomKind kind) {
  const TZoomPlace place = FixZoomPlace(std::nullopt);
  Doc_.SetZoomKind(kind);
  KeepZoomPlace(place);
}

void TDocumentView::SetPreviewMode(bool on, const TDocViewSettings& previewSettings) {
  if (on == Doc_.InPreviewMode()) return;
  if (on) SavedScrollPos = ScrollPos;
  // Leaving preview keeps only the zoom in the place, so KeepZoomPlace does not move the view; the
  // scroll position saved on entering is then restored.
  TZoomPlace place = FixZoomPlace(std::nullopt);
  // Leaving goes back to where the normal view was, not to the preview's place.
  if (!on) {
    const int32_t zoom = place.Zoom;
    place = {};
    place.Zoom = zoom;
  }
  Doc_.SetPreviewMode(on, previewSettings);
  KeepZoomPlace(place);
  if (!on && View_) {
    TPoint p = SavedScrollPos;
    ClampScrollPos(p);
    ScrollTo(p);
  }
  if (View_) View_->InterfaceChanged();
}

void TDocumentView::ViewSettingsChanged() {
  UpdateViewExtent();
  UpdateCaretShape();
  UpdateCaretCoordinates();
  if (View_) View_->InvalidateAll();
}

// --- Painting

void TDocumentView::PaintView(ICanvas& dc) {
  // Pages are painted into the update region, with a 1-pixel frame and a 4-pixel shadow. Pages not
  // made yet are paginated on the way, up to the last visible one. The text area left over is
  // filled with the interpage colour.
  ++PaintCount;
  const TDocumentPaletteScope palette(Doc_);
  TPaintEnvironment& env = PaintEnvironment();
  if (env.SelectDocumentView) env.SelectDocumentView(&Doc_);
  const bool focus = View_ && View_->HasFocus();
  if (focus) View_->ShowCaret(false);
  const bool tracking = Doc_.HasState(dsCaretTracking);
  const int32_t pagesBefore = Doc_.GetPageCount();
  bool finished = false;
  auto finish = [&] {
    // The flag makes the cleanup run once, whether it is called at the end or from TFinally on an
    // early return or an exception.
    if (finished) return;
    finished = true;
    Doc_.RestoreStates(1);
    if (env.SelectDocumentView) env.SelectDocumentView(nullptr);
    if (tracking && focus) View_->ShowCaret(true);
  };
  struct TFinally {
    decltype(finish)& F;
    ~TFinally() { F(); }
  } finally{finish};
  Doc_.ExcludeState(dsCaretTracking);
  // Starts as the whole text area; each page's frame and shadow are cut out, and what remains is
  // background.
  std::vector<TRect> background{TextArea()};
  const int32_t first = GetFirstVisiblePage(), last = GetLastVisiblePage();
  const TColorRef frame = ElementColor(cePageBorderAndShadow);
  for (int32_t i = std::max(0, first); i <= last; ++i) {
    // Pagination runs with the painting state set. If it asks for another repaint
    // (SetViewPageCount does this when the visible pages change), this paint stops.
    if (!GetPage(Doc_, i) && !Doc_.HasState(dsPaginationSuspended)) {
      bool again = false;
      {
        TStateGuard paging(Doc_);
        paging.Include(dsPainting).Exclude(dsRepaintAgain);
        if (env.KeepStatusBar) env.KeepStatusBar(true);
        Paginate(Doc_, Doc_.GetPageCount(), last, Doc_.GetPageCount());
        if (env.KeepStatusBar) env.KeepStatusBar(false);
        again = Doc_.HasState(dsRepaintAgain);
      }
      if (again) return;  // a repaint follows
    }
    const TPage* page = GetPage(Doc_, i);
    // Pagination made no page with this index, so the document ends before it.
    if (!page) break;
    const TRect r = PageRectInWindow(*page);
    const TRect grown{r.Left - 1, r.Top - 1, r.Right + 1, r.Bottom + 1};
    SubtractRect(background, grown);
    // The page paints only where it meets the update region.
    if (UpdateRegion.Intersects(r)) page->Paint(dc, r.Left, ValueNotSet, r.Top);
    if (UpdateRegion.Intersects(grown)) {
      FillInRegion(dc, {grown.Left, grown.Top, grown.Right, r.Top}, frame, UpdateRegion);
      FillInRegion(dc, {grown.Left, r.Bottom, grown.Right, grown.Bottom}, frame, UpdateRegion);
      FillInRegion(dc, {grown.Left, r.Top, r.Left, r.Bottom}, frame, UpdateRegion);
      FillInRegion(dc, {r.Right, r.Top, grown.Right, r.Bottom}, frame, UpdateRegion);
    }
    // The shadows are 4 pixels wide, offset 4 pixels below and to the right of the frame.
    const TRect shadowBelow{grown.Left + 4, grown.Bottom, grown.Right + 4, grown.Bottom + 4};
    const TRect shadowRight{grown.Right, grown.Top + 4, grown.Right + 4, grown.Bottom};
    for (const TRect& s : {shadowBelow, shadowRight}) {
      FillInRegion(dc, s, frame, UpdateRegion);
      SubtractRect(background, s);
    }
  }
  const TColorRef space = ElementColor(ceInterpageSpace);
  for (const TRect& b : background) FillInRegion(dc, b, space, UpdateRegion);
  finish();
  // A paint that made new pages tells the host, so page counts on display can follow.
  if (View_ && Doc_.GetPageCount() != pagesBefore) View_->InterfaceChanged();
}

void TDocumentView::RepaintView() {
  if (!View_) return;
  // The whole text area becomes the update region; without a window canvas the host is asked to
  // paint later.
  UpdateRegion.Reset(TextArea());
  if (PaintEnvironment().DropQueuedObjectPaints) PaintEnvironment().DropQueuedObjectPaints(Doc_);
  if (ICanvas* dc = View_->WindowCanvas()) {
    PaintView(*dc);
    View_->RepaintNow(TextArea());
  } else {
    View_->InvalidateAll();
  }
  // While scrolling is frozen, the ruler guide is left for the caller.
  if (!Doc_.HasState(dsFreezeScroll) && PaintEnvironment().RedrawRulerGuide) PaintEnvironment().RedrawRulerGuide(Doc_);
}

void TDocumentView::RepaintLine(const TTextPosition& pos) {
  // Each index is checked, and the line must be placed on a page that shows; otherwise nothing is
  // painted.
  if (!View_ || pos.Par < 0 || pos.Par >= Doc_.GetParagraphCount()) return;
  const TParagraph& par = *Doc_.GetParagraph(pos.Par);
  if (pos.Line < 0 || pos.Line >= par.GetLineCount()) return;
  const TParLine& line = *par.GetLine(pos.Line);
  if (!line.Page) return;
  const TRect visible{ScrollPos.X, ScrollPos.Y, ScrollPos.X + ClientWidth(), ScrollPos.Y + ClientHeight()};
  if (!IsPageVisible(line.Page->Index, visible)) return;
  ICanvas* dc = View_->WindowCanvas();
  if (!dc) {
    View_->InvalidateAll();
    return;
  }
  const TRect page = PageRectInWindow(*line.Page);
  const int32_t top = page.Top + Doc_.ZoomY(line.Top);
  // The strip runs from the zoomed line top, one pixel taller than the paint height, cut to the
  // text area.
  const TRect r = IntersectRects({page.Left, top, page.Right, top + line.GetPaintHeight() + 1}, TextArea());
  if (r.IsEmpty()) return;
  UpdateRegion.Reset(r);
  const TDocumentPaletteScope palette(Doc_);
  dc->SetClip(&UpdateRegion);
  line.Paint(*dc, page.Left, top);
  dc->SetClip(nullptr);
  View_->RepaintNow(r);
}

void TDocumentView::SetBlockSelection(const std::optional<TRect>& block, bool wholeChars) {
  // Only lines whose block span differs between the old and the new selection are repainted.
  const std::optional<TRect> old = BlockSelection;
  const bool oldWhole = BlockWholeChars;
  BlockSelection = block;
  BlockWholeChars = wholeChars;
  if (!View_ || (!old && !block)) return;
  const TRect visible{ScrollPos.X, ScrollPos.Y, ScrollPos.X + ClientWidth(), ScrollPos.Y + ClientHeight()};
  auto spanOf = [](const std::optional<TRect>& b, bool whole, const TParLine& line, int32_t top, int32_t left,
                   int32_t height) { return b ? BlockSpanOnLine(line, *b, whole, top, left, height) : TBlockLineSpan{}; };
  // Spans of characters and of pixels never show the same.
  auto same = [&](const TBlockLineSpan& a, const TBlockLineSpan& b) {
    return (a.IsEmpty() && b.IsEmpty()) || (oldWhole == wholeChars && a == b);
  };
  // Bounded by both the last visible page and the last page made.
  const int32_t last = std::min(GetLastVisiblePage(), Doc_.GetPageCount() - 1);
  for (int32_t i = std::max(0, GetFirstVisiblePage()); i <= last; ++i) {
    const TPage* page = GetPage(Doc_, i);
    if (!page || !IsPageVisible(i, visible)) continue;
    const TRect rect = PageRectOf(i);
    for (int32_t k = 0; k < page->GetLineCount(); ++k) {
      const TParLine* line = page->GetLine(k);
      if (!line) continue;
      const int32_t top = rect.Top + Doc_.ZoomY(line->Top), height = line->GetPaintHeight();
      if (same(spanOf(old, oldWhole, *line, top, rect.Left, height), spanOf(block, wholeChars, *line, top, rect.Left, height)))
        continue;
      TTextPosition at;
      at.Par = line->Paragraph->Index;
      at.Pos = line->PlainOffset;
      at.Line = line->GetIndex();
      RepaintLine(at);
    }
  }
}

// --- Positions

void TDocumentView::LocatePosition(TTextPosition& pos, bool preferPrevLine) {
  // Caret tracking is off while the position is located; the guard restores it on return.
  TStateGuard guard(Doc_);
  guard.Exclude(dsCaretTracking);
  if (pos.Par < 0 || pos.Par >= Doc_.GetParagraphCount()) return;
  TParagraph& par = *Doc_.GetParagraph(pos.Par);
  // A paragraph not laid out yet is laid out first, so FindLine has lines to search.
  if (!par.IsLaidOut()) par.Reformat(TReformatMode::LayOut);
  pos.Line = par.FindLine(pos.Pos, pos.LineHint, preferPrevLine ? 1 : 0);
  // No line holds the position: page -1 and X 0 mark it as not located.
  if (pos.Line < 0) {
    pos.Page = -1;
    pos.X = 0;
    return;
  }
  const TParLine& line = *par.GetLine(pos.Line);
  // A line not placed yet has its page searched for, which may paginate.
  pos.Page = line.Page ? line.Page->Index : FindPageOfLine(pos.Par, pos.Line);
  // Example: Pos 120 on a line starting at 100 with 15 characters gives offset 15, the line's end.
  const int32_t k = std::clamp(pos.Pos - line.PlainOffset, 0, line.CharCount);
  pos.X = line.GetRawCharX(k);
}

int32_t TDocumentView::FindPageOfLine(int32_t parIndex, int32_t lineIndex) {
  // True when the page holds a slice of the paragraph whose line range includes the line.
  auto holds = [&](const TPage& page) {
    const int32_t s = page.FindSlice(parIndex);
    return s >= 0 && page.GetSlice(s).FirstLine <= lineIndex && lineIndex <= page.GetSlice(s).LastLine;
  };
  // The pages made so far are searched from last to first.
  for (int32_t i = Doc_.GetPageCount() - 1; i >= 0; --i)
    if (holds(*GetPage(Doc_, i))) return i;
  // A few pages at a time, more as the search goes on: every pagination also re-places the view's
  // pages, so one page per call would cost the square of the pages made. The larger batches of a
  // long search count their pages in the status bar, which is given back once the page is found.
  const TKeptStatusBar statusBar;
  // Batches of 1, 2, 4 and so on, up to 64 pages.
  int32_t batch = 1;
  for (;;) {
    if (Doc_.HasState(dsPaginationSuspended)) return -1;
    const int32_t n = Doc_.GetPageCount();
    Paginate(Doc_, n, n + batch - 1, n);
    batch = std::min(batch * 2, 64);
    // The last page is made again with the new one: look at both.
    for (int32_t i = Doc_.GetPageCount() - 1; i >= std::max(0, n - 1); --i)
      if (holds(*GetPage(Doc_, i))) return i;
    // The pagination made no page although it was not suspended, so the line is never placed.
    if (Doc_.GetPageCount() <= n && !Doc_.HasState(dsPaginationSuspended)) return -1;
  }
}

bool TDocumentView::PrevPosition(TTextPosition& pos) const {
  // Steps back one character. At a paragraph's start it moves to the last character of the
  // previous paragraph (length − 1, at least 0). It returns false at the first paragraph.
  if (pos.Pos > 0) {
    --pos.Pos;
    return true;
  }
  if (pos.Par <= 0) return false;
  --pos.Par;
  pos.Pos = std::max(0, Doc_.GetParagraph(pos.Par)->PlainText.GetLength() - 1);
  return true;
}

bool TDocumentView::NextPosition(TTextPosition& pos) const {
  if (pos.Par < 0 || pos.Par >= Doc_.GetParagraphCount()) return false;
  // Steps forward. Past character length − 1 it moves to position 0 of the next paragraph. It
  // returns false after the last paragraph or for a paragraph index out of range.
  const int32_t len = Doc_.GetParagraph(pos.Par)->PlainText.GetLength();
  if (pos.Pos < len - 1) {
    ++pos.Pos;
    return true;
  }
  if (pos.Par + 1 >= Doc_.GetParagraphCount()) return false;
  ++pos.Par;
  pos.Pos = 0;
  return true;
}

// --- The caret

void TDocumentView::UpdateCaretCoordinates() {
  // The caret's coordinates stay as they were when its paragraph, page or line is out of range.
  if (Doc_.Caret.Par < 0 || Doc_.Caret.Par >= Doc_.GetParagraphCount()) return;
  const TParagraph& par = *Doc_.GetParagraph(Doc_.Caret.Par);
  const TPage* page = GetPage(Doc_, Doc_.Caret.Page);
  if (!page || Doc_.Caret.Line < 0 || Doc_.Caret.Line >= par.GetLineCount()) return;
  const TParLine& l = *par.GetLine(Doc_.Caret.Line);
  const TPageParams& pp = Doc_.GetPageParams();
  // The caret's X, in eighths, is zoomed and turned into pixels, then moved by the page's left
  // edge and the left margin, less the overhang that slanted carets need.
  CaretX = FromEighths(Doc_.ZoomY(Doc_.Caret.X)) + page->ViewRect.Left + pp.ZoomedMarginLeft - CaretOverhang;
  const int32_t baseline = page->ViewRect.Top + Doc_.ZoomY(l.GetSpaceBefore() + l.Top + l.Ascent);
  int32_t y = baseline - CaretAscent;
  const int32_t script = Slot(CaretFormat[caScript]);
  // Script value 1 scales the ascent by 100/65 (13 becomes 20 above the baseline). Value 2 moves
  // the top so that a descent scaled by 100/65 lies below the baseline.
  if (script == 1) y = baseline - CaretAscent * 100 / 65;
  else if (script == 2) y = baseline + CaretDescent * 100 / 65 - CaretAscent - CaretDescent;
  // The difference, in points, between the line's script shift and the format's offset. It is
  // scaled by 100 and clamped to ±16777216 before conversion.
  const int64_t points = int64_t(l.ScriptAbove) - Slot(CaretFormat[caOffset]);
  CaretY = y;
  if (points != 0)  // rare; the conversion is not cheap and runs on every keystroke
    CaretY += Doc_.TwipsToScreenY(PointsToTwips(int32_t(std::clamp<int64_t>(100 * points, -(1 << 24), 1 << 24))));
}

void TDocumentView::UpdateCaretShape() {
  // With a selection, the caret takes the format of the character before it; without one, the
  // format being typed.
  if (HasSelection() && Doc_.Caret.Par >= 0 && Doc_.Caret.Par < Doc_.GetParagraphCount())
    CaretFormat = CharFormatAtChar(*Doc_.GetParagraph(Doc_.Caret.Par), std::max(0, Doc_.Caret.Pos - 1));
  else
    CaretFormat = Doc_.CurrentCharFormat;
  CaretAscent = CaretDescent = 0;
  CaretMetrics = {};
  const TFormatFont font =
      Doc_.SelectFormatFont(CaretFormat, TFormatFontFlags::ScreenHeight | TFormatFontFlags::ScriptSize);
  if (font.Font) {
    CaretMetrics = font.Font->Metrics;
    CaretAscent = font.Ascent;
    CaretDescent = font.Descent;
  }
  // At least 1 pixel high, even when no font was selected.
  CaretHeight = std::max(1, CaretAscent + CaretDescent);
  const bool bold = CaretMetrics.Weight >= 700;
  CaretImage = {};
  if (CaretMetrics.Italic) {
    // Example: height 17 gives s = 5, so the width is 6 (7 when bold), with an overhang of a
    // quarter of the descent, rounded up, plus 1.
    const int32_t s = (CaretHeight + 3) / 4;
    CaretWidth = s + 1;
    CaretOverhang = (CaretDescent + 3) / 4 + 1;
    if (bold) ++CaretWidth;
    // Drawn in the shared caret bitmap when the program made one, else in one of our own.
    TCaretBitmap own;
    TCaretBitmap& bitmap = CaretBitmap ? *CaretBitmap : own;
    bitmap.SetSize(CaretWidth, CaretHeight);
    bitmap.Fill(false);
    const int32_t barWidth = bold ? 3 : 2;
    // Each step k draws a bar 4 pixels tall, k pixels to the right, from the bottom up, so that
    // together the bars form a slant.
    for (int32_t k = 0; k < s; ++k)
      bitmap.FillRect({k, CaretHeight - 4 * k - 4, k + barWidth, CaretHeight - 4 * k}, true);
    // Kept by the view: another window's caret redraws the shared bitmap.
    CaretImage = bitmap.Image();
  } else {
    CaretWidth = bold ? 3 : 2;
    CaretOverhang = 1;
  }
}

TRect TDocumentView::GetCaretRect() const {
  // Padded by 10 pixels at the sides and 2 at the top and bottom, so scrolling leaves some room
  // around the caret.
  return {CaretX - 10, CaretY - 2, CaretX + CaretWidth + 10, CaretY + CaretHeight + 2};
}

bool TDocumentView::IsCaretVisible() const {
  // True only when the whole caret lies inside the view.
  const TRect c{CaretX, CaretY, CaretX + CaretWidth, CaretY + CaretHeight};
  const TRect v{ScrollPos.X, ScrollPos.Y, ScrollPos.X + ClientWidth(), ScrollPos.Y + ClientHeight()};
  return IntersectRects(c, v) == c;
}

void TDocumentView::InvertCaret(ICanvas& dc) {
  const TPoint o = TextAreaOrigin();
  // Without a bitmap the caret rectangle is inverted; with one, only the bitmap's white pixels
  // are.
  const int32_t x = CaretX - ScrollPos.X + o.X, y = CaretY - ScrollPos.Y + o.Y;
  const TRect r{x, y, x + CaretWidth, y + CaretHeight};
  if (CaretImage.Pixels.empty()) {
    dc.InvertRect(r);
    return;
  }
  // Where the bitmap is white the pixels invert: one inverted rectangle per bar row.
  for (int32_t yy = 0; yy < CaretImage.Height; ++yy) {
    int32_t xx = 0;
    while (xx < CaretImage.Width) {
      if (CaretImage.Pixels[size_t(yy) * size_t(CaretImage.Width) + size_t(xx)] != 0xFFFFFFFFu) {
        ++xx;
        continue;
      }
      int32_t end = xx;
      while (end < CaretImage.Width && CaretImage.Pixels[size_t(yy) * size_t(CaretImage.Width) + size_t(end)] == 0xFFFFFFFFu)
        ++end;
      dc.InvertRect({x + xx, y + yy, x + end, y + yy + 1});
      xx = end;
    }
  }
}

void TDocumentView::CreateSystemCaret() {
  if (!View_) return;
  // A slanted caret uses its bitmap; an upright one is a plain rectangle of the caret's width and
  // height.
  if (!CaretImage.Pixels.empty())
    View_->CreateBitmapCaret(CaretImage);
  else
    View_->CreateCaret(CaretWidth, CaretHeight);
}

void TDocumentView::SetSystemCaretPos() {
  if (!View_) return;
  const TPoint o = TextAreaOrigin();
  View_->SetCaretPosition(CaretX - ScrollPos.X + o.X, CaretY - ScrollPos.Y + o.Y);
}

void TDocumentView::MoveCaretTo(const TTextPosition& pos, TCaretMoveFlags flags) {
  const TTextPosition old = Doc_.Caret;
  Doc_.Caret = pos;
  // Clearing is asked only when there is a selection, so the later tests see a clear only when one
  // happened.
  if (!HasSelection()) flags = TCaretMoveFlags(uint8_t(flags) & ~uint8_t(TCaretMoveFlags::ClearSelection));
  const bool clear = HasFlag(flags, TCaretMoveFlags::ClearSelection);
  if (clear) Doc_.ClearSelection(selNoRefresh);
  // Unless told not to, a caret standing after paragraph-end, line-break or page-break characters
  // is pulled back before them. It never moves before the line's first character, and it is
  // located again after the move.
  if (!HasFlag(flags, TCaretMoveFlags::NoSnap) && (!HasSelection() || CaretMaySnap) && Doc_.Caret.Par >= 0 &&
      Doc_.Caret.Par < Doc_.GetParagraphCount()) {
    const TParagraph& par = *Doc_.GetParagraph(Doc_.Caret.Par);
    if (Doc_.Caret.Line >= 0 && Doc_.Caret.Line < par.GetLineCount()) {
      const TParLine& line = *par.GetLine(Doc_.Caret.Line);
      int32_t p = Doc_.Caret.Pos;
      auto isBreak = [&](int32_t at) {
        const uint8_t c = par.PlainText[at];
        return c == scParagraphEnd || c == scLineBreak || c == scPageBreak;
      };
      while (p > line.PlainOffset && p - 1 < par.PlainText.GetLength() && isBreak(p - 1)) --p;
      if (p != Doc_.Caret.Pos) {
        Doc_.Caret.Pos = p;
        Doc_.Caret.LineHint = Doc_.Caret.Line;
        LocatePosition(Doc_.Caret, false);
      }
    }
  }
  // Same place, no clear and no pending typing format: only the coordinates are updated, and the
  // rest is skipped while the caret shows.
  if (HasFlag(flags, TCaretMoveFlags::SamePlaceRefresh) && old.Par == Doc_.Caret.Par && old.Line == Doc_.Caret.Line && !clear &&
      !Doc_.HasState(dsTypingFormatPending) && old.Pos == Doc_.Caret.Pos) {
    UpdateCaretCoordinates();
    if (IsCaretVisible()) return;
  }
  // The formats for typing are taken from the text at the caret, unless a selection or the keep
  // state says otherwise.
  if (!HasSelection() && !Doc_.HasState(dsKeepCaretFormat) && Doc_.Caret.Par >= 0 && Doc_.Caret.Par < Doc_.GetParagraphCount()) {
    const TParagraph& par = *Doc_.GetParagraph(Doc_.Caret.Par);
    Doc_.CurrentParFormat = par.Format;
    Doc_.CurrentCharFormat = CharFormatAtChar(par, std::max(0, Doc_.Caret.Pos - 1));
    Doc_.SetState(dsTypingFormatPending, false);
  }
  const bool focus = View_ && View_->HasFocus();
  if (focus) {
    View_->ShowCaret(false);
    // Destroyed and made again, because the caret's width, height or bitmap may have changed with
    // the new format.
    View_->DestroyCaret();
  }
  if (!Doc_.HasState(dsKeepCaretShape)) UpdateCaretShape();
  if (focus) CreateSystemCaret();
  UpdateCaretCoordinates();
  // The typing state gives the caret the typing lead when it scrolls into view.
  ScrollCaretIntoView(Doc_.HasState(dsTypingScroll) ? TScrollMode::Typing : TScrollMode::Minimal);
  if (focus) {
    SetSystemCaretPos();
    View_->ShowCaret(true);
  }
  if (View_) View_->InterfaceChanged();
}

void TDocumentView::SetCaret(int32_t par, int32_t pos, int32_t lineHint, TCaretMoveFlags flags) {
  TTextPosition p;
  p.Par = par;
  p.Pos = pos;
  p.LineHint = lineHint;
  // The line is found from the hint before MoveCaretTo uses the position.
  LocatePosition(p, false);
  MoveCaretTo(p, flags);
}

void SetPreviewFromOptions(TDocument& doc, bool on) {
  // The options' preview settings apply when options exist. With a view, the change goes through
  // it, so the scroll place is kept; without one, it goes to the document directly.
  TDocViewSettings preview;
  if (OptionsHolder) {
    preview.ShowSpecialSymbols = OptionsHolder->Preview.SpecSymbols;
    preview.ZoomPercent = OptionsHolder->Preview.ZoomFactor;
    preview.ZoomKind = uint8_t(OptionsHolder->Preview.ZoomKind);
  }
  if (doc.DocView) doc.DocView->SetPreviewMode(on, preview);
  else doc.SetPreviewMode(on, preview);
}
