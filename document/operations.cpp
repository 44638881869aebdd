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

// The undo-name code of each kind; okResetFormat, okFormatStyleList and okConvertText depend on
// their parameters.
constexpr std::array<int32_t, OperationKindCount> KindCodes = {
    20, 100, 180, 500, 180, 200, 80, 120, 180, 100, 140, 140, 435, 220, 220, 210,
    210, 320, 480, 220, 340, 400, 420, 425, 430, 520, 440, 460, 220, 550, 600};

// The parameter record each kind reads (an index into TOperationParams::TValue).
template <class T>
constexpr size_t Alt() {
  return []<size_t... I>(std::index_sequence<I...>) {
    size_t found = 0;
    ((std::is_same_v<T, std::variant_alternative_t<I, TOperationParams::TValue>> ? (found = I, true) : false) || ...);
    return found;
  }(std::make_index_sequence<std::variant_size_v<TOperationParams::TValue>>());
}
constexpr std::array<size_t, OperationKindCount> KindParams = {
    Alt<TPageSettingsParams>(),    Alt<TFormatParagraphsParams>(), Alt<TFormatTextParams>(),
    Alt<TFormatRectBlockParams>(), Alt<TStepCharAttributeParams>(), Alt<TFormatBrushParams>(),
    Alt<TNoParams>(),              Alt<TFormatTabsParams>(),        Alt<TResetFormatParams>(),
    Alt<TStepIndentsParams>(),     Alt<TApplyStyleParams>(),        Alt<TFormatStyleListParams>(),
    Alt<TNoParams>(),              Alt<TInsertTextParams>(),        Alt<TTypeTextParams>(),
    Alt<TPasteParams>(),           Alt<TNoParams>(),                Alt<TDeleteTextParams>(),
    Alt<TBlockParams>(),           Alt<TReplaceTextParams>(),       Alt<TMoveTextParams>(),
    Alt<TMoveTextParams>(),        Alt<TParagraphSpanParams>(),     Alt<TParagraphSpanParams>(),
    Alt<TSortParagraphsParams>(),  Alt<TFormatPictureParams>(),     Alt<TConvertTextParams>(),
    Alt<TRangeParams>(),           Alt<TBlockParams>(),             Alt<TDefLangParams>(),
    Alt<TClickTypeParams>()};

