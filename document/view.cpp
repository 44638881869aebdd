// The document view: page grid, scrolling, the paint entry, positions and the caret.
#include "document/view.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "document/document.h"
#include "document/layout_units.h"
#include "document/pages.h"
#include "document/pagination.h"
#include "document/painting.h"
#include "document/par_line.h"
#include "document/paragraph.h"
#include "document/tags.h"
#include "foundation/colors.h"
#include "foundation/font_manager.h"
#include "foundation/measurements.h"
#include "platform/view_host.h"


namespace {

inline int32_t Slot(int32_t v) { return v == ValueNotSet ? 0 : v; }
inline TColorRef Ref(TColor c) { return TColorRef(uint32_t(c) & 0x00FFFFFFu); }

TColorRef ElementColor(TColorElement e) {
  if (ColorManager) return Ref(ColorManager->GetCurrentPalette()[e]);
  return Ref(DefaultElementColor(e));
}

TRect FromPageRect(const TPageRect& r) { return {r.Left, r.Top, r.Right, r.Bottom}; }

// Rectangle lists standing for regions: R minus Cut, in at most four pieces.
void SubtractRect(std::vector<TRect>& rects, const TRect& cut) {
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
  for (const TRect& u : region.Rects()) {
    const TRect i = IntersectRects(r, u);
    if (!i.IsEmpty()) dc.FillRect(i, color);
  }
}

int32_t RoundTenths(int32_t v, int32_t tenths) { return int32_t(std::lround(double(v) * tenths / 10.0)); }

}  // namespace

TDocumentView* ViewOf(const TDocument& doc) { return doc.DocView; }

void PlacePageInView(TDocument& doc, TPage& page) {
  if (TDocumentView* v = ViewOf(doc)) {
    const TRect r = v->GetPageRect(page.Index);
    page.ViewRect = {r.Left, r.Top, r.Right, r.Bottom};
  }
}

void SizeViewAfterPagination(TDocument& doc) {
  if (TDocumentView* v = ViewOf(doc)) v->SetViewPageCount(doc.GetPageCount());
}

TCharFormatAttrs CharFormatAtChar(const TParagraph& par, int32_t index) {
  TCharFormatAttrs f = DefaultCharFormat;
  const uint8_t* p = par.Text.Bytes();
  const int32_t len = par.Text.GetLength();
  int32_t k = 0;
  for (int32_t i = 0; i < len;) {
    if (p[i] != 0) {
      if (k == index) break;
      ++k;
      ++i;
      continue;
    }
    if (i + FormatTagSize > len) break;
    const TFormatTag tag = TFormatTag::Read(p + i);
    if (IsAttributeTagKind(tag.Kind)) {
      f[tag.Kind] = tag.Value;
    } else {
      if (k == index) break;
      ++k;
    }
    i += FormatTagSize;
  }
  return f;
}

TDocumentView::TDocumentView(TDocument& doc, IViewHost* host) : Doc(doc), View(host) {
  Doc.DocView = this;
  if (host) Doc.AttachView(host);
  CurrentCharFormat = DefaultCharFormat;
  CaretFormat = DefaultCharFormat;
}

TDocumentView::~TDocumentView() {
  if (Doc.DocView == this) Doc.DocView = nullptr;
  if (View && Doc.GetView() == View) Doc.AttachView(nullptr);
}

int32_t TDocumentView::ClientWidth() const { return View ? std::max(0, View->ClientWidth()) : 0; }
int32_t TDocumentView::ClientHeight() const { return View ? std::max(0, View->ClientHeight()) : 0; }
TPoint TDocumentView::TextAreaOrigin() const {
  if (!View) return {};
  const TViewPoint o = View->TextAreaOrigin();
  return {o.X, o.Y};
}
TRect TDocumentView::TextArea() const {
  const TPoint o = TextAreaOrigin();
  return {o.X, o.Y, o.X + ClientWidth(), o.Y + ClientHeight()};
}

// --- The grid

