/*
 * Registers the steps that make, run and free the event manager, the sound manager and help, and
 * installs the hooks through which the document, the commands, the editor and the idle unload
 * reach them. EventHooks records every hook it fills, so FreeEventManager can put each one back
 * before the event manager goes. The sound settings file comes from a command-line switch cut down
 * to its file-name part. It is read from the user's data folder when a copy is there, else from
 * the program's data folder, and it is always written to the user's folder.
 */
#include "shell/startup/event_steps.h"

#include <functional>
#include <memory>

#include "platform/file_system.h"
#include "platform/files.h"
#include "platform/qt/sound_player_qt.h"
#include "foundation/container_file.h"
#include "foundation/dialog_services.h"
#include "foundation/events.h"
#include "foundation/help.h"
#include "foundation/messages.h"
#include "foundation/options.h"
#include "foundation/services.h"
#include "foundation/sounds.h"
#include "document/document.h"
#include "document/edit_ops.h"
#include "editor/command_ids.h"
#include "shell/commands/command_manager.h"
#include "shell/main_window/help_window.h"
#include "shell/main_window/main_form.h"
#include "shell/startup/command_line.h"
#include "shell/startup/message_box.h"

namespace {

// Used when the switch is absent, and also when the switch's file-name part is empty, "." or "..".
constexpr const char* kDefaultSoundSettings = "Quillmar.qsd";

// Made only when EventStepServices gives no player. The sound manager holds only a raw pointer to
// it, so FreeSoundManager deletes the manager before resetting this.
std::unique_ptr<ISoundPlayer> g_player;

// The event hooks the manager's step filled, put back as they were when it is freed. Never freed
// itself: the records it restores may be gone by the time statics are destroyed.
TOverrideGroup& EventHooks() {
  static TOverrideGroup* hooks = new TOverrideGroup;
  return *hooks;
}

// Keeps what follows the last slash or backslash. For example, "../x/my.qsd" gives "my.qsd", while
// "dir/" gives an empty part and so the default name.
std::string FileNamePart(const std::string& name) {
  const size_t slash = name.find_last_of("/\\");
  std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  // The switch names a file beside the program, never a path elsewhere.
  return base.empty() || base == "." || base == ".." ? std::string(kDefaultSoundSettings) : base;
}

// True only when Info succeeds and reports a regular file; a folder or a failed query counts as no
// file.
bool IsFile(const std::string& path) {
  sysfiles::TFileInfo info;
  return sysfiles::FileSystem().Info(path, info, true) == 0 && info.Kind == sysfiles::TFileKind::Regular;
}

// The data home is joined with no separator, so it must end in one. Empty when the data home is
// unknown, which callers treat as having no user folder.
std::string UserDataFolder() {
  const std::string home = sysfiles::DataHomeFolder();
  return home.empty() ? std::string() : home + "Quillmar/";
}

}  // namespace

// Made on first use and kept for the whole run, so tests can set SoundPlayer before the
// SoundManager step runs.
TEventStepServices& EventStepServices() {
  static TEventStepServices services;
  return services;
}

bool ShowHelpTopic(TDialogRequest& request) {
  GetHelpManager().ShowTopic(request.HelpContext);
  return true;
}

bool ShowHelpContents(TDialogRequest& request) {
  // The index command shows the index; every other command that reaches here shows the contents.
  if (request.Command == cmd::HelpIndex)
    GetHelpManager().ShowIndex();
  else
    GetHelpManager().ShowContents();
  return true;
}

// For example, "a/b.qsd" gives user + "b.qsd" when that is a regular file, else program +
// "data/b.qsd". The program's copy is returned without checking that it exists. The result is
// empty only when there is no user copy and the program folder is unknown.
std::string SoundSettingsFileToRead(const std::string& name) {
  const std::string base = FileNamePart(name);
  const std::string user = UserDataFolder();
  if (!user.empty() && IsFile(user + base)) return user + base;
  const std::string program = sysfiles::ProgramDataFolder();
  return program.empty() ? std::string() : program + "data/" + base;
}

// Empty when the user data folder is unknown; SaveSoundSettingsAs then returns false.
std::string SoundSettingsFileToWrite(const std::string& name) {
  const std::string user = UserDataFolder();
  return user.empty() ? std::string() : user + FileNamePart(name);
}

bool SaveSoundSettingsAs(const std::string& name) {
  const std::string file = SoundSettingsFileToWrite(name);
  // Without a sound manager the settings are the cleared ones: no scheme, nothing switched off.
  return !file.empty() && (SoundManager ? SoundManager->Settings : TSoundSettings()).SaveToFile(file);
}