void RunEngineRoutine(TDocument& doc, TOperationKind kind, const TOperationParams& params, TDocUpdateInfo& u,
                      TOperation* op) {
  const auto& v = params.Value;
  switch (kind) {
    case okChangePageSettings: return ChangePageParams(doc, std::get<TPageSettingsParams>(v).Params, u, op);
    case okFormatParagraphs: {
      const auto& p = std::get<TFormatParagraphsParams>(v);
      return FormatParagraphs(doc, p.Range, p.Delta, u, op);
    }
    case okFormatText: {
      const auto& p = std::get<TFormatTextParams>(v);
      return FormatText(doc, p.Range, p.Delta, p.Flags, u, op);
    }
    case okFormatRectBlock: {
      const auto& p = std::get<TFormatRectBlockParams>(v);
      return FormatRectBlock(doc, p.Block, p.Delta, u, op);
    }
    case okStepCharAttribute: {
      const auto& p = std::get<TStepCharAttributeParams>(v);
      return StepCharAttribute(doc, p.Range, p.Slot, p.Step, u, op);
    }
    case okFormatBrush: {
      const auto& p = std::get<TFormatBrushParams>(v);
      return FormatBrush(doc, p.CharFormat, p.ParFormat, u, op);
    }
    case okShrinkPageCount: return ShrinkPageCount(doc, u, op);
    case okFormatTabs: return FormatTabs(doc, std::get<TFormatTabsParams>(v), u, op);
    case okResetFormat: {
      const auto& p = std::get<TResetFormatParams>(v);
      return ResetFormat(doc, p.Range, p.CharFormat, u, op);
    }
    case okStepIndents: {
      const auto& p = std::get<TStepIndentsParams>(v);
      return StepIndents(doc, p.Range, p.Mode, p.Step, u, op);
    }
    case okApplyStyle: {
      const auto& p = std::get<TApplyStyleParams>(v);
      return ApplyStyle(doc, p.Range, p.StyleIndex, p.WithCharFormat, u, op);
    }
    case okFormatStyleList: {
      const auto& p = std::get<TFormatStyleListParams>(v);
      return FormatStyleList(doc, p.Range, p.Info, u, op);
    }
    case okUpdateStyle: return UpdateStyle(doc, u, op);
    case okInsertText: {
      const auto& p = std::get<TInsertTextParams>(v);
      return InsertText(doc, p.Text, p.ParMarkCount, p.Flags, u, op);
    }
    case okTypeText: {
      const auto& p = std::get<TTypeTextParams>(v);
      return TypeText(doc, p.Text, p.Flags, u, op);
    }
    case okPaste: {
      const auto& p = std::get<TPasteParams>(v);
      return Paste(doc, p.PlainOnly, p.FormatChoice, u, op);
    }
    case okPasteClippyBank: return PastePiggyBank(doc, u, op);
    case okDeleteText: {
      const auto& p = std::get<TDeleteTextParams>(v);
      return DeleteRange(doc, p.Start, p.End, p.Flags, u, op);
    }
    case okDeleteRectBlock: return DeleteRectBlock(doc, std::get<TBlockParams>(v).Block, u, op);
    case okReplaceText: {
      const auto& p = std::get<TReplaceTextParams>(v);
      return ReplaceRange(doc, p.Start, p.End, p.Flags, p.Text, u, op);
    }
    case okDragText: {
      const auto& p = std::get<TMoveTextParams>(v);
      return DragText(doc, p.Start, p.End, p.Target, p.Flags, u, op);
    }
    case okDuplicateText: {
      const auto& p = std::get<TMoveTextParams>(v);
      return DuplicateText(doc, p.Start, p.End, p.Target, p.Flags, u, op);
    }
    case okJoinParagraphs: {
      const auto& p = std::get<TParagraphSpanParams>(v);
      return JoinParagraphs(doc, p.First, p.Last, u, op);
    }
    case okSplitParagraphs: {
      const auto& p = std::get<TParagraphSpanParams>(v);
      return SplitParagraphs(doc, p.First, p.Last, u, op);
    }
    case okSortParagraphs: {
      const auto& p = std::get<TSortParagraphsParams>(v);
      return SortParagraphs(doc, p.First, p.Last, p.Descending, u, op);
    }
    case okFormatPicture: {
      const auto& p = std::get<TFormatPictureParams>(v);
      return FormatPicture(doc, p.At, p.Geometry, u, op);
    }
    case okConvertText: {
      const auto& p = std::get<TConvertTextParams>(v);
      return ConvertText(doc, p.Mode, p.Range, p.Conversion, p.Flags, u, op);
    }
    case okCalculateExpression: return CalculateExpression(doc, std::get<TRangeParams>(v).Range, u, op);
    case okCalculateRectBlock: return CalculateRectBlock(doc, std::get<TBlockParams>(v).Block, u, op);
    case okChangeDefLangCoding: return ChangeDefLangCoding(doc, std::get<TDefLangParams>(v).Language, u, op);
    case okClickTypeFormatting: return ClickTypeFormatting(doc, std::get<TClickTypeParams>(v).Plan, u, op);
  }
}

// Ends the document update however the routine leaves. An update that an exception ends leaves
// the document unknown to the program's exception handler; EndNow ends it as done, once a failed
// routine's changes have been taken back.
struct TUpdateBracket {
  explicit TUpdateBracket(TDocument& d) : Doc(d) { Doc.BeginUpdate(); }
  ~TUpdateBracket() {
    if (Open) Doc.EndUpdate();
  }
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
  TDocUpdateInfo update = EmptyDocUpdateInfo;
  bool undone = true;
  try {
    op.Undo(update);
  } catch (...) {
    undone = false;
  }
  update.FullRepaint = 1;
  if (TOperationManager* history = doc.OperationManager()) history->ApplyUpdate(update);
  return undone;
}

}  // namespace

