/*
 * Places the caret and selection on a piece of text and scrolls the view so that a window covering
 * the document leaves that piece visible. RevealRange clears the selection, puts the caret at the
 * start with the caller's scroll mode, keeps that caret box, selects the range and moves the caret
 * to the end with minimal scrolling, then unites the two caret boxes. KeepClearOfWindow takes such
 * a box in view coordinates and a covering frame in screen coordinates, brings both into the
 * document window's coordinates and scrolls only vertically.
 */
#include "editor/reveal_text.h"

#include <algorithm>

#include "platform/view_host.h"
#include "document/document.h"

namespace {

// An empty side adds nothing, so an empty caret box (no view) does not stretch the union to the
// origin.
TRect UnionOf(const TRect& a, const TRect& b) {
  if (a.IsEmpty()) return b;
  if (b.IsEmpty()) return a;
  return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right), std::max(a.Bottom, b.Bottom)};
}

}  // namespace

void PlaceCaretAt(TDocument& doc, TParPoint pos, TScrollMode scroll) {
  TTextPosition p;
  p.Par = pos.Par;
  p.Pos = pos.Pos;
  // Clamped first so an out-of-range paragraph or offset never reaches the view or the stored
  // caret.
  doc.ClampPosition(p);
  if (doc.DocView) {
    doc.DocView->LocatePosition(p, false);
    doc.DocView->MoveCaretTo(p, TCaretMoveFlags::None);
    doc.DocView->ScrollCaretIntoView(scroll);
  } else {
    // Without a view only the stored caret moves; no scrolling is possible.
    doc.Caret.Par = p.Par;
    doc.Caret.Pos = p.Pos;
  }
}

TRect CaretBoxOf(const TDocument& doc) {
  const TDocumentView* v = doc.DocView;
  if (!v) return {};
  return {v->CaretX, v->CaretY, v->CaretX + v->CaretWidth, v->CaretY + v->CaretHeight};
}

TRect RevealRange(TDocument& doc, TParPoint start, TParPoint end, TScrollMode scroll) {
  doc.ClearSelection();
  PlaceCaretAt(doc, start, scroll);
  const TRect first = CaretBoxOf(doc);
  doc.SetSelection(start.Par, start.Pos, end.Par, end.Pos);
  doc.SelectionAnchor = doc.Selection.Start;
  // Minimal so the view stays where the first placement put it unless the end is off-screen.
  PlaceCaretAt(doc, end, TScrollMode::Minimal);
  return UnionOf(first, CaretBoxOf(doc));
}

void KeepClearOfWindow(TDocument& doc, const TRect& box, const std::optional<TRect>& covering) {
  TDocumentView* v = doc.DocView;
  if (!v || !v->Host() || !covering || covering->IsEmpty() || box.IsEmpty()) return;
  // All in the document window's coordinates.
  const TViewPoint origin = v->Host()->ClientToScreen({0, 0});
  const TRect covered{covering->Left - origin.X, covering->Top - origin.Y, covering->Right - origin.X,
                      covering->Bottom - origin.Y};
  const TRect area = v->TextArea();
  const TPoint o = v->TextAreaOrigin();
  // View coordinates minus the scroll position plus the text area's origin give window
  // coordinates.
  const TRect shown{box.Left - v->ScrollPos.X + o.X, box.Top - v->ScrollPos.Y + o.Y, box.Right - v->ScrollPos.X + o.X,
                    box.Bottom - v->ScrollPos.Y + o.Y};
  if (IntersectRects(shown, IntersectRects(covered, area)).IsEmpty()) return;
  const int32_t height = shown.Height();
  const int32_t above = covered.Top - area.Top, below = area.Bottom - covered.Bottom;
  int32_t top = 0;
  // Example: area.Top 0, covered.Top 300, box height 20: above is 300, so top is 0 + 280 / 2 =
  // 140, and the view scrolls by shown.Top - 140.
  if (above >= height) top = area.Top + (above - height) / 2;
  else if (below >= height) top = covered.Bottom + (below - height) / 2;
  else return;
  v->ScrollTo({v->ScrollPos.X, v->ScrollPos.Y + shown.Top - top});
}
