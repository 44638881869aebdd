/*
 * Applies page, paragraph, character, tab and language format changes to a document as undoable
 * steps. Most public routines build a sub-operation and pass it to RunStep. RunStep applies it
 * into a fresh update record, merges that record into Update and hands the step to Op when there
 * is one. Each routine then records the caret and selection so the view keeps them.
 * StepCharAttribute, StepIndents and FormatBrush call FormatText and FormatParagraphs piece by
 * piece and merge each piece's update. ShrinkPageCount records trial steps in a private operation,
 * then either keeps them as one nested step or undoes them all.
 */
#include "document/format_ops.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/dialog_services.h"
#include "foundation/messages.h"
#include "foundation/options.h"
#include "document/document.h"
#include "document/format_steps.h"
#include "document/pagination.h"
#include "document/paragraph.h"
#include "document/selection.h"
#include "document/tabs.h"
#include "document/tags.h"
#include "document/undo.h"
#include "document/view.h"

namespace {

constexpr int32_t msgOnlyOnePage = 2020;
constexpr int32_t msgCannotShrink = 2040;

// The step is run into Update and joins Op; without Op the change stays, unrecorded.
void RunStep(std::unique_ptr<TSubOperation> step, TDocUpdateInfo& update, TOperation* op) {
  // The step is applied into its own record first, so Update gains only what this step changed. It
  // joins Op only after it has run.
  TDocUpdateInfo part = EmptyDocUpdateInfo;
  step->Redo(part);
  MergeUpdateInfo(update, part);
  if (op) op->AddSubOperation(std::move(step));
}

void KeepCaret(const TDocument& doc, TDocUpdateInfo& update) {
  update.CaretPar = doc.Caret.Par;
  update.CaretPos = doc.Caret.Pos;
  update.CaretLine = doc.Caret.LineHint;
}

void KeepSelectionAndCaret(const TDocument& doc, TDocUpdateInfo& update) {
  if (doc.HasSelection()) {
    update.SelStartPar = doc.Selection.Start.Par;
    update.SelStartPos = doc.Selection.Start.Pos;
    update.SelEndPar = doc.Selection.End.Par;
    update.SelEndPos = doc.Selection.End.Pos;
  }
  KeepCaret(doc, update);
}

bool FormatWithoutSelection() { return !OptionsHolder || OptionsHolder->Options.Edit.FmtWithoutSel; }

TTextPosition Place(int32_t par, int32_t pos) {
  TTextPosition p;
  p.Par = par;
  p.Pos = pos;
  return p;
}

// Both ends are clamped into the document and put in order, so a caller may pass a range whose End
// lies before its Start.
TTextRange Clamped(const TDocument& doc, const TTextRange& range) {
  TTextRange r = range;
  doc.ClampPosition(r.Start);
  doc.ClampPosition(r.End);
  if (ComparePositions(r.End, r.Start) < 0) std::swap(r.Start, r.End);
  return r;
}

// The range a selection-wide command works on: the selection, else the caret.
TTextRange SelectionOrCaret(const TDocument& doc) {
  if (doc.HasSelection()) return doc.Selection;
  return TTextRange{doc.Caret, doc.Caret};
}

constexpr int32_t StandardSizes[] = {6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};

// For caSize the step picks the kind of change. -2000 and 2000 move to the next listed size below
// or above, compared doubled, so 24 stands for listed 12. Steps from -1999 to 1999 are added.
// Larger steps scale by (step - 2000) percent. The result is clamped to 2..2000.
int32_t SteppedValue(int32_t slot, int32_t step, int32_t v) {
  if (v == ValueNotSet) return v;
  switch (slot) {
    case caSize: {
      int64_t n = v;
      // For example, V=25 gives 24, the largest doubled size below it. A V of 12 or less has no
      // size below it and stays.
      if (step == -2000) {
        for (int32_t s : StandardSizes)
          if (s * 2 < v) n = s * 2;
        if (n == v) return v;  // below the smallest standard size
      } else if (step == 2000) {
        for (auto it = std::rbegin(StandardSizes); it != std::rend(StandardSizes); ++it)
          if (*it * 2 > v) n = *it * 2;
        if (n == v) return v;  // above the largest
      } else if (step >= -1999 && step <= 1999) {
        n = int64_t(v) + step;
      } else {
        // For example, a step of 2150 on V=24 gives 24*150/100 = 36.
        n = int64_t(v) * (int64_t(step) - 2000) / 100;
      }
      return int32_t(std::clamp<int64_t>(n, 2, 2000));
    }
    case caSpacing: {
      // Spacing is first rounded to a multiple of 20, then stepped. V=35 rounds to 40, and a step
      // of 20 gives 60, clamped to -20000..20000.
      const int64_t n = int64_t(std::lround(double(v) / 20.0)) * 20 + step;
      return int32_t(std::clamp<int64_t>(n, -20000, 20000));
    }
    case caOffset: return int32_t(std::clamp<int64_t>(int64_t(v) + step, -1000, 1000));
    default: return v;
  }
}

struct TValueRun {
  int32_t From = 0, To = 0;  // characters
  int32_t Value = 0;
};

// The runs of equal value of one slot among characters [From, To) of a paragraph.
std::vector<TValueRun> CollectRuns(const TParagraph& p, int32_t from, int32_t to, int32_t slot) {
  std::vector<TValueRun> runs;
  const uint8_t* t = p.Text.Bytes();
  const int32_t len = p.Text.GetLength();
  // The value starts at the default format and changes at each tag of this slot, so characters
  // before any such tag take the default.
  int32_t value = DefaultCharFormat[slot];
  int32_t c = 0;
  auto chars = [&](int32_t n) {
    // Each batch of N characters is clipped to [From, To) and joins the last run when the value is
    // the same and the runs touch. For example, From 2, To 6 over "ab", a size tag of 24, then
    // "cdef" gives the single run {2, 6, 24}.
    const int32_t a = std::max(c, from), b = std::min(c + n, to);
    if (a < b) {
      if (!runs.empty() && runs.back().Value == value && runs.back().To == a)
        runs.back().To = b;
      else
        runs.push_back({a, b, value});
    }
    c += n;
  };
  // Walks the tagged text. Nonzero bytes are characters up to the next zero byte. Each zero byte
  // starts a tag of FormatTagSize bytes, and a character-kind tag counts as one character.
  for (int32_t off = 0; off < len && c < to;) {
    if (t[off] != 0) {
      int32_t end = off;
      while (end < len && t[end] != 0) ++end;
      chars(end - off);
      off = end;
      continue;
    }
    // A tag cut short by the end of the text ends the walk.
    if (off + FormatTagSize > len) break;
    const TFormatTag tag = TFormatTag::Read(t + off);
    if (tag.Kind == slot) value = tag.Value;
    else if (IsCharacterTagKind(tag.Kind)) chars(1);
    off += FormatTagSize;
  }
  return runs;
}

// Steps recorded while trying something that may have to be taken back whole, kept as one step.
class TNestedSteps : public TSubOperation {
 public:
  // Undo and Redo pass straight to the wrapped operation, so all trial steps are taken back or
  // replayed together.
  TNestedSteps(TDocument& doc, std::unique_ptr<TOperation> steps) : TSubOperation(doc), Steps_(std::move(steps)) {}
  int32_t GetMemorySize() const override { return int32_t(sizeof(*this)) + Steps_->GetMemorySize(); }
  void Undo(TDocUpdateInfo& update) override { Steps_->Undo(update); }
  void Redo(TDocUpdateInfo& update) override { Steps_->Redo(update); }

