/*
 * Connects the customise-toolbars dialog to the program's toolbar settings. A
 * TCustomizeToolbarsTarget holds hooks that reach the toolbar manager, and each hook copes with
 * there being no manager; CustomizeToolbarsTarget() keeps one shared instance whose fields a test
 * may replace. TToolbarSettingsCustomizeHost answers the dialog through those hooks: it copies the
 * settings into a TToolbarChoice and back with ToolbarChoiceOf and AssignToolbarChoice, and it
 * rebuilds the toolbars after Apply. ShowCustomizeToolbarsDialog turns customize mode on, runs the
 * dialog with the host, and turns the mode off again whether the dialog returns or throws.
 */
#include "shell/dialog_adapters/customize_toolbars_host.h"

#include "platform/files.h"
#include "foundation/container_file.h"
#include "editor/command_ids.h"
#include "dialogs/qt/customize_toolbars_form.h"
#include "shell/commands/command_manager.h"
#include "shell/commands/command_names.h"
#include "shell/dialog_adapters/dialog_table.h"
#include "shell/toolbars/toolbar_commands.h"
#include "shell/toolbars/toolbar_images.h"
#include "shell/toolbars/toolbar_manager.h"
#include "shell/toolbars/toolbar_settings.h"

namespace {
// The data-plugin kind of toolbar image sets.
constexpr uint32_t ImageSetKindTag = 0xAFE54C02;
}  // namespace

namespace {

// The program's toolbar manager as the dialog's target.
TCustomizeToolbarsTarget ManagerTarget() {
  TCustomizeToolbarsTarget t;
  // Each hook looks the manager up on every call instead of capturing it, so the target keeps
  // working whether or not a manager exists at that moment.
  t.Settings = []() -> TToolbarSettings* {
    TToolbarManager* m = GetToolbarManager();
    return m ? &m->Settings : nullptr;
  };
  // The order matters: the images are reloaded from the changed settings before the toolbars are
  // built from them, and the toolbars are then updated and refreshed.
  t.Rebuild = [] {
    if (TToolbarManager* m = GetToolbarManager()) {
      m->ReloadButtonImages();
      m->BuildToolbars();
      m->UpdateToolbars();
      m->RefreshToolbars();
    }
  };
  t.CommandSet = [] {
    TToolbarManager* m = GetToolbarManager();
    // With no manager this reports the main set, 0.
    return m && m->CommandSet == TCommandSet::cstAlternative ? 1 : 0;
  };
  t.SwitchCommandSet = [] {
    if (TToolbarManager* m = GetToolbarManager()) m->SwitchCommandSet();
  };
  t.SetCustomizeMode = [](bool on) {
    if (TToolbarManager* m = GetToolbarManager()) {
      m->CustomizeMode = on;
      m->UpdateToolbars();
      m->RefreshToolbars();
    }
  };
  t.CommandImage = [](int32_t id) {
    TToolbarManager* m = GetToolbarManager();
    // With no manager, the built-in 16 x 16 image in the palette's colours is returned, so the
    // dialog's lists still get an image.
    return m ? m->GetButtonImages().GetCommandBitmap(id)
             : BuiltInToolbarImage(id, 16, TToolbarImageState::Normal, PaletteImageColors());
  };
  t.PreviewActive = [] {
    TToolbarManager* m = GetToolbarManager();
    return m && m->ViewMode == TToolbarView::Preview;
  };
  return t;
}

}  // namespace

TCustomizeToolbarsTarget& CustomizeToolbarsTarget() {
  // Built on first use and shared. The host keeps a reference to it, so a field a test replaces is
  // seen by a dialog that is already running.
  static TCustomizeToolbarsTarget target = ManagerTarget();
  return target;
}

TToolbarChoice ToolbarChoiceOf(const TToolbarSettings& settings) {
  TToolbarChoice c;
  c.FlatButtons = settings.FlatButtons;
  c.LargeButtons = settings.LargeButtons;
  c.DropDownMenus = settings.DropDownMenus;
  c.ComboBoxHints = settings.ComboBoxHints;
  c.ImageSets = settings.ImagePlugins;
  // Each toolbar has two lists: index 0 holds its commands in the main set and index 1 holds its
  // commands in the alternative set.
  for (int32_t i = 0; i < ToolbarCount; ++i) {
    c.Lists[size_t(i)][0] = settings.Toolbars[size_t(i)].Commands;
    c.Lists[size_t(i)][1] = settings.Toolbars[size_t(i)].AlternativeCommands;
  }
  return c;
}

void AssignToolbarChoice(const TToolbarChoice& choice, TToolbarSettings& settings) {
  settings.FlatButtons = choice.FlatButtons;
  settings.LargeButtons = choice.LargeButtons;
  settings.DropDownMenus = choice.DropDownMenus;
  settings.ComboBoxHints = choice.ComboBoxHints;
  settings.ImagePlugins = choice.ImageSets;
  for (int32_t i = 0; i < ToolbarCount; ++i) {
    settings.Toolbars[size_t(i)].Commands = choice.Lists[size_t(i)][0];
    settings.Toolbars[size_t(i)].AlternativeCommands = choice.Lists[size_t(i)][1];
  }
}

// --- The host

TToolbarChoice TToolbarSettingsCustomizeHost::Current() {
  TToolbarSettings* s = Target_.Settings ? Target_.Settings() : nullptr;
  // Without live settings the dialog gets a default-constructed choice instead of a failure.
  return s ? ToolbarChoiceOf(*s) : TToolbarChoice{};
}

