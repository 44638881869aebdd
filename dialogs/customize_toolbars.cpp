/*
 * Keeps the customise-toolbars dialog's state between the view and the live toolbars. The
 * constructor copies the host's live settings into Working_ and Backup_; list edits change only
 * Working_ and set Dirty_, while Apply hands Working_ to the host, reads back what the host made
 * of it and sets Applied_. FillAvailable rebuilds Available_ whenever the category, panel, command
 * set or panel list changes, so after each rebuild it offers no command the panel already holds,
 * apart from the separator. Ok applies pending edits and has the settings saved at exit; Cancel
 * reapplies Backup_ when anything was applied.
 */
#include "dialogs/customize_toolbars.h"

#include <algorithm>

#include "foundation/dialog_services.h"
#include "foundation/file_utils.h"
#include "foundation/messages.h"

TCustomizeToolbarsModel::TCustomizeToolbarsModel(ICustomizeToolbarsHost& host) : Host_(host) {
  // Panel 3 is preselected while the active document is in print preview, otherwise panel 0.
  Panel_ = host.PreviewActive() ? 3 : 0;
  // Backup_ is what Cancel restores.
  Working_ = Backup_ = host.Current();
  FillAvailable(-1);
  PanelSelected_ = PanelCommands().empty() ? -1 : 0;
  RefreshDescription();
}

std::vector<int32_t>& TCustomizeToolbarsModel::PanelList() {
  // Any command set other than 1 reads the main list, at index 0.
  return Working_.Lists[size_t(Panel_)][Host_.CommandSet() == 1 ? 1 : 0];
}

const std::vector<int32_t>& TCustomizeToolbarsModel::PanelCommands() const {
  return Working_.Lists[size_t(Panel_)][Host_.CommandSet() == 1 ? 1 : 0];
}

std::string TCustomizeToolbarsModel::ItemText(int32_t id) const {
  return id == CustomizeSeparator ? LoadMsg(msgSeparator) : Host_.CommandText(id);
}

// Keep: the command to select again (-1: the one selected now).
void TCustomizeToolbarsModel::FillAvailable(int32_t keep) {
  // A keep of -1 is replaced by the selected command's id before the list is rebuilt, so the same
  // command stays selected while it is still offered.
  if (keep == -1 && AvailableSelected_ >= 0 && AvailableSelected_ < int(Available_.size()))
    keep = Available_[size_t(AvailableSelected_)];
  const std::vector<int32_t>& onPanel = PanelCommands();
  // The separator leads and is always offered; separator entries of the category are skipped, so
  // it appears only once.
  Available_ = {CustomizeSeparator};
  for (int32_t id : Host_.CategoryCommands(Category_))
    if (id != CustomizeSeparator && std::find(onPanel.begin(), onPanel.end(), id) == onPanel.end())
      Available_.push_back(id);
  const auto at = std::find(Available_.begin(), Available_.end(), keep);
  // A kept command that is no longer offered selects entry 0, the separator. Example: with {Sep,
  // 10, 20, 30} and 20 selected, adding 10 rebuilds {Sep, 20, 30} and keeps 20 at index 1.
  AvailableSelected_ = at == Available_.end() ? 0 : int(at - Available_.begin());
}

void TCustomizeToolbarsModel::SetCommandSetPage(int page) {
  // Switching acts on the live toolbars and toggles, so it runs only when the page asked for is
  // not the set already shown.
  if (page != Host_.CommandSet()) Host_.SwitchCommandSet();
  FillAvailable(-1);
  // The lists now belong to the other set, so the offered list and the panel selection are
  // rebuilt.
  PanelSelected_ = PanelCommands().empty() ? -1 : 0;
}

void TCustomizeToolbarsModel::SetCategory(int category) {
  Category_ = std::clamp(category, 0, CustomizeCategoryCount - 1);
  FillAvailable(-1);
}

void TCustomizeToolbarsModel::SetPanel(int panel) {
  Panel_ = std::clamp(panel, 0, CustomizePanelCount - 1);
  FillAvailable(-1);
  PanelSelected_ = PanelCommands().empty() ? -1 : 0;
}

void TCustomizeToolbarsModel::SelectAvailable(int index) {
  // An index out of range clears the selection, which disables Add.
  AvailableSelected_ = index >= 0 && index < int(Available_.size()) ? index : -1;
}

void TCustomizeToolbarsModel::SelectPanelCommand(int index) {
  PanelSelected_ = index >= 0 && index < int(PanelCommands().size()) ? index : -1;
}