 private:
  std::unique_ptr<TOperation> Steps_;
};

void ShowInformation(int32_t message) { ShowCustomMsgBox(message, {}, false); }

// Pages are freed and pagination is resumed before counting again, so the page count follows the
// latest format.
void RepaginateAll(TDocument& doc) {
  FreePages(doc);
  doc.SetState(dsPaginationSuspended, false);
  PaginateAll(doc);
}

}  // namespace

void ChangePageParams(TDocument& doc, const TPageParams& params, TDocUpdateInfo& update, TOperation* op) {
  RunStep(std::make_unique<TChangePageParamsOperation>(doc, params), update, op);
  KeepCaret(doc, update);
}

void FormatParagraphs(TDocument& doc, const TTextRange& range, const TParFormatAttrs& delta, TDocUpdateInfo& update,
                      TOperation* op) {
  // An empty delta records nothing and leaves Update untouched.
  if (IsParFormatAttrsEmpty(delta)) return;
  const TTextRange r = Clamped(doc, range);
  auto step = std::make_unique<TFormatParagraphsOperation>(doc);
  const int32_t givenFirst = delta[paFirstIndent], givenLeft = delta[paLeftIndent];
  for (int32_t i = r.Start.Par; i <= r.End.Par; ++i) {
    const TParFormatAttrs& f = doc.GetParagraph(i)->Format;
    TParFormatAttrs target = f;
    const int32_t first = f[paFirstIndent] == ValueNotSet ? 0 : f[paFirstIndent];
    const int32_t left = f[paLeftIndent] == ValueNotSet ? 0 : f[paLeftIndent];
    // When both indents are given they are used as they are. When only one is given, the leftmost
    // edge is kept: that is the left indent, or left plus a negative first indent.
    if (givenFirst != ValueNotSet && givenLeft != ValueNotSet) {
      target[paFirstIndent] = givenFirst;
      target[paLeftIndent] = givenLeft;
    } else if (givenLeft != ValueNotSet) {
      // The left indent given names the leftmost edge, which a hanging first line reaches.
      target[paLeftIndent] = first < 0 ? givenLeft - first : givenLeft;
    } else if (givenFirst != ValueNotSet) {
      // For example, left 770 with first -270 gives edge 500. A given first of -200 then makes
      // left 700, so the hanging line stays at 500. A given first of 300 makes left 500.
      const int32_t edge = first < 0 ? left + first : left;
      target[paFirstIndent] = givenFirst;
      target[paLeftIndent] = givenFirst < 0 ? edge - givenFirst : edge;
    }
    // Slots from paLineSpacing on are not coupled to other slots and take the given value
    // directly.
    for (int slot = paLineSpacing; slot < ParAttrCount; ++slot)
      if (delta[slot] != ValueNotSet) target[slot] = delta[slot];
    // Only slots that actually change are recorded, so an unchanged range adds no step.
    for (int slot = 0; slot < ParAttrCount; ++slot)
      if (target[slot] != f[slot]) step->AddChange(i, TParAttr(slot), target[slot]);
  }
  if (!step->IsEmpty()) RunStep(std::move(step), update, op);
  KeepSelectionAndCaret(doc, update);
}

