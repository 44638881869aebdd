/*
 * Installs a new style list in a document as one undoable step and re-styles the paragraphs the
 * change affects. MapStyles decides, for each old style index, where it lands in the new list and
 * whether its paragraphs take the new definition. FirstRun walks the paragraphs in runs with the
 * same mapping and applies each run through ApplyStyle into a nested operation. Exchange swaps the
 * document's list with the one held in Info, so one swap serves both directions and Info always
 * holds the list not in use. The first Redo does the full re-styling, and later Redo calls replay
 * the nested operation after the swap.
 */
#include "document/style_steps.h"

#include <algorithm>
#include <stdexcept>

#include "document/document.h"
#include "document/format_ops.h"
#include "document/paragraph.h"

// Each entry of the two index lists counts four bytes, and the carried list adds its own estimate;
// the sum is built in 64 bits and capped at INT32_MAX, so 3 deleted and 2 changed indices add 20
// bytes to the struct size.
int32_t GetStyleListInfoSize(const TFormatStyleListInfo& info) {
  int64_t size = int64_t(sizeof(TFormatStyleListInfo)) +
                 4 * int64_t(info.DeletedStyles.size() + info.ChangedStyles.size());
  if (info.NewStyleList) size += info.NewStyleList->GetMemorySize();
  return int32_t(std::min<int64_t>(size, INT32_MAX));
}

// Made on first call and shared by every caller; ToolbarsStale is called only when it is set.
TStyleServices& StyleServices() {
  static TStyleServices services;
  return services;
}

TStyleMapping MapStyles(const TStyleList& oldList, const TStyleList& newList, const std::vector<int32_t>& deleted,
                        const std::vector<int32_t>& changed) {
  const int32_t n = oldList.GetCount();
  enum : uint8_t { Kept, Deleted, Changed };
  // Deleted wins over changed: the deleted loop runs second, so an index in both lists ends up
  // Deleted. Indices outside the old list are ignored.
  std::vector<uint8_t> mark(size_t(n), Kept);
  for (int32_t i : changed)
    if (i >= 0 && i < n) mark[size_t(i)] = Changed;
  for (int32_t i : deleted)
    if (i >= 0 && i < n) mark[size_t(i)] = Deleted;

  TStyleMapping m;
  m.NewIndex.resize(size_t(n));
  m.Restyle.assign(size_t(n), 0);
  int32_t gone = 0;
  // A kept style's new index is its old one less the deletions before it: with style 1 of 4
  // deleted, old 0, 2 and 3 go to 0, 1 and 2.
  for (int32_t i = 0; i < n; ++i) {
    m.NewIndex[size_t(i)] = i - gone;
    if (mark[size_t(i)] == Deleted) ++gone;
    if (mark[size_t(i)] != Kept) m.Restyle[size_t(i)] = 1;
  }
  // A deleted style's ancestor may come after it in the list: every survivor has its place first.
  for (int32_t i = 0; i < n; ++i) {
    if (mark[size_t(i)] != Deleted) continue;
    // The display name is matched case-insensitively in the new list; the ancestors come from the
    // old list, parent first.
    int32_t to = newList.FindByDisplayName(oldList.GetStyle(i)->DisplayName);
    if (to < 0)
      for (int32_t a : oldList.GetAncestors(i))
        if (mark[size_t(a)] != Deleted) {
          to = m.NewIndex[size_t(a)];
          break;
        }
    m.NewIndex[size_t(i)] = to < 0 ? 0 : to;
  }
  // Lists that do not agree with the indices given must still leave every paragraph a style.
  const int32_t count = newList.GetCount();
  // An index past the end of the new list, as when a removed style is missing from DeletedStyles,
  // falls back to 0 and forces a re-style.
  for (int32_t i = 0; i < n; ++i)
    if (m.NewIndex[size_t(i)] >= count) {
      m.NewIndex[size_t(i)] = 0;
      m.Restyle[size_t(i)] = 1;
    }
  return m;
}

TFormatStyleListOperation::TFormatStyleListOperation(TDocument& doc, std::shared_ptr<TFormatStyleListInfo> info)
    : TSubOperation(doc), Info(std::move(info)) {
  // Throws before anything is stored, so a step without a list is never built.
  if (!Info || !Info->NewStyleList) throw std::invalid_argument("a style-list change without a style list");
}

TFormatStyleListOperation::~TFormatStyleListOperation() = default;

