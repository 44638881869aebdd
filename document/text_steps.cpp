/*
 * Provides two undo steps that reorder paragraphs or change an object's geometry, and the routines
 * that create them. SortParagraphs and FormatPicture build a step, run it once through Redo, merge
 * its update into the caller's, set the caret or selection, and attach the step to the operation
 * through Keep. After the first run, a sort step replays its recorded exchanges instead of sorting
 * again; the geometry step swaps the object's values with the saved ones on every run. Either
 * routine may return early without attaching anything, and the sort step is attached only when it
 * moved a paragraph.
 */
#include "document/text_steps.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/collation.h"
#include "foundation/dialog_services.h"
#include "foundation/languages.h"
#include "foundation/messages.h"
#include "document/block_ops.h"
#include "document/doc_objects.h"
#include "document/document.h"
#include "document/format_ops.h"
#include "document/paragraph.h"
#include "document/reformat_queue.h"
#include "document/selection.h"

namespace {

// Views the paragraph's plain bytes without copying them; the view is valid only while that text
// stays unchanged.
std::string_view PlainOf(const TParagraph& p) {
  return {reinterpret_cast<const char*>(p.PlainText.Bytes()), size_t(p.PlainText.GetLength())};
}

}  // namespace

int CompareParagraphTexts(const TParagraph& a, const TParagraph& b) {
  const std::string_view ta = PlainOf(a), tb = PlainOf(b);
  if (const int r = CompareTextsForSort(ta, tb, SystemCodePage)) return r;
  if (ta.size() != tb.size()) return ta.size() < tb.size() ? -1 : 1;
  // The compare result is reduced to -1, 0 or 1, because string_view::compare promises only its
  // sign.
  const int r = ta.compare(tb);
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}

// --- TSortParsOperation

TSortParsOperation::TSortParsOperation(TDocument& doc, int32_t first, int32_t last, bool descending)
    : TSelfInvertingOperation(doc), First(first), Last(last), Descending(descending) {}

// Four bytes for each recorded index in Swaps.
int32_t TSortParsOperation::GetMemorySize() const { return int32_t(sizeof(*this)) + 4 * Swaps.GetCount(); }

void TSortParsOperation::Exchange(int32_t a, int32_t b) {
  TQuickList& list = Document.ParagraphList();
  list.Exchange(a, b);
  // Each paragraph's Index is set to its new slot, so Index keeps matching its place in the list.
  list.Get<TParagraph>(a)->Index = a;
  list.Get<TParagraph>(b)->Index = b;
}

void TSortParsOperation::Run(TDocUpdateInfo& update) {
  TDocument& doc = Document;
  // Queued indices would name other paragraphs afterwards; the queued ones are laid out again by
  // the full pagination that follows.
  if (TParReformatingManager* q = doc.ReformatingManager()) q->Clear();
  const int32_t count = doc.GetParagraphCount();
  if (!Done) {
    // The range is clamped again against the paragraph count at the time of the run.
    const int32_t first = std::max(0, First), last = std::min(Last, count - 1);
    TQuickList& list = doc.ParagraphList();
    // Paragraphs of equal text keep their order (they may differ in format): the place each one
    // started from decides between them, which makes the order total and the sort stable.
    std::vector<int32_t> origin(size_t(std::max(0, last - first + 1)));
    // origin[k] is the starting index of the paragraph that now sits at first + k; the swap
    // callback keeps it current.
    for (size_t k = 0; k < origin.size(); ++k) origin[k] = first + int32_t(k);
    QuickSortIndexed(
        first, last,
        [&](int32_t i, int32_t j) {
          const int r = CompareParagraphTexts(*list.Get<TParagraph>(i), *list.Get<TParagraph>(j));
          // Descending negates only the text order, so equal texts keep their starting order in
          // both directions.
          if (r != 0) return Descending ? -r : r;
          const int32_t oi = origin[size_t(i - first)], oj = origin[size_t(j - first)];
          // Example: equal texts that started at 3 and 5 compare by 3 < 5, so the paragraph from 3
          // stays first.
          return oi < oj ? -1 : oi > oj ? 1 : 0;
        },
        [&](int32_t i, int32_t j) {
          std::swap(origin[size_t(i - first)], origin[size_t(j - first)]);
          Exchange(i, j);
          // Each exchange is recorded as a pair of indices in the order it was made.
          Swaps.AddValue(i);
          Swaps.AddValue(j);
          const int32_t lower = std::min(i, j);
          if (FirstChanged == ValueNotSet || lower < FirstChanged) FirstChanged = lower;
        });
    Done = true;
  } else {
    // Later runs replay the pairs in list order. A pair naming a paragraph beyond the current
    // count is skipped, and the k + 1 test ignores an unpaired last value.
    for (int32_t k = 0; k + 1 < Swaps.GetCount(); k += 2) {
      const int32_t a = int32_t(Swaps.GetValue(k)), b = int32_t(Swaps.GetValue(k + 1));
      if (a >= 0 && b >= 0 && a < count && b < count) Exchange(a, b);
    }
  }
  // Replaying the exchanges backwards undoes the permutation.
  for (int32_t i = 0, j = Swaps.GetCount() - 1; i < j; ++i, --j) {
    const TListSlot v = Swaps.GetValue(i);
    Swaps.SetValue(i, Swaps.GetValue(j));
    Swaps.SetValue(j, v);
  }
  // FirstChanged stays set once anything moved, so every later run repaints fully as well.
  if (FirstChanged != ValueNotSet) update.FullRepaint = 1;
}

