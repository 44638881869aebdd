/*
 * Runs document operations through a constexpr table with one row per kind, each holding its undo
 * name code, the parameter alternative it reads and a routine that unpacks that alternative for
 * the engine. ExecuteOperation checks the parameters against the row, opens a document update and
 * runs the routine while a new TOperation records its steps. On success it applies the update and
 * hands the operation to the history. ExecuteCompoundOperation does the same for a caller's body.
 * When the routine throws, both restore the state log, undo the recorded steps through RollBack
 * and rethrow.
 */
#include "document/operations.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "foundation/events.h"
#include "foundation/messages.h"
#include "document/block_ops.h"
#include "document/convert_ops.h"
#include "document/document.h"
#include "document/edit_ops.h"
#include "document/format_ops.h"
#include "document/undo.h"

namespace {

// The parameter record each kind reads (an index into TOperationParams::TValue).
template <class T>
constexpr size_t Alt() {
  // Folds over the alternatives' indices; || stops at the first match, so the first index holding
  // T wins, and a T that is not among them yields 0.
  return []<size_t... I>(std::index_sequence<I...>) {
    size_t found = 0;
    (void)((std::is_same_v<T, std::variant_alternative_t<I, TOperationParams::TValue>> ? (found = I, true) : false) || ...);
    return found;
  }(std::make_index_sequence<std::variant_size_v<TOperationParams::TValue>>());
}

using TEngineRoutine = void (*)(TDocument&, const TOperationParams&, TDocUpdateInfo&, TOperation*);

// One row per operation kind: its undo-name code (okResetFormat, okFormatStyleList and
// okConvertText change it by their parameters), the record it reads and the engine's routine.
struct TKindEntry {
  TOperationKind Kind;
  int32_t NameCode;
  // The variant index that ExecuteOperation compares the parameters' index with before dispatch.
  size_t Params;
  TEngineRoutine Run;
};

// Run takes the record of type P out of the parameters and hands it to Body, a lambda without
// captures.
template <class P, class Body>
constexpr TKindEntry Entry(TOperationKind kind, int32_t nameCode, Body) {
  // This lambda has no captures, so it converts to the stored function pointer; Body can be
  // default-constructed inside it because it has no captures either.
  return {kind, nameCode, Alt<P>(), [](TDocument& doc, const TOperationParams& params, TDocUpdateInfo& u, TOperation* op) {
            Body{}(doc, std::get<P>(params.Value), u, op);
          }};
}

using U = TDocUpdateInfo;
using D = TDocument;
using O = TOperation*;

// Row k must describe kind k, because ExecuteOperation, OperationNameCode and OperationRoutines
// index this array by kind; the static_asserts below check the count and the order at compile
// time.
constexpr TKindEntry Kinds[] = {
    Entry<TPageSettingsParams>(okChangePageSettings, UndoNameCodeOf(msgChangePageSettings),
                               [](D& d, const auto& p, U& u, O op) { ChangePageParams(d, p.Params, u, op); }),
    Entry<TFormatParagraphsParams>(okFormatParagraphs, UndoNameCodeOf(msgFormatParagraph),
                                   [](D& d, const auto& p, U& u, O op) { FormatParagraphs(d, p.Range, p.Delta, u, op); }),
    Entry<TFormatTextParams>(okFormatText, UndoNameCodeOf(msgFontFormat),
                             [](D& d, const auto& p, U& u, O op) { FormatText(d, p.Range, p.Delta, p.Flags, u, op); }),
    Entry<TFormatRectBlockParams>(okFormatRectBlock, UndoNameCodeOf(msgFormatRectangularBlock),
                                  [](D& d, const auto& p, U& u, O op) { FormatRectBlock(d, p.Block, p.Delta, u, op); }),
    Entry<TStepCharAttributeParams>(
        okStepCharAttribute, UndoNameCodeOf(msgFontFormat),
        [](D& d, const auto& p, U& u, O op) { StepCharAttribute(d, p.Range, p.Slot, p.Step, u, op); }),
    Entry<TFormatBrushParams>(
        okFormatBrush, UndoNameCodeOf(msgFormatBrush), [](D& d, const auto& p, U& u, O op) { FormatBrush(d, p.CharFormat, p.ParFormat, u, op); }),
    Entry<TNoParams>(okShrinkPageCount, UndoNameCodeOf(msgShrinkPageCount), [](D& d, const auto&, U& u, O op) { ShrinkPageCount(d, u, op); }),
    Entry<TFormatTabsParams>(okFormatTabs, UndoNameCodeOf(msgFormatTabs), [](D& d, const auto& p, U& u, O op) { FormatTabs(d, p, u, op); }),
    Entry<TResetFormatParams>(okResetFormat, UndoNameCodeOf(msgFontFormat),
                              [](D& d, const auto& p, U& u, O op) { ResetFormat(d, p.Range, p.CharFormat, u, op); }),
    Entry<TStepIndentsParams>(okStepIndents, UndoNameCodeOf(msgFormatParagraph),
                              [](D& d, const auto& p, U& u, O op) { StepIndents(d, p.Range, p.Mode, p.Step, u, op); }),
    Entry<TApplyStyleParams>(
        okApplyStyle, UndoNameCodeOf(msgApplyStyle),
        [](D& d, const auto& p, U& u, O op) { ApplyStyle(d, p.Range, p.StyleIndex, p.WithCharFormat, u, op); }),
    Entry<TFormatStyleListParams>(okFormatStyleList, UndoNameCodeOf(msgApplyStyle),
                                  [](D& d, const auto& p, U& u, O op) { FormatStyleList(d, p.Range, p.Info, u, op); }),
    Entry<TNoParams>(okUpdateStyle, UndoNameCodeOf(msgUpdateStyle), [](D& d, const auto&, U& u, O op) { UpdateStyle(d, u, op); }),
    Entry<TInsertTextParams>(
        okInsertText, UndoNameCodeOf(msgTextInput), [](D& d, const auto& p, U& u, O op) { InsertText(d, p.Text, p.ParMarkCount, p.Flags, u, op); }),
    Entry<TTypeTextParams>(okTypeText, UndoNameCodeOf(msgTextInput), [](D& d, const auto& p, U& u, O op) { TypeText(d, p.Text, p.Flags, u, op); }),
    Entry<TPasteParams>(okPaste, UndoNameCodeOf(msgPaste),
                        [](D& d, const auto& p, U& u, O op) { Paste(d, p.PlainOnly, p.FormatChoice, u, op); }),
    Entry<TNoParams>(okPasteClippyBank, UndoNameCodeOf(msgPaste), [](D& d, const auto&, U& u, O op) { PasteClippyBank(d, u, op); }),
    Entry<TDeleteTextParams>(okDeleteText, UndoNameCodeOf(msgDeleteText),
                             [](D& d, const auto& p, U& u, O op) { DeleteRange(d, p.Start, p.End, p.Flags, u, op); }),
    Entry<TBlockParams>(okDeleteRectBlock, UndoNameCodeOf(msgDeleteRectangularBlock), [](D& d, const auto& p, U& u, O op) { DeleteRectBlock(d, p.Block, u, op); }),
    Entry<TReplaceTextParams>(
        okReplaceText, UndoNameCodeOf(msgTextInput),
        [](D& d, const auto& p, U& u, O op) { ReplaceRange(d, p.Start, p.End, p.Flags, p.Text, u, op); }),
    Entry<TMoveTextParams>(
        okDragText, UndoNameCodeOf(msgDragText),
        [](D& d, const auto& p, U& u, O op) { DragText(d, p.Start, p.End, p.Target, p.Flags, u, op); }),
    Entry<TMoveTextParams>(
        okDuplicateText, UndoNameCodeOf(msgDuplicateText),
        [](D& d, const auto& p, U& u, O op) { DuplicateText(d, p.Start, p.End, p.Target, p.Flags, u, op); }),
    Entry<TParagraphSpanParams>(okJoinParagraphs, UndoNameCodeOf(msgJoinParagraphs),
                                [](D& d, const auto& p, U& u, O op) { JoinParagraphs(d, p.First, p.Last, u, op); }),
    Entry<TParagraphSpanParams>(okSplitParagraphs, UndoNameCodeOf(msgSplitParagraphs),
                                [](D& d, const auto& p, U& u, O op) { SplitParagraphs(d, p.First, p.Last, u, op); }),
    Entry<TSortParagraphsParams>(
        okSortParagraphs, UndoNameCodeOf(msgSortParagraphs),
        [](D& d, const auto& p, U& u, O op) { SortParagraphs(d, p.First, p.Last, p.Descending, u, op); }),
    Entry<TFormatPictureParams>(okFormatPicture, UndoNameCodeOf(msgFormatPicture),
                                [](D& d, const auto& p, U& u, O op) { FormatPicture(d, p.At, p.Geometry, u, op); }),
    Entry<TConvertTextParams>(
        okConvertText, UndoNameCodeOf(msgConvertBetweenKeyboardLayouts),
        [](D& d, const auto& p, U& u, O op) { ConvertText(d, p.Mode, p.Range, p.Conversion, p.Flags, u, op); }),
    Entry<TRangeParams>(okCalculateExpression, UndoNameCodeOf(msgCalculateExpression),
                        [](D& d, const auto& p, U& u, O op) { CalculateExpression(d, p.Range, u, op); }),
    Entry<TBlockParams>(okCalculateRectBlock, UndoNameCodeOf(msgTextInput),
                        [](D& d, const auto& p, U& u, O op) { CalculateRectBlock(d, p.Block, u, op); }),
    Entry<TDefLangParams>(okChangeDefLangCoding, UndoNameCodeOf(msgChangeDefaultLanguageCoding),
                          [](D& d, const auto& p, U& u, O op) { ChangeDefLangCoding(d, p.Language, u, op); }),
    Entry<TClickTypeParams>(okClickTypeFormatting, UndoNameCodeOf(msgClickTypeFormatting),
                            [](D& d, const auto& p, U& u, O op) { ClickTypeFormatting(d, p.Plan, u, op); }),
};
static_assert(std::size(Kinds) == OperationKindCount, "one row per operation kind");
static_assert([] {
  for (size_t k = 0; k < std::size(Kinds); ++k)
    if (Kinds[k].Kind != k) return false;
  return true;
}(), "the rows stand in the order of the kinds");

// Ends the document update however the routine leaves. An update that an exception ends leaves
// the document unknown to the program's exception handler; EndNow ends it as done, once a failed
// routine's changes have been taken back.
struct TUpdateBracket {
  // Open makes EndUpdate run exactly once, from EndNow or from the destructor.
  explicit TUpdateBracket(TDocument& d) : Doc(d) { Doc.BeginUpdate(); }
  ~TUpdateBracket() {
    if (Open) Doc.EndUpdate();
  }
  // Lets the failure path end the update before rethrowing, instead of during stack unwinding.
  void EndNow() {
    if (!Open) return;
    Open = false;
    Doc.EndUpdate();
  }
  TDocument& Doc;
  bool Open = true;
};

// Puts the text back as it was before a routine that failed half-way, so that the document is
// never left changed without an undo record, and lays it all out again.
// True when the steps were taken back; false leaves the document in a state no record describes,
// and the caller's failure path saves what it can.
bool RollBack(TDocument& doc, TOperation& op) {
  // The steps recorded so far are undone into an update of their own.
  TDocUpdateInfo update = EmptyDocUpdateInfo;
  bool undone = true;
  // An exception from Undo is swallowed, because the caller is already failing and rethrows its
  // own error.
  try {
    op.Undo(update);
  } catch (...) {
    undone = false;
  }
  // A full repaint is asked for whether or not the undo succeeded, and it is applied only when the
  // document has an operation manager.
  update.FullRepaint = 1;
  if (TOperationManager* history = doc.OperationManager()) history->ApplyUpdate(update);
  return undone;
}

}  // namespace

