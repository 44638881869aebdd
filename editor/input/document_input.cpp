/*
 * Turns the document window's input into actions on one document and its view. IsLive gates every
 * entry point on the window taking input, the program not ending and the document not being
 * created. The Flags bits hold the window state: MouseTracking reports the drag and select bits as
 * tracking bits, the caret passes from wanted to shown to hidden through UpdateCaretWanted,
 * ShowTextCaret and HideTextCaret, and the drop caret is an overlay that is toggled on and off.
 * Scrolling to a thumb position may paginate further first.
 */
#include "editor/input/document_input.h"

#include "document/document.h"
#include "document/pagination.h"
#include "document/selection.h"
#include "document/view.h"

TDocumentInput::TDocumentInput(TDocument& doc, TDocumentView& view, IViewHost& window, IEditorHost& host,
                               IDropServices& drops)
    : Doc_(doc), View_(view), Window_(window), Host_(host), Drops_(drops) {}

TDocumentInput::~TDocumentInput() {
  // The timer's tick calls back into this object.
  Window_.StopTimer();
}

bool TDocumentInput::IsLive() const {
  return Window_.AcceptsInput() && !Host_.IsTerminating() && !Doc_.HasState(dsCreating);
}

uint32_t TDocumentInput::MouseTracking() const {
  uint32_t bits = mtrNone;
  if (Flags & dffTextDrag) bits |= mtrDragText;
  if (Flags & dffDragSelecting) bits |= mtrDragSelect;
  if (Flags & dffRectSelecting) bits |= mtrBlockSelect;
  if (Flags & dffPictureResize) bits |= mtrResizePicture;
  if (Flags & dffHandDrag) bits |= mtrPan;
  return bits;
}

TPoint TDocumentInput::WindowToView(TPoint p) const {
  const TPoint o = View_.TextAreaOrigin();
  // WindowToView and DocToWindow undo each other: with origin 10,30 and scroll 0,500, window point
  // 50,60 becomes 40,530 and maps back to 50,60.
  return {p.X + View_.ScrollPos.X - o.X, p.Y + View_.ScrollPos.Y - o.Y};
}

TPoint TDocumentInput::DocToWindow(TPoint p) const {
  const TPoint o = View_.TextAreaOrigin();
  return {p.X - View_.ScrollPos.X + o.X, p.Y - View_.ScrollPos.Y + o.Y};
}

// --- Scrolling

void TDocumentInput::ScrollHorizontallyTo(int32_t position) {
  if (!IsLive()) return;
  View_.ScrollTo({position, View_.ScrollPos.Y});
  Host_.StampCommandTime();
}

void TDocumentInput::ScrollVerticallyTo(int32_t position) {
  if (!IsLive()) return;
  // Near the end of the bar the document is paginated to a quarter more pages (40 pages ask for up
  // to 50), with the status bar saved and restored around the work.
  if (NeedsMorePages(position, View_.ViewExtent.Y) && !Doc_.HasState(dsPaginationSuspended)) {
    Host_.SaveStatusBar();
    const int32_t n = Doc_.GetPageCount();
    Paginate(Doc_, n, n + n / 4, n);
    Host_.RestoreStatusBar();
  }
  View_.ScrollTo({View_.ScrollPos.X, position});
  Host_.StampCommandTime();
}

// --- Caret and focus

bool TDocumentInput::UpdateCaretWanted() {
  // A caret is wanted only with the focus, no selection, no printing and no mouse tracking other
  // than selecting.
  const bool wanted = Window_.HasFocus() && !Doc_.HasSelection() && !Doc_.HasState(dsPrinting) &&
                      !Doc_.IsMouseTrackingNotSelecting();
  Flags = wanted ? Flags | dffCaretWanted : Flags & ~dffCaretWanted;
  return wanted;
}

void TDocumentInput::ShowTextCaret() {
  if (!(Flags & dffCaretWanted)) return;
  Window_.ShowCaret(true);
  // Showing clears the wanted bit, so a second call does nothing until UpdateCaretWanted sets it
  // again.
  Flags = (Flags & ~dffCaretWanted) | dffCaretShown;
}

void TDocumentInput::HideTextCaret() {
  if (!(Flags & dffCaretShown)) return;
  Window_.ShowCaret(false);
  Flags &= ~dffCaretShown;
}

bool TDocumentInput::RecreateCaret() {
  if (!IsLive()) return false;
  const bool focused = Window_.HasFocus();
  if (focused) {
    // The caret is hidden before it is destroyed; its shape and coordinates are updated even
    // without the focus, but the result is false then.
    HideTextCaret();
    Window_.DestroyCaret();
  }
  View_.UpdateCaretShape();
  if (focused) View_.CreateSystemCaret();
  View_.UpdateCaretCoordinates();
  if (!focused) return false;
  View_.SetSystemCaretPos();
  return UpdateCaretWanted();
}

void TDocumentInput::FocusIn() {
  if (!IsLive()) return;
  // The main window's idle job shows a wanted caret; here it is the moment the focus arrives.
  if (RecreateCaret()) ShowTextCaret();
  Host_.InvalidateUI();
}

void TDocumentInput::FocusOut() {
  if (!IsLive()) return;
  HideTextCaret();
  Window_.DestroyCaret();
  CancelMode();
  // Clearing the wanted bit keeps a later ShowTextCaret from showing a caret in an unfocused
  // window.
  Flags &= ~dffCaretWanted;
}

void TDocumentInput::ShowDropCaret(const TRect& r) {
  // The earlier drop caret is toggled off before the new rectangle is drawn, so only one is on
  // screen.
  CancelDragFeedback();
  Window_.ToggleOverlay(r);
  DropCaret_ = r;
  Flags |= dffDropCaretDrawn;
}

void TDocumentInput::CancelDragFeedback() {
  if (DropCaret_) Window_.ToggleOverlay(*DropCaret_);
  DropCaret_.reset();
  Flags &= ~dffDropCaretDrawn;
}
