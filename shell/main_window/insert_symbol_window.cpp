#include "shell/main_window/insert_symbol_window.h"

#include <memory>

#include "foundation/options.h"
#include "foundation/services.h"
#include "dialogs/qt/insert_symbol_form.h"
#include "shell/commands/command_manager.h"
#include "shell/commands/hot_keys.h"
#include "shell/main_window/main_form.h"
#include "shell/startup/startup.h"

namespace {

std::unique_ptr<TInsertSymbolForm> g_form;

// What the window's step installs for the run, put back at shut-down. Never freed itself: the
// records it restores may be gone by the time statics are destroyed.
TOverrideGroup& Installed() {
  static TOverrideGroup* installed = new TOverrideGroup;
  return *installed;
}

void CreateForm() {
  g_form = std::make_unique<TInsertSymbolForm>();
  TInsertSymbolModel& model = g_form->Model();
  model.Hooks.ActiveDocument = [] {
    TCommandManager* cm = GetCommandManager();
    return cm ? cm->GetTargetDocument() : nullptr;
  };
  model.Hooks.ExecuteCommand = [](int32_t command) {
    if (TCommandManager* cm = GetCommandManager(); cm && cm->IsEnabled(command)) cm->Execute(command);
  };
  model.Hooks.ShowStatusMessage = [](const std::string& text) {
    if (TMainForm* main = MainForm()) main->ShowStatusMessage(text, false);
  };
  model.Hooks.StatusBarNormal = [] {
    if (TMainForm* main = MainForm()) {
      main->ClearStatusMessage();
      main->SetStatusBarMode(sbmPanels);
    }
  };
  model.Hooks.HotKeyText = [](int32_t command) { return CommandHotKeyText(command); };
  TInsertSymbolFormState state;
  if (OptionsHolder) {
    state = OptionsHolder->Options.Internal.InsSymbol;
    // From now on the window's state belongs in the settings.
    OptionsHolder->InsertSymbolWindowExists = true;
  }
  g_form->Load(state);
}

}  // namespace

TInsertSymbolForm* InsertSymbolForm() { return g_form.get(); }

void ShowInsertSymbolForm() {
  if (!g_form) CreateForm();
  g_form->ShowForm(MainForm());
}

void RegisterInsertSymbolSteps(TStartupRegistry& registry) {
  using P = TStartupPhase;
  namespace o = startup_order;
  registry.Add(P::Run, o::MainWindow + 6, "InsertSymbolRequests", [] {
    // Nothing is left to insert into once the last document closes.
    Installed().Add(MainFormServices().NoDocumentsLeft.InsertSymbol, [] {
      if (g_form) g_form->hide();
    });
  });
  registry.Add(P::Run, o::SaveSettings - 10, "InsertSymbolSettings", [] {
    if (g_form && OptionsHolder) OptionsHolder->Options.Internal.InsSymbol = g_form->Model().State();
  });
  registry.Add(P::Run, o::FreeTopLevel + 60, "FreeInsertSymbolForm", [] { g_form.reset(); });
  registry.Add(P::FinalFreeing, 40, "FreeInsertSymbolFormLeft", [] {
    Installed().Restore();
    g_form.reset();
  });
}
