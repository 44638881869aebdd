#include "document/undo.h"

#include <algorithm>

#include "foundation/options.h"
#include "document/document.h"
#include "document/insert_delete_step.h"
#include "document/pages.h"
#include "document/pagination.h"
#include "document/paragraph.h"
#include "document/reformat_queue.h"
#include "document/view.h"

// The caret and the selection are reached only through these few calls, so that the history
// does not care where they live.
namespace {

TCaretPlace CurrentCaret(const TDocument& doc, bool locatedLine) {
  if (!ViewOf(doc)) return {};
  const TTextPosition& c = doc.Caret;
  return {c.Par, c.Pos, locatedLine ? c.Line : c.LineHint};
}

TSelectionEnds CurrentSelection(const TDocument& doc) {
  if (!ViewOf(doc)) return {};
  const TTextRange& s = doc.Selection;
  return {s.Start.Par, s.Start.Pos, s.End.Par, s.End.Pos};
}

bool SelectionDiffers(const TDocument& doc, const TDocUpdateInfo& u) {
  const TSelectionEnds s = CurrentSelection(doc);
  // An empty selection has no highlight to paint, wherever it moves.
  if (s.StartPar == s.EndPar && s.StartPos == s.EndPos && u.SelStartPar == u.SelEndPar && u.SelStartPos == u.SelEndPos)
    return false;
  return s.StartPar != u.SelStartPar || s.StartPos != u.SelStartPos || s.EndPar != u.SelEndPar ||
         s.EndPos != u.SelEndPos;
}

// The part of a selection in the paragraphs before Par.
TTextRange SelectionBefore(const TDocument& doc, TTextRange r, int32_t par) {
  if (r.IsEmpty() || r.Start.Par >= par) return {};
  if (r.End.Par >= par) {
    r.End = TTextPosition{};
    r.End.Par = par - 1;
    r.End.Pos = doc.GetParagraph(par - 1)->PlainText.GetLength();
  }
  return r;
}

// Sets the selection without painting; the caller repaints what changed.
void SetSelectionQuietly(TDocument& doc, const TDocUpdateInfo& u) {
  TDocumentView* v = ViewOf(doc);
  if (!v || !u.HasSelection()) return;
  auto clampPos = [&](int32_t par, int32_t pos) {
    TTextPosition p;
    p.Par = std::clamp(par, 0, doc.GetParagraphCount() - 1);
    p.Pos = std::clamp(pos, 0, std::max(0, doc.GetParagraph(p.Par)->PlainText.GetLength() - 1));
    p.LineHint = 0;
    v->LocatePosition(p, false);
    return p;
  };
  doc.Selection.Start = clampPos(u.SelStartPar, u.SelStartPos);
  doc.Selection.End = clampPos(u.SelEndPar, u.SelEndPos);
}

// The caret at the update's place, located on its line (pagination may have moved it).
TTextPosition LocateUpdateCaret(TDocument& doc, TDocumentView& v, const TDocUpdateInfo& u) {
  TTextPosition p;
  p.Par = std::clamp(u.CaretPar, 0, doc.GetParagraphCount() - 1);
  p.Pos = std::clamp(u.CaretPos, 0, std::max(0, doc.GetParagraph(p.Par)->PlainText.GetLength() - 1));
  p.LineHint = u.CaretLine;
  TStateGuard guard(doc);
  guard.Include(dsDeferViewRepaint);
  v.LocatePosition(p, false);
  return p;
}

bool GroupUndoOption() { return OptionsHolder ? OptionsHolder->Options.Edit.GroupUndo : true; }

}  // namespace

// --- TOperation

TOperation::TOperation(TDocument& doc, int32_t nameCode) : Document(doc), NameCode(nameCode) {
  SelectionBefore = CurrentSelection(doc);
  CaretBefore = CurrentCaret(doc, false);
}

TOperation::~TOperation() {
  // Later steps may refer to what earlier ones made: they go first.
  while (!Rest_.empty()) Rest_.pop_back();
  First_.reset();
}

