/*
 * Registers the shell's own start-up and shut-down steps and holds the run-wide state they share:
 * the tray flag, the service hooks that other parts or tests fill in, and a socket channel to
 * other instances that is made on first need. In the Run phase, registration runs and the tray
 * check come first. The session name is read next, and the hand-over then offers the run's job to
 * a running instance. Each of these steps calls Abort once its job is done or taken elsewhere. The
 * options holder is made before the settings load and is freed in Run and again in FinalFreeing.
 * Temporary files are deleted at clean-up only when no other instance is alive.
 */
#include "shell/startup/shell_steps.h"

#include <memory>

#include "platform/codepage.h"
#include "foundation/desktop_integration.h"
#include "foundation/dialog_services.h"
#include "foundation/errors.h"
#include "foundation/file_utils.h"
#include "foundation/messages.h"
#include "foundation/options.h"
#include "foundation/qt/mime_lookup_qt.h"
#include "editor/clipboard_manager.h"
#include "shell/startup/command_line.h"
#include "shell/startup/instance_socket.h"
#include "shell/startup/version_info.h"

bool InTray = false;

// A function-local static, built on the first call and shared by every caller for the rest of the
// process.
TShellServices& ShellServices() {
  static TShellServices services;
  return services;
}

namespace {
// Owned here. InstanceChannel creates it on first need, and SetOwnInstanceEndpoint drops it so
// that the next call rebuilds it.
std::unique_ptr<TSocketInstanceChannel> g_socketChannel;
std::string g_ownEndpoint;
}  // namespace

void ShowOptionsError(int message, const std::string& argument) {
  // 210 names the file in its text; 820 has no place for the reason, so it follows the text.
  if (message == 210) ShowMsgBox(message, {argument}, TMsgKind::Error);
  else ShowMsgBoxReason(message, {}, argument, TMsgKind::Error);
}

IInstanceChannel* InstanceChannel() {
  // A channel placed in the services wins over the socket one; it is never created or freed here.
  if (IInstanceChannel* channel = ShellServices().InstanceChannel) return channel;
  if (!g_socketChannel) {
    const std::string folder = InstanceEndpointFolder(VersionInfo.InstanceName);
    // With no folder there is no channel, so the callers below skip their checks and the run goes
    // on alone.
    if (folder.empty()) return nullptr;
    g_socketChannel = std::make_unique<TSocketInstanceChannel>(folder, g_ownEndpoint);
  }
  return g_socketChannel.get();
}

void SetOwnInstanceEndpoint(const std::string& path) {
  g_ownEndpoint = path;
  // The next InstanceChannel call builds a fresh channel with the new endpoint.
  g_socketChannel.reset();
}

bool IsAnotherInstanceRunning() {
  IInstanceChannel* channel = InstanceChannel();
  if (!channel) return false;
  // Only the socket channel can check liveness. With a services channel, sockets stays null and
  // every listed instance counts as running.
  const auto* sockets = channel == g_socketChannel.get() ? g_socketChannel.get() : nullptr;
  for (const TInstanceId& id : channel->ListInstances())
    if (!sockets || sockets->IsAlive(id)) return true;
  return false;
}

std::string ApplicationTitle(const std::string& sessionName) {
  // The messages are in the resource page, the session name is the command line's UTF-8: each is
  // converted on its own, never the joined text.
  const std::string title = codepage::ToUtf8(LoadMsg(msgQuillmar10), codepage::CP_WINDOWS_1252);
  // An empty session name gives the title alone; otherwise both go through message msgText's
  // format.
  if (sessionName.empty()) return title;
  return FormatString(codepage::ToUtf8(LoadMsg(msgText), codepage::CP_WINDOWS_1252), {title, sessionName});
}

// The command line is read again on each call, so LoadSettings and SaveSettings see the same
// switches.
TSettingsSwitches SettingsSwitchesFromCommandLine(const TCommandLine& commandLine) {
  TSettingsSwitches s;
  s.DontLoadSettings = commandLine.HasSwitch(swDontLoadSettings);
  s.LoadSettingsFromIni = commandLine.HasSwitch(swLoadSettingsFromIni);
  s.LoadSettingsFromReg = commandLine.HasSwitch(swLoadSettingsFromReg);
  s.DontSaveSettings = commandLine.HasSwitch(swDontSaveSettings);
  s.SaveSettingsToIni = commandLine.HasSwitch(swSaveSettingsToIni);
  s.SaveSettingsToReg = commandLine.HasSwitch(swSaveSettingsToReg);
  s.Restored = commandLine.HasSwitch(swRestored);
  s.Maximized = commandLine.HasSwitch(swMaximized);
  s.SettingsFileName = commandLine.GetSwitchValue(swSettingsFileName, "");
  return s;
}