void TCustomizeToolbarsModel::Add() {
  if (!CanAdd()) return;
  std::vector<int32_t>& list = PanelList();
  const int32_t chosen = Available_[size_t(AvailableSelected_)];
  // Only a separator right after one at the end of the list is refused; a separator elsewhere in
  // the list does not stop it.
  if (chosen == CustomizeSeparator && !list.empty() && list.back() == CustomizeSeparator) return;
  list.push_back(chosen);
  // The added command leaves Available_, so the entry above it is selected next. Example: from
  // {Sep, 10, 20}, adding 20 selects 10, and adding 10 selects the separator. An added separator
  // stays offered and stays selected.
  const int32_t before = AvailableSelected_ > 0 ? Available_[size_t(AvailableSelected_ - 1)] : chosen;
  FillAvailable(chosen == CustomizeSeparator ? chosen : before);
  PanelSelected_ = int(list.size()) - 1;
  Dirty_ = true;
}

void TCustomizeToolbarsModel::Remove() {
  if (!CanRemove()) return;
  std::vector<int32_t>& list = PanelList();
  const int32_t removed = list[size_t(PanelSelected_)];
  list.erase(list.begin() + PanelSelected_);
  // The removed command is offered again and selected when it belongs to the category; otherwise
  // the separator is selected.
  FillAvailable(removed);
  // The panel selection goes back to the first row instead of staying where the entry was.
  PanelSelected_ = list.empty() ? -1 : 0;
  Dirty_ = true;
}

void TCustomizeToolbarsModel::MoveUp() {
  std::vector<int32_t>& list = PanelList();
  // The first row cannot move up, and an invalid selection does nothing.
  if (PanelSelected_ <= 0 || PanelSelected_ >= int(list.size())) return;
  std::swap(list[size_t(PanelSelected_)], list[size_t(PanelSelected_ - 1)]);
  --PanelSelected_;
  Dirty_ = true;
}

void TCustomizeToolbarsModel::MoveDown() {
  std::vector<int32_t>& list = PanelList();
  if (PanelSelected_ < 0 || PanelSelected_ + 1 >= int(list.size())) return;
  std::swap(list[size_t(PanelSelected_)], list[size_t(PanelSelected_ + 1)]);
  ++PanelSelected_;
  Dirty_ = true;
}

// --- Image sets

void TCustomizeToolbarsModel::RefreshDescription(TDamagedSetQuestion question) {
  Description_.clear();
  std::vector<std::string>& sets = Working_.ImageSets;
  // With no set at the index, the description stays empty.
  if (ImageSetIndex_ < 0 || ImageSetIndex_ >= int(sets.size())) return;
  const std::string path = sets[size_t(ImageSetIndex_)];
  if (std::optional<std::string> d = Host_.ImageSetDescription(path)) {
    Description_ = *d;
    return;
  }
  // AlreadyAnswered skips the question. Yes keeps the unreadable set listed and describes it with
  // the not-valid-data text; No drops it below.
  if (question == TDamagedSetQuestion::AlreadyAnswered ||
      ShowMsgBoxLines(msgFileIsCorruptedOr, {path}, TMsgKind::Warning, TMsgButtons::YesNo) == TMsgAnswer::Yes) {
    Description_ = FormatMsg(msgFileIsNotValidData, {path});
    return;
  }
  sets.erase(sets.begin() + ImageSetIndex_);
  Dirty_ = true;
  // The index stays on the set that followed or moves to the new last one. With 3 sets and the
  // last dropped, index 2 becomes 1; with none left it becomes 0, and the recursive call then
  // finds nothing to describe.
  ImageSetIndex_ = std::min(ImageSetIndex_, int(sets.size()) - 1);
  if (ImageSetIndex_ < 0) ImageSetIndex_ = 0;
  // The set now at the index is checked in turn, and the question is asked again when it cannot be
  // read either.
  RefreshDescription();
}

void TCustomizeToolbarsModel::SelectImageSet(int index) {
  if (index < 0 || index >= int(Working_.ImageSets.size())) return;
  ImageSetIndex_ = index;
  RefreshDescription();
}

void TCustomizeToolbarsModel::AddImageSet() {
  TFileChoice choice;
  choice.Title = AddImageSetTitle;
  choice.Filter = AddImageSetFilter;
  choice.Folder = Host_.ProgramFolder();
  const auto& open = DialogServices().OpenFile;
  if (!open) return;
  // Without an OpenFile service, or when the user cancels, nothing changes.
  if (const std::optional<std::string> file = open(choice)) AddImageSet(*file);
}

