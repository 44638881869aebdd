// The main window: its timers, status bar, close query, tray and exception handling.
#include <filesystem>
#include <set>
#include <stdexcept>

#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMenuBar>

#include <gtest/gtest.h>

#include "foundation/errors.h"
#include "foundation/events.h"
#include "foundation/message_boxes.h"
#include "foundation/messages.h"
#include "foundation/text_utils.h"
#include "document/document_state.h"
#include "editor/clipboard_manager.h"
#include "tests/shell/main_form_rig.h"
#include "tests/support/recording_box_backend.h"

namespace {

// Each step sets the AutoSave option in minutes and calls UpdateSafeCopyTimer. The expected
// interval is minutes times 60000, so 3 gives 180000 and 10 gives 600000. A value of 0 stops the
// timer and clears mfsSafeCopyTimerOn.
TEST(MainFormSafeCopyTimer, FollowsTheAutoSaveOptionAndRestartsOnlyOnAChange) {
  TMainFormRig rig;
  TMainForm& form = *rig.Form;
  // Before the first update the remembered interval is -1, so even a first value of 0 differs from
  // it.
  EXPECT_EQ(form.SafeCopyInterval(), -1);
  struct TStep {
    int AutoSave;
    bool Running;
    int Interval;
    bool Restarted;
  };
  const TStep steps[] = {
      {0, false, 0, false},      // off: no safe copies at all
      {3, true, 180000, true},   // three minutes
      {3, true, 180000, false},  // the same value leaves the running timer alone
      {10, true, 600000, true},
      {0, false, 0, false},
  };
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.AutoSave);
    // Comparing the start count before and after a step tells a restart apart from a timer left
    // running, so a repeated 3 must not raise it.
    const int startsBefore = form.TimerStarts(tmrSafeCopies);
    rig.Options().LoadSave.AutoSave = step.AutoSave;
    form.UpdateSafeCopyTimer();
    EXPECT_EQ(form.TimerActive(tmrSafeCopies), step.Running);
    EXPECT_EQ(form.TimerInterval(tmrSafeCopies), step.Interval);
    EXPECT_EQ(form.HasState(mfsSafeCopyTimerOn), step.Running);
    EXPECT_EQ(form.TimerStarts(tmrSafeCopies) > startsBefore, step.Restarted);
    // SafeCopyInterval holds the last option value applied, which the next call compares against
    // to decide whether to restart.
    EXPECT_EQ(form.SafeCopyInterval(), step.AutoSave);
  }
}

// Each phase gets a fresh rig and fires all three timers once. Only in the Running phase may a
// timer tick, make a safe copy or unload the spell check drivers.
TEST(MainFormTimers, StandStillWhileStartingOrTerminating) {
  enum TPhase { Starting, Running, Terminating };
  for (TPhase phase : {Starting, Running, Terminating}) {
    SCOPED_TRACE(int(phase));
    TMainFormRig rig;
    TMainForm& form = *rig.Form;
    if (phase == Starting) form.SetState(mfsStarting, true);
    if (phase == Terminating) form.SetTerminating();
    int ticks = 0, unloads = 0;
    form.TickerCallback = [&] { ++ticks; };
    // TScopedOverride swaps the unload service for this loop body and puts the old one back when
    // it leaves scope, so each phase counts only its own unloads.
    TScopedOverride unload(MainFormServices().IdleUnload.SpellCheckDrivers, [&] { ++unloads; });
    // 600000 ms of idle time is twice the 300000 ms the idle unload waits for, so idleness alone
    // does not hold the unload back in the running phase.
    rig.IdleFor(600000);
    for (int id : {tmrTicker, tmrSafeCopies, tmrIdleUnload}) form.TimerFired(id);
    const int expected = phase == Running ? 1 : 0;
    EXPECT_EQ(ticks, expected);
    EXPECT_EQ(rig.Dispatcher.SafeCopies, expected);
    EXPECT_EQ(unloads, expected);
  }
}

// The idle unload needs 300000 ms of idle time: 299999 ms does nothing and 300000 ms unloads. A
// running spell check blocks the unload, and in the last case, at 900000 ms with a paste check
// also pending, it still does not happen.
TEST(MainFormTimers, IdleUnloadWaitsFiveMinutesAndSparesARunningSpellCheck) {
  struct TCase {
    uint32_t IdleMs;
    bool PasteCheckPending, SpellCheckRunning;
    bool Unloads;
  };
  const TCase cases[] = {
      {299999, false, false, false},
      {300000, false, false, true},
      {300000, false, true, false},
      {900000, true, true, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.IdleMs);
    TMainFormRig rig;
    int unloads = 0;
    TScopedOverride unload(MainFormServices().IdleUnload.SpellCheckDrivers, [&] { ++unloads; });
    rig.Form->Commands().PasteCheckPending = c.PasteCheckPending;
    rig.Form->Commands().SpellCheckRunning = c.SpellCheckRunning;
    rig.IdleFor(c.IdleMs);
    rig.Form->TimerFired(tmrIdleUnload);
    EXPECT_EQ(unloads, c.Unloads ? 1 : 0);
  }
}

