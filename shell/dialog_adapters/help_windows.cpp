/*
 * Connects the tips window, the update check and the about box to their dialog requests. Each
 * request copies the command manager's internal options into a params record, shows the dialog,
 * and writes back the one toggle the user can change there. InstallHelpDialogViews points the
 * three services records at Qt forms over the main window. RegisterHelpWindowSteps adds start-up
 * steps that show and release the splash window and hook the update check into the main window's
 * closing. At final freeing, the same steps put that hook back before dropping the tips manager.
 */
#include "shell/dialog_adapters/help_windows.h"

#include <chrono>
#include <memory>

#include "foundation/help.h"
#include "foundation/options.h"
#include "foundation/resource_tables.h"
#include "foundation/services.h"
#include "editor/command_ids.h"
#include "dialogs/qt/about_form.h"
#include "dialogs/qt/check_for_updates_form.h"
#include "dialogs/qt/tips_form.h"
#include "shell/commands/command_manager.h"
#include "shell/commands/date_time_format.h"
#include "shell/dialog_adapters/dialog_table.h"
#include "shell/main_window/main_form.h"
#include "shell/startup/command_line.h"
#include "shell/startup/shell_steps.h"
#include "shell/startup/startup.h"
#include "shell/startup/version_info.h"

namespace {

// Shared by every tips request so the tips' order and history carry over between showings; null
// until the first request, reset at final freeing.
std::unique_ptr<TAdviseManager> Tips;

void FireHelpProgramEvent(int32_t event) {
  // An unset FireEvent drops the event silently.
  if (const auto& fire = CommandServices().FireEvent) fire(event);
}

// The update check at closing, installed for the run and put back at shut-down. Never freed
// itself: the record it restores may be gone by the time statics are destroyed.
TOverrideGroup& UpdateCheckInstalled() {
  static TOverrideGroup* installed = new TOverrideGroup;
  return *installed;
}

}  // namespace

// False only without a command manager; otherwise true once the window closes, whatever the user
// did in it.
bool ShowTipsRequest(TDialogRequest&) {
  TCommandManager* cm = GetCommandManager();
  if (!cm) return false;
  // Made on first use: the tips' order and history last for the run.
  if (!Tips) Tips = std::make_unique<TAdviseManager>();
  TInternalOptions& internal = cm->Options().Internal;
  TTipsParams params;
  params.Manager = Tips.get();
  params.RunCount = internal.RunCount;
  params.ShowAtStartUp = internal.AdviseAtStartUp;
  params.FireEvent = FireHelpProgramEvent;
  params.ShowHelpTopic = [](int32_t topic) { GetHelpManager().ShowTopic(topic); };
  TMainForm* main = MainForm();
  // SetTicker stays empty when there is no main window.
  if (main) params.SetTicker = [main](std::function<void()> tick) { main->SetTicker(std::move(tick)); };
  ShowTips(params);
  // The window's "show at start-up" choice goes back into the options for the next run.
  internal.AdviseAtStartUp = params.ShowAtStartUp;
  return true;
}

bool ShowUpdateCheckRequest(TDialogRequest&) {
  TCommandManager* cm = GetCommandManager();
  if (!cm) return false;
  TInternalOptions& internal = cm->Options().Internal;
  TUpdateCheckParams params;
  // The server address is built from the three options stored for it: scheme, host and port.
  params.Server = MakeUpdateServer(internal.UpdateServer_Scheme, internal.UpdateServer_Host, internal.UpdateServer_Port);
  params.Version = VersionInfo.Version;
  params.RunCount = internal.RunCount;
  // Formats a date with the locale's short date format; the weekday is computed from the date
  // itself, and c_encoding numbers it 0 for Sunday through 6 for Saturday.
  params.DateText = [cm](int32_t year, int32_t month, int32_t day) {
    // Without a DateLocale callback the default-constructed locale is used.
    const TDateLocale locale = cm->DateLocale ? cm->DateLocale() : TDateLocale{};
    const std::chrono::sys_days date = std::chrono::year_month_day{
        std::chrono::year(year), std::chrono::month(unsigned(month)), std::chrono::day(unsigned(day))};
    TDateTimeValue value;
    value.Year = year;
    value.Month = month;
    value.Day = day;
    value.DayOfWeek = int32_t(std::chrono::weekday(date).c_encoding());
    return FormatDateTime(locale.ShortDateFormat, value, locale);
  };
  params.CheckOn = internal.ChkForUpdts;
  params.FireEvent = FireHelpProgramEvent;
  params.OpenAddress = [cm](const std::string& address) { cm->Host().OpenAddress(address); };
  ShowUpdateCheckDialog(params);
  // The user's choice of checking for updates is written back into the options.
  internal.ChkForUpdts = params.CheckOn;
  return true;
}

bool ShowAboutRequest(TDialogRequest&) {
  // Needs no command manager, so it always answers true.
  ShowAboutBox(VersionInfo.Version, FireHelpProgramEvent);
  return true;
}

void InstallHelpDialogViews(TDialogViews& views) {
  InstallDialogView(views, AboutDialogServices().Show,
                    [](const std::string& version) { RunAboutForm(version, MainForm()); });
  InstallDialogView(views, TipsDialogServices().Show, [](TTipsParams& params) { RunTipsForm(params, MainForm()); });
  InstallDialogView(views, UpdateCheckDialogServices().Show,
                    [](TUpdateCheckParams& params) { RunCheckUpdateForm(params, MainForm()); });
}

void RegisterHelpWindowSteps(TStartupRegistry& registry) {
  using P = TStartupPhase;
  namespace o = startup_order;
  // The splash window is skipped when starting in the tray or with the no-splash switch.
  registry.Add(P::Run, o::Splash, "SplashWindow", [](TStartupState& state) {
    if (!InTray && !state.CommandLine.HasSwitch(swNoSplash)) ShowSplashWindow();
  });
  // In print mode the splash is released at this earlier point in the order; the SplashRelease
  // step releases it in every mode.
  registry.Add(P::Run, o::PrintModeSplashRelease, "PrintModeSplashRelease", [](TStartupState& state) {
    if (state.Mode == smPrintFiles) ReleaseSplashWindow();
  });
  registry.Add(P::Run, o::SplashRelease, "SplashRelease", [] { ReleaseSplashWindow(); });
  // The check at closing runs the command, which shows the dialog and notes the day.
  registry.Add(P::Run, o::MainWindow + 6, "UpdateCheckAtClose", [] {
    // The group remembers what RunUpdateCheck held before, so that Restore at final freeing can
    // put it back.
    UpdateCheckInstalled().Add(MainFormServices().RunUpdateCheck, [] {
      // If there is no command manager at closing, no check runs.
      if (TCommandManager* cm = GetCommandManager()) cm->Execute(cmd::UpdateCheck);
    });
  });
  registry.Add(P::FinalFreeing, o::TipsManager, "TipsManager", [] {
    // The hook is restored before the tips manager is dropped, in the same step.
    UpdateCheckInstalled().Restore();
    Tips.reset();
  });
}