TOperationRoutines& OperationRoutines() {
  // Built once, on the first call, with each entry forwarding to its row's routine. The reference
  // returned is modifiable and ExecuteOperation calls through it, so a replaced entry is what runs
  // there.
  static TOperationRoutines routines = [] {
    TOperationRoutines r;
    for (int k = 0; k < OperationKindCount; ++k)
      r.Run[size_t(k)] = [k](TDocument& doc, const TOperationParams& params, TDocUpdateInfo& u, TOperation* op) {
        Kinds[k].Run(doc, params, u, op);
      };
    return r;
  }();
  return routines;
}

int32_t OperationNameCode(TOperationKind kind, const TOperationParams& params) {
  // Kinds beyond the table get code 0.
  if (kind >= OperationKindCount) return 0;
  const auto& v = params.Value;
  switch (kind) {
    case okResetFormat:
      if (auto* p = std::get_if<TResetFormatParams>(&v)) return UndoNameCodeOf(p->CharFormat ? msgFontFormat : msgFormatParagraph);
      break;
    case okFormatStyleList:
      if (auto* p = std::get_if<TFormatStyleListParams>(&v)) return UndoNameCodeOf(FormatStyleListCarriesNewList(p->Info.get()) ? msgFormatDocumentStyleList : msgApplyStyle);
      break;
    case okConvertText:
      // Each conversion mode gets its own caption after the base code, and modes 7 and above share
      // the last one: mode 3 gives base + 3, and mode 9 gives base + 7.
      if (auto* p = std::get_if<TConvertTextParams>(&v)) return UndoNameCodeOf(msgConvertBetweenKeyboardLayouts) + std::min<int32_t>(int32_t(p->Mode), 7);
      break;
    default: break;
  }
  // A parameter record of another type falls back to the table's code.
  return Kinds[kind].NameCode;
}