int32_t TFormatStyleListOperation::GetMemorySize() const {
  // Nested is counted only once it exists, which is after the first Redo.
  int64_t size = int64_t(sizeof(*this)) + GetStyleListInfoSize(*Info);
  if (Nested) size += Nested->GetMemorySize();
  return int32_t(std::min<int64_t>(size, INT32_MAX));
}

void TFormatStyleListOperation::Exchange() {
  Document.GetStyleList().Exchange(*Info->NewStyleList);
  if (const auto& stale = StyleServices().ToolbarsStale) stale(Document);
}

// This is the reverse of Redo: the paragraphs are restored while the new list is still in place,
// and then the old list comes back.
void TFormatStyleListOperation::Undo(TDocUpdateInfo& update) {
  if (Nested) {
    TDocUpdateInfo part = EmptyDocUpdateInfo;
    Nested->Undo(part);
    MergeUpdateInfo(update, part);
  }
  Exchange();
}

void TFormatStyleListOperation::Redo(TDocUpdateInfo& update) {
  Exchange();
  // Before the first run Nested is null; FirstRun builds it and sets Done.
  if (!Done) return FirstRun(update);
  TDocUpdateInfo part = EmptyDocUpdateInfo;
  Nested->Redo(part);
  MergeUpdateInfo(update, part);
}

void TFormatStyleListOperation::FirstRun(TDocUpdateInfo& update) {
  TDocument& doc = Document;
  // Exchange in Redo has just moved the old list into Info, so old indices are read here and new
  // ones in the document.
  const TStyleList& oldList = *Info->NewStyleList;  // the document's list until a moment ago
  const TStyleMapping map = MapStyles(oldList, doc.GetStyleList(), Info->DeletedStyles, Info->ChangedStyles);
  Nested = std::make_unique<TOperation>(doc, 0);
  try {
    // Runs of paragraphs that go to the same style the same way. A paragraph whose style the old
    // list does not have is left as it is.
    const int32_t oldCount = oldList.GetCount();
    const int32_t pars = doc.GetParagraphCount();
    int32_t runStart = -1, runIndex = 0;
    bool runRestyle = false, runMoves = false;
    // Applies a run that changes something, from the start of its first paragraph to the end of
    // its last, then clears the run; a run whose style neither moves nor is re-styled is skipped.
    auto flush = [&](int32_t runEnd) {
      if (runStart < 0) return;
      if (runRestyle || runMoves) {
        const TTextRange r{{runStart, 0}, {runEnd, doc.GetParagraph(runEnd)->PlainText.GetLength()}};
        TDocUpdateInfo part = EmptyDocUpdateInfo;
        ApplyStyle(doc, r, runIndex, runRestyle, part, Nested.get());
        MergeUpdateInfo(update, part);
      }
      runStart = -1;
    };
    for (int32_t p = 0; p < pars; ++p) {
      const int32_t s = doc.GetParagraph(p)->Format[paStyle];
      // A paragraph without a valid old index ends the current run, so no run spans it.
      if (s < 0 || s >= oldCount) {
        flush(p - 1);
        continue;
      }
      const int32_t to = map.NewIndex[size_t(s)];
      const bool restyle = map.Restyle[size_t(s)] != 0;
      // A new run starts when the target or the re-style flag differs: two paragraphs of a deleted
      // style 2 that goes to 1, followed by one of kept style 1, form two runs because their flags
      // differ.
      if (runStart >= 0 && (to != runIndex || restyle != runRestyle)) flush(p - 1);
      if (runStart < 0) {
        runStart = p;
        runIndex = to;
        runRestyle = restyle;
        runMoves = false;
      }
      runMoves = runMoves || to != s;
    }
    flush(pars - 1);

    // The redefined style is set as the current style and re-applied inside the same nested
    // operation.
    if (Info->RedefineFromSelection) {
      doc.CurrentParFormat[paStyle] = Info->StyleToApply;
      TDocUpdateInfo part = EmptyDocUpdateInfo;
      UpdateStyle(doc, part, Nested.get());
      MergeUpdateInfo(update, part);
    }
  } catch (...) {
    // Nothing of a half-made change stays: the step is not recorded when its first run fails.
    TDocUpdateInfo ignored = EmptyDocUpdateInfo;
    Nested->Undo(ignored);
    Nested.reset();
    Exchange();
    throw;
  }
  // The recorded selection and caret after the step are set equal to those before it.
  Nested->SelectionAfter = Nested->SelectionBefore;
  Nested->CaretAfter = Nested->CaretBefore;
  Done = true;
}
