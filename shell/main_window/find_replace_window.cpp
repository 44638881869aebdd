#include "shell/main_window/find_replace_window.h"

#include <memory>
#include <utility>

#include <QApplication>

#include "foundation/options.h"
#include "foundation/services.h"
#include "editor/command_ids.h"
#include "dialogs/qt/find_replace_form.h"
#include "shell/commands/command_manager.h"
#include "shell/main_window/main_form.h"
#include "shell/startup/message_box.h"
#include "shell/startup/startup.h"
#include "shell/toolbars/toolbar_images.h"
#include "shell/toolbars/toolbar_manager.h"

namespace {

std::unique_ptr<TFindReplaceForm> g_form;

// What the window's step installs for the run, put back when the window goes. Never freed itself:
// the records it restores may be gone by the time statics are destroyed.
TOverrideGroup& Installed() {
  static TOverrideGroup* installed = new TOverrideGroup;
  return *installed;
}

QWidget* MainWindowWidget() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->inherits("QMainWindow")) return w;
  return nullptr;
}

void CreateForm() {
  // A window of the main window's: the window manager keeps it in front of that window and gives
  // it the keys (Escape among them) when it is activated.
  g_form = std::make_unique<TFindReplaceForm>(MainWindowWidget());
  TFindReplaceModel& model = g_form->Model();
  model.Hooks.ActiveDocument = [] {
    TCommandManager* cm = GetCommandManager();
    return cm ? cm->GetTargetDocument() : nullptr;
  };
  model.Hooks.ShowWindow = [](TFindReplacePage page) { g_form->ShowPage(page, MainWindowWidget()); };
  model.Hooks.FireEvent = [](int32_t event) {
    if (const auto& fire = CommandServices().FireEvent) fire(event);
  };
  UpdateFindReplaceGlyphs();
  // Nothing is left to search once the last document closes.
  Installed().Add(MainFormServices().NoDocumentsLeft.FindReplace, [] {
    if (g_form) g_form->hide();
  });
}

void FreeForm() {
  Installed().Restore();
  g_form.reset();
}

}  // namespace

TFindReplaceForm* FindReplaceForm() { return g_form.get(); }

void CloseFindReplaceForm() {
  if (g_form && g_form->isVisible()) g_form->close();
}

void UpdateFindReplaceGlyphs() {
  TToolbarManager* toolbars = GetToolbarManager();
  if (g_form && toolbars) g_form->UpdateGlyphs(toolbars->GetButtonImages().GetCommandBitmap(cmd::SpecialSymbols));
}

void RunFindReplaceCommand(TFindReplaceForm& form, int32_t command) {
  TFindReplaceModel& model = form.Model();
  if (command == cmd::ClearFindHistory || command == cmd::ClearReplaceHistory) {
    (command == cmd::ClearFindHistory ? model.FindHistory : model.ReplaceHistory).clear();
    form.RefillHistories();
    return;
  }
  if (const std::optional<TFindReplacePage> page = FindReplacePageOfCommand(command)) {
    const bool wordAtCursor = OptionsHolder ? OptionsHolder->Options.Edit.FindWordAtCursor : true;
    model.Show(*page, wordAtCursor);
    return;
  }
  if (const std::optional<TSearchCommand> search = SearchCommandOfCommand(command)) model.ExecuteSearchCommand(*search);
}

void RegisterFindReplaceSteps(TStartupRegistry& registry) {
  using P = TStartupPhase;
  namespace o = startup_order;
  registry.Add(P::Run, o::FindReplaceForm, "FindReplaceForm", [] { CreateForm(); });
  // The window is made before the settings load; its histories and flags are the loaded ones.
  registry.Add(P::Run, o::LoadSettings + 20, "FindReplaceHistories", [] {
    if (g_form && OptionsHolder)
      g_form->Model().Load({OptionsHolder->FindHistory, OptionsHolder->ReplaceHistory, OptionsHolder->FindTextFlags});
  });
  registry.Add(P::Run, o::SaveSettings - 10, "FindReplaceSettings", [] {
    if (!g_form || !OptionsHolder) return;
    TFindReplaceRemembered kept = g_form->Model().Remembered();
    OptionsHolder->FindHistory = std::move(kept.FindHistory);
    OptionsHolder->ReplaceHistory = std::move(kept.ReplaceHistory);
    OptionsHolder->FindTextFlags = kept.SearchFlags;
  });
  registry.Add(P::Run, o::FreeTopLevel + 60, "FreeFindReplaceForm", FreeForm);
  registry.Add(P::FinalFreeing, 40, "FreeFindReplaceFormLeft", FreeForm);
}