void RegisterEventSteps(TStartupRegistry& registry) {
  using P = TStartupPhase;
  namespace o = startup_order;

  registry.Add(P::EarlySetUp, o::EventManager, "EventManager", [] {
    CreateEventManager();
    TOverrideGroup& hooks = EventHooks();
    // Each Add records the hook's earlier value, which EventHooks().Restore puts back in
    // FreeEventManager.
    hooks.Add(DocumentEnvironment().FireEvent, [](int32_t id) { FireEvent(id); });
    hooks.Add(CommandServices().FireEvent.EventManager, [](int32_t id) { FireEvent(id); });
  });
  // After the constants: the manager reads the switches of the command line.
  registry.Add(P::EarlySetUp, o::InitConstants + 10, "SoundManager", [](TStartupState& state) {
    ISoundPlayer* const player = EventStepServices().SoundPlayer;
    // The Qt player is made at most once; a supplied player takes its place and g_player stays
    // empty.
    if (!player && !g_player) g_player = std::make_unique<TQtSoundPlayer>();
    TSoundEnvironment env;
    env.Player = player ? player : g_player.get();
    // Message beeps stay on while no options are loaded.
    env.MsgBeep = [] { return !OptionsHolder || OptionsHolder->Options.General.MsgBeep; };
    // The read and write paths both come from this one value, so they name the same file.
    const std::string name = state.CommandLine.GetSwitchValue(swSoundSettingsFileName, kDefaultSoundSettings);
    env.SettingsFileName = SoundSettingsFileToRead(name);
    env.SaveSettingsFileName = SoundSettingsFileToWrite(name);
    env.DontLoadSettings = state.CommandLine.HasSwitch(swDontLoadSettings);
    env.DontSaveSettings = state.CommandLine.HasSwitch(swDontSaveSettings);
    // Frees any manager left by an earlier run of this step; deleting null does nothing.
    delete SoundManager;
    SoundManager = new TSoundManager(std::move(env));
    // The calculator's sound: the scheme's, else the plain beep.
    EditEnvironment().PlayEventSound = [](int32_t event) {
      // False tells the caller that the scheme has no sound for this event.
      if (!SoundManager || !SoundManager->HasSound(event)) return false;
      SoundManager->HandleEvent(event);
      return true;
    };
    EditEnvironment().MessageBeep = [] {
      if (SoundManager && SoundManager->Environment().Player)
        SoundManager->Environment().Player->MessageBeep(TBeepKind::Information);
    };

    DataPluginPrompts().RetryOpen = [](const std::string& fileName) {
      // Only a Retry answer gives true, which asks the caller to open the file again.
      return ShowMsgBox(msgCannotOpenFile, {fileName}, TMsgKind::Error, TMsgButtons::RetryCancel) == TMsgAnswer::Retry;
    };
    DataPluginPrompts().ShowNotValid = [](const std::string& fileName) {
      ShowMsgBox(msgFileIsNotValidData, {fileName}, TMsgKind::Error, TMsgButtons::Ok);
    };
    // Unpacked waves are made again when their events next sound.
    EventHooks().Add(MainFormServices().IdleUnload.SoundWaves, [] {
      if (SoundManager) SoundManager->DeleteTempWaveFiles();
    });
  });

  registry.Add(P::Run, o::ProgramStartEvent - 10, "HelpHooks", [] {
    HelpHooks().LoadViewer = LoadHelpWindow;
  });
  registry.Add(P::Run, o::ProgramStartEvent, "ProgramStartEvent", [] { FireEvent(evStart); });
  registry.Add(P::Run, o::ProgramExitEvent, "ProgramExitEvent", [] {
    // The exit sound plays to its end before the program goes on to close.
    if (SoundManager) SoundManager->Async = false;
    FireEvent(evExit);
    // Async is set back to true, not to the value it had before.
    if (SoundManager) SoundManager->Async = true;
  });

  registry.Add(P::FinalFreeing, o::HelpManager, "FreeHelpManager", [] {
    FreeHelpManager();
    FreeHelpWindow();
    // Resetting the hooks clears LoadViewer, so nothing can load the help window that was just
    // freed.
    HelpHooks() = {};
  });
  registry.Add(P::FinalFreeing, o::FreeSoundManager, "FreeSoundManager", [] {
    DataPluginPrompts() = {};
    // The editor's hooks become no-ops before the manager is deleted, so a sound asked for later
    // never reaches freed memory.
    EditEnvironment().PlayEventSound = [](int32_t) { return false; };
    EditEnvironment().MessageBeep = [] {};
    delete SoundManager;
    SoundManager = nullptr;
    g_player.reset();
  });
  registry.Add(P::FinalFreeing, o::FreeEventManager, "FreeEventManager", [] {
    // Puts back the three hooks this file filled, before the manager they call is freed.
    EventHooks().Restore();
    FreeEventManager();
  });
}
