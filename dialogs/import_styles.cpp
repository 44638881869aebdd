/*
 * Runs the Import Styles dialog through a view hook on a model. The model lists the style sources,
 * leaving out the target document's own file, and loads the selected one into a source handle. It
 * then lists that source's styles sorted by name and records the style indices the user picks.
 * ShowImportStylesDialog passes the loaded source and the picked indices to the caller only when
 * the view returns true and a source is loaded.
 */
#include "dialogs/import_styles.h"

#include <algorithm>

#include "foundation/dialog_services.h"
#include "foundation/message_numbers.h"
#include "dialogs/style_dialog_views.h"

namespace {
constexpr int32_t MsgSelectStyles = msgPleaseSelectStylesTo;
}  // namespace

TImportStylesModel::TImportStylesModel(const TStyleList& target) {
  const TDocument* doc = target.GetDocument();
  Entries_ = ListStyleSources(doc ? doc->FileName : std::string());
  if (!Entries_.empty()) SelectEntry(0);
}

bool TImportStylesModel::SelectEntry(int32_t entry) {
  // The previous source is released before any range check, so an invalid entry also leaves no
  // source.
  Source_.Reset();
  Selected_ = entry >= 0 && entry < int32_t(Entries_.size()) ? entry : -1;
  if (Selected_ < 0) return false;
  // When no load hook is installed, Source_ stays empty and the selection reports false.
  if (const auto& load = StyleSources().Load) Source_ = load(Entries_[size_t(Selected_)].Path);
  return bool(Source_);
}

std::vector<TImportStylesModel::TStyleItem> TImportStylesModel::Styles() const {
  std::vector<TStyleItem> out;
  if (!Source_) return out;
  const TStyleList& list = Source_.Get()->GetStyleList();
  for (int32_t i = 0; i < list.GetCount(); ++i) out.push_back({list.GetStyle(i)->DisplayName, i});
  // The sort is stable, so names that differ only in case keep the list's order, and each item
  // keeps its original index in Style.
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return TextLessNoCase(a.Text, b.Text); });
  return out;
}

bool TImportStylesModel::Import(const std::vector<int32_t>& styles) {
  if (styles.empty() || !Source_) {
    ShowMsgBox(MsgSelectStyles, {}, TMsgKind::Information);
    return false;
  }
  ToImport_ = styles;
  return true;
}

bool ShowImportStylesDialog(const TStyleList& target, TImportStylesInfo& info, TSourceDocument& source) {
  // The handle is emptied first, so every false return below leaves Source empty.
  source.Reset();
  const auto& view = StyleDialogViews().ImportStyles;
  if (!view) return false;
  TImportStylesModel model(target);
  if (!view(model) || !model.Source()) return false;
  source = model.TakeSource();
  info.SourceList = &source.Get()->GetStyleList();
  // Entries are appended to whatever info.ToImport already holds, not put in its place.
  info.ToImport.insert(info.ToImport.end(), model.ToImport().begin(), model.ToImport().end());
  return true;
}
