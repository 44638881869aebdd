/*
 * Keeps the program's single insert-symbol form, made on its first show and wired through model
 * hooks to the command manager, the main window and the font backend, with its saved state read
 * from the options. Start-up steps hide it when no documents remain, copy its state back into the
 * options before they are saved, and free it twice over: once among the top-level windows and
 * again at final freeing, after putting back what the run installed.
 */
#include "shell/main_window/insert_symbol_window.h"

#include <memory>

#include "platform/qt/font_backend_qt.h"
#include "foundation/options.h"
#include "foundation/services.h"
#include "dialogs/qt/insert_symbol_form.h"
#include "shell/commands/command_manager.h"
#include "shell/commands/hot_keys.h"
#include "shell/main_window/main_form.h"
#include "shell/startup/startup.h"

namespace {

// Null until the first show; once a free step resets it, a later show builds a fresh form.
std::unique_ptr<TInsertSymbolForm> g_symbolForm;

// What the window's step installs for the run, put back at shut-down. Never freed itself: the
// records it restores may be gone by the time statics are destroyed.
TOverrideGroup& SymbolWindowInstalled() {
  static TOverrideGroup* installed = new TOverrideGroup;
  return *installed;
}

void CreateSymbolForm() {
  g_symbolForm = std::make_unique<TInsertSymbolForm>();
  TInsertSymbolModel& model = g_symbolForm->Model();
  // The hooks look up the command manager and main form at each call, so they yield null or do
  // nothing while either is absent.
  model.Hooks.ActiveDocument = [] {
    TCommandManager* cm = GetCommandManager();
    return cm ? cm->GetTargetDocument() : nullptr;
  };
  // A command that is disabled at that moment is dropped without notice.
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
  model.Hooks.SymbolFace = [] { return TQtFontBackend::SystemSymbolFace(); };
  // Without an options holder the form loads a default-constructed state.
  TInsertSymbolFormState state;
  if (OptionsHolder) {
    state = OptionsHolder->Options.Internal.InsSymbol;
    // From now on the window's state belongs in the settings.
    OptionsHolder->InsertSymbolWindowExists = true;
  }
  g_symbolForm->Load(state);
}

}  // namespace

TInsertSymbolForm* InsertSymbolForm() { return g_symbolForm.get(); }

void ShowInsertSymbolForm() {
  if (!g_symbolForm) CreateSymbolForm();
  g_symbolForm->ShowForm(MainForm());
}

void CloseInsertSymbolForm() {
  if (g_symbolForm && g_symbolForm->isVisible()) g_symbolForm->close();
}

void RegisterInsertSymbolSteps(TStartupRegistry& registry) {
  using P = TStartupPhase;
  namespace o = startup_order;
  registry.Add(P::Run, o::MainWindow + 6, "InsertSymbolRequests", [] {
    // Nothing is left to insert into once the last document closes.
    SymbolWindowInstalled().Add(MainFormServices().NoDocumentsLeft.InsertSymbol, [] {
      if (g_symbolForm) g_symbolForm->hide();
    });
  });
  // Ordered just before the settings save, so the saved options carry the window's current state;
  // does nothing if the form was never made.
  registry.Add(P::Run, o::SaveSettings - 10, "InsertSymbolSettings", [] {
    if (g_symbolForm && OptionsHolder) OptionsHolder->Options.Internal.InsSymbol = g_symbolForm->Model().State();
  });
  registry.Add(P::Run, o::FreeTopLevel + 60, "FreeInsertSymbolForm", [] { g_symbolForm.reset(); });
  registry.Add(P::FinalFreeing, 40, "FreeInsertSymbolFormLeft", [] {
    SymbolWindowInstalled().Restore();
    // Resetting an already empty pointer does nothing, so this is harmless after the run-phase
    // free.
    g_symbolForm.reset();
  });
}
