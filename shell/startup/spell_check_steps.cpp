#include "shell/startup/spell_check_steps.h"

#include "foundation/errors.h"
#include "foundation/file_utils.h"
#include "foundation/options.h"
#include "foundation/services.h"
#include "foundation/settings_storage.h"
#include "editor/clipboard_manager.h"
#include "editor/spell_check.h"
#include "shell/commands/command_manager.h"
#include "shell/main_window/main_form.h"
#include "shell/startup/command_line.h"
#include "shell/startup/shell_steps.h"

namespace {

// The install switch: the system is appended to the stored list and nothing else is touched, in
// the per-user store whatever store the settings otherwise use; a running instance takes it from
// there. Nothing is checked: the list drops duplicates when it is read. With nothing stored yet
// the list starts from the built-in one, which the stored value would otherwise replace.
void InstallSpellCheckSystem(const std::string& fileName) {
  if (fileName.empty()) return;
  TCarefullRegistry registry;
  registry.OpenKey(std::string(TOptionsHolder::RootKey) + "SpellCheck");
  const std::string list = registry.ReadString("Systems", TSC_SpellCheckSystemSettings{}.Systems);
  registry.WriteString("Systems", list + ";" + ExpandLongPathName(fileName));
  if (!registry.Commit()) throw EQuillmarError(registry.LastError());
}

// The Systems value the install switch writes, as it is now.
bool ReadStoredSystemList(std::string& list) {
  TCarefullRegistry registry;
  registry.OpenKey(std::string(TOptionsHolder::RootKey) + "SpellCheck");
  list = registry.ReadString("Systems", std::string());
  return true;
}

// What the steps install for the run, put back at shut-down. Never freed itself: the records it
// restores may be gone by the time statics are destroyed.
TOverrideGroup& Installed() {
  static TOverrideGroup* installed = new TOverrideGroup;
  return *installed;
}

}  // namespace

bool CheckDocumentSpelling(TDialogRequest& request) {
  if (request.Document) GetSpellCheckManager()->CheckDocument(*request.Document);
  return true;
}

void RegisterSpellCheckSteps(TStartupRegistry& registry) {
  using P = TStartupPhase;
  namespace o = startup_order;

  registry.Add(P::EarlySetUp, o::SpellCheckSettings, "SpellCheckSettings", [](TStartupState& state) {
    CreateSpellCheckSettings();
    const TCommandLine& commandLine = state.CommandLine;
    SpellCheckServices().DontSaveSettings = [&commandLine] { return commandLine.HasSwitch(swDontSaveSettings); };
    // Every Hunspell dictionary of the system is offered as a system of its language.
    SpellCheckServices().DictionaryFolders = DefaultDictionaryFolders;
    // A system the install switch registers while the program runs joins the list.
    SpellCheckServices().StoredSystemList = ReadStoredSystemList;
    ShellServices().InstallSpellCheckSystem = InstallSpellCheckSystem;
  });
  // The stored list, once the settings are read; written back with them.
  registry.Add(P::Run, o::LoadSettings + 5, "SpellCheckSystemList", [] {
    if (SC_Settings && OptionsHolder) SC_Settings->SetSystemList(OptionsHolder->Options.SpellCheck.Systems);
    // What the install switch adds from now on is told apart from what is stored already.
    TakeNewlyStoredSystems();
  });
  registry.Add(P::Run, o::SaveSettings - 5, "SpellCheckSystemListSave", [] {
    // A system registered since the last look is kept, not written over.
    TakeNewlyStoredSystems();
    if (SC_Settings && OptionsHolder) OptionsHolder->Options.SpellCheck.Systems = SC_Settings->GetSystemList();
  });
  registry.Add(P::Run, o::MainWindow + 7, "SpellCheckRequests", [] {
    // The check's progress in the status bar.
    SpellCheckServices().BeginProgress = [](const std::string& text, int32_t maximum) {
      if (TMainForm* f = MainForm()) f->BeginProgress(maximum, text);
    };
    SpellCheckServices().SetProgress = [](int32_t position) {
      if (TMainForm* f = MainForm()) f->StepProgress(position);
    };
    SpellCheckServices().EndProgress = [] {
      if (TMainForm* f = MainForm()) f->EndProgress(true);
    };
    Installed().Add(MainFormServices().IdleUnload.SpellCheckDrivers, [] {
      if (SpellCheckManager) SpellCheckManager->UnloadAll();
    });
  });
  registry.Add(P::Run, o::FreeTopLevel - 5, "SpellCheckProgressOff", [] {
    SpellCheckServices().BeginProgress = nullptr;
    SpellCheckServices().SetProgress = nullptr;
    SpellCheckServices().EndProgress = nullptr;
    Installed().Restore();
  });
  registry.Add(P::FinalFreeing, o::SpellCheckGlobals, "FreeSpellCheckGlobals", [] { FreeSpellCheckGlobals(); });
}