void TOperation::AddSubOperation(std::unique_ptr<TSubOperation> step) {
  if (!step) return;
  if (!First_)
    First_ = std::move(step);
  else
    Rest_.push_back(std::move(step));
}

bool TOperation::IsTypingOperation() const {
  return First_ && Rest_.empty() && (First_->GetTypingFlags() & tfSingleChar) != 0;
}

bool TOperation::IsTypedSpace() const { return IsTypingOperation() && (First_->GetTypingFlags() & tfSpace) != 0; }

int32_t TOperation::GetMemorySize() const {
  int64_t size = int64_t(sizeof(TOperation)) + int64_t(Rest_.capacity() * sizeof(Rest_[0]));
  if (First_) size += First_->GetMemorySize();
  for (const auto& s : Rest_) size += s->GetMemorySize();
  return int32_t(std::min<int64_t>(size, INT32_MAX));
}

// Where an undone or redone operation leaves the selection and the caret.
static void PlaceAfterChange(TDocUpdateInfo& update, const TSelectionEnds& selection, const TCaretPlace& caret) {
  update.SelStartPar = selection.StartPar;
  update.SelStartPos = selection.StartPos;
  update.SelEndPar = selection.EndPar;
  update.SelEndPos = selection.EndPos;
  update.CaretPar = caret.Par;
  update.CaretPos = caret.Pos;
  update.CaretLine = caret.Line;
}

// An operation of many text steps (a Replace All) lays out each paragraph it changes once, after
// the last step: its steps read no lines, which stay stale until then.
TParReformatingManager* TOperation::BatchedLayout() const {
  const int32_t n = GetSubOperationCount();
  if (n < 2) return nullptr;
  for (int32_t i = 0; i < n; ++i)
    if (!dynamic_cast<const TInsertDeleteOperation*>(GetSubOperation(i))) return nullptr;
  return Document.ReformatingManager();
}

void TOperation::Undo(TDocUpdateInfo& update) {
  update = EmptyDocUpdateInfo;
  {
    const TLayoutBatch batch(BatchedLayout(), update);
    for (int32_t i = GetSubOperationCount(); i-- > 0;) {
      TDocUpdateInfo part = EmptyDocUpdateInfo;
      GetSubOperation(i)->Undo(part);
      MergeUpdateInfo(update, part);
    }
  }
  PlaceAfterChange(update, SelectionBefore, CaretBefore);
}

void TOperation::Redo(TDocUpdateInfo& update) {
  update = EmptyDocUpdateInfo;
  {
    const TLayoutBatch batch(BatchedLayout(), update);
    for (int32_t i = 0, n = GetSubOperationCount(); i < n; ++i) {
      TDocUpdateInfo part = EmptyDocUpdateInfo;
      GetSubOperation(i)->Redo(part);
      MergeUpdateInfo(update, part);
    }
  }
  PlaceAfterChange(update, SelectionAfter, CaretAfter);
}

// --- TOperationManager

TOperationManager::TOperationManager(TDocument& doc) : GroupUndo(GroupUndoOption), Doc_(doc) {}

TOperationManager::~TOperationManager() {
  // Newest first: an undone step may hold objects an older one refers to.
  while (!Operations_.empty()) Operations_.pop_back();
}

void TOperationManager::FreeFrom(int32_t index) {
  while (GetCount() > index) {
    MemoryUsed_ -= Operations_.back()->GetMemorySize();
    Operations_.pop_back();
  }
}

void TOperationManager::AddOperation(std::unique_ptr<TOperation> op) {
  if (!op || op->IsEmpty()) return;
  Doc_.SetModified(true);
  op->SelectionAfter = CurrentSelection(Doc_);
  op->CaretAfter = CurrentCaret(Doc_, true);
  ClearRedoHistory();
  const int32_t size = op->GetMemorySize();
  while (!Operations_.empty() && int64_t(MemoryUsed_) + size > MemoryCap) {
    MemoryUsed_ -= Operations_.front()->GetMemorySize();
    Operations_.pop_front();
    --Current_;
    // The state before the evicted operation can no longer be reached.
    for (int32_t* marker : {&SavedIndex_, &AutosavedIndex_})
      if (*marker != ValueNotSet) *marker = *marker <= -1 ? ValueNotSet : *marker - 1;
  }
  Operations_.push_back(std::move(op));
  MemoryUsed_ += size;
  ++Current_;
  Doc_.SetState(dsChangedSinceAutosave, true);
  RefreshUI();
}