void TDocumentView::UpdateViewExtent() {
  const TPageParams& pp = Doc.GetPageParams();
  const int32_t w = ClientWidth(), h = ClientHeight();
  const int32_t pw = pp.ZoomedPaperWidth, ph = pp.ZoomedPaperHeight;
  switch (Doc.GetZoomKind()) {
    case zkTextWidth: case zkOnePage: PagesPerRow = 1; break;
    case zkTwoPages: PagesPerRow = 2; break;
    default: PagesPerRow = (w - 10) / (pw + 10); break;
  }
  PagesPerRow = std::min(PagesPerRow, Doc.ViewPageCount);
  if (PagesPerRow <= 0) {
    ViewExtent.X = pw + 20;
    PagesPerRow = 1;
  } else {
    ViewExtent.X = int32_t(std::max<int64_t>(w, int64_t(PagesPerRow) * (pw + 10) + 10));
  }
  RowCount = (std::max(0, Doc.ViewPageCount) + PagesPerRow - 1) / PagesPerRow;
  ViewExtent.Y = int32_t(std::clamp<int64_t>(int64_t(ph + 10) * RowCount + 10, h, INT32_MAX / 2));
  ViewExtent.X = std::max(ViewExtent.X, w);
  for (int32_t i = 0; i < Doc.GetPageCount(); ++i) PlacePageInView(Doc, *GetPage(Doc, i));
  TPoint p = ScrollPos;
  ClampScrollPos(p);
  if (!(p == ScrollPos)) ScrollTo(p);
  SetScrollBars();
  if (Doc.HasState(dsCaretTracking)) {
    UpdateCaretCoordinates();
    if (View && View->HasFocus()) SetSystemCaretPos();
  }
}

void TDocumentView::SetScrollBars() {
  if (!View) return;
  View->SetScrollBar(TScrollAxis::Horizontal, ScrollPos.X, ViewExtent.X, RoundTenths(ClientWidth(), 9));
  View->SetScrollBar(TScrollAxis::Vertical, ScrollPos.Y, ViewExtent.Y, RoundTenths(ClientHeight(), 9));
}

TRect TDocumentView::GetPageRect(int32_t index) const {
  const TPageParams& pp = Doc.GetPageParams();
  const int32_t pw = pp.ZoomedPaperWidth, ph = pp.ZoomedPaperHeight;
  const int32_t perRow = std::max(1, PagesPerRow);
  const int32_t column = index % perRow, row = index / perRow;
  const int64_t left = int64_t(column) * (pw + 10) + (ViewExtent.X - int64_t(pw + 10) * (perRow - 1) - pw) / 2;
  const int64_t top = int64_t(row) * (ph + 10) + (ViewExtent.Y - int64_t(ph + 10) * (std::max(1, RowCount) - 1) - ph) / 2;
  const int32_t l = int32_t(std::clamp<int64_t>(left, INT32_MIN / 2, INT32_MAX / 2));
  const int32_t t = int32_t(std::clamp<int64_t>(top, INT32_MIN / 2, INT32_MAX / 2));
  return {l, t, l + pw, t + ph};
}

TRect TDocumentView::PageRectOf(int32_t index) const {
  if (const TPage* page = GetPage(Doc, index)) return FromPageRect(page->ViewRect);
  return GetPageRect(index);
}

int32_t TDocumentView::PagePitchY() const { return std::max(1, Doc.GetPageParams().ZoomedPaperHeight + 10); }

int32_t TDocumentView::GetFirstVisiblePage() const {
  int32_t r = ScrollPos.Y / PagePitchY();
  if (r > 0 && ScrollPos.Y % PagePitchY() < 6) --r;
  return r * PagesPerRow;
}

int32_t TDocumentView::GetLastVisiblePage() const {
  return int32_t(((int64_t(ScrollPos.Y) + ClientHeight()) / PagePitchY() + 1) * PagesPerRow - 1);
}

bool TDocumentView::IsPageVisible(int32_t index, const TRect& r) const {
  TRect p = PageRectOf(index);
  p = {p.Left - 1, p.Top - 1, p.Right + 5, p.Bottom + 5};
  return !IntersectRects(p, r).IsEmpty();
}