// Codes are offsets from msgOperation in the message table.
std::string UndoCaption(int32_t code) { return LoadMsg(msgOperation + code); }

void ExecuteCompoundOperation(TDocument& doc, int32_t nameCode, const TCompoundBody& body) {
  TUpdateBracket bracket(doc);
  // Stays false until the operation is recorded, so an empty or unrecorded operation leaves it
  // false.
  doc.SetState(dsOperationCommitted, false);
  auto op = std::make_unique<TOperation>(doc, nameCode);
  TDocUpdateInfo update = EmptyDocUpdateInfo;
  // Notes the length of the state log, so that only the states the body pushed are restored
  // afterwards, on success or failure.
  const int32_t logCount = doc.StateLogCount();
  try {
    body(update, op.get());
    doc.RestoreStates(doc.StateLogCount() - logCount);
  } catch (...) {
    doc.RestoreStates(doc.StateLogCount() - logCount);
    // Only a full rollback ends the update before the rethrow; otherwise the bracket's destructor
    // ends it while unwinding.
    if (RollBack(doc, *op)) bracket.EndNow();
    throw;
  }
  // A body that recorded no step adds no history entry and leaves dsOperationCommitted false.
  if (op->IsEmpty()) return;
  TOperationManager* history = doc.OperationManager();
  if (!history) return;
  // The update is applied before the operation goes into the history.
  history->ApplyUpdate(update);
  history->AddOperation(std::move(op));
  doc.SetState(dsOperationCommitted, true);
}