void TOperationManager::RunOperation(int32_t index, TDirection dir, TDocUpdateInfo& update) {
  TOperation& op = *Operations_[size_t(index)];
  MemoryUsed_ -= op.GetMemorySize();
  TDocUpdateInfo part = EmptyDocUpdateInfo;
  try {
    dir == TDirection::Undo ? op.Undo(part) : op.Redo(part);
  } catch (...) {
    MemoryUsed_ += op.GetMemorySize();
    throw;
  }
  MemoryUsed_ += op.GetMemorySize();
  MergeUpdateInfo(update, part);
}

// Typed characters group while they stay next to each other in one paragraph. Done is the
// operation just undone or redone, Other its neighbour in that direction; a typed space ends a
// group unless it is the first operation of the call.
bool TOperationManager::GroupsWith(const TOperation& done, const TOperation& other, bool doneFirst) const {
  if (!GroupUndo || !GroupUndo()) return false;
  if (!done.IsTypingOperation() || !other.IsTypingOperation()) return false;
  if (done.IsTypedSpace() && !doneFirst) return false;
  return done.CaretBefore.Par == other.CaretBefore.Par && std::abs(done.CaretBefore.Pos - other.CaretBefore.Pos) < 2;
}

void TOperationManager::FinishUndoRedo(bool apply) {
  Doc_.SetState(dsTypingScroll, false);
  Doc_.SetState(dsUndoRedo, false);
  if (apply) Doc_.SetModified(Current_ != SavedIndex_);
  Doc_.SetState(dsChangedSinceAutosave, Current_ != AutosavedIndex_);
  if (apply) RefreshUI();
}

namespace {
struct TUpdateScope {
  TDocument& Doc;
  explicit TUpdateScope(TDocument& d) : Doc(d) { Doc.BeginUpdate(); }
  ~TUpdateScope() {
    Doc.SetState(dsUndoRedo, false);
    Doc.SetState(dsTypingScroll, false);
    Doc.EndUpdate();
  }
};
}  // namespace

void TOperationManager::Undo(bool apply, TDocUpdateInfo& update) {
  TUpdateScope scope(Doc_);
  Doc_.SetState(dsUndoRedo, true);
  update = EmptyDocUpdateInfo;
  int32_t undone = 0;
  const TOperation* single = nullptr;
  while (Current_ >= 0) {
    const TOperation& op = *Operations_[size_t(Current_)];
    RunOperation(Current_, TDirection::Undo, update);
    --Current_;
    single = ++undone == 1 ? &op : nullptr;
    if (Current_ < 0) break;
    if (GroupsWith(op, *Operations_[size_t(Current_)], undone == 1)) continue;
    if (op.JoinedToPrevious) continue;
    break;
  }
  if (single && single->IsTypingOperation()) Doc_.SetState(dsTypingScroll, true);
  if (apply) ApplyUpdate(update);
  FinishUndoRedo(apply);
}

void TOperationManager::Undo() {
  TDocUpdateInfo update;
  Undo(true, update);
}

void TOperationManager::Redo() {
  TUpdateScope scope(Doc_);
  Doc_.SetState(dsUndoRedo, true);
  TDocUpdateInfo update = EmptyDocUpdateInfo;
  int32_t redone = 0;
  const TOperation* single = nullptr;
  while (Current_ + 1 < GetCount()) {
    const TOperation& op = *Operations_[size_t(Current_ + 1)];
    RunOperation(Current_ + 1, TDirection::Redo, update);
    ++Current_;
    single = ++redone == 1 ? &op : nullptr;
    if (Current_ + 1 >= GetCount()) break;
    const TOperation& next = *Operations_[size_t(Current_ + 1)];
    // The mirror of Undo, with the same test on the operation just redone: a group ends after a
    // typed space that is not its first operation ('ab ', then 'cd').
    if (GroupsWith(op, next, redone == 1)) continue;
    if (next.JoinedToPrevious) continue;
    break;
  }
  if (single && single->IsTypingOperation()) Doc_.SetState(dsTypingScroll, true);
  ApplyUpdate(update);
  FinishUndoRedo(true);
}

