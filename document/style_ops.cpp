// The style routines: resetting a range to its styles' formats, applying a style, installing a
// new style list and redefining a style from the selection.
#include <memory>
#include <utility>
#include <vector>

#include "foundation/messages.h"
#include "document/document.h"
#include "document/format_ops.h"
#include "document/paragraph.h"
#include "document/style_steps.h"
#include "document/styles.h"

namespace {

int32_t ParEnd(const TDocument& doc, int32_t par) { return doc.GetParagraph(par)->PlainText.GetLength(); }

// Range inside the document with Start before End; an empty range is the caret.
TTextRange Clamped(const TDocument& doc, const TTextRange& range) {
  // An empty range stands for the caret. After clamping, a backward range is swapped so that
  // callers can rely on Start.Par <= End.Par.
  TTextRange r = range.IsEmpty() ? TTextRange{doc.Caret, doc.Caret} : range;
  doc.ClampPosition(r.Start);
  doc.ClampPosition(r.End);
  if (ComparePositions(r.End, r.Start) < 0) std::swap(r.Start, r.End);
  return r;
}

// Returns null for a negative index or one past the list's end, so callers skip any paragraph
// whose style index names no style.
const TStyle* StyleAt(TDocument& doc, int32_t index) {
  TStyleList& list = doc.GetStyleList();
  return index >= 0 && index < list.GetCount() ? list.GetStyle(index) : nullptr;
}

// Copies the current selection and caret into Update. FormatStyleList calls this last, so the
// update carries the places left after the list change and any style application.
void SetCurrentPlaces(const TDocument& doc, TDocUpdateInfo& update) {
  update.SelStartPar = doc.Selection.Start.Par;
  update.SelStartPos = doc.Selection.Start.Pos;
  update.SelEndPar = doc.Selection.End.Par;
  update.SelEndPos = doc.Selection.End.Pos;
  update.CaretPar = doc.Caret.Par;
  update.CaretPos = doc.Caret.Pos;
  update.CaretLine = doc.Caret.LineHint;
}

}  // namespace

// Resets text to what each paragraph's style gives. For example, a character reset from par 2 pos
// 5 to par 6 pos 0 makes the pieces (2,5)-(2,end), then style runs over pars 3–5; par 6 adds
// nothing because End.Pos is 0.
void ResetFormat(TDocument& doc, const TTextRange& range, bool charFormat, TDocUpdateInfo& update, TOperation* op) {
  const TTextRange r = Clamped(doc, range);
  // Pieces of one style each: the first paragraph's part, runs of whole paragraphs of one style,
  // the last paragraph's part. Paragraph formats go to whole paragraphs anyway.
  std::vector<TTextRange> pieces;
  // Groups consecutive paragraphs of equal paStyle. For example, styles 1,1,3 on pars 3–5 give the
  // pieces 3–4 and 5–5.
  auto addRuns = [&](int32_t first, int32_t last) {
    for (int32_t p = first; p <= last;) {
      const int32_t style = doc.GetParagraph(p)->Format[paStyle];
      int32_t q = p;
      while (q < last && doc.GetParagraph(q + 1)->Format[paStyle] == style) ++q;
      pieces.push_back({{p, 0}, {q, ParEnd(doc, q)}});
      p = q + 1;
    }
  };
  // A single-paragraph range stays one piece for both kinds of reset.
  if (r.Start.Par == r.End.Par) {
    pieces.push_back(r);
  } else if (!charFormat) {
    addRuns(r.Start.Par, r.End.Par);
  } else {
    pieces.push_back({r.Start, {r.Start.Par, ParEnd(doc, r.Start.Par)}});
    addRuns(r.Start.Par + 1, r.End.Par - 1);
    if (r.End.Pos > 0) pieces.push_back({{r.End.Par, 0}, r.End});
  }

  for (const TTextRange& piece : pieces) {
    // Every paragraph of a piece shares the style of its first paragraph, so one effective format
    // serves the whole piece.
    const TStyle* style = StyleAt(doc, doc.GetParagraph(piece.Start.Par)->Format[paStyle]);
    if (!style) continue;
    TCharFormatAttrs ch;
    TParFormatAttrs par;
    style->GetEffectiveFormat(ch, par);
    // Each piece collects its own update, which is then merged into the caller's.
    TDocUpdateInfo part = EmptyDocUpdateInfo;
    if (charFormat)
      FormatText(doc, piece, ch, TFormatTextFlags::None, part, op);
    else
      FormatParagraphs(doc, piece, par, part, op);
    MergeUpdateInfo(update, part);
  }
}

