/*
 * Builds the sound settings model over a sound manager whose settings it edits directly. A backup
 * of those settings is taken at construction, so Cancel can restore them and reload their scheme.
 * Browse and Remove go through RefreshScheme, which reloads the scheme and takes the author
 * description from its plugin. Per-event queries check both the loaded scheme and the list of
 * disabled ids. ShowSoundSettingsForm builds the model over the global manager, runs the Show
 * hook, and then calls exactly one of Accept or Cancel.
 */
#include "dialogs/sound_settings.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "platform/resources.h"
#include "foundation/dialog_services.h"
#include "foundation/resource_tables.h"

TSoundSettingsServices& SoundSettingsServices() {
  static TSoundSettingsServices services;
  return services;
}

std::vector<TSoundEventItem> TSoundSettingsModel::ProgramEvents() {
  std::vector<TSoundEventItem> events;
  // Each name and id pair of the named resource becomes an event, in the order ListIdStrings
  // yields them.
  for (auto& [name, id] : ListIdStrings(LoadNamedResource("EVENTNAMES", "EVENTNAMES")))
    events.push_back({std::move(name), int32_t(id)});
  return events;
}

TSoundSettingsModel::TSoundSettingsModel(TSoundManager& manager, std::vector<TSoundEventItem> events)
    : Manager_(manager), Events_(std::move(events)) {
  // Assign is followed by a separate copy of Modified, so the backup holds the flag too; Cancel
  // restores both in the same two steps.
  Backup_.Assign(Manager_.Settings);
  Backup_.Modified = Manager_.Settings.Modified;
  RefreshScheme();
  if (!Events_.empty()) Selected_ = 0;
}

void TSoundSettingsModel::RefreshScheme() {
  Manager_.LoadScheme();
  Description_.clear();
  // Without a scheme file the description stays empty, which matches RemoveEnabled and
  // DescriptionEnabled being false.
  if (Manager_.Settings.SchemeFileName.empty()) return;
  if (TSoundScheme* scheme = Manager_.Scheme())
    if (const TDataPlugin* plugin = scheme->Plugin()) Description_ = plugin->GetAuthorInfo();
}

std::string TSoundSettingsModel::SchemeText() const {
  const std::string& name = Manager_.Settings.SchemeFileName;
  if (name.empty()) return "(None)";
  const size_t slash = name.find_last_of("/\\");
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

bool TSoundSettingsModel::RemoveEnabled() const { return !Manager_.Settings.SchemeFileName.empty(); }

bool TSoundSettingsModel::DescriptionScrolls() const {
  // Counts lines by their breaks, with CRLF counted once: "a\r\nb\nc" gives 3 lines and does not
  // scroll, while a fourth line makes it scroll.
  int lines = Description_.empty() ? 0 : 1;
  for (size_t i = 0; i < Description_.size(); ++i) {
    if (Description_[i] == '\r' && i + 1 < Description_.size() && Description_[i + 1] == '\n') ++i;
    if (Description_[i] == '\n' || Description_[i] == '\r') ++lines;
  }
  return lines >= 4;
}

bool TSoundSettingsModel::Browse(const std::string& folder) {
  const auto& open = DialogServices().OpenFile;
  if (!open) return false;
  TFileChoice choice;
  choice.Title = "Choose Sound Scheme";
  choice.Filter = "Sound Schemes (*.qsn)|*.qsn|All Files (*.*)|*.*";
  choice.Folder = folder;
  const std::optional<std::string> file = open(choice);
  // An empty name counts as cancelled, just like no answer.
  if (!file || file->empty()) return false;
  Manager_.Settings.SchemeFileName = *file;
  RefreshScheme();
  return true;
}

void TSoundSettingsModel::Remove() {
  Manager_.Settings.SchemeFileName.clear();
  RefreshScheme();
}

void TSoundSettingsModel::Select(int index) {
  if (index >= 0 && index < int(Events_.size())) Selected_ = index;
}

bool TSoundSettingsModel::HasSound(int index) const {
  if (index < 0 || index >= int(Events_.size())) return false;
  TSoundScheme* scheme = Manager_.Scheme();
  return Manager_.SchemeLoaded && scheme && scheme->HasSound(Events_[size_t(index)].Id);
}

bool TSoundSettingsModel::IsEnabled(int index) const {
  return index >= 0 && index < int(Events_.size()) && !Manager_.Settings.IsDisabled(Events_[size_t(index)].Id);
}

bool TSoundSettingsModel::Play() {
  // PlayEnabled passes only for an in-range Selected_ with a loaded scheme, which is what lets the
  // next line dereference Scheme() and index Events_.
  if (!PlayEnabled()) return false;
  const std::string wave = Manager_.Scheme()->GetWaveFileName(Events_[size_t(Selected_)].Id);
  // An empty wave name and a failed playback both lead to the same warning.
  if (!wave.empty() && Manager_.PlayWaveFile(wave)) return true;
  ShowMsgBox(MsgUnableToPlay, {}, TMsgKind::Warning);
  return false;
}

void TSoundSettingsModel::ToggleEnabled() {
  if (Selected_ < 0) return;
  std::vector<int32_t>& disabled = Manager_.Settings.DisabledEvents;
  const int32_t id = Events_[size_t(Selected_)].Id;
  // Keeps each id at most once in the disabled list: a present id is removed and an absent one is
  // appended.
  const auto it = std::find(disabled.begin(), disabled.end(), id);
  if (it == disabled.end()) disabled.push_back(id);
  else disabled.erase(it);
}

void TSoundSettingsModel::EnableAll() { Manager_.Settings.DisabledEvents.clear(); }

void TSoundSettingsModel::DisableAll() {
  std::vector<int32_t>& disabled = Manager_.Settings.DisabledEvents;
  // Cleared first, so repeated calls do not duplicate ids.
  disabled.clear();
  for (const TSoundEventItem& e : Events_) disabled.push_back(e.Id);
}

void TSoundSettingsModel::Accept() { Manager_.Settings.Modified = true; }

void TSoundSettingsModel::Cancel() {
  Manager_.Settings.Assign(Backup_);
  Manager_.Settings.Modified = Backup_.Modified;
  // Reloads the scheme named by the restored settings, since Browse or Remove may have loaded a
  // different one.
  Manager_.LoadScheme();
}

bool ShowSoundSettingsForm(const TSoundSettingsServices& services) {
  if (!SoundManager) return false;
  TSoundSettingsModel model(*SoundManager);
  // An empty hook counts as Cancel, so the backup is put back.
  const bool ok = services.Show && services.Show(model);
  if (ok) model.Accept();
  else model.Cancel();
  return ok;
}

bool ShowSoundSettingsForm() { return ShowSoundSettingsForm(SoundSettingsServices()); }