void TToolbarSettingsCustomizeHost::Apply(const TToolbarChoice& choice) {
  TToolbarSettings* s = Target_.Settings ? Target_.Settings() : nullptr;
  // Without live settings the choice is dropped and nothing is rebuilt.
  if (!s) return;
  AssignToolbarChoice(choice, *s);
  if (Target_.Rebuild) Target_.Rebuild();
}

TToolbarChoice TToolbarSettingsCustomizeHost::Defaults(const TToolbarChoice& from) {
  TToolbarSettings s;
  // The fresh settings take the dialog's image sets before SetDefaults runs, so the defaults are
  // built over those sets and not over none.
  s.ImagePlugins = from.ImageSets;
  s.SetDefaults();
  return ToolbarChoiceOf(s);
}

bool TToolbarSettingsCustomizeHost::LoadFromFile(const std::string& fileName, TToolbarChoice& into) {
  TToolbarSettings s;
  // The scratch settings start from Into, so whatever LoadFromFile leaves unchanged comes back as
  // it was. On failure Into is not touched.
  AssignToolbarChoice(into, s);
  if (!s.LoadFromFile(fileName)) return false;
  into = ToolbarChoiceOf(s);
  return true;
}

bool TToolbarSettingsCustomizeHost::SaveToFile(const std::string& fileName, const TToolbarChoice& choice) {
  TToolbarSettings s;
  AssignToolbarChoice(choice, s);
  return s.SaveToFile(fileName);
}

// 0, the main set, when no hook is set.
int TToolbarSettingsCustomizeHost::CommandSet() { return Target_.CommandSet ? Target_.CommandSet() : 0; }

void TToolbarSettingsCustomizeHost::SwitchCommandSet() {
  if (Target_.SwitchCommandSet) Target_.SwitchCommandSet();
}

std::vector<int32_t> TToolbarSettingsCustomizeHost::CategoryCommands(int category) {
  const std::span<const int32_t> ids = ToolbarCategoryCommands(category);
  return {ids.begin(), ids.end()};
}

std::string TToolbarSettingsCustomizeHost::CommandText(int32_t id) { return GetHint(id, false); }

std::optional<std::string> TToolbarSettingsCustomizeHost::ImageSetDescription(const std::string& fileName) {
  // The dialog asks its own question about a set that cannot be opened: the plugin stays quiet.
  TDataPluginPrompts& prompts = DataPluginPrompts();
  const TDataPluginPrompts saved = prompts;
  prompts.RetryOpen = [](const std::string&) { return false; };
  prompts.ShowNotValid = [](const std::string&) {};
  TDataPlugin plugin;
  const bool opened = plugin.Open(fileName, ImageSetKindTag);
  // The prompts are restored straight after Open and before either return, so the silent handlers
  // apply to this one probe only.
  prompts = saved;
  if (!opened) return std::nullopt;
  return plugin.GetAuthorInfo();
}

void TToolbarSettingsCustomizeHost::MarkModified() {
  // Does nothing when there are no live settings.
  if (TToolbarSettings* s = Target_.Settings ? Target_.Settings() : nullptr) s->Modified = true;
}

bool TToolbarSettingsCustomizeHost::PreviewActive() { return Target_.PreviewActive && Target_.PreviewActive(); }

std::string TToolbarSettingsCustomizeHost::ProgramFolder() { return sysfiles::ProgramFolder(); }

// --- Running it

QImage ToolbarCommandImage(int32_t id) {
  // A box has no image of its own: its rows show the boxes' placeholder.
  const TToolbarControlKind kind = ToolbarControlKind(id);
  if (kind != TToolbarControlKind::Button && kind != TToolbarControlKind::Separator) id = ComboBoxImageCommand;
  const TCustomizeToolbarsTarget& target = CustomizeToolbarsTarget();
  // Falls back to the built-in image when the hook is empty.
  if (target.CommandImage) return target.CommandImage(id);
  return BuiltInToolbarImage(id, 16, TToolbarImageState::Normal, PaletteImageColors());
}

bool ShowCustomizeToolbarsDialog() {
  TCustomizeToolbarsTarget& target = CustomizeToolbarsTarget();
  // Both the hook and the settings it returns must be non-null. Otherwise false is returned and
  // customize mode is never switched on.
  if (!target.Settings || !target.Settings()) return false;
  if (target.SetCustomizeMode) target.SetCustomizeMode(true);
  TToolbarSettingsCustomizeHost host(target);
  bool ok = false;
  // Customize mode is switched off on both the normal path and the exceptional path, so the
  // toolbars do not stay fully enabled after the dialog closes.
  try {
    ok = RunCustomizeToolbarsDialog(host);
  } catch (...) {
    if (target.SetCustomizeMode) target.SetCustomizeMode(false);
    throw;
  }
  if (target.SetCustomizeMode) target.SetCustomizeMode(false);
  return ok;
}

void InstallCustomizeToolbarsDialogViews(TDialogViews& views) {
  // The view goes in only while the Show field is still empty, so a script that was set earlier is
  // kept.
  InstallDialogView(views, CustomizeToolbarsDialogServices().Show, [](TCustomizeToolbarsModel& model) {
    // The form draws its rows with ToolbarCommandImage, so combo boxes get the placeholder image
    // and built-in images appear when there is no manager.
    return RunCustomizeToolbarForm(model, ToolbarCommandImage);
  });
}

bool RunToolbarRequestWithCustomize(TDialogRequest& request) {
  if (request.Command == cmd::CustomiseToolbars) return ShowCustomizeToolbarsDialog();
  return RunToolbarManagerRequest(request);
}