void FormatText(TDocument& doc, const TTextRange& range, const TCharFormatAttrs& delta, TFormatTextFlags flags,
                TDocUpdateInfo& update, TOperation* op) {
  if (IsCharFormatAttrsEmpty(delta)) return;
  TTextRange r = Clamped(doc, range);
  if (r.IsEmpty() && FormatWithoutSelection()) {
    // An empty range stands for the caret: a cleared selection lies at the document's start.
    const TTextPosition at = Clamped(doc, TTextRange{doc.Caret, doc.Caret}).Start;
    TTextSpan word;
    doc.GetWordAt(at, word);
    const TParagraph& p = *doc.GetParagraph(at.Par);
    // The word is used only when the caret lies strictly inside it, not at either edge. Otherwise
    // an empty paragraph gets its mark formatted, and any other case only sets the typing format.
    if (word.Length > 0 && word.Start.Par == at.Par && word.Start.Pos < at.Pos && at.Pos < word.Start.Pos + word.Length) {
      r = TTextRange{Place(word.Start.Par, word.Start.Pos), Place(word.Start.Par, word.Start.Pos + word.Length)};
    } else if (p.PlainText.GetLength() == 1) {
      r = TTextRange{Place(at.Par, 0), Place(at.Par, 1)};  // the empty paragraph's mark
    }
  }
  if (!r.IsEmpty()) {
    RunStep(std::make_unique<TFormatTextOperation>(doc, r, delta), update, op);
    if (HasFlag(flags, TFormatTextFlags::ClearSelection)) {
      // ClearSelection collapses the reported selection onto the caret.
      update.SelStartPar = update.SelEndPar = doc.Caret.Par;
      update.SelStartPos = update.SelEndPos = doc.Caret.Pos;
      KeepCaret(doc, update);
    } else {
      KeepSelectionAndCaret(doc, update);
    }
    return;
  }
  // Nothing to format: the next typed text takes the format.
  SetTypingFormat(doc, delta);
}

