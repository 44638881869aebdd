// The sound settings window: the scheme with Browse and Remove, its description, and the list of
// events with their megaphones and the Play, Enabled, Enable All and Disable All buttons.
#pragma once
#include <string>

#include "foundation/qt/base_forms.h"
#include "dialogs/sound_settings.h"

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

class TSoundSettingsForm : public TStandardDialogForm {
 public:
  // Folder: where Browse starts.
  TSoundSettingsForm(TSoundSettingsModel& model, std::string folder, QWidget* parent = nullptr);
  TSoundSettingsModel& Model() { return Model_; }
  QListWidget* EventList() const { return Events_; }
  // Every control shows the model again.
  void ShowModel();

 private:
  TSoundSettingsModel& Model_;
  std::string Folder_;
  QLineEdit* Scheme_ = nullptr;
  QPushButton* Remove_ = nullptr;
  QPlainTextEdit* Description_ = nullptr;
  QListWidget* Events_ = nullptr;
  QPushButton* Play_ = nullptr;
  QCheckBox* Enabled_ = nullptr;
  bool Updating_ = false;
};

// Shows the form modally over the active window; true for OK.
bool ShowSoundSettingsDialog(TSoundSettingsModel& model, const std::string& folder);