void TCustomizeToolbarsModel::AddImageSet(const std::string& fileName) {
  // Paths are compared after ExpandLongPathName, so two spellings of one file count as one; the
  // name is stored as given.
  const std::string resolved = ExpandLongPathName(fileName);
  std::vector<std::string>& sets = Working_.ImageSets;
  for (size_t i = 0; i < sets.size(); ++i)
    if (ExpandLongPathName(sets[i]) == resolved) {
      SelectImageSet(int(i));
      return;
    }
  sets.push_back(fileName);
  ImageSetIndex_ = int(sets.size()) - 1;
  // A new set is applied at once, so the host loads its images and the description follows the
  // reload.
  Apply();
}

void TCustomizeToolbarsModel::DeleteImageSet() {
  std::vector<std::string>& sets = Working_.ImageSets;
  if (ImageSetIndex_ < 0 || ImageSetIndex_ >= int(sets.size())) return;
  sets.erase(sets.begin() + ImageSetIndex_);
  // Deleting the first set leaves index 0, which now names the set that followed it.
  ImageSetIndex_ = std::max(0, ImageSetIndex_ - 1);
  Apply();
}

// --- Apply, defaults, files

void TCustomizeToolbarsModel::Apply() {
  Host_.Apply(Working_);
  Applied_ = true;
  // Dirty_ is cleared because the working copy has just gone live.
  Dirty_ = false;
  // The reload may have dropped image sets that could not be read.
  Working_ = Host_.Current();
  // The host may have dropped sets, so an index past the end falls back to 0.
  if (ImageSetIndex_ >= int(Working_.ImageSets.size())) ImageSetIndex_ = 0;
  FillAvailable(-1);
  // A panel selection past the end of the reloaded list returns to its first row, or to -1 when
  // the list is empty.
  if (PanelSelected_ >= int(PanelCommands().size())) PanelSelected_ = PanelCommands().empty() ? -1 : 0;
  // The reload asked about every set it could not read; those still listed were kept.
  RefreshDescription(TDamagedSetQuestion::AlreadyAnswered);
}

void TCustomizeToolbarsModel::ResetToDefault() {
  // Defaults keeps the working image sets; everything else is replaced and goes live at once.
  Working_ = Host_.Defaults(Working_);
  Apply();
}

void TCustomizeToolbarsModel::SaveToFile() {
  TFileChoice choice;
  choice.Title = SaveToolbarSettingsTitle;
  choice.Filter = SaveToolbarSettingsFilter;
  // The proposed name is the localised message text followed by ".qts".
  choice.FileName = LoadMsg(msgMySettings) + ".qts";
  const auto& save = DialogServices().SaveFile;
  if (!save) return;
  const std::optional<std::string> file = save(choice);
  if (!file) return;
  // What is written is Working_, including edits not yet applied.
  if (!Host_.SaveToFile(*file, Working_)) ShowMsgBoxUtf8(msgCannotCreateFile, {*file}, TMsgKind::Error);
}

void TCustomizeToolbarsModel::LoadFromFile() {
  TFileChoice choice;
  choice.Title = LoadToolbarSettingsTitle;
  choice.Filter = LoadToolbarSettingsFilter;
  const auto& open = DialogServices().OpenFile;
  if (!open) return;
  if (const std::optional<std::string> file = open(choice)) LoadFromFile(*file);
}

void TCustomizeToolbarsModel::LoadFromFile(const std::string& fileName) {
  // Read into a scratch copy: half a file must not go live (and be saved at exit).
  TToolbarChoice scratch = Working_;
  if (!Host_.LoadFromFile(fileName, scratch)) {
    ShowMsgBoxUtf8(msgCannotOpenFile, {fileName}, TMsgKind::Error);
    return;
  }
  // Only a file read whole replaces the working copy, and it goes live at once.
  Working_ = scratch;
  Apply();
}

void TCustomizeToolbarsModel::Ok() {
  if (Dirty_) Apply();
  // MarkModified follows when any Apply ran while the dialog was open, including those run by
  // Reset, Load or the image-set buttons.
  if (Applied_) Host_.MarkModified();
}

void TCustomizeToolbarsModel::Cancel() {
  // Nothing applied means the live toolbars were never changed by the model, so there is nothing
  // to restore.
  if (!Applied_) return;
  // Backup_ holds the settings read when the dialog opened.
  Working_ = Backup_;
  Apply();
}

TCustomizeToolbarsDialogServices& CustomizeToolbarsDialogServices() {
  static TCustomizeToolbarsDialogServices services;
  return services;
}

bool RunCustomizeToolbarsDialog(ICustomizeToolbarsHost& host) {
  const TCustomizeToolbarsView& view = CustomizeToolbarsDialogServices().Show;
  // Without a view no model is built, so the host is not read, and the dialog counts as cancelled.
  if (!view) return false;
  TCustomizeToolbarsModel model(host);
  return view(model);
}