void SetTypingFormat(TDocument& doc, const TCharFormatAttrs& delta) {
  // Only the slots Delta sets are copied. The pending state makes the next typed text take them,
  // and the caret shape and interface are refreshed to show it.
  for (int slot = 0; slot < CharAttrCount; ++slot)
    if (delta[slot] != ValueNotSet) doc.CurrentCharFormat[slot] = delta[slot];
  doc.SetState(dsTypingFormatPending, true);
  if (doc.DocView) doc.DocView->UpdateCaretShape();
  if (const auto& refresh = SelectionEnvironment().InvalidateUI) refresh();
}

void StepCharAttribute(TDocument& doc, const TTextRange& range, TCharAttr slot, int32_t step, TDocUpdateInfo& update,
                       TOperation* op) {
  // Only size, spacing and offset can be stepped; any other slot returns with nothing changed.
  if (slot != caSize && slot != caSpacing && slot != caOffset) return;
  const TTextRange r = Clamped(doc, range);
  TCharFormatAttrs delta;
  ClearCharFormatAttrs(delta);
  if (r.IsEmpty()) {
    // An empty range steps the typing format's value. An unchanged value is removed, so FormatText
    // gets an empty delta and does nothing.
    delta[slot] = SteppedValue(slot, step, doc.CurrentCharFormat[slot]);
    TDocument::RemoveUnchangedCharAttrs(delta, doc.CurrentCharFormat);
    FormatText(doc, r, delta, TFormatTextFlags::None, update, op);
    return;
  }
  TCharFormatAttrs common;
  doc.GetCommonCharFormat(r, common, false);
  // When the range shares one value, it is stepped once for the whole range.
  if (common[slot] != ValueNotSet) {
    delta[slot] = SteppedValue(slot, step, common[slot]);
    TDocument::RemoveUnchangedCharAttrs(delta, common);
    FormatText(doc, r, delta, TFormatTextFlags::None, update, op);
    return;
  }
  // Mixed values: each run of one value is stepped from its own value.
  for (int32_t i = r.Start.Par; i <= r.End.Par; ++i) {
    const TParagraph& p = *doc.GetParagraph(i);
    const int32_t from = i == r.Start.Par ? r.Start.Pos : 0;
    const int32_t to = i == r.End.Par ? r.End.Pos : p.PlainText.GetLength();
    for (const TValueRun& run : CollectRuns(p, from, to, slot)) {
      const int32_t v = SteppedValue(slot, step, run.Value);
      // A run whose value does not move adds no step, such as a size already at 2 when shrinking.
      // ShrinkPageCount relies on this to see when nothing changed.
      if (v == run.Value) continue;
      delta[slot] = v;
      TDocUpdateInfo part = EmptyDocUpdateInfo;
      FormatText(doc, TTextRange{Place(i, run.From), Place(i, run.To)}, delta, TFormatTextFlags::None, part, op);
      MergeUpdateInfo(update, part);
    }
  }
  KeepSelectionAndCaret(doc, update);
}

void FormatBrush(TDocument& doc, const TCharFormatAttrs& charFormat, const TParFormatAttrs& parFormat,
                 TDocUpdateInfo& update, TOperation* op) {
  TDocUpdateInfo part = EmptyDocUpdateInfo;
  FormatText(doc, SelectionOrCaret(doc), charFormat, TFormatTextFlags::None, part, op);
  MergeUpdateInfo(update, part);
  // The paragraph format goes to every paragraph the selection touches, even partly.
  if (!IsParFormatAttrsEmpty(parFormat)) {
    TTextRange pars;
    doc.GetSelectedParagraphs(pars);
    part = EmptyDocUpdateInfo;
    FormatParagraphs(doc, pars, parFormat, part, op);
    MergeUpdateInfo(update, part);
  }
  KeepSelectionAndCaret(doc, update);
}