TOperationRoutines& OperationRoutines() {
  static TOperationRoutines routines = [] {
    TOperationRoutines r;
    for (int k = 0; k < OperationKindCount; ++k)
      r.Run[size_t(k)] = [k](TDocument& doc, const TOperationParams& params, TDocUpdateInfo& u, TOperation* op) {
        RunEngineRoutine(doc, TOperationKind(k), params, u, op);
      };
    return r;
  }();
  return routines;
}

int32_t OperationNameCode(TOperationKind kind, const TOperationParams& params) {
  if (kind >= OperationKindCount) return 0;
  const auto& v = params.Value;
  switch (kind) {
    case okResetFormat:
      if (auto* p = std::get_if<TResetFormatParams>(&v)) return p->CharFormat ? 180 : 100;
      break;
    case okFormatStyleList:
      if (auto* p = std::get_if<TFormatStyleListParams>(&v)) return FormatStyleListCarriesNewList(p->Info.get()) ? 160 : 140;
      break;
    case okConvertText:
      if (auto* p = std::get_if<TConvertTextParams>(&v)) return 440 + std::min<int32_t>(int32_t(p->Mode), 7);
      break;
    default: break;
  }
  return KindCodes[kind];
}

std::string UndoCaption(int32_t code) { return LoadMsg(3840 + code); }

void ExecuteCompoundOperation(TDocument& doc, int32_t nameCode, const TCompoundBody& body) {
  TUpdateBracket bracket(doc);
  doc.SetState(dsOperationCommitted, false);
  auto op = std::make_unique<TOperation>(doc, nameCode);
  TDocUpdateInfo update = EmptyDocUpdateInfo;
  const int32_t logCount = doc.StateLogCount();
  try {
    body(update, op.get());
    doc.RestoreStates(doc.StateLogCount() - logCount);
  } catch (...) {
    doc.RestoreStates(doc.StateLogCount() - logCount);
    if (RollBack(doc, *op)) bracket.EndNow();
    throw;
  }
  if (op->IsEmpty()) return;
  TOperationManager* history = doc.OperationManager();
  if (!history) return;
  history->ApplyUpdate(update);
  history->AddOperation(std::move(op));
  doc.SetState(dsOperationCommitted, true);
}

void TDocument::ExecuteOperation(TOperationKind kind, const TOperationParams& params) {
  if (kind >= OperationKindCount || params.Value.index() != KindParams[kind])
    throw std::invalid_argument("operation parameters of another kind");
  if (kind == okPasteClippyBank && DocumentEnvironment().PiggyBankIsEmpty()) return;

  TUpdateBracket bracket(*this);
  SetState(dsOperationCommitted, false);
  TOperationManager* history = OperationManager();
  auto op = std::make_unique<TOperation>(*this, OperationNameCode(kind, params));
  TDocUpdateInfo update = EmptyDocUpdateInfo;

  if (kind == okInsertText || kind == okTypeText) PrepareInsertionFormats(Caret, true);
  const int32_t logCount = StateLogCount();
  try {
    if (kind == okPaste || kind == okPasteClippyBank) IncludeState(dsNoOverwrite);
    OperationRoutines().Run[kind](*this, params, update, op.get());
    RestoreStates(StateLogCount() - logCount);
  } catch (...) {
    RestoreStates(StateLogCount() - logCount);
    // Taken back whole, the document is as it was: the failure is only reported.
    if (RollBack(*this, *op)) bracket.EndNow();
    throw;
  }
  if (kind == okDeleteRectBlock) DocumentEnvironment().FireEvent(evDelete);
  if (op->IsEmpty()) return;
  if (kind == okClickTypeFormatting) SetState(dsClickTypeDone, true);

  if (!history) return;  // a headless document keeps no history: the change stays, unrecorded
  history->ApplyUpdate(update);
  if (NextUndoNameCode != -1) {
    op->NameCode = NextUndoNameCode;
    NextUndoNameCode = -1;
  }
  history->AddOperation(std::move(op));
  SetState(dsOperationCommitted, true);
}
