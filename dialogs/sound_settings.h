// The sound settings dialog: the sound scheme chosen, and the sounds of single events switched on
// and off and tried. It edits the sound manager's settings in place, so that trying a sound uses
// the current choice; Cancel puts back the settings the dialog opened with. The Qt view is
// dialogs/qt/sound_settings_form.h.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/message_numbers.h"
#include "foundation/sounds.h"

// An event the dialog offers: its shown name and id.
struct TSoundEventItem {
  std::string Name;  // Windows-1252
  int32_t Id = 0;
  bool operator==(const TSoundEventItem&) const = default;
};

class TSoundSettingsModel {
 public:
  static constexpr int32_t MsgUnableToPlay = msgUnableToPlaySound;
  // Events: the list in its order (the program's event-name table by default). The settings are
  // backed up and the scheme they name is loaded.
  explicit TSoundSettingsModel(TSoundManager& manager, std::vector<TSoundEventItem> events = ProgramEvents());
  // The event-name table's entries, in table order.
  static std::vector<TSoundEventItem> ProgramEvents();

  // The scheme part: "(None)" or the scheme file's name without its folder; Remove and the
  // description only with a scheme; the description's scroll bar from 4 lines on.
  std::string SchemeText() const;
  bool RemoveEnabled() const;
  const std::string& Description() const { return Description_; }
  bool DescriptionEnabled() const { return RemoveEnabled(); }
  bool DescriptionScrolls() const;
  // Browse: the open dialog (started in Folder) chooses the scheme; false when cancelled.
  bool Browse(const std::string& folder);
  void Remove();

  // The events.
  const std::vector<TSoundEventItem>& Events() const { return Events_; }
  int Selected() const { return Selected_; }
  void Select(int index);
  // The megaphone is drawn for an event the scheme has a sound for; enabled or crossed out.
  bool HasSound(int index) const;
  bool IsEnabled(int index) const;
  bool PlayEnabled() const { return HasSound(Selected_); }
  bool EnabledChecked() const { return IsEnabled(Selected_); }
  // Plays the selected event's sound; a failure is reported (message 285). False when nothing
  // played.
  bool Play();
  // "&Enabled" toggles the selected event; "Enable &All" and "Di&sable All" act on every event
  // of the list.
  void ToggleEnabled();
  void EnableAll();
  void DisableAll();

  // OK keeps the settings and marks them to be saved; Cancel puts back those of the opening.
  void Accept();
  void Cancel();

 private:
  void RefreshScheme();
  TSoundManager& Manager_;
  TSoundSettings Backup_;
  std::vector<TSoundEventItem> Events_;
  std::string Description_;
  int Selected_ = -1;
};

// The dialog as the program shows it: the hook gets the model and returns true for OK; empty:
// nothing is shown and the dialog counts as cancelled.
struct TSoundSettingsServices {
  std::function<bool(TSoundSettingsModel&)> Show;
};
TSoundSettingsServices& SoundSettingsServices();

// Runs the dialog over SoundManager; true for OK.
bool ShowSoundSettingsForm(const TSoundSettingsServices& services);
bool ShowSoundSettingsForm();