void ShrinkPageCount(TDocument& doc, TDocUpdateInfo& update, TOperation* op) {
  // Pagination is brought up to date first, so the starting page count is right.
  PaginateAll(doc);
  if (doc.GetPageCount() <= 1) {
    ShowInformation(msgOnlyOnePage);
    return;
  }
  const bool hadSelection = doc.HasSelection();
  const TTextRange oldSelection = doc.Selection;
  const TTextPosition oldCaret = doc.Caret;
  bool shrunk = false;
  // Everything is recorded apart first: at the smallest size it is all taken back.
  auto trial = std::make_unique<TOperation>(doc, 0);
  {
    TStateGuard guard(doc);
    // While the whole document is selected and reformatted over and over, repaints are deferred
    // and caret tracking is off. The guard restores these states when it goes out of scope.
    guard.Include(dsDeferViewRepaint).Include(dsNoObjectSelect).Exclude(dsCaretTracking);
    try {
      for (;;) {
        doc.SelectAll();
        TTextRange all;
        doc.GetWholeDocumentRange(all);
        TCharFormatAttrs common;
        doc.GetCommonCharFormat(all, common, false);
        const int32_t pages = doc.GetPageCount();
        const int32_t stepsBefore = trial->GetSubOperationCount();
        // Size 2 is SteppedValue's lower clamp. A mixed size reads as unset and is still stepped
        // run by run.
        if (common[caSize] != 2) {
          TDocUpdateInfo part = EmptyDocUpdateInfo;
          StepCharAttribute(doc, all, caSize, -1, part, trial.get());
        }
        // At the smallest size (or when nothing could shrink any more) every step goes back.
        if (trial->GetSubOperationCount() == stepsBefore) break;
        RepaginateAll(doc);
        // The loop ends as soon as one step of -1 lowers the page count.
        if (doc.GetPageCount() < pages) {
          shrunk = true;
          break;
        }
      }
    } catch (...) {
      // On an exception the trial is undone and the pages rebuilt before rethrowing, so no partial
      // shrink stays.
      TDocUpdateInfo back = EmptyDocUpdateInfo;
      trial->Undo(back);
      trial.reset();
      RepaginateAll(doc);
      throw;
    }
    if (!shrunk) {
      TDocUpdateInfo back = EmptyDocUpdateInfo;
      trial->Undo(back);
      trial.reset();
      RepaginateAll(doc);
    }
  }
  // The selection and caret go back to where they were before the trial, without a refresh.
  if (hadSelection)
    doc.SetSelection(oldSelection.Start.Par, oldSelection.Start.Pos, oldSelection.End.Par, oldSelection.End.Pos, selNoRefresh);
  else
    doc.ClearSelection(selNoRefresh);
  doc.Caret = oldCaret;
  if (!shrunk) {
    ShowInformation(msgCannotShrink);
    return;
  }
  // Only a successful trial is recorded, as one nested step, so a single undo restores every size.
  if (op) op->AddSubOperation(std::make_unique<TNestedSteps>(doc, std::move(trial)));
  KeepSelectionAndCaret(doc, update);
  if (!hadSelection) {
    update.SelStartPar = update.SelEndPar = oldCaret.Par;
    update.SelStartPos = update.SelEndPos = oldCaret.Pos;
  }
  update.FullRepaint = 1;
}

void FormatTabs(TDocument& doc, const TFormatTabsParams& change, TDocUpdateInfo& update, TOperation* op) {
  TTextRange range;
  if (doc.HasSelection()) {
    range = doc.Selection;
  } else {
    // Without a selection, the range covers the paragraphs the caret is in, from their starts.
    doc.GetSelectedParagraphs(range);
    range.Start.Pos = range.End.Pos = 0;
  }
  TTabManager& tabs = doc.GetTabManager();
  tabs.ResetEffectiveStops();
  const bool intervalChanges = tabs.GetDefaultTabInterval() != change.DefaultTabInterval;
  auto step = std::make_unique<TFormatTabsOperation>(doc, change.DefaultTabInterval, change.TabTable, range);
  TFormatTabsOperation& s = *step;
  TDocUpdateInfo part = EmptyDocUpdateInfo;
  // The step is always applied here. Its update and its record are kept only when the default
  // interval changes or the nested tab changes are not empty.
  step->Redo(part);
  if (intervalChanges || (s.Nested && !s.Nested->IsEmpty())) {
    MergeUpdateInfo(update, part);
    if (op) op->AddSubOperation(std::move(step));
  }
  KeepSelectionAndCaret(doc, update);
}