void TOperationManager::UndoAll() {
  TUpdateScope scope(Doc_);
  Doc_.SetState(dsUndoRedo, true);
  TDocUpdateInfo update = EmptyDocUpdateInfo;
  for (; Current_ >= 0; --Current_) RunOperation(Current_, TDirection::Undo, update);
  ApplyUpdate(update);
  FinishUndoRedo(true);
}

void TOperationManager::RedoAll() {
  TUpdateScope scope(Doc_);
  Doc_.SetState(dsUndoRedo, true);
  TDocUpdateInfo update = EmptyDocUpdateInfo;
  for (; Current_ + 1 < GetCount(); ++Current_) RunOperation(Current_ + 1, TDirection::Redo, update);
  ApplyUpdate(update);
  FinishUndoRedo(true);
}

void TOperationManager::ClearUndoHistory() {
  const int32_t old = Current_;
  for (int32_t i = 0; i <= old; ++i) {
    MemoryUsed_ -= Operations_.front()->GetMemorySize();
    Operations_.pop_front();
  }
  Current_ = -1;
  for (int32_t* marker : {&SavedIndex_, &AutosavedIndex_})
    *marker = (*marker != ValueNotSet && *marker >= old) ? *marker - (old + 1) : ValueNotSet;
}

void TOperationManager::ClearRedoHistory() {
  FreeFrom(Current_ + 1);
  for (int32_t* marker : {&SavedIndex_, &AutosavedIndex_})
    if (*marker != ValueNotSet && *marker > Current_) *marker = ValueNotSet;
}

void TOperationManager::MarkSaved() {
  SavedIndex_ = Current_;
  Doc_.SetModified(false);
}

void TOperationManager::MarkAutosaved() {
  AutosavedIndex_ = Current_;
  Doc_.SetState(dsChangedSinceAutosave, false);
}

void TOperationManager::MarkRestoredFromSafeCopy() {
  SavedIndex_ = ValueNotSet;
  Doc_.SetModified(true);
  MarkAutosaved();
}

void TOperationManager::QueueLineRepaint(int32_t par, int32_t line) {
  // A short list is searched (a keystroke queues one line and must not allocate); a set beside
  // the list takes over once it grows: a replace-all queues lines by the thousand.
  constexpr size_t ListedOnly = 32;
  auto key = [](int32_t p, int32_t l) { return (uint64_t(uint32_t(p)) << 32) | uint32_t(l); };
  if (RepaintLines_.size() < ListedOnly) {
    for (const TParLineRepaintInfo& l : RepaintLines_)
      if (l.Par == par && l.Line == line) return;
    RepaintLines_.push_back({par, line});
    return;
  }
  if (RepaintLineSet_.empty())
    for (const TParLineRepaintInfo& l : RepaintLines_) RepaintLineSet_.insert(key(l.Par, l.Line));
  if (RepaintLineSet_.insert(key(par, line)).second) RepaintLines_.push_back({par, line});
}

void TOperationManager::DropLineRepaintsFrom(int32_t par) {
  std::erase_if(RepaintLines_, [par](const TParLineRepaintInfo& i) { return i.Par >= par; });
  if (!RepaintLineSet_.empty()) RepaintLineSet_.clear();  // made again from the list when needed
}