void ApplyStyle(TDocument& doc, const TTextRange& range, int32_t styleIndex, bool withCharFormat,
                TDocUpdateInfo& update, TOperation* op) {
  const TStyle* style = StyleAt(doc, styleIndex);
  if (!style) return;  // no such style: nothing to apply
  const TTextRange r = Clamped(doc, range);
  const TTextRange whole{{r.Start.Par, 0}, {r.End.Par, ParEnd(doc, r.End.Par)}};
  // A cleared delta holding only paStyle changes the style index and leaves every other paragraph
  // attribute as it is.
  if (!withCharFormat) {
    TParFormatAttrs delta;
    ClearParFormatAttrs(delta);
    delta[paStyle] = styleIndex;
    FormatParagraphs(doc, whole, delta, update, op);
    return;
  }
  TCharFormatAttrs ch;
  TParFormatAttrs par;
  style->GetEffectiveFormat(ch, par);
  // With character formats, the paragraphs take the style's full effective paragraph format
  // together with its index.
  par[paStyle] = styleIndex;
  for (int32_t p = whole.Start.Par; p <= whole.End.Par; ++p) {
    // Only slots uniform over the paragraph take the style's value: a word set in italics inside
    // it keeps its emphasis.
    const TTextRange pr{{p, 0}, {p, ParEnd(doc, p)}};
    TCharFormatAttrs common;
    doc.GetCommonCharFormat(pr, common, false);
    TCharFormatAttrs delta;
    ClearCharFormatAttrs(delta);
    // For example, a paragraph that is all bold except one italic word has bold uniform and italic
    // ValueNotSet. The delta then takes the style's bold value and leaves italic alone.
    // RemoveUnchangedCharAttrs drops slots that already match, so a paragraph with nothing to
    // change is skipped.
    for (int slot = 0; slot < CharAttrCount; ++slot)
      if (common[slot] != ValueNotSet) delta[slot] = ch[slot];
    TDocument::RemoveUnchangedCharAttrs(delta, common);
    if (IsCharFormatAttrsEmpty(delta)) continue;
    TDocUpdateInfo part = EmptyDocUpdateInfo;
    FormatText(doc, pr, delta, TFormatTextFlags::None, part, op);
    MergeUpdateInfo(update, part);
  }
  // The paragraph format goes once over the whole range, after the per-paragraph character passes.
  TDocUpdateInfo part = EmptyDocUpdateInfo;
  FormatParagraphs(doc, whole, par, part, op);
  MergeUpdateInfo(update, part);
}

void FormatStyleList(TDocument& doc, const TTextRange& range, std::shared_ptr<TFormatStyleListInfo> info,
                     TDocUpdateInfo& update, TOperation* op) {
  if (!info) return;
  // Read before Info is moved into the step.
  const int32_t styleToApply = info->StyleToApply;
  if (info->NewStyleList) {
    // The step runs at once. It is kept only when Op exists, which takes it as a sub-operation.
    auto step = std::make_unique<TFormatStyleListOperation>(doc, std::move(info));
    TDocUpdateInfo part = EmptyDocUpdateInfo;
    step->Redo(part);
    MergeUpdateInfo(update, part);
    if (op) op->AddSubOperation(std::move(step));
  }
  // -1 means no style is to be applied.
  if (styleToApply != -1) {
    TDocUpdateInfo part = EmptyDocUpdateInfo;
    ApplyStyle(doc, range, styleToApply, true, part, op);
    MergeUpdateInfo(update, part);
  }
  SetCurrentPlaces(doc, update);
}

void UpdateStyle(TDocument& doc, TDocUpdateInfo& update, TOperation* op) {
  const int32_t index = doc.CurrentParFormat[paStyle];
  // With no single style index at the selection, the user is told (only if ShowInformation is set)
  // and nothing changes.
  if (index == ValueNotSet) {
    if (const auto& show = StyleServices().ShowInformation) show(FormatMsg(msgOperationCanOnlyBeAppliedTo2685, {LoadMsg(msgUpdateStyle)}));
    return;
  }
  const TStyleList& list = doc.GetStyleList();
  if (index < 0 || index >= list.GetCount()) return;

  // The edit happens on a copy, so the document's list stays untouched and the old style is still
  // there for the comparison below.
  auto copy = std::make_unique<TStyleList>(list.GetDocument(), list.GetTabManager());
  copy->Assign(list);
  TStyle& style = *copy->GetStyle(index);
  // Clearing leaves only the index, so GetEffectiveFormat yields what the style would resolve to
  // without values of its own. Only slots that differ from that are then stored.
  ClearCharFormatAttrs(style.CharFormat);
  ClearParFormatAttrs(style.ParFormat);
  style.ParFormat[paStyle] = index;
  TCharFormatAttrs inheritedChar;
  TParFormatAttrs inheritedPar;
  style.GetEffectiveFormat(inheritedChar, inheritedPar);

  const TParFormatAttrs& curPar = doc.CurrentParFormat;
  for (int slot = 0; slot <= paTabTable; ++slot)
    if (slot != paStyle && curPar[slot] != ValueNotSet && curPar[slot] != inheritedPar[slot])
      style.ParFormat[slot] = curPar[slot];
  // Script and language stay the text's own; a highlight is never imposed by a style either, and
  // taking it would make every redefinition look like a change.
  const TCharFormatAttrs& curChar = doc.CurrentCharFormat;
  for (int slot = 0; slot < CharAttrCount; ++slot)
    if (slot != caScript && slot != caLanguage && slot != caHighlight && curChar[slot] != ValueNotSet &&
        curChar[slot] != inheritedChar[slot])
      style.CharFormat[slot] = curChar[slot];

  const TStyle& old = *list.GetStyle(index);
  // An unchanged definition records no step.
  if (style.CharFormat == old.CharFormat && style.ParFormat == old.ParFormat) return;
  auto info = std::make_shared<TFormatStyleListInfo>();
  info->NewStyleList = std::move(copy);
  info->ChangedStyles = {index};
  info->StyleToApply = -1;
  // StyleToApply is -1, so only the new list is installed, then the selection and caret are
  // recorded.
  FormatStyleList(doc, doc.Selection, std::move(info), update, op);
}

bool FormatStyleListCarriesNewList(const TFormatStyleListInfo* info) { return info && info->NewStyleList; }