void StepIndents(TDocument& doc, const TTextRange& range, TStepIndentsMode mode, int32_t step, TDocUpdateInfo& update,
                 TOperation* op) {
  const TTextRange r = Clamped(doc, range);
  const int32_t textWidth = std::max(0, doc.GetPageParams().TextWidth);
  // Adjacent paragraphs with the same first indent, left indent and bullet form one group. Each
  // group is computed once and formatted with one FormatParagraphs call.
  auto key = [&](int32_t i) {
    const TParFormatAttrs& f = doc.GetParagraph(i)->Format;
    return std::array<int32_t, 3>{f[paFirstIndent], f[paLeftIndent], f[paBullet]};
  };
  for (int32_t i = r.Start.Par; i <= r.End.Par;) {
    int32_t j = i;
    while (j < r.End.Par && key(j + 1) == key(i)) ++j;
    const auto [f0, l0, bullet] = key(i);
    int32_t first = f0 == ValueNotSet ? 0 : f0;
    int32_t left = l0 == ValueNotSet ? 0 : l0;
    TParFormatAttrs delta;
    ClearParFormatAttrs(delta);
    switch (mode) {
      case TStepIndentsMode::LeftIndent:
        // The left indent stays within 0 and the text width. The first indent is raised so the
        // first line starts at the margin or further in.
        left = int32_t(std::clamp<int64_t>(int64_t(left) + step, 0, textWidth));
        first = std::max(first, -left);  // the first line never starts left of the margin
        break;
      case TStepIndentsMode::Outdent: {
        // Outdent keeps the first line where it was: left moves by the step and first moves by the
        // opposite amount. For example, left 500, first 0 and step -300 give left 200, first 300.
        const int32_t newLeft = int32_t(std::clamp<int64_t>(int64_t(left) + step, 0, textWidth));
        first -= newLeft - left;
        left = newLeft;
        break;
      }
      case TStepIndentsMode::BulletsOn:
      case TStepIndentsMode::BulletsOff:
        // A hanging first line is first folded into the left indent, so bullets off leaves a flat
        // paragraph at the old leftmost edge. Bullets on then hangs the first line by 270: left 0,
        // first 0 becomes left 270, first -270.
        if (first < 0) {
          left += first;
          first = 0;
        }
        if (mode == TStepIndentsMode::BulletsOn) {
          left += 270;
          first = -270;
        }
        delta[paBullet] = mode == TStepIndentsMode::BulletsOn ? 1 : 0;
        break;
      // An unknown mode returns before any group is formatted and before the caret is recorded.
      default: return;
    }
    delta[paFirstIndent] = first;
    delta[paLeftIndent] = left;
    TDocUpdateInfo part = EmptyDocUpdateInfo;
    FormatParagraphs(doc, TTextRange{Place(i, 0), Place(j, 0)}, delta, part, op);
    MergeUpdateInfo(update, part);
    i = j + 1;
  }
  KeepSelectionAndCaret(doc, update);
}

void ChangeDefLangCoding(TDocument& doc, int32_t language, TDocUpdateInfo& update, TOperation* op) {
  // The same language as before records nothing.
  if (language == doc.DefaultLanguageCoding) return;
  // Made with or without a record: a change asked for is never dropped.
  RunStep(std::make_unique<TChangeDefLangOperation>(doc, language), update, op);
  // A nonzero language is also written into every character's format, using its low 16 bits.
  if (language != 0) {
    TTextRange all;
    doc.GetWholeDocumentRange(all);
    TCharFormatAttrs delta;
    ClearCharFormatAttrs(delta);
    delta[caLanguage] = language & 0xFFFF;
    TDocUpdateInfo part = EmptyDocUpdateInfo;
    FormatText(doc, all, delta, TFormatTextFlags::None, part, op);
    MergeUpdateInfo(update, part);
  }
  KeepSelectionAndCaret(doc, update);
}