void TOperationManager::ApplyUpdate(TDocUpdateInfo& update) {
  // Repagination may show its progress in the status bar.
  const TKeptStatusBar statusBar;
  TDocumentView* view = ViewOf(Doc_);
  TTextPosition caret;
  {
  TStateGuard guard(Doc_);
  Doc_.SetState(dsPaginationPending, true);
  guard.Exclude(dsCaretTracking).Include(dsFreezeScroll).Include(dsKeepCaretShape);
  if (update.FullRepaint)
    if (TParReformatingManager* q = Doc_.ReformatingManager()) q->Clear();

  int32_t firstVisible = 0, lastVisible = 0, scrolledBy = 0;
  TPoint scrollBefore;
  // The buffer is kept between calls so that a keystroke does not allocate; taken, not shared, in
  // case a paint ever leads back here.
  std::vector<TRect> rectsBefore;
  rectsBefore.swap(PageRectsBefore_);
  rectsBefore.clear();
  const int32_t viewPagesBefore = Doc_.ViewPageCount;
  if (view) {
    view->UpdateRegion.Reset(view->TextArea());
    scrollBefore = view->ScrollPos;
    firstVisible = view->GetFirstVisiblePage();
    lastVisible = std::min(view->GetLastVisiblePage(), std::max(0, Doc_.GetPageCount() - 1));
    for (int32_t i = firstVisible; i <= lastVisible; ++i) rectsBefore.push_back(view->GetPageRect(i));
  }

  if (update.Repaginates()) {
    // The page is clamped to the pages there are: a step may have asked before others freed some.
    const int32_t pages = Doc_.GetPageCount();
    const int32_t from = std::clamp(update.RepaginateFromPage == ValueNotSet ? 0 : update.RepaginateFromPage, 0,
                                    std::max(0, pages - 1));
    // Paginate itself goes back to the page before, where the paragraph may now partly fit.
    Paginate(Doc_, from, std::max(from, lastVisible), from);
    DropLineRepaintsFrom(update.RepaginateFromPar);
  } else if (update.FullRepaint) {
    Paginate(Doc_, 0, lastVisible, 0);
  }

  if (view) {
    caret = LocateUpdateCaret(Doc_, *view, update);
    Doc_.Caret = caret;
    view->UpdateCaretCoordinates();
    view->ScrollCaretIntoView(Doc_.HasState(dsTypingScroll) ? TScrollMode::Typing : TScrollMode::Minimal);
    // A short vertical scroll (typing past the bottom line) moves the pixels that stay and paints
    // only the strip uncovered, as scrolling by the scroll bar does; any other scroll paints anew.
    const int32_t dy = view->ScrollPos.Y - scrollBefore.Y;
    if (view->ScrollPos.X != scrollBefore.X || dy != 0) {
      const bool shortScroll = view->ScrollPos.X == scrollBefore.X &&
                               int64_t(std::abs(dy)) * 100 < int64_t(view->ClientHeight()) * 85;
      if (!update.FullRepaint && shortScroll && view->Host() && view->Host()->WindowCanvas())
        scrolledBy = dy;
      else
        update.FullRepaint = 1;
    }
  }
  if (scrolledBy != 0) {
    if (view->Host()->HasFocus()) view->Host()->ShowCaret(false);
    view->Host()->ScrollContent(0, -scrolledBy);
  }

  // The highlight on the screen before the update: a changed selection repaints the lines it left
  // or reached.
  const TTextRange selectionBefore = Doc_.Selection;
  bool paintedWhole = false;
  auto repaintWhole = [&] {
    view->RepaintView();
    paintedWhole = true;
  };
  if (view && update.FullRepaint) {
    SetSelectionQuietly(Doc_, update);
    repaintWhole();
  } else if (view) {
    const bool selChanges = update.HasSelection() && SelectionDiffers(Doc_, update);
    if (!update.Repaginates()) {
      if (update.HasSelection()) SetSelectionQuietly(Doc_, update);
      for (const TParLineRepaintInfo& l : RepaintLines_) {
        TTextPosition p;
        p.Par = l.Par;
        p.Line = l.Line;
        view->RepaintLine(p);
      }
      if (selChanges) {
        // Text changed in place moves the old selection's places by a character or so: both
        // selections are painted whole then; otherwise only the lines whose highlight changed.
        if (RepaintLines_.empty()) {
          Doc_.RepaintHighlightChange(selectionBefore, Doc_.Selection);
        } else {
          Doc_.RepaintRange(selectionBefore);
          Doc_.RepaintRange(Doc_.Selection);
        }
      }
    } else {
      const int32_t last = view->GetLastVisiblePage();
      if (last >= Doc_.GetPageCount() && !Doc_.HasState(dsPaginationSuspended)) {
        const int32_t n = Doc_.GetPageCount();
        Paginate(Doc_, n, last, n);
      }
      if (update.HasSelection()) SetSelectionQuietly(Doc_, update);
      bool same = Doc_.ViewPageCount == viewPagesBefore && view->ScrollPos.X == scrollBefore.X &&
                  view->ScrollPos.Y == scrollBefore.Y + scrolledBy && view->GetFirstVisiblePage() == firstVisible;
      for (int32_t i = firstVisible; same && i < firstVisible + int32_t(rectsBefore.size()); ++i) {
        const TRect r = view->GetPageRect(i), o = rectsBefore[size_t(i - firstVisible)];
        same = r.Left == o.Left && r.Top == o.Top && r.Right == o.Right && r.Bottom == o.Bottom;
      }
      if (same) {
        int32_t m = update.RepaginateFromPage == ValueNotSet ? 0 : update.RepaginateFromPage;
        const TParagraph& p = *Doc_.GetParagraph(std::min(update.RepaginateFromPar, Doc_.GetParagraphCount() - 1));
        if (p.HasPlacedLines()) m = std::min(m, p.GetLine(0)->Page->Index);
        // The pages from the changed paragraph on are painted whole below; above it only the
        // lines whose highlight changed, where the text and so the old places are as they were.
        if (selChanges) {
          const int32_t from = std::clamp(update.RepaginateFromPar, 0, Doc_.GetParagraphCount());
          Doc_.RepaintHighlightChange(SelectionBefore(Doc_, selectionBefore, from),
                                      SelectionBefore(Doc_, Doc_.Selection, from));
        }
        RepaintQueuedPages(m, std::min(view->GetLastVisiblePage(), Doc_.GetPageCount() - 1), update.RepaginateFromPar);
      } else {
        repaintWhole();
      }
    }
    // The strip the scroll uncovered: the window paints what waits, as after a scroll-bar click.
    if (scrolledBy != 0 && !paintedWhole) view->Host()->UpdateNow();
  }

  PageRectsBefore_.swap(rectsBefore);
  }  // the three states are back as they were
  if (view) view->MoveCaretTo(caret, TCaretMoveFlags::None);
  Doc_.SetState(dsKeepCaretFormat, false);
  RepaintLines_.clear();
  if (!RepaintLineSet_.empty()) RepaintLineSet_.clear();  // clear() wipes every bucket
  RefreshUI();
}