void RegisterShellStartupSteps(TStartupRegistry& registry, std::vector<std::string> params, std::string startDir) {
  using P = TStartupPhase;
  namespace o = startup_order;
  // Params and startDir are moved into the lambda and stay in the step for as long as the registry
  // keeps it.
  registry.Add(P::EarlySetUp, o::InitConstants, "InitConstants",
               [params = std::move(params), startDir = std::move(startDir)](TStartupState& state) {
                 InitConstants(state, params, startDir);
                 InstallQtMimeLookup();
               });
  registry.Add(P::EarlySetUp, o::VersionInfo, "LoadVersionInfo", [] { LoadVersionInfo(); });

  registry.Add(P::Run, o::RegistrationRuns, "RegistrationRuns", [](TStartupState& state) {
    const TCommandLine& commandLine = state.CommandLine;
    // Both switches are read before either job runs, so the Abort below ends the run even when the
    // install hook is empty.
    const bool associate = commandLine.HasSwitch(swAssociate), install = commandLine.HasSwitch(swInstallSpellChecker);
    const TShellServices& services = ShellServices();
    if (associate) {
      const std::string list = commandLine.GetSwitchValue(swAssociate, "");
      try {
        // A hook set in the services takes the place of the desktop integration.
        if (services.RegisterFileAssociations)
          services.RegisterFileAssociations(list);
        else
          desktop::RegisterFileAssociations(list);
      } catch (const desktop::TDesktopListRefused& refused) {
        // The user's list is left as it is: a warning of its own, and the run did not succeed.
        desktop::ShowListRefused(refused);
        // RunEntryRoutine turns this into exit code 1 without showing another box.
        throw EReportedFailure();
      }
    }
    if (install && services.InstallSpellCheckSystem)
      services.InstallSpellCheckSystem(commandLine.GetSwitchValue(swInstallSpellChecker, ""));
    if (associate || install) Abort();
  });
  registry.Add(P::Run, o::TrayCheck, "TrayCheck", [](TStartupState& state) {
    // Set for the whole run; HandOver reads it and returns, so a tray start never hands its files
    // over.
    InTray = state.CommandLine.HasSwitch(swSystemTray);
    IInstanceChannel* channel = InTray ? InstanceChannel() : nullptr;
    // Without a tray switch or a channel, this step does nothing.
    if (channel && IsTrayInstanceRunning(*channel)) Abort();
  });
  registry.Add(P::Run, o::SessionName, "SessionName",
               [](TStartupState& state) { state.SessionName = state.CommandLine.GetSwitchValue(swSessionName, ""); });
  registry.Add(P::Run, o::HandOver, "HandOver", [](TStartupState& state) {
    if (InTray) return;
    IInstanceChannel* channel = InstanceChannel();
    if (!channel) return;
    THandOverRequest request;
    request.Mode = state.Mode;
    request.Files = state.Files;
    request.SessionName = state.SessionName;
    request.DontCreateNewDoc = state.CommandLine.HasSwitch(swDontCreateNewDoc);
    // Abort only on a completed hand-over. On false, this run continues as a further instance with
    // all its files.
    if (HandOverToRunningInstance(*channel, request)) Abort();
  });

  registry.Add(P::Run, o::OptionsHolder, "OptionsHolder", [] {
    // Deleting first keeps a single holder if one is already set; on null the delete does nothing.
    delete OptionsHolder;
    OptionsHolder = new TOptionsHolder();
    OptionsHolder->ShowError = ShowOptionsError;
    // Paste Special starts on RTF until the user picks another format.
    OptionsHolder->Env.RtfClipboardFormat = cfRichText;
  });
  registry.Add(P::Run, o::LoadSettings, "LoadSettings", [](TStartupState& state) {
    // Relies on the holder from the OptionsHolder step (800), which runs before this one (1200).
    OptionsHolder->LoadSettings(SettingsSwitchesFromCommandLine(state.CommandLine));
  });
  registry.Add(P::Run, o::SaveSettings, "SaveSettings", [](TStartupState& state) {
    OptionsHolder->SaveSettings(SettingsSwitchesFromCommandLine(state.CommandLine));
  });
  // The key is FreeTopLevel + 40 = 2440, which frees the holder before FreeSharedServices (2500).
  registry.Add(P::Run, o::FreeTopLevel + 40, "FreeOptionsHolder", [] {
    delete OptionsHolder;
    // Nulling here turns the FinalFreeing delete into a no-op after a normal run.
    OptionsHolder = nullptr;
  });
  // After a failed run the holder may still exist; the main window that uses it goes first.
  registry.Add(P::FinalFreeing, 60, "FreeOptionsHolderLeft", [] {
    delete OptionsHolder;
    OptionsHolder = nullptr;
  });

  registry.Add(P::FinalFreeing, o::DoneConstants, "DoneConstants", [](TStartupState& state) { DoneConstants(state); });

  // Another running instance may still use its own temporary files in the shared folder.
  registry.Add(P::Cleanup, o::DeleteOwnTempFiles, "DeleteOwnTempFiles", [] {
    // With no channel this is false, so the files are deleted.
    if (!IsAnotherInstanceRunning()) DeleteOwnTempFiles();
  });
}