// A status message starts a 5000 ms timer. A firing while the dispatcher reports a document being
// created keeps the message. The next firing returns the bar to panel mode, clears
// mfsStatusTimerOn and stops the timer.
TEST(MainFormTimers, StatusMessageStaysWhileADocumentIsMadeThenGoes) {
  TMainFormRig rig;
  TMainForm& form = *rig.Form;
  form.ShowStatusMessage("Working");
  EXPECT_EQ(form.StatusBar().Mode(), sbmMessage);
  EXPECT_TRUE(form.TimerActive(tmrStatusMessage));
  EXPECT_EQ(form.TimerInterval(tmrStatusMessage), 5000);
  rig.Dispatcher.Creating = true;
  form.TimerFired(tmrStatusMessage);
  EXPECT_EQ(form.StatusBar().Mode(), sbmMessage);
  rig.Dispatcher.Creating = false;
  form.TimerFired(tmrStatusMessage);
  EXPECT_EQ(form.StatusBar().Mode(), sbmPanels);
  EXPECT_FALSE(form.HasState(mfsStatusTimerOn));
  EXPECT_FALSE(form.TimerActive(tmrStatusMessage));
}

// Without a document the repaint timer records no palette. After a document is opened and 200 ms
// pass idle, one firing records exactly that document.
TEST(MainFormTimers, ObjectRepaintPicksThePaletteOfTheActiveDocument) {
  TMainFormRig rig;
  rig.Form->TimerFired(tmrObjectRepaint);
  EXPECT_TRUE(rig.Dispatcher.Palettes.empty());
  TDocument* doc = rig.Open("a.txt");
  ASSERT_NE(doc, nullptr);
  rig.IdleFor(200);
  rig.Form->TimerFired(tmrObjectRepaint);
  EXPECT_EQ(rig.Dispatcher.Palettes, std::vector<TDocument*>{doc});
}

// The rig fills ClipboardServices with callbacks while the form lives. The inner scope destroys
// the rig so the test can check that all three callbacks are empty afterwards and none still
// reaches the destroyed form.
TEST(MainFormInterface, ThePastesStatusMessagesReachItsStatusBarOnlyWhileItLives) {
  {
    TMainFormRig rig;
    const auto& show = ClipboardServices().ShowStatusMessage;
    ASSERT_TRUE(show);
    show("Pasted");
    EXPECT_EQ(rig.Form->StatusBar().Mode(), sbmMessage);
  }
  EXPECT_FALSE(ClipboardServices().ShowStatusMessage);
  EXPECT_FALSE(ClipboardServices().ShowClippyBank);
  EXPECT_FALSE(ClipboardServices().SaveDocument);
}

