// The customise-toolbars dialog (command 6220) over the program's toolbars: the dialog's host on
// the live toolbar settings, and the hooks through which it reaches them (the program's toolbar
// manager unless a test puts others).
#pragma once
#include <cstdint>
#include <functional>

#include <QImage>

#include "dialogs/customize_toolbars.h"

struct TDialogViews;
class TToolbarSettings;
struct TDialogRequest;

struct TCustomizeToolbarsTarget {
  // The live settings; null while there are no toolbars.
  std::function<TToolbarSettings*()> Settings;
  // After the settings changed: the images reloaded from them, the toolbars rebuilt, updated and
  // refreshed.
  std::function<void()> Rebuild;
  std::function<int()> CommandSet;  // 0 main, 1 alternative
  std::function<void()> SwitchCommandSet;
  // While the dialog is open every toolbar control is enabled; the toolbars refreshed either way.
  std::function<void(bool on)> SetCustomizeMode;
  // A command's toolbar image at 16 x 16.
  std::function<QImage(int32_t id)> CommandImage;
  // The active document is in print preview.
  std::function<bool()> PreviewActive;
};
TCustomizeToolbarsTarget& CustomizeToolbarsTarget();

// The dialog's host over a target.
class TToolbarSettingsCustomizeHost : public ICustomizeToolbarsHost {
 public:
  explicit TToolbarSettingsCustomizeHost(TCustomizeToolbarsTarget& target) : Target_(target) {}
  TToolbarChoice Current() override;
  void Apply(const TToolbarChoice& choice) override;
  TToolbarChoice Defaults(const TToolbarChoice& from) override;
  bool LoadFromFile(const std::string& fileName, TToolbarChoice& into) override;
  bool SaveToFile(const std::string& fileName, const TToolbarChoice& choice) override;
  int CommandSet() override;
  void SwitchCommandSet() override;
  std::vector<int32_t> CategoryCommands(int category) override;
  std::string CommandText(int32_t id) override;
  std::optional<std::string> ImageSetDescription(const std::string& fileName) override;
  void MarkModified() override;
  bool PreviewActive() override;
  std::string ProgramFolder() override;

 private:
  TCustomizeToolbarsTarget& Target_;
};

// What the dialog edits of the settings, and the settings taking it (as Assign would).
TToolbarChoice ToolbarChoiceOf(const TToolbarSettings& settings);
void AssignToolbarChoice(const TToolbarChoice& choice, TToolbarSettings& settings);

// A command's toolbar image at 16 x 16: the live toolbars' (image sets included) when there
// are toolbars, else the built-in one.
QImage ToolbarCommandImage(int32_t id);

// The dialog over CustomizeToolbarsTarget(); false when there are no toolbars or it was
// cancelled.
bool ShowCustomizeToolbarsDialog();
// The dialog-table entry of the toolbar manager's requests: command 6220 runs the dialog; the
// other commands go to the toolbar manager.
bool RunToolbarRequestWithCustomize(TDialogRequest& request);
// The dialog's Qt view, into its services record for the run (shell/dialog_adapters/dialog_table.h).
void InstallCustomizeToolbarsDialogViews(TDialogViews& views);
