/*
 * Moves a range of text to a target point by deleting it and then inserting the deleted text at
 * the target's position as the deletion shifted it, led by format tags that restore its first
 * character's format. After each run, Start, End and Target describe the inverse move, so a second
 * run puts the text back. MoveTextStep builds the step, drops it when it would change nothing and
 * otherwise runs it once.
 */
#include "document/move_step.h"

#include <string>

#include "document/document.h"
#include "document/edit_ops.h"
#include "document/insert_delete_step.h"
#include "document/par_point.h"
#include "document/tags.h"

namespace {

// Orders points by paragraph, then by position: true when a is at or before b.
bool NotAfter(TParPoint a, TParPoint b) { return a.Par != b.Par ? a.Par < b.Par : a.Pos <= b.Pos; }

}  // namespace

bool TMoveTextOperation::IsNoOp() const {
  // A reversed or empty range also counts as a no-op.
  return !NotAfter(Start, End) || Start == End || (NotAfter(Start, Target) && NotAfter(Target, End));
}

void TMoveTextOperation::Run(TDocUpdateInfo& update) {
  if (IsNoOp()) return;
  const TParPoint s = Start, e = End, t = Target;
  // k is the number of paragraph marks the range spans, and the move carries them with it.
  const int32_t k = e.Par - s.Par;
  TParPoint newStart, newEnd, from, at;
  if (Before(t, s)) {
    at = t;
    newStart = t;
    newEnd = {t.Par + k, k == 0 ? t.Pos + e.Pos - s.Pos : e.Pos};
    // From is where the old Start stands once the text has been inserted before it. Example:
    // t={2,3}, s={2,10}, e={2,15}, k=0 gives newEnd {2,8} and from {2,15}; the inverse run, whose
    // target then lies after {2,8}, shifts it back by 5 to {2,10}.
    const int32_t column = k == 0 ? (t.Par == s.Par ? e.Pos : s.Pos) : (t.Par == s.Par ? s.Pos + e.Pos - t.Pos : s.Pos);
    from = {e.Par, column};
  } else {
    // The target after the text moves back by what the deletion takes out before it.
    at = {t.Par - k, t.Par == e.Par ? t.Pos - (e.Pos - s.Pos) : t.Pos};
    newStart = at;
    // Example: s={1,2}, e={1,6}, t={1,10} give at={1,6}, a new range from {1,6} to {1,10}, and
    // from={1,2}.
    newEnd = {t.Par, k == 0 ? at.Pos + e.Pos - s.Pos : e.Pos};
    from = s;
  }

  TDocument& doc = Document;
  TStateGuard keepObjects(doc);
  // Objects in the deleted text stay alive so that the reinserted text can refer to them.
  keepObjects.Include(dsKeepDeletedObjects);
  {
    // Collects the delete and insert steps only so the deleted text can be read back; the caller's
    // record gets just the merged updates.
    TOperation scratch(doc, 0);
    TDocUpdateInfo u = EmptyDocUpdateInfo;
    DeleteRange(doc, s, e, TEditFlags::NoParFormatCarry | TEditFlags::WholeParagraphs, u, &scratch);
    MergeUpdateInfo(update, u);
    const TCharFormatAttrs moved = doc.InsertionFormats[3];
    std::string text;
    // Searches back from the last step and takes the first non-empty text an insert/delete step
    // recorded.
    for (int32_t i = scratch.GetSubOperationCount() - 1; i >= 0 && text.empty(); --i)
      if (auto* step = dynamic_cast<TInsertDeleteOperation*>(scratch.GetSubOperation(i)))
        text.assign(step->Text.View());
    TTextPosition target;
    target.Par = at.Par;
    target.Pos = at.Pos;
    doc.PrepareInsertionFormats(target, false);
    // The moved text starts with the format its first character had. At a paragraph's start it goes
    // in before the paragraph's leading tags, where the default format is in effect.
    const TCharFormatAttrs& base = at.Pos == 0 ? DefaultCharFormat : doc.InsertionFormats[0];
    std::string front;
    // A tag is written for each attribute whose moved value is set and differs from the base, so
    // the text keeps its format at the target.
    for (int slot = 0; slot < CharAttrCount; ++slot)
      if (moved[slot] != ValueNotSet && moved[slot] != base[slot]) {
        uint8_t tag[FormatTagSize];
        TFormatTag::Write(tag, uint8_t(slot), moved[slot]);
        front.append(reinterpret_cast<const char*>(tag), FormatTagSize);
      }
    u = EmptyDocUpdateInfo;
    // k tells the insertion how many paragraph marks the text holds.
    InsertTextAt(doc, front + text, at, TEditFlags::None, k, u, &scratch);
    MergeUpdateInfo(update, u);
  }  // the scratch steps go while the moved pictures are kept
  // These now describe the inverse move, ready for the next run.
  Start = newStart;
  End = newEnd;
  Target = from;
}

std::unique_ptr<TMoveTextOperation> MoveTextStep(TDocument& doc, TParPoint start, TParPoint end, TParPoint target,
                                                 TDocUpdateInfo& update) {
  auto step = std::make_unique<TMoveTextOperation>(doc, start, end, target);
  // Nothing runs when the move would change nothing.
  if (step->IsNoOp()) return nullptr;
  update = EmptyDocUpdateInfo;
  step->Redo(update);
  return step;
}