// UpdateUI fills the panels from the active document. Without one they are empty. With one they
// show the page, the caret line and column, a modified mark and the insert or overwrite mode.
TEST(MainFormStatusBar, PanelsFollowTheActiveDocument) {
  TMainFormRig rig;
  TMainForm& form = *rig.Form;
  TStatusBar& bar = form.StatusBar();
  form.UpdateUI();
  for (int i : {0, 1, 2, 3, 5}) EXPECT_EQ(bar.PanelText(i), "") << i;
  // The icon panel holds one '0' or '1' character per icon cell, and without a document all six
  // cells are off.
  EXPECT_EQ(bar.PanelText(StatusIconPanel), "000000");

  TDocument* doc = rig.Open("a.txt", "hello world");
  ASSERT_NE(doc, nullptr);
  rig.ProcessEvents();
  form.UpdateUI();
  EXPECT_EQ(bar.PanelText(0), "Page 1 (1)");
  EXPECT_NE(bar.PanelText(1).find("Line 1  Col 1"), std::string::npos) << bar.PanelText(1);
  EXPECT_EQ(bar.PanelText(2), "");
  EXPECT_EQ(bar.PanelText(3), "Insert");

  // Typing two characters moves the caret from column 1 to column 3 and marks the document
  // modified.
  rig.Type(*doc, "ab");
  form.OverwriteMode = true;
  form.UpdateUI();
  EXPECT_NE(bar.PanelText(1).find("Col 3"), std::string::npos) << bar.PanelText(1);
  EXPECT_EQ(bar.PanelText(2), "Modified");
  EXPECT_EQ(bar.PanelText(3), "Overwrite");

  // While characters are selected, the position panel is left empty.
  doc->SetSelection(0, 0, 0, 4);
  form.UpdateUI();
  EXPECT_EQ(bar.PanelText(1), "");

  struct TIcons {
    std::vector<int> States;
    const char* Text;
  };
  // Each case includes some states, checks the six-cell icon text and then excludes the states
  // again so the next case starts clean. An autosave together with changes made since it shows no
  // icon at all.
  const TIcons icons[] = {
      {{dsNewDocument}, "100000"},
      {{dsAutosaveExists}, "001000"},
      {{dsAutosaveExists, dsChangedSinceAutosave}, "000000"},
      {{dsRestoredFromSafeCopy}, "000100"},
  };
  // Typing above set dsChangedSinceAutosave, which would otherwise turn off the autosave icon in
  // the second case.
  doc->ExcludeStates({dsChangedSinceAutosave});  // typing set it
  for (const TIcons& c : icons) {
    TDocStates set;
    for (int s : c.States) set.Include(s);
    doc->IncludeStates(set);
    form.UpdateUI();
    EXPECT_EQ(bar.PanelText(StatusIconPanel), c.Text);
    doc->ExcludeStates(set);
  }
}

// A total of 1000 gives a step of 40 units, and the position counts whole steps reached. So 30
// shows 0, and 85 shows 2 with 80 as the last shown value. 100 is only 20 past 80, less than a
// step, so nothing moves. Ending with true fills the bar to ProgressRange and returns it to panel
// mode.
TEST(MainFormStatusBar, ProgressCountsInStepsAndEndsFull) {
  TMainFormRig rig;
  TMainForm& form = *rig.Form;
  form.ShowStatusMessage("note");
  form.BeginProgress(1000, "Counting");
  // The message timer would end progress mode otherwise.
  EXPECT_FALSE(form.TimerActive(tmrStatusMessage));
  TStatusBar& bar = form.StatusBar();
  EXPECT_EQ(bar.Mode(), sbmProgress);
  EXPECT_EQ(bar.SimpleText(), "Counting");
  EXPECT_EQ(bar.ProgressStep(), 40);
  form.StepProgress(30);
  EXPECT_EQ(bar.ProgressPosition(), 0);
  form.StepProgress(85);
  EXPECT_EQ(bar.ProgressPosition(), 2);
  EXPECT_EQ(bar.ProgressLast(), 80);
  form.StepProgress(100);  // within a step of the last shown value
  EXPECT_EQ(bar.ProgressLast(), 80);
  form.EndProgress(true);
  EXPECT_EQ(bar.ProgressPosition(), ProgressRange);
  EXPECT_EQ(bar.Mode(), sbmPanels);

  // A total below the range still steps by one.
  form.BeginProgress(3, "Few");
  EXPECT_EQ(bar.ProgressStep(), 1);
  form.EndProgress(false);
}

// Save and restore pairs nest. The inner RestoreStatusBar only lowers the depth, so the progress
// mode and the text set after the second save stay. The outermost restore brings back the message
// mode and text seen by the first save, and a further restore at depth 0 is ignored.
TEST(MainFormStatusBar, NestedSavesRestoreOnlyAtTheOutermost) {
  TMainFormRig rig;
  TMainForm& form = *rig.Form;
  TStatusBar& bar = form.StatusBar();
  form.ShowStatusMessage("outer");
  form.SaveStatusBar();
  form.BeginProgress(100, "inner job");
  form.SaveStatusBar();
  bar.SetSimpleText("deeper");
  form.RestoreStatusBar();
  EXPECT_EQ(bar.Mode(), sbmProgress);
  EXPECT_EQ(bar.SimpleText(), "deeper");
  form.RestoreStatusBar();
  EXPECT_EQ(bar.Mode(), sbmMessage);
  EXPECT_EQ(bar.SimpleText(), "outer");
  // An unmatched restore changes nothing.
  form.RestoreStatusBar();
  EXPECT_EQ(bar.SaveDepth(), 0);
  EXPECT_EQ(bar.Mode(), sbmMessage);
}