TRect TDocumentView::PageRectInWindow(const TPage& page) const {
  const TPoint o = TextAreaOrigin();
  const TRect r = FromPageRect(page.ViewRect);
  const int32_t dx = o.X - ScrollPos.X, dy = o.Y - ScrollPos.Y;
  return {r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
}

void TDocumentView::SetViewPageCount(int32_t count) {
  if (count == Doc.ViewPageCount) return;
  struct TSeen {
    int32_t First, Last;
    std::vector<TRect> Rects;
    TPoint Scroll;
    bool operator==(const TSeen&) const = default;
  };
  auto seen = [&] {
    TSeen s{GetFirstVisiblePage(), GetLastVisiblePage(), {}, ScrollPos};
    for (int32_t i = s.First; i <= s.Last && i < Doc.ViewPageCount; ++i) s.Rects.push_back(GetPageRect(i));
    return s;
  };
  const TSeen before = seen();
  Doc.ViewPageCount = count;
  {
    TStateGuard guard(Doc);
    guard.Include(dsFreezeScroll);
    UpdateViewExtent();
  }
  if (Doc.HasState(dsDeferViewRepaint) || seen() == before) return;
  if (Doc.HasState(dsPainting)) {
    // The paint under way stops; the window paints again once it is done.
    Doc.SetState(dsRepaintAgain, true);
    if (View) View->InvalidateAll();
  } else {
    RepaintView();
  }
}

// --- Scrolling

void TDocumentView::ClampScrollPos(TPoint& p) const {
  p.X = std::min(std::max(p.X, 0), ViewExtent.X - ClientWidth());
  p.Y = std::min(std::max(p.Y, 0), ViewExtent.Y - ClientHeight());
}

void TDocumentView::ScrollBy(TScrollAxis axis, int32_t delta) {
  const bool vertical = axis == TScrollAxis::Vertical;
  if (View) View->ShowCaret(false);
  const int32_t client = vertical ? ClientHeight() : ClientWidth();
  if (std::abs(int64_t(delta)) * 100 >= int64_t(client) * 85 || !View) {
    (vertical ? ScrollPos.Y : ScrollPos.X) += delta;
    RepaintView();
  } else {
    View->ScrollContent(vertical ? 0 : -delta, vertical ? -delta : 0);
    (vertical ? ScrollPos.Y : ScrollPos.X) += delta;
    View->UpdateNow();
  }
  if (!vertical && PaintEnvironment().RedrawRulerGuide) PaintEnvironment().RedrawRulerGuide(Doc);
}

void TDocumentView::ScrollTo(TPoint p) {
  ClampScrollPos(p);
  if (p == ScrollPos) return;
  if (Doc.HasState(dsFreezeScroll)) {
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
  if (View) View->UpdateNow();
  if (Doc.HasState(dsCaretTracking)) RefreshCaretAfterScroll();
  if (View) View->InterfaceChanged();
}

void TDocumentView::RefreshCaretAfterScroll() {
  if (!View || !View->HasFocus()) return;
  SetSystemCaretPos();
  View->ShowCaret(true);
}

TPoint TDocumentView::GetScrollOriginForRect(const TRect& r, int mode) const {
  const int32_t w = ClientWidth(), h = ClientHeight();
  const TRect v{ScrollPos.X, ScrollPos.Y, ScrollPos.X + w, ScrollPos.Y + h};
  const bool lead = mode == soTyping && Doc.GetZoomKind() != zkTextWidth;
  TPoint o = ScrollPos;
  if (r.Left < v.Left) {
    o.X = r.Left - (lead ? w / 5 : 0);
  } else if (r.Right > v.Right) {
    if (r.Width() < w)
      o.X += r.Right - v.Right + (lead ? w / 5 : 0);
    else
      o.X = r.Left;
  }
  if (r.Top < v.Top) {
    o.Y = r.Top;
  } else if (mode == soCentre && r.Bottom > v.Top + h / 2) {
    o.Y = std::max(v.Top, o.Y + r.Bottom - (v.Top + h / 2));
  } else if (r.Bottom > v.Bottom) {
    if (r.Height() < h)
      o.Y += r.Bottom - v.Bottom;
    else
      o.Y = r.Top;
  }
  if (CurrentPaintOptions().DiscreteVerticalScroll && r.Height() < h) {
    const int32_t d = (h - r.Height()) / 3;
    if (o.Y < ScrollPos.Y)
      o.Y -= d;
    else if (r.Bottom >= v.Bottom)
      o.Y += d;
  }
  o.X = std::min(o.X, ViewExtent.X - w);
  o.Y = std::min(std::max(o.Y, 0), ViewExtent.Y - h);
  return o;
}

void TDocumentView::ScrollCaretIntoView(int mode) {
  if (Doc.HasState(dsNoScrollToCaret)) return;
  const TRect c = GetCaretRect();
  const TRect v{ScrollPos.X, ScrollPos.Y, ScrollPos.X + ClientWidth(), ScrollPos.Y + ClientHeight()};
  const bool whole = IntersectRects(c, v) == c;
  if (mode == soCentre || !whole) ScrollTo(GetScrollOriginForRect(c, mode));
}

void TDocumentView::ApplyZoom(int32_t percent) {
  Doc.ApplyZoom(percent);
  ViewSettingsChanged();
}

void TDocumentView::SetZoomKind(TZoomKind kind) {
  Doc.SetZoomKind(kind);
  ViewSettingsChanged();
}

void TDocumentView::SetPreviewMode(bool on, const TDocViewSettings& previewSettings) {
  Doc.SetPreviewMode(on, previewSettings);
  ViewSettingsChanged();
}

void TDocumentView::ViewSettingsChanged() {
  UpdateViewExtent();
  UpdateCaretShape();
  UpdateCaretCoordinates();
  if (View) View->InvalidateAll();
}

// --- Painting

void TDocumentView::PaintView(ICanvas& dc) {
  ++PaintCount;
  TPaintEnvironment& env = PaintEnvironment();
  if (env.SelectDocumentView) env.SelectDocumentView(&Doc);
  const bool focus = View && View->HasFocus();
  if (focus) View->ShowCaret(false);
  const bool tracking = Doc.HasState(dsCaretTracking);
  const int32_t pagesBefore = Doc.GetPageCount();
  bool finished = false;
  auto finish = [&] {
    if (finished) return;
    finished = true;
    Doc.RestoreStates(1);
    if (env.SelectDocumentView) env.SelectDocumentView(nullptr);
    if (tracking && focus) View->ShowCaret(true);
  };
  struct TFinally {
    decltype(finish)& F;
    ~TFinally() { F(); }
  } finally{finish};
  Doc.ExcludeState(dsCaretTracking);
  std::vector<TRect> background{TextArea()};
  const int32_t first = GetFirstVisiblePage(), last = GetLastVisiblePage();
  const TColorRef frame = ElementColor(cePageBorderAndShadow);
  for (int32_t i = std::max(0, first); i <= last; ++i) {
    if (!GetPage(Doc, i) && !Doc.HasState(dsPaginationSuspended)) {
      bool again = false;
      {
        TStateGuard paging(Doc);
        paging.Include(dsPainting).Exclude(dsRepaintAgain);
        if (env.KeepStatusBar) env.KeepStatusBar(true);
        Paginate(Doc, Doc.GetPageCount(), last, Doc.GetPageCount());
        if (env.KeepStatusBar) env.KeepStatusBar(false);
        again = Doc.HasState(dsRepaintAgain);
      }
      if (again) return;  // a repaint follows
    }
    const TPage* page = GetPage(Doc, i);
    if (!page) break;
    const TRect r = PageRectInWindow(*page);
    const TRect grown{r.Left - 1, r.Top - 1, r.Right + 1, r.Bottom + 1};
    SubtractRect(background, grown);
    if (UpdateRegion.Intersects(r)) page->Paint(dc, r.Left, ValueNotSet, r.Top);
    if (UpdateRegion.Intersects(grown)) {
      FillInRegion(dc, {grown.Left, grown.Top, grown.Right, r.Top}, frame, UpdateRegion);
      FillInRegion(dc, {grown.Left, r.Bottom, grown.Right, grown.Bottom}, frame, UpdateRegion);
      FillInRegion(dc, {grown.Left, r.Top, r.Left, r.Bottom}, frame, UpdateRegion);
      FillInRegion(dc, {r.Right, r.Top, grown.Right, r.Bottom}, frame, UpdateRegion);
    }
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
  if (View && Doc.GetPageCount() != pagesBefore) View->InterfaceChanged();
}

void TDocumentView::RepaintView() {
  if (!View) return;
  UpdateRegion = TRegion(TextArea());
  if (PaintEnvironment().DropQueuedObjectPaints) PaintEnvironment().DropQueuedObjectPaints(Doc);
  if (ICanvas* dc = View->WindowCanvas()) {
    PaintView(*dc);
    View->RepaintNow(TextArea());
  } else {
    View->InvalidateAll();
  }
  if (!Doc.HasState(dsFreezeScroll) && PaintEnvironment().RedrawRulerGuide) PaintEnvironment().RedrawRulerGuide(Doc);
}

void TDocumentView::RepaintLine(const TTextPosition& pos) {
  if (!View || pos.Par < 0 || pos.Par >= Doc.GetParagraphCount()) return;
  const TParagraph& par = *Doc.GetParagraph(pos.Par);
  if (pos.Line < 0 || pos.Line >= par.GetLineCount()) return;
  const TParLine& line = *par.GetLine(pos.Line);
  if (!line.Page) return;
  const TRect visible{ScrollPos.X, ScrollPos.Y, ScrollPos.X + ClientWidth(), ScrollPos.Y + ClientHeight()};
  if (!IsPageVisible(line.Page->Index, visible)) return;
  ICanvas* dc = View->WindowCanvas();
  if (!dc) {
    View->InvalidateAll();
    return;
  }
  const TRect page = PageRectInWindow(*line.Page);
  const int32_t top = page.Top + Doc.ZoomY(line.Top);
  const TRect r = IntersectRects({page.Left, top, page.Right, top + line.GetPaintHeight() + 1}, TextArea());
  if (r.IsEmpty()) return;
  UpdateRegion = TRegion(r);
  const TRegion clip(r);
  dc->SetClip(&clip);
  line.Paint(*dc, page.Left, top);
  dc->SetClip(nullptr);
  View->RepaintNow(r);
}

// --- Positions

void TDocumentView::LocatePosition(TTextPosition& pos, bool preferPrevLine) {
  TStateGuard guard(Doc);
  guard.Exclude(dsCaretTracking);
  if (pos.Par < 0 || pos.Par >= Doc.GetParagraphCount()) return;
  TParagraph& par = *Doc.GetParagraph(pos.Par);
  if (!par.IsLaidOut()) par.Reformat(true);
  pos.Line = par.FindLine(pos.Pos, pos.LineHint, preferPrevLine ? 1 : 0);
  if (pos.Line < 0) {
    pos.Page = -1;
    pos.X = 0;
    return;
  }
  const TParLine& line = *par.GetLine(pos.Line);
  pos.Page = line.Page ? line.Page->Index : FindPageOfLine(pos.Par, pos.Line);
  const int32_t k = std::clamp(pos.Pos - line.PlainOffset, 0, line.CharCount);
  pos.X = line.GetRawCharX(k);
}

int32_t TDocumentView::FindPageOfLine(int32_t parIndex, int32_t lineIndex) {
  auto holds = [&](const TPage& page) {
    const int32_t s = page.FindSlice(parIndex);
    return s >= 0 && page.GetSlice(s).FirstLine <= lineIndex && lineIndex <= page.GetSlice(s).LastLine;
  };
  for (int32_t i = Doc.GetPageCount() - 1; i >= 0; --i)
    if (holds(*GetPage(Doc, i))) return i;
  TPaintEnvironment& env = PaintEnvironment();
  for (;;) {
    if (Doc.HasState(dsPaginationSuspended)) return -1;
    const int32_t n = Doc.GetPageCount();
    if (env.KeepStatusBar) env.KeepStatusBar(true);
    Paginate(Doc, n, n, n);
    if (env.KeepStatusBar) env.KeepStatusBar(false);
    // The last page is made again with the new one: look at both.
    for (int32_t i = Doc.GetPageCount() - 1; i >= std::max(0, n - 1); --i)
      if (holds(*GetPage(Doc, i))) return i;
    if (Doc.GetPageCount() <= n && !Doc.HasState(dsPaginationSuspended)) return -1;
  }
}

int TDocumentView::ComparePositions(const TTextPosition& a, const TTextPosition& b) {
  if (a.Par != b.Par) return a.Par < b.Par ? -1 : 1;
  if (a.Pos != b.Pos) return a.Pos < b.Pos ? -1 : 1;
  return 0;
}

bool TDocumentView::PrevPosition(TTextPosition& pos) const {
  if (pos.Pos > 0) {
    --pos.Pos;
    return true;
  }
  if (pos.Par <= 0) return false;
  --pos.Par;
  pos.Pos = std::max(0, Doc.GetParagraph(pos.Par)->PlainText.GetLength() - 1);
  return true;
}

bool TDocumentView::NextPosition(TTextPosition& pos) const {
  if (pos.Par < 0 || pos.Par >= Doc.GetParagraphCount()) return false;
  const int32_t len = Doc.GetParagraph(pos.Par)->PlainText.GetLength();
  if (pos.Pos < len - 1) {
    ++pos.Pos;
    return true;
  }
  if (pos.Par + 1 >= Doc.GetParagraphCount()) return false;
  ++pos.Par;
  pos.Pos = 0;
  return true;
}

// --- The caret

void TDocumentView::UpdateCaretCoordinates() {
  if (Caret.Par < 0 || Caret.Par >= Doc.GetParagraphCount()) return;
  const TParagraph& par = *Doc.GetParagraph(Caret.Par);
  const TPage* page = GetPage(Doc, Caret.Page);
  if (!page || Caret.Line < 0 || Caret.Line >= par.GetLineCount()) return;
  const TParLine& l = *par.GetLine(Caret.Line);
  const TPageParams& pp = Doc.GetPageParams();
  CaretX = layout::FromEighths(Doc.ZoomY(Caret.X)) + page->ViewRect.Left + pp.ZoomedMarginLeft - CaretOverhang;
  const int32_t baseline = page->ViewRect.Top + Doc.ZoomY(l.GetSpaceBefore() + l.Top + l.Ascent);
  int32_t y = baseline - CaretAscent;
  const int32_t script = Slot(CaretFormat[caScript]);
  if (script == 1) y = baseline - CaretAscent * 100 / 65;
  else if (script == 2) y = baseline + CaretDescent * 100 / 65 - CaretAscent - CaretDescent;
  const int64_t points = int64_t(l.ScriptAbove) - Slot(CaretFormat[caOffset]);
  CaretY = y + Doc.TwipsToScreenY(PointsToTwips(int32_t(std::clamp<int64_t>(100 * points, -(1 << 24), 1 << 24))));
}

void TDocumentView::UpdateCaretShape() {
  if (HasSelection() && Caret.Par >= 0 && Caret.Par < Doc.GetParagraphCount())
    CaretFormat = CharFormatAtChar(*Doc.GetParagraph(Caret.Par), std::max(0, Caret.Pos - 1));
  else
    CaretFormat = CurrentCharFormat;
  CaretAscent = CaretDescent = 0;
  CaretMetrics = {};
  const TFormatFont font =
      Doc.SelectFormatFont(CaretFormat, TFormatFontFlags::ScreenHeight | TFormatFontFlags::ScriptSize);
  if (font.Font) {
    CaretMetrics = font.Font->Metrics;
    CaretAscent = font.Ascent;
    CaretDescent = font.Descent;
  }
  CaretHeight = std::max(1, CaretAscent + CaretDescent);
  const bool bold = CaretMetrics.Weight >= 700;
  CaretBitmap = {};
  if (CaretMetrics.Italic) {
    const int32_t s = (CaretHeight + 3) / 4;
    CaretWidth = s + 1;
    CaretOverhang = (CaretDescent + 3) / 4 + 1;
    if (bold) ++CaretWidth;
    CaretBitmap.Width = CaretWidth;
    CaretBitmap.Height = CaretHeight;
    CaretBitmap.Pixels.assign(size_t(CaretWidth) * size_t(CaretHeight), 0xFF000000u);
    const int32_t barWidth = bold ? 3 : 2;
    for (int32_t k = 0; k < s; ++k)
      for (int32_t yy = CaretHeight - 4 * k - 4; yy < CaretHeight - 4 * k; ++yy)
        for (int32_t xx = k; xx < k + barWidth; ++xx)
          if (yy >= 0 && yy < CaretHeight && xx < CaretWidth)
            CaretBitmap.Pixels[size_t(yy) * size_t(CaretWidth) + size_t(xx)] = 0xFFFFFFFFu;
  } else {
    CaretWidth = bold ? 3 : 2;
    CaretOverhang = 1;
  }
}

TRect TDocumentView::GetCaretRect() const {
  return {CaretX - 10, CaretY - 2, CaretX + CaretWidth + 10, CaretY + CaretHeight + 2};
}

bool TDocumentView::IsCaretVisible() const {
  const TRect c{CaretX, CaretY, CaretX + CaretWidth, CaretY + CaretHeight};
  const TRect v{ScrollPos.X, ScrollPos.Y, ScrollPos.X + ClientWidth(), ScrollPos.Y + ClientHeight()};
  return IntersectRects(c, v) == c;
}

void TDocumentView::InvertCaret(ICanvas& dc) {
  const TPoint o = TextAreaOrigin();
  const int32_t x = CaretX - ScrollPos.X + o.X, y = CaretY - ScrollPos.Y + o.Y;
  const TRect r{x, y, x + CaretWidth, y + CaretHeight};
  if (CaretBitmap.Pixels.empty()) {
    dc.InvertRect(r);
    return;
  }
  // Where the bitmap is white the pixels invert: one inverted rectangle per bar row.
  for (int32_t yy = 0; yy < CaretBitmap.Height; ++yy) {
    int32_t xx = 0;
    while (xx < CaretBitmap.Width) {
      if (CaretBitmap.Pixels[size_t(yy) * size_t(CaretBitmap.Width) + size_t(xx)] != 0xFFFFFFFFu) {
        ++xx;
        continue;
      }
      int32_t end = xx;
      while (end < CaretBitmap.Width && CaretBitmap.Pixels[size_t(yy) * size_t(CaretBitmap.Width) + size_t(end)] == 0xFFFFFFFFu)
        ++end;
      dc.InvertRect({x + xx, y + yy, x + end, y + yy + 1});
      xx = end;
    }
  }
}

void TDocumentView::CreateSystemCaret() {
  if (!View) return;
  if (!CaretBitmap.Pixels.empty())
    View->CreateBitmapCaret(CaretBitmap);
  else
    View->CreateCaret(CaretWidth, CaretHeight);
}

void TDocumentView::SetSystemCaretPos() {
  if (!View) return;
  const TPoint o = TextAreaOrigin();
  View->SetCaretPosition(CaretX - ScrollPos.X + o.X, CaretY - ScrollPos.Y + o.Y);
}

void TDocumentView::MoveCaretTo(const TTextPosition& pos, uint32_t flags) {
  const TTextPosition old = Caret;
  Caret = pos;
  if (!HasSelection()) flags &= ~mcClearSelection;
  if (flags & mcClearSelection) {
    Selection = {Caret, Caret};
    if (View) View->InvalidateAll();
  }
  if (!(flags & mcNoSnap) && (!HasSelection() || CaretMaySnap) && Caret.Par >= 0 &&
      Caret.Par < Doc.GetParagraphCount()) {
    const TParagraph& par = *Doc.GetParagraph(Caret.Par);
    if (Caret.Line >= 0 && Caret.Line < par.GetLineCount()) {
      const TParLine& line = *par.GetLine(Caret.Line);
      int32_t p = Caret.Pos;
      auto isBreak = [&](int32_t at) {
        const uint8_t c = par.PlainText[at];
        return c == scParagraphEnd || c == scLineBreak || c == scPageBreak;
      };
      while (p > line.PlainOffset && p - 1 < par.PlainText.GetLength() && isBreak(p - 1)) --p;
      if (p != Caret.Pos) {
        Caret.Pos = p;
        Caret.LineHint = Caret.Line;
        LocatePosition(Caret, false);
      }
    }
  }
  if ((flags & mcSamePlaceRefresh) && old.Par == Caret.Par && old.Line == Caret.Line && !(flags & mcClearSelection) &&
      !Doc.HasState(dsTypingFormatPending) && old.Pos == Caret.Pos) {
    UpdateCaretCoordinates();
    if (IsCaretVisible()) return;
  }
  if (!HasSelection() && !Doc.HasState(dsKeepCaretFormat) && Caret.Par >= 0 && Caret.Par < Doc.GetParagraphCount()) {
    const TParagraph& par = *Doc.GetParagraph(Caret.Par);
    CurrentParFormat = par.Format;
    CurrentCharFormat = CharFormatAtChar(par, std::max(0, Caret.Pos - 1));
    Doc.SetState(dsTypingFormatPending, false);
  }
  const bool focus = View && View->HasFocus();
  if (focus) {
    View->ShowCaret(false);
    View->DestroyCaret();
  }
  if (!Doc.HasState(dsKeepCaretShape)) UpdateCaretShape();
  if (focus) CreateSystemCaret();
  UpdateCaretCoordinates();
  ScrollCaretIntoView(Doc.HasState(dsTypingScroll) ? soTyping : soMinimal);
  if (focus) {
    SetSystemCaretPos();
    View->ShowCaret(true);
  }
  if (View) View->InterfaceChanged();
}

void TDocumentView::SetCaret(int32_t par, int32_t pos, int32_t lineHint, uint32_t flags) {
  TTextPosition p;
  p.Par = par;
  p.Pos = pos;
  p.LineHint = lineHint;
  LocatePosition(p, false);
  MoveCaretTo(p, flags);
}