void TOperationManager::RepaintQueuedPages(int32_t firstPage, int32_t lastPage, int32_t fromPar) {
  TDocumentView* view = ViewOf(Doc_);
  if (!view || !view->Host() || firstPage > lastPage) return;
  TRegion region;
  for (int32_t i = std::max(0, firstPage); i <= lastPage && i < Doc_.GetPageCount(); ++i) {
    const TPage& page = *GetPage(Doc_, i);
    TRect r = view->PageRectInWindow(page);
    if (i == firstPage) {
      // From the line before the paragraph's first line on this page, which may have moved up.
      int32_t top = Doc_.GetPageParams().LayoutMarginTop;
      for (const TPageSlice& s : page.Slices) {
        if (s.Paragraph->Index < fromPar) {
          const TParLine* l = s.Paragraph->IsLaidOut() && s.LastLine < s.Paragraph->GetLineCount()
                                  ? s.Paragraph->GetLine(s.LastLine) : nullptr;
          if (l) top = l->Top;
        }
      }
      r.Top = std::max(r.Top, r.Top + Doc_.ZoomY(top));
    }
    region.Add(IntersectRects(r, view->TextArea()));
  }
  if (region.IsEmpty()) return;
  ICanvas* dc = view->Host()->WindowCanvas();
  if (!dc) {
    view->Host()->InvalidateAll();
    return;
  }
  const bool caretShown = view->Host()->HasFocus();
  if (caretShown) view->Host()->ShowCaret(false);
  view->UpdateRegion = region;
  view->PaintView(*dc);
  view->Host()->RepaintNow(region.Bounds());
  if (caretShown) view->Host()->ShowCaret(true);
}