// The bar is made wide enough for every panel, and each panel is probed 2 pixels inside its left
// edge. Panels 0 and 1 share one hint and panel 2 has none. In the icon panel each cell of width
// StatusIconCell has a hint only where its character is '1': cell 0 ('0') has none, and cells 1
// and 5 have different hints.
TEST(MainFormStatusBar, HintsAndDoubleClicksByPanel) {
  TMainFormRig rig;
  TStatusBar& bar = rig.Form->StatusBar();
  bar.resize(2000, 20);
  bar.SetPanelText(StatusIconPanel, "010001");
  auto at = [&](int panel, int dx = 2) { return QPoint(bar.PanelRect(panel).left() + dx, 5); };
  EXPECT_EQ(bar.HintAt(at(0)), LoadMsg(1240));
  EXPECT_EQ(bar.HintAt(at(1)), LoadMsg(1240));
  EXPECT_EQ(bar.HintAt(at(2)), "");
  EXPECT_EQ(bar.HintAt(at(3)), LoadMsg(1380));
  EXPECT_EQ(bar.HintAt(at(StatusIconPanel, 0 * StatusIconCell + 3)), "");
  EXPECT_EQ(bar.HintAt(at(StatusIconPanel, 1 * StatusIconCell + 3)), LoadMsg(1421));
  EXPECT_EQ(bar.HintAt(at(StatusIconPanel, 5 * StatusIconCell + 3)), LoadMsg(1425));
  EXPECT_EQ(bar.HintAt(at(5)), LoadMsg(1400));
  // Panel 6 lies past the last panel, and in message mode no point hits a panel.
  EXPECT_EQ(bar.PanelAt(at(6)), NoStatusPanel);
  bar.SetMode(sbmMessage);
  EXPECT_EQ(bar.PanelAt(at(0)), NoStatusPanel);
}

// Each long text must fit in its panel with 8 pixels of padding, and the next panel must start
// right after the widened one, so the panels shift along and never overlap.
TEST(MainFormStatusBar, PanelsWidenToHoldTheirWholeText) {
  TMainFormRig rig;
  TStatusBar& bar = rig.Form->StatusBar();
  bar.resize(2000, 20);
  const QFontMetrics metrics(bar.font());
  struct TCase {
    int Panel;
    const char* Text;
  };
  const TCase cases[] = {
      {0, "Page 1855 (1855)"},
      {1, "At 25.40 cm  Line 12345  Col 12345"},
      {5, "English (United States), Spanish (Modern Sort)"},
  };
  for (const TCase& c : cases) {
    bar.SetPanelText(c.Panel, c.Text);
    // The text is painted 4 pixels in from the panel's left and needs as many at its right.
    EXPECT_GE(bar.PanelRect(c.Panel).width(), metrics.horizontalAdvance(QString::fromLatin1(c.Text)) + 8) << c.Text;
    EXPECT_EQ(bar.PanelRect(c.Panel + 1).left(), bar.PanelRect(c.Panel).right() + 1) << c.Text;
  }
  // Short texts keep the panels' own widths.
  bar.SetPanelText(0, "Page 1");
  // A text narrower than the default leaves panel 0 at its StatusPanelWidths entry.
  EXPECT_EQ(bar.PanelRect(0).width(), StatusPanelWidths[0]);
  EXPECT_GE(bar.sizeHint().height(), metrics.height());
}

// Five invalidations before the event loop runs collapse into one pending refresh. The overridden
// UpdateMenus calls UpdateUI from inside that refresh, and the count of one shows it is not
// entered again. While mfsStarting is set, invalidating schedules nothing.
TEST(MainFormInterface, InvalidateUIRefreshesOnceWhenIdleAndNeverReenters) {
  TMainFormRig rig;
  TMainForm& form = *rig.Form;
  int refreshes = 0;
  TScopedOverride menus(MainFormServices().UpdateMenus, [&](TMainForm& f) {
    ++refreshes;
    f.UpdateUI();  // a refresh that asks for one more must not recurse
  });
  for (int i = 0; i < 5; ++i) form.InvalidateUI();
  EXPECT_EQ(refreshes, 0);
  EXPECT_TRUE(form.HasState(mfsUIUpdatePending));
  rig.ProcessEvents();
  EXPECT_EQ(refreshes, 1);
  EXPECT_FALSE(form.HasState(mfsUIUpdatePending));
  // Nothing while starting.
  form.SetState(mfsStarting, true);
  form.InvalidateUI();
  rig.ProcessEvents();
  EXPECT_EQ(refreshes, 1);
}