void TDocument::ExecuteOperation(TOperationKind kind, const TOperationParams& params) {
  // Rejects an out-of-range kind, or parameters holding another alternative than the row reads,
  // before anything changes.
  if (kind >= OperationKindCount || params.Value.index() != Kinds[kind].Params)
    throw std::invalid_argument("operation parameters of another kind");
  // Pasting from an empty clippy bank does nothing, and no update is opened.
  if (kind == okPasteClippyBank && DocumentEnvironment().ClippyBankIsEmpty()) return;

  TUpdateBracket bracket(*this);
  SetState(dsOperationCommitted, false);
  TOperationManager* history = OperationManager();
  auto op = std::make_unique<TOperation>(*this, OperationNameCode(kind, params));
  TDocUpdateInfo update = EmptyDocUpdateInfo;

  // Inserted and typed text takes its formats from the caret.
  if (kind == okInsertText || kind == okTypeText) PrepareInsertionFormats(Caret, true);
  const int32_t logCount = StateLogCount();
  try {
    // Pastes run with dsNoOverwrite; the RestoreStates calls below restore what was logged after
    // logCount was taken.
    if (kind == okPaste || kind == okPasteClippyBank) IncludeState(dsNoOverwrite);
    OperationRoutines().Run[kind](*this, params, update, op.get());
    RestoreStates(StateLogCount() - logCount);
  } catch (...) {
    RestoreStates(StateLogCount() - logCount);
    // Taken back whole, the document is as it was: the failure is only reported.
    if (RollBack(*this, *op)) bracket.EndNow();
    throw;
  }
  // evDelete fires for a rectangular block delete even when nothing was recorded, because this
  // comes before the empty check.
  if (kind == okDeleteRectBlock) DocumentEnvironment().FireEvent(evDelete);
  if (op->IsEmpty()) return;
  // dsClickTypeDone is set only when the formatting recorded a step.
  if (kind == okClickTypeFormatting) SetState(dsClickTypeDone, true);

  if (!history) return;  // a headless document keeps no history: the change stays, unrecorded
  history->ApplyUpdate(update);
  // A pending NextUndoNameCode names this one recorded operation and is then reset to -1, so it
  // applies only once.
  if (NextUndoNameCode != -1) {
    op->NameCode = NextUndoNameCode;
    NextUndoNameCode = -1;
  }
  history->AddOperation(std::move(op));
  SetState(dsOperationCommitted, true);
}