// --- TFormatObjectOperation

TFormatObjectOperation::TFormatObjectOperation(TDocument& doc, int32_t objectId, int32_t paragraph,
                                               const TObjectGeometry& geometry)
    : TSelfInvertingOperation(doc), ObjectId(objectId), Saved(geometry), Paragraph(paragraph) {}

void TFormatObjectOperation::Run(TDocUpdateInfo& update) {
  TDocument& doc = Document;
  TDocObject* o = doc.GetObjectManager().Find(ObjectId);
  // With no such object the step changes nothing and Saved stays as it was.
  if (!o) return;
  const TObjectGeometry now{o->Width, o->Height, o->ScaleX, o->ScaleY};
  o->Width = Saved.Width;
  o->Height = Saved.Height;
  o->ScaleX = Saved.ScaleX;
  o->ScaleY = Saved.ScaleY;
  // The values just replaced become the saved ones, so the next run restores them.
  Saved = now;
  // The geometry is changed even when the paragraph index is out of range; only the relayout is
  // skipped.
  if (Paragraph < 0 || Paragraph >= doc.GetParagraphCount()) return;
  TParagraph& p = *doc.GetParagraph(Paragraph);
  if (TParReformatingManager* q = doc.ReformatingManager()) {
    q->ReformatParagraph(Paragraph, 0, update);
    // The paragraph is reformatted at once, so it is removed from the queue to keep it from being
    // laid out again.
    q->Unqueue(Paragraph);
  } else {
    SetRepaginateFrom(doc, update, Paragraph);
    p.Reformat(TReformatMode::DropLines);
  }
}

// --- The routines

namespace {

void Keep(TOperation* op, std::unique_ptr<TSubOperation> step) {
  // Without an operation the step is destroyed here, and the change it already made stays with no
  // undo.
  if (op) op->AddSubOperation(std::move(step));
}

}  // namespace

void FormatPicture(TDocument& doc, TParPoint at, const TObjectGeometry& geometry, TDocUpdateInfo& update,
                   TOperation* op) {
  TDocObject* o = doc.GetObjectAt(at.Par, at.Pos);
  if (!o) return;
  // An unchanged geometry records nothing.
  if (TObjectGeometry{o->Width, o->Height, o->ScaleX, o->ScaleY} == geometry) return;
  auto step = std::make_unique<TFormatObjectOperation>(doc, o->Id, at.Par, geometry);
  TDocUpdateInfo part = EmptyDocUpdateInfo;
  step->Redo(part);
  MergeUpdateInfo(update, part);
  update.CaretPar = at.Par;
  update.CaretPos = at.Pos;
  // The caret is placed at the picture, on the first line of its paragraph.
  update.CaretLine = 0;
  Keep(op, std::move(step));
}

void SortParagraphs(TDocument& doc, int32_t first, int32_t last, bool descending, TDocUpdateInfo& update,
                    TOperation* op) {
  const int32_t count = doc.GetParagraphCount();
  if (first > last) std::swap(first, last);
  first = std::clamp(first, 0, count - 1);
  // Reversed bounds are swapped and then clamped: first 7, last 2 with 5 paragraphs gives 2..4.
  // Bounds that clamp to one paragraph end up in the message below.
  last = std::clamp(last, 0, count - 1);
  if (first == last) {
    ShowMsgBoxLines(msgOperationCanOnlyBeAppliedTo2680, {LoadMsg(msgSortParagraphs)}, TMsgKind::Information);
    return;
  }
  auto step = std::make_unique<TSortParsOperation>(doc, first, last, descending);
  TDocUpdateInfo part = EmptyDocUpdateInfo;
  step->Redo(part);
  MergeUpdateInfo(update, part);
  // The caret keeps its paragraph, clamped to the count, and moves to its start.
  update.CaretPar = std::clamp(doc.Caret.Par, 0, count - 1);
  update.CaretPos = 0;
  update.CaretLine = 0;
  update.SelStartPar = first;
  update.SelStartPos = 0;
  update.SelEndPar = last;
  // The selection covers the whole sorted range and ends at the last paragraph's length, after its
  // mark.
  update.SelEndPos = doc.GetParagraph(last)->PlainText.GetLength();
  // Paragraphs already in order: nothing changed, so nothing is recorded.
  if (step->FirstChanged != ValueNotSet) Keep(op, std::move(step));
}