// A resize below the minimum is clamped to at least 350 by 256. Full screen keeps the menu bar
// shown, and leaving full screen keeps it shown too.
TEST(MainFormInterface, KeepsItsMinimumSizeAndLeavesFullScreen) {
  TMainFormRig rig;
  TMainForm& form = *rig.Form;
  form.show();
  form.resize(100, 100);
  EXPECT_GE(form.width(), 350);
  EXPECT_GE(form.height(), 256);
  form.SetFullScreen(true);
  EXPECT_TRUE(form.IsFullScreen());
  EXPECT_FALSE(form.menuBar()->isHidden()) << "the menus stay while full screen";
  form.SetFullScreen(false);
  EXPECT_FALSE(form.IsFullScreen());
  EXPECT_FALSE(form.menuBar()->isHidden());
}

// Where a tray is available, minimizing hides the window, shows the icon and sets mfsInTray.
// Without a tray none of that happens. In both cases restoring leaves the window visible and no
// icon shown, and evFromSysTray is posted only when the window really came back from the tray.
TEST(MainFormTray, HidesBehindTheIconOnlyWhereATrayExists) {
  for (bool available : {true, false}) {
    SCOPED_TRACE(available);
    TMainFormRig rig;
    TMainForm& form = *rig.Form;
    rig.Tray->Available = available;
    form.show();
    form.MinimizeToTray();
    EXPECT_EQ(form.HasState(mfsInTray), available);
    EXPECT_EQ(rig.Tray->Shown, available);
    // Without a tray the window stays reachable.
    EXPECT_EQ(form.isVisible(), !available);
    form.RestoreFromTray();
    EXPECT_FALSE(form.HasState(mfsInTray));
    EXPECT_FALSE(rig.Tray->Shown);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(rig.Events, available ? std::vector<int32_t>{evFromSysTray} : std::vector<int32_t>{});
  }
}

