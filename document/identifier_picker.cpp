/*
 * Builds the picker's list from the calculator's function names (codes 1 to 93), sorted by
 * upper-cased byte order, and keeps a selection index and a typed prefix that TypeChar extends and
 * FindPrefix matches against the names. InsertCalculatorFunction stands apart from the model:
 * given a code, it wraps the selection or caret in the name and brackets as one operation between
 * BeginUpdate and EndUpdate.
 */
#include "document/identifier_picker.h"

#include <algorithm>
#include <memory>

#include "foundation/message_numbers.h"
#include "document/document.h"
#include "document/edit_ops.h"
#include "document/hot_calculator.h"
#include "document/paragraph.h"
#include "document/undo.h"
#include "document/update_info.h"

namespace {

// Only ASCII letters are upper-cased; bytes above 127 compare unchanged.
char Upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }

// Byte order of the upper-cased names.
bool LessIgnoringCase(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return uint8_t(Upper(x)) < uint8_t(Upper(y));
  });
}

bool StartsWithUpper(const std::string& name, const std::string& prefix) {
  if (prefix.size() > name.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (Upper(name[i]) != Upper(prefix[i])) return false;
  return true;
}

constexpr int32_t InsertFunctionUndoName = UndoNameCodeOf(msgInsertFunction);

}  // namespace

TIdentifierPickerModel::TIdentifierPickerModel(int32_t selectedFunc) {
  for (int32_t code = 1; code < CalculatorFunctionCount; ++code)
    Items_.push_back({CalculatorFunctionNames[size_t(code)], code});
  // Stable, so names equal without regard to case keep their code order.
  std::stable_sort(Items_.begin(), Items_.end(),
                   [](const TIdentifierItem& a, const TIdentifierItem& b) { return LessIgnoringCase(a.Name, b.Name); });
  Selected_ = 0;
  for (size_t i = 0; i < Items_.size(); ++i)
    if (Items_[i].Code == selectedFunc) Selected_ = int(i);
}

int TIdentifierPickerModel::FindPrefix() const {
  // The current item wins while it still matches, so typing more of its name keeps it selected.
  if (Selected_ >= 0 && StartsWithUpper(Items_[size_t(Selected_)].Name, TypedPrefix_)) return Selected_;
  for (size_t i = 0; i < Items_.size(); ++i)
    if (StartsWithUpper(Items_[i].Name, TypedPrefix_)) return int(i);
  return -1;
}

void TIdentifierPickerModel::TypeChar(char c) {
  // Blanks and control bytes change neither prefix nor selection.
  if (uint8_t(c) <= ' ') return;
  TypedPrefix_ += c;
  int match = FindPrefix();
  // Example: prefix "SI" plus "X" matches nothing, so the prefix becomes "X"; if no name starts
  // with X either, Selected_ becomes -1.
  if (match < 0) {
    TypedPrefix_ = std::string(1, c);
    match = FindPrefix();
  }
  Selected_ = match;
}

void InsertCalculatorFunction(TDocument& doc, int32_t code) {
  if (code <= 0 || code >= CalculatorFunctionCount) return;
  const std::string name = CalculatorFunctionNames[size_t(code)];
  doc.BeginUpdate();
  // Runs EndUpdate on every exit, including an exception from an insertion.
  struct TEnd {
    TDocument& Doc;
    ~TEnd() { Doc.EndUpdate(); }
  } end{doc};

  TTextPosition start = doc.HasSelection() ? doc.Selection.Start : doc.Caret;
  TTextPosition stop = doc.HasSelection() ? doc.Selection.End : doc.Caret;
  // A selection through the paragraph's end does not take its mark into the brackets.
  if (doc.HasSelection() && stop.Pos >= doc.GetParagraph(stop.Par)->PlainText.GetLength() && stop.Pos > 0) {
    stop.Pos = doc.GetParagraph(stop.Par)->PlainText.GetLength() - 1;
  }
  const bool empty = ComparePositions(stop, start) <= 0;

  auto op = std::make_unique<TOperation>(doc, InsertFunctionUndoName);
  TDocUpdateInfo update = EmptyDocUpdateInfo;
  doc.PrepareInsertionFormats(start, false);
  InsertPlainTextAt(doc, name + "(", {start.Par, start.Pos}, TEditFlags::None, update, op.get());
  TDocUpdateInfo closing = EmptyDocUpdateInfo;
  // The caret ends between empty brackets, else after the closing one; the selection is gone, so
  // that the next key overwrites nothing.
  TTextPosition caret;
  if (empty) {
    const int32_t at = start.Pos + int32_t(name.size()) + 1;
    InsertPlainTextAt(doc, ")", {start.Par, at}, TEditFlags::None, closing, op.get());
    caret.Par = start.Par;
    caret.Pos = at;
  } else {
    // The opening text moved later positions of its own paragraph by its length: selection 2..5
    // with "Sin" puts ")" at 9.
    const int32_t at = stop.Pos + (stop.Par == start.Par ? int32_t(name.size()) + 1 : 0);
    InsertPlainTextAt(doc, ")", {stop.Par, at}, TEditFlags::None, closing, op.get());
    caret.Par = stop.Par;
    caret.Pos = at + 1;
  }
  MergeUpdateInfo(update, closing);
  update.CaretPar = update.SelStartPar = update.SelEndPar = caret.Par;
  update.CaretPos = update.SelStartPos = update.SelEndPos = caret.Pos;
  if (TOperationManager* history = doc.OperationManager()) {
    history->ApplyUpdate(update);
    history->AddOperation(std::move(op));
  }
}
