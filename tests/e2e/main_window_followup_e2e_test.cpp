// The main window's way to the tray, its tips at idle and the end of the desktop session, as the
// user meets them.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QPushButton>

#include <gtest/gtest.h>

#include "foundation/options.h"
#include "foundation/services.h"
#include "foundation/settings_storage.h"
#include "editor/command_ids.h"
#include "dialogs/qt/find_replace_form.h"
#include "dialogs/qt/insert_symbol_form.h"
#include "shell/commands/dialog_requests.h"
#include "shell/dialog_adapters/dialog_table.h"
#include "shell/main_window/find_replace_window.h"
#include "shell/main_window/insert_symbol_window.h"
#include "shell/main_window/main_form.h"
#include "shell/main_window/tray.h"
#include "tests/e2e/app_harness.h"
#include "tests/support/test_env.h"

namespace {

class TFollowUpTray : public ITrayIcon {
 public:
  bool Shown = false;
  bool IsAvailable() override { return true; }
  void Show(const std::string&) override { Shown = true; }
  void Hide() override { Shown = false; }
  bool IsShown() override { return Shown; }
};

// In the tray nothing of the program stays on screen: the find and the symbols windows go with
// the main window.
TEST(MainWindowFollowUpEndToEnd, GoingToTheTrayClosesTheFindAndSymbolsWindows) {
  e2e::TAppHarness app(e2e::ArgsFor(""));
  TMainForm& form = app.MainWindow();
  form.SetTrayIcon(std::make_unique<TFollowUpTray>());
  app.Execute(cmd::Find);
  app.Execute(cmd::InsertSymbol);
  app.ProcessEvents();
  ASSERT_TRUE(FindReplaceForm() && FindReplaceForm()->isVisible());
  ASSERT_TRUE(InsertSymbolForm() && InsertSymbolForm()->isVisible());

  app.Execute(cmd::ToTray);
  app.ProcessEvents();
  ASSERT_TRUE(form.HasState(mfsInTray));
  EXPECT_FALSE(form.isVisible());
  EXPECT_FALSE(FindReplaceForm()->isVisible());
  EXPECT_FALSE(InsertSymbolForm()->isVisible());
}

// Tips due at idle never open over a dialog the user has up; the Help menu's Tips still opens them.
TEST(MainWindowFollowUpEndToEnd, PendingTipsDoNotOpenOverAModalDialog) {
  e2e::TAppHarness app(e2e::ArgsFor(""));
  TMainForm& form = app.MainWindow();
  int tipsShown = 0;
  TScopedOverride<TDialogEntry> tips(DialogEntry<dlg::TAdvise>(), [&](TDialogRequest&) { return ++tipsShown, true; });
  OptionsHolder->Options.Internal.AdviseAtStartUp = true;

  QDialog modal(&form);
  modal.setModal(true);
  modal.show();
  // A run without files hands over while the dialog is up: the tips become due.
  form.NewDocumentRequest();
  ASSERT_TRUE(form.HasState(mfsShowTipsPending));
  app.ProcessEvents();
  EXPECT_EQ(tipsShown, 0) << "the tips opened over the dialog";
  EXPECT_FALSE(form.HasState(mfsShowTipsPending));
  modal.close();
  app.ProcessEvents();

  app.Execute(cmd::Tips);
  EXPECT_EQ(tipsShown, 1);
}

// When the desktop session ends the settings are written as at a normal exit: with the find
// history, the main window's size and the documents to reopen of this run. The program then ends
// as the session manager tells it to, which must not forget the documents it closed.
TEST(MainWindowFollowUpEndToEnd, EndingTheSessionStoresTheFindHistoryTheWindowSizeAndTheDocuments) {
  std::filesystem::remove(TCarefullRegistry::DefaultFileName());
  const std::string file = qmtest::MakeTempSubdir("session_end") + "/open.rtf";
  std::ofstream(file) << "{\\rtf1\\ansi words to look for\\par}";
  {
    e2e::TAppHarness app({"-nsp", file});
    TMainForm& form = app.MainWindow();
    ASSERT_EQ(app.DocumentCount(), 1);
    app.Execute(cmd::Find);
    TFindReplaceForm& find = *FindReplaceForm();
    find.FindBox()->setEditText("look");
    find.FindNextButton()->click();
    app.ProcessEvents();
    find.hide();
    form.showNormal();
    form.resize(720, 510);
    app.ProcessEvents();
    ASSERT_TRUE(form.QueryEndSession());
    EXPECT_EQ(app.DocumentCount(), 0);

    // What is stored now is what the next session starts with.
    TCarefullRegistry store;
    store.OpenKey(std::string(TOptionsHolder::RootKey) + "Internal\\FindReplace");
    EXPECT_EQ(store.ReadString("Find_A", "(missing)"), "look");
    store.OpenKey(std::string(TOptionsHolder::RootKey) + "Internal\\MainWnd");
    EXPECT_EQ(store.ReadInteger("cx", 0, 100000, 0), 720);
    EXPECT_EQ(store.ReadInteger("cy", 0, 100000, 0), 510);
  }
  TCarefullRegistry store;
  store.OpenKey(std::string(TOptionsHolder::RootKey) + "LoadSave");
  EXPECT_EQ(store.ReadString("DocsToReload", "(missing)"), ";" + file);
  std::filesystem::remove(TCarefullRegistry::DefaultFileName());
}

}  // namespace