// A box that brought the window up while the program sat in the tray sends it back behind the
// icon; a window the user took out of the tray meanwhile, or one on screen before, stays.
TEST(MainFormTray, ABoxLeavesTheWindowWhereTheUserHadIt) {
  struct TCase {
    const char* Name;
    bool InTray;
    bool UserRestores;  // during the box
    bool VisibleAfter;
  };
  const TCase cases[] = {{"in the tray", true, false, false},
                         {"taken out of the tray meanwhile", true, true, true},
                         {"on screen", false, false, true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TMainFormRig rig;
    TMainForm& form = *rig.Form;
    form.show();
    if (c.InTray) form.MinimizeToTray();
    ASSERT_EQ(form.isVisible(), !c.InTray);
    // The box's own window brings the main window it belongs to up.
    struct TBringingBox : TRecordingBoxBackend {
      std::function<void()> WhileShown;
      std::optional<TModalResult> ShowDialog(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) override {
        WhileShown();
        return TRecordingBoxBackend::ShowDialog(text, type, buttons);
      }
    } box;
    box.Dialog = TModalResult::Ok;
    // Restoring from the tray clears mfsInTray while the box is up. A plain show leaves the flag
    // set, so the window is sent back to the tray when the box ends.
    box.WhileShown = [&] {
      if (c.UserRestores) form.RestoreFromTray();
      else form.show();
    };
    // The box service is replaced for this case only, so ShowMessageBox goes through the recording
    // backend and its answer.
    TScopedOverride installed(MessageBoxServices().Installed, static_cast<IMessageBoxService*>(&box));
    EXPECT_EQ(ShowMessageBox("Something happened", TMsgDlgType::Information, MsgBtn(mbOK)), TModalResult::Ok);
    ASSERT_EQ(box.Log, std::vector<std::string>{"dialog"});
    EXPECT_EQ(form.isVisible(), c.VisibleAfter);
    // mfsInTray is still set afterwards only when the program was in the tray and the user did not
    // restore it during the box.
    EXPECT_EQ(form.HasState(mfsInTray), c.InTray && !c.UserRestores);
  }
}

// Two documents are opened, and the first ModifiedDocs of them get typed into. Each modified
// document is asked question 980 in order and takes the next answer from the list. Cancel stops at
// that document and blocks closing. Yes saves and goes on. An empty answer list leaves the box
// unanswered, which blocks closing.
TEST(MainFormCloseQuery, AsksTheDocumentsAndTheTrayDecides) {
  struct TCase {
    const char* Name;
    int ModifiedDocs;
    std::vector<TMsgAnswer> Answers;
    bool MoveToSysTray = false;
    bool TrayAvailable = true;
    TStartMode Mode = smOpenFiles;
    bool ClipboardAllows = true;
    bool Closes;
    size_t Questions;
    bool InTray = false;
  };
  using A = TMsgAnswer;
  // With MoveToSysTray and a tray, the query goes to the tray instead of closing and asks nothing.
  // Without a tray it asks as usual. The print start mode closes despite the option, and a
  // clipboard refusal blocks closing before any question is asked.
  const TCase cases[] = {
      {"nothing modified", 0, {}, false, true, smOpenFiles, true, true, 0},
      {"modified, not saved", 2, {A::No, A::No}, false, true, smOpenFiles, true, true, 2},
      {"the first refuses", 2, {A::Cancel, A::No}, false, true, smOpenFiles, true, false, 1},
      {"the second refuses", 2, {A::No, A::Cancel}, false, true, smOpenFiles, true, false, 2},
      {"yes saves it, then closes", 1, {A::Yes}, false, true, smOpenFiles, true, true, 1},
      {"an unanswered box keeps it", 1, {}, false, true, smOpenFiles, true, false, 1},
      {"to the tray", 1, {}, true, true, smOpenFiles, true, false, 0, true},
      {"no tray: closes", 1, {A::No}, true, false, smOpenFiles, true, true, 1},
      {"printing: closes", 0, {}, true, true, smPrintFiles, true, true, 0},
      {"the clipboard refuses", 1, {}, false, true, smOpenFiles, false, false, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TMainFormRig rig;
    TMainForm& form = *rig.Form;
    for (int i = 0; i < 2; ++i) {
      TDocument* doc = rig.Open("doc" + std::to_string(i) + ".txt");
      ASSERT_NE(doc, nullptr);
      if (i < c.ModifiedDocs) rig.Type(*doc, "x");
    }
    rig.Dialogs.Answers.assign(c.Answers.begin(), c.Answers.end());
    rig.Options().General.MoveToSysTray = c.MoveToSysTray;
    rig.Tray->Available = c.TrayAvailable;
    rig.Run.Mode = c.Mode;
    TScopedOverride clipboard(MainFormServices().ClipboardQueryExit, [&] { return c.ClipboardAllows; });
    form.show();
    EXPECT_EQ(form.FormCloseQuery(), c.Closes);
    EXPECT_EQ(rig.Dialogs.Numbers(), std::vector<int32_t>(c.Questions, 980));
    EXPECT_EQ(form.HasState(mfsInTray), c.InTray);
    // Each document asked about is brought to the front for its question; none was in front.
    std::vector<int32_t> events(c.Questions, evActivateDoc);
    // Going to the tray records evExit after the activation events, of which there are none in
    // that case.
    if (c.InTray) events.push_back(evExit);
    EXPECT_EQ(rig.Events, events);
    EXPECT_FALSE(form.HasState(mfsClosing));
    // The query never closes a document window itself, so both stay in every case.
    EXPECT_EQ(form.Forms().size(), 2u);
  }
}

// On close, the update check runs only when it is enabled and the last check lies at least 30 days
// back: 29 days does not run it, 30 does. A real close() goes through the same query, so Cancel on
// the modified document keeps the window visible and No lets it close.
TEST(MainFormCloseQuery, RunsTheUpdateCheckWhenDueAndClosingTheWindowAsks) {
  TMainFormRig rig;
  TMainForm& form = *rig.Form;
  int checks = 0;
  TScopedOverride check(MainFormServices().RunUpdateCheck, [&] { ++checks; });
  rig.Options().Internal.ChkForUpdts = true;
  const TDateTimeValue now = rig.Clock.Now();
  const int today = DateToDayNumber(now.Year, now.Month, now.Day);
  rig.Options().Internal.LastChkForUpd = today - 29;
  EXPECT_TRUE(form.FormCloseQuery());
  EXPECT_EQ(checks, 0);
  rig.Options().Internal.LastChkForUpd = today - 30;
  EXPECT_TRUE(form.FormCloseQuery());
  EXPECT_EQ(checks, 1);

  rig.Options().Internal.ChkForUpdts = false;
  TDocument* doc = rig.Open("a.txt");
  ASSERT_NE(doc, nullptr);
  rig.Type(*doc, "x");
  form.show();
  rig.Dialogs.Answers = {TMsgAnswer::Cancel};
  EXPECT_FALSE(form.close());
  EXPECT_TRUE(form.isVisible());
  rig.Dialogs.Answers = {TMsgAnswer::No};
  EXPECT_TRUE(form.close());
}

// Outside a sensitive operation, an exception shows message 430 with the exception text as its
// only argument. The modified document stays open and nothing is saved. EAbort shows nothing.
TEST(MainFormException, OutsideASensitiveOperationOnlyReports) {
  TMainFormRig rig;
  TMainForm& form = *rig.Form;
  TDocument* doc = rig.Open("a.txt");
  ASSERT_NE(doc, nullptr);
  rig.Type(*doc, "x");
  form.AppException(std::make_exception_ptr(std::runtime_error("boom")));
  ASSERT_EQ(rig.Dialogs.Numbers(), std::vector<int32_t>{430});
  EXPECT_EQ(rig.Dialogs.Boxes[0].Args, std::vector<std::string>{"boom"});
  EXPECT_EQ(form.Forms().size(), 1u);
  EXPECT_TRUE(rig.Dispatcher.SavedAs.empty());
  // The silent abort says nothing.
  form.AppException(std::make_exception_ptr(EAbort()));
  EXPECT_EQ(rig.Dialogs.Boxes.size(), 1u);
}

// The dispatcher marks an operation on report.txt as sensitive. An exception then shows message
// 3780 with the text and the document's name, then asks 3800: Yes saves a copy under the emergency
// name, No skips the save. Either way only that document closes, depth is reset once, the status
// bar save depth returns to 0 and the timers run again.
TEST(MainFormException, InsideASensitiveOperationSavesElsewhereClosesTheDocumentAndGoesOn) {
  for (bool save : {true, false}) {
    SCOPED_TRACE(save);
    TMainFormRig rig;
    TMainForm& form = *rig.Form;
    TDocument* other = rig.Open("other.txt");
    TDocument* doc = rig.Open("report.txt");
    ASSERT_TRUE(doc && other);
    rig.Type(*doc, "x");
    // A file of the first emergency name already exists and must survive.
    const std::string taken = rig.WriteFile(FormatMsg(3820, {"report"}) + ".txt", "keep me");
    rig.Dispatcher.Sensitive = true;
    rig.Dispatcher.SensitiveDoc = doc;
    int ticks = 0;
    form.TickerCallback = [&] { ++ticks; };
    bool emergencySeen = false;
    // During the emergency save EmergencyCloseRunning is true, and a ticker firing is swallowed,
    // as the tick count of 0 confirms later.
    rig.Dispatcher.WhileSaving = [&] {
      emergencySeen = form.EmergencyCloseRunning();
      form.TimerFired(tmrTicker);  // timers stand still meanwhile
    };
    // This unmatched save checks that the handler brings the status bar's save depth back to 0.
    form.SaveStatusBar();
    rig.Dialogs.Answers = {TMsgAnswer::Ok, save ? TMsgAnswer::Yes : TMsgAnswer::No};
    const std::string docName = doc->FileName;
    form.AppException(std::make_exception_ptr(std::runtime_error("bad")));
    rig.ProcessEvents();

    ASSERT_EQ(rig.Dialogs.Numbers(), (std::vector<int32_t>{3780, 3800}));
    EXPECT_EQ(rig.Dialogs.Boxes[0].Args, (std::vector<std::string>{"bad", docName}));
    EXPECT_TRUE(rig.Dialogs.Boxes[1].Args.empty());
    if (save) {
      ASSERT_EQ(rig.Dispatcher.SavedAs.size(), 1u);
      const std::filesystem::path target = rig.Dispatcher.SavedAs[0];
      EXPECT_EQ(target.parent_path(), std::filesystem::path(taken).parent_path());
      // The first emergency name is taken by the file written above, so the save uses the counter
      // " (2)" in the same folder and leaves that file alone.
      EXPECT_EQ(target.filename().string(), FormatMsg(3820, {"report"}) + " (2).txt");
      EXPECT_TRUE(emergencySeen);
    } else {
      EXPECT_TRUE(rig.Dispatcher.SavedAs.empty());
    }
    EXPECT_EQ(ticks, 0);
    // Only the document concerned is gone; the program works on.
    ASSERT_EQ(form.Forms().size(), 1u);
    EXPECT_EQ(&form.Forms()[0]->Document(), other);
    EXPECT_EQ(rig.Dispatcher.DepthResets, 1);
    EXPECT_FALSE(form.EmergencyCloseRunning());
    EXPECT_EQ(form.StatusBar().SaveDepth(), 0);
    form.TimerFired(tmrTicker);
    EXPECT_EQ(ticks, 1);
    // A later fault outside a sensitive operation is only reported.
    form.AppException(std::make_exception_ptr(std::runtime_error("again")));
    EXPECT_EQ(rig.Dialogs.Numbers().back(), 430);
    EXPECT_EQ(rig.Dialogs.Boxes.back().Args, std::vector<std::string>{"again"});
  }
}

// EmergencySaveName keeps the extension and builds the name from message 3820. It uses the file's
// own folder if that is writable, otherwise the given documents folder. While a name exists it
// appends " (n)" counting from 2, so with the plain name and (2) taken it picks (3). It returns an
// empty string when neither folder is writable. A bare name with no folder and no extension goes
// to the documents folder without one.
TEST(MainFormException, EmergencyNamesNeverNameAnExistingFile) {
  const std::string base = FormatMsg(3820, {"notes"});
  struct TCase {
    const char* Name;
    std::string File;
    std::set<std::string> Existing;
    std::set<std::string> Writable;
    std::string Expected;
  };
  const TCase cases[] = {
      {"free in its folder", "/d/notes.rtf", {}, {"/d", "/docs"}, "/d/" + base + ".rtf"},
      {"taken: a counter", "/d/notes.rtf", {"/d/" + base + ".rtf", "/d/" + base + " (2).rtf"}, {"/d"},
       "/d/" + base + " (3).rtf"},
      {"read-only folder: the documents folder", "/ro/notes.rtf", {}, {"/docs"}, "/docs/" + base + ".rtf"},
      {"never saved", "notes", {}, {"/docs"}, "/docs/" + base},
      {"nowhere to write", "/ro/notes.rtf", {}, {}, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string name = EmergencySaveName(
        c.File, "/docs", [&](const std::string& f) { return c.Existing.count(f) > 0; },
        [&](const std::string& d) { return c.Writable.count(d) > 0; });
    EXPECT_EQ(name, c.Expected);
  }
}

// UpdateDocumentCaptions picks the title's message from the document's states. With none it shows
// the name alone. A read-only copy uses 500, read-only and restored uses 580, and restored alone
// uses 660. Each case excludes its states before the next.
TEST(MainFormInterface, DocumentCaptionsMarkCopiesReadOnlyAndRestoredDocuments) {
  TMainFormRig rig;
  TDocument* doc = rig.Open("a.txt");
  ASSERT_NE(doc, nullptr);
  struct TCase {
    std::vector<int> States;
    int Message;  // 0: the name alone
  };
  const TCase cases[] = {
      {{}, 0},
      {{dsOpenedAsCopy, dsReadOnly}, 500},
      {{dsReadOnly, dsRestoredFromSafeCopy}, 580},
      {{dsRestoredFromSafeCopy}, 660},
  };
  for (const TCase& c : cases) {
    TDocStates set;
    for (int st : c.States) set.Include(st);
    doc->IncludeStates(set);
    rig.Form->UpdateDocumentCaptions();
    const std::string expected = c.Message ? FormatMsg(c.Message, {doc->FileName}) : doc->FileName;
    EXPECT_EQ(rig.Form->Forms()[0]->windowTitle().toStdString(), expected);
    doc->ExcludeStates(set);
  }
}

// UpdateUI shows or hides the status bar as View.StatusBar says. A change of the system clipboard,
// seen once events are processed, sets PasteCheckPending.
TEST(MainFormInterface, TheStatusBarFollowsItsOptionAndAClipboardChangeIsNoted) {
  TMainFormRig rig;
  TMainForm& form = *rig.Form;
  form.show();
  form.UpdateUI();
  EXPECT_TRUE(form.StatusBar().isVisible());
  rig.Options().View.StatusBar = false;
  form.UpdateUI();
  EXPECT_FALSE(form.StatusBar().isVisible());

  form.Commands().PasteCheckPending = false;
  QGuiApplication::clipboard()->setText(QStringLiteral("changed"));
  rig.ProcessEvents();
  EXPECT_TRUE(form.Commands().PasteCheckPending);
}

// At the end of a session the modified document is asked even though MoveToSysTray is on. Cancel
// refuses and keeps both documents. No agrees, and once events run both documents close. Neither
// path leaves mfsInTray or mfsEndingSession set.
TEST(MainFormCloseQuery, EndingTheSessionClosesEveryDocumentOnlyWhenTheyAgree) {
  for (bool agree : {false, true}) {
    SCOPED_TRACE(agree);
    TMainFormRig rig;
    TMainForm& form = *rig.Form;
    TDocument* doc = rig.Open("a.txt");
    ASSERT_TRUE(doc && rig.Open("b.txt"));
    rig.Type(*doc, "x");
    // The tray is no way out at the end of a session.
    rig.Options().General.MoveToSysTray = true;
    rig.Dialogs.Answers = {agree ? TMsgAnswer::No : TMsgAnswer::Cancel};
    EXPECT_EQ(form.QueryEndSession(), agree);
    rig.ProcessEvents();
    EXPECT_FALSE(form.HasState(mfsInTray));
    EXPECT_FALSE(form.HasState(mfsEndingSession));
    EXPECT_EQ(form.Forms().size(), agree ? 0u : 2u);
  }
}

}  // namespace
