/*
 * Drives the template dialog: it lists style sources, loads the chosen one and applies its page
 * settings and styles as one compound operation on the document's history. The model tracks
 * whether that operation is the latest history step. A new choice, a preview switched off, or
 * Cancel therefore undoes it before anything else happens. ExecuteApplyTemplate runs the view and
 * finishes with Ok or Cancel.
 */
#include "dialogs/apply_template.h"

#include <algorithm>
#include <memory>

#include "foundation/message_numbers.h"
#include "foundation/options.h"
#include "document/format_ops.h"
#include "document/operations.h"
#include "document/styles.h"
#include "document/undo.h"
#include "document/update_info.h"
#include "dialogs/style_dialog_views.h"

namespace {
// "apply document template", as an undo caption (message 3840 + code).
constexpr int32_t ApplyTemplateNameCode = UndoNameCodeOf(msgApplyDocumentTemplate);

// Without an options holder the choice is simply not remembered.
void StorePreviewOption(bool on) {
  if (OptionsHolder) OptionsHolder->Options.Internal.ApplyTemplatePreview = on;
}

// The template's page setup and all its styles (replacing those of the same name, with their base
// styles and tab tables) into Doc, recorded in Op.
void ApplyTemplateTo(TDocument& doc, TDocument& templ, TDocUpdateInfo& update, TOperation* op) {
  // Page settings go first; each step fills a fresh update record that is then merged into the
  // caller's.
  TDocUpdateInfo part = EmptyDocUpdateInfo;
  ChangePageParams(doc, templ.GetPageParams(), part, op);
  MergeUpdateInfo(update, part);

  const TStyleList& current = doc.GetStyleList();
  auto info = std::make_shared<TFormatStyleListInfo>();
  // The new list starts as a copy of the current one, so styles the template lacks are kept.
  info->NewStyleList = std::make_unique<TStyleList>(current.GetDocument(), current.GetTabManager());
  info->NewStyleList->Assign(current);
  const TStyleList& source = templ.GetStyleList();
  TImportStylesInfo import(&source);
  import.Mode = TStyleImportMode::Replace;
  // Every template style, from index 0 to its count, is offered for import.
  for (int32_t i = 0; i < source.GetCount(); ++i) import.ToImport.push_back(i);
  info->NewStyleList->ImportStyles(import, nullptr);
  // A replaced style keeps its place, and the styles derived from it inherit the new definition.
  for (int32_t r : import.Replaced) {
    // Only indices inside the current list are followed, and that list still holds the old
    // definitions to find descendants in.
    if (r >= current.GetCount()) continue;
    info->ChangedStyles.push_back(r);
    for (int32_t d : current.GetDescendants(r, true)) info->ChangedStyles.push_back(d);
  }
  // Sorting and removing duplicates leaves each changed index once: replaced styles 4 and 2, where
  // 4 derives from 2, give 4, 2, 4, then 2, 4.
  std::sort(info->ChangedStyles.begin(), info->ChangedStyles.end());
  info->ChangedStyles.erase(std::unique(info->ChangedStyles.begin(), info->ChangedStyles.end()), info->ChangedStyles.end());
  info->StyleListChanged = true;
  part = EmptyDocUpdateInfo;
  FormatStyleList(doc, doc.Selection, info, part, op);
  MergeUpdateInfo(update, part);
}
}  // namespace

TApplyTemplateModel::TApplyTemplateModel(TDocument& doc, bool preview)
    : Doc_(doc), Entries_(ListStyleSources(doc.FileName)), Preview_(preview) {
  // With no entries Selected_ stays -1, and Apply then returns false.
  if (!Entries_.empty()) Selected_ = 0;
}

TApplyTemplateModel::~TApplyTemplateModel() = default;

void TApplyTemplateModel::Select(int32_t entry) {
  // An out-of-range entry is ignored without storing the option or applying anything.
  if (entry < 0 || entry >= int32_t(Entries_.size())) return;
  Selected_ = entry;
  Changed();
}

void TApplyTemplateModel::SetPreview(bool on) {
  Preview_ = on;
  Changed();
}

void TApplyTemplateModel::Changed() {
  StorePreviewOption(Preview_);
  // Apply undoes an earlier preview itself, so a new choice replaces the old one instead of
  // stacking on it.
  if (Preview_) Apply();
  else if (Applied_) UndoPreview();
}

bool TApplyTemplateModel::Apply() {
  if (Applied_) UndoPreview();
  Template_.Reset();
  if (Selected_ < 0) return false;
  const auto& load = StyleSources().Load;
  // Without a loader Template_ stays empty and nothing is applied.
  if (load) Template_ = load(Entries_[size_t(Selected_)].Path);
  // The document cannot serve as its own template.
  if (!Template_ || Template_.Get() == &Doc_) return false;
  TOperationManager* history = Doc_.OperationManager();
  // The history position before the operation is -1 when there is no history.
  const int32_t before = history ? history->GetCurrent() : -1;
  ExecuteCompoundOperation(Doc_, ApplyTemplateNameCode, [&](TDocUpdateInfo& update, TOperation* op) {
    ApplyTemplateTo(Doc_, *Template_.Get(), update, op);
  });
  // Applied_ is set only when the history moved, so UndoPreview has exactly one step to take back.
  Applied_ = history && history->GetCurrent() != before;
  return Applied_;
}

void TApplyTemplateModel::UndoPreview() {
  if (!Applied_) return;
  if (TOperationManager* history = Doc_.OperationManager()) {
    history->Undo();
    // Clearing redo keeps the taken-back preview from coming back through Redo.
    history->ClearRedoHistory();
  }
  Applied_ = false;
}

bool TApplyTemplateModel::Ok() {
  // With the preview off nothing is applied yet, so OK applies now; with it on, the previewed
  // choice stays as it is.
  if (!Applied_) Apply();
  return Applied_;
}

void TApplyTemplateModel::Cancel() { UndoPreview(); }

bool ExecuteApplyTemplate(TDocument& doc) {
  const auto& view = StyleDialogViews().ApplyTemplate;
  if (!view) return false;
  // The preview is on by default when there are no options.
  TApplyTemplateModel model(doc, !OptionsHolder || OptionsHolder->Options.Internal.ApplyTemplatePreview);
  if (!view(model)) {
    // A dialog closed without OK takes back any previewed choice.
    model.Cancel();
    return false;
  }
  return model.Ok();
}
