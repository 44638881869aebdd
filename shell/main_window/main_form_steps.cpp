// The main window's steps in the program's life: the window made, given the start-up files and
// its placement, shown, run and freed, owned by the run's start-up record throughout.
#include "shell/main_window/main_form.h"

#include <memory>
#include <string>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

#include "foundation/message_boxes.h"
#include "foundation/options.h"
#include "formats/codings.h"
#include "shell/documents/doc_dispatcher.h"
#include "shell/main_window/main_form_menus.h"
#include "shell/startup/shell_steps.h"
#include "shell/startup/startup.h"

namespace {
// The running program's start-up record, from the step that makes its main window to the one that
// frees it: MainForm() reaches the window through it.
TStartupState* g_runningProgram = nullptr;
}  // namespace

TStartupState::TStartupState() = default;
TStartupState::~TStartupState() = default;

TMainForm* MainForm() { return g_runningProgram ? g_runningProgram->MainWindow.get() : nullptr; }

void RegisterMainFormSteps(TStartupRegistry& registry) {
  using P = TStartupPhase;
  namespace o = startup_order;
  registry.Add(P::Run, o::ApplicationTitle, "ApplicationTitle", [](TStartupState& state) {
    // Not the toolkit's display name: the desktop would add it to every window's own caption.
    const std::string title = ApplicationTitle(state.SessionName);
    MessageBoxServices().ApplicationTitle = [title] { return title; };
  });
  registry.Add(P::Run, o::MainWindow, "MainWindow", [&registry](TStartupState& state) {
    InstallDocumentWindowHooks();
    state.MainWindow = std::make_unique<TMainForm>(state);
    g_runningProgram = &state;
    state.MainWindow->ListenForInstances();
    // The end of the session saves what the end of the run saves: every window hands over what it
    // keeps (the find histories, the window's placement ...) before the settings are written.
    state.MainWindow->SetSessionEndSave([&registry] {
      for (const TStartupStep* step : registry.StepsOf(TStartupPhase::Run))
        if (step->Order > o::RemoveTrayIcon && step->Order <= o::SaveSettings) registry.Run(*step);
    });
  });
  // Shown before the start-up documents whenever they will ask or show progress (safe copies to
  // offer, documents to reopen, files named), so that nothing comes up over a bare screen.
  registry.Add(P::Run, o::ShowEarly, "ShowEarly", [](TStartupState& state) {
    TMainForm& main = *state.MainWindow;
    main.TakeDocumentsToReload();
    TDocDispatcher& dispatcher = main.Dispatcher();
    dispatcher.FindSafeCopies();
    const bool early = !dispatcher.SafeCopiesFound().empty() || !dispatcher.DocumentsToReload().empty() ||
                       state.Mode != smNoFiles;
    if (!early || InTray) return;
    main.UpdateUI();
    main.show();
  });
  // The coding manager comes after the window and names the formats File > New offers.
  registry.Add(P::Run, o::CodingManager + 2, "NewDocumentMenuItems", [](TStartupState& state) {
    if (state.MainWindow && CodingManager) InsertNewDocumentMenuItems(*state.MainWindow, *CodingManager);
  });
  registry.Add(P::Run, o::StartupDocuments, "StartupDocuments", [](TStartupState& state) {
    TStartupDocumentsRequest request;
    request.Mode = state.Mode;
    request.Files = state.Files;
    request.DontCreateNewDoc = state.CommandLine.HasSwitch(swDontCreateNewDoc);
    state.MainWindow->Dispatcher().OpenStartupDocuments(request);
  });
  registry.Add(P::Run, o::SaveSettings - 5, "DocumentsToReload", [](TStartupState& state) {
    if (state.MainWindow) state.MainWindow->RememberDocumentsToReload();
  });
  registry.Add(P::Run, o::SaveSettings - 5, "NewDocumentView", [](TStartupState& state) {
    if (state.MainWindow) state.MainWindow->RememberNewDocumentView();
  });
  // The saved placement is checked against the screen the window will come up on.
  registry.Add(P::Run, o::LoadSettings - 10, "ScreenSize", [] {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!OptionsHolder || !screen) return;
    OptionsHolder->Env.ScreenWidth = screen->geometry().width();
    OptionsHolder->Env.ScreenHeight = screen->geometry().height();
  });
  registry.Add(P::Run, o::LoadSettings + 10, "MainWindowPlacement", [](TStartupState& state) {
    if (OptionsHolder) state.MainWindow->ApplyPlacement(OptionsHolder->MainWnd);
  });
  registry.Add(P::Run, o::SaveSettings - 10, "KeepMainWindowPlacement", [](TStartupState& state) {
    if (OptionsHolder && state.MainWindow) OptionsHolder->MainWnd = state.MainWindow->PlacementToSave();
  });
  registry.Add(P::Run, o::LoadSettings + 50, "SafeCopyTimer",
               [](TStartupState& state) { state.MainWindow->UpdateSafeCopyTimer(); });
  registry.Add(P::Run, o::StartupDone, "StartupDone", [](TStartupState& state) { state.MainWindow->PostStartupDone(); });
  registry.Add(P::Run, o::UpdateUI, "ShowMainWindow", [](TStartupState& state) {
    if (InTray)
      state.MainWindow->MinimizeToTray();
    else if (state.Mode != smPrintFiles)
      state.MainWindow->show();
  });
  registry.Add(P::Run, o::MessageLoop, "MessageLoop", [](TStartupState& state) {
    QApplication::exec();
    state.MainWindow->SetTerminating();
  });
  const auto freeWindow = [](TStartupState& state) {
    state.MainWindow.reset();
    if (g_runningProgram == &state) g_runningProgram = nullptr;
  };
  registry.Add(P::Run, o::FreeTopLevel + 70, "FreeMainWindow", freeWindow);
  // A run that ended early never made the window; one that failed may still hold it.
  registry.Add(P::FinalFreeing, 50, "FreeMainWindowLeft", freeWindow);
}
