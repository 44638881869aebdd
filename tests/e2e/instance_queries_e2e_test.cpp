// A second run of the program asks the running one what it may hand over: the running program
// answers from its own state (in the tray, tracking the mouse) and makes the new document a run
// without files asks for.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include "platform/qt/view_host_qt.h"
#include "foundation/options.h"
#include "document/document.h"
#include "editor/command_ids.h"
#include "editor/qt/document_form.h"
#include "shell/commands/dialog_requests.h"
#include "shell/dialog_adapters/dialog_table.h"
#include "shell/main_window/document_windows.h"
#include "shell/main_window/main_form.h"
#include "shell/main_window/tray.h"
#include "shell/startup/single_instance.h"
#include "tests/e2e/app_harness.h"

namespace {

class TInstanceTestTray : public ITrayIcon {
 public:
  bool Shown = false;
  bool IsAvailable() override { return true; }
  void Show(const std::string&) override { Shown = true; }
  void Hide() override { Shown = false; }
  bool IsShown() override { return Shown; }
};

// The channel of a second run, whose one peer is the program under test: each query reaches the
// handler its socket hands queries to.
class TChannelToRunningProgram : public IInstanceChannel {
 public:
  explicit TChannelToRunningProgram(TMainForm& form) : Form_(form) {}
  std::vector<uint8_t> Sent;
  std::vector<TInstanceId> ListInstances() override { return {"running"}; }
  std::optional<uint8_t> Query(const TInstanceId&, uint8_t code, const std::string& text) override {
    Sent.push_back(code);
    return HandleInstanceQuery(Form_, code, text);
  }

 private:
  TMainForm& Form_;
};

TEST(InstanceQueriesEndToEnd, ARunWithoutFilesRestoresTheTrayInstanceAndGetsItsNewDocument) {
  e2e::TAppHarness app(e2e::ArgsFor(""));
  TMainForm& form = app.MainWindow();
  int tipsShown = 0;
  TScopedOverride<TDialogEntry> tips(DialogEntry<dlg::TAdvise>(), [&](TDialogRequest&) { return ++tipsShown, true; });
  form.SetTrayIcon(std::make_unique<TInstanceTestTray>());
  // The user closes the blank document and sends the program to the tray.
  app.Execute(cmd::CloseDoc);
  ASSERT_EQ(app.DocumentCount(), 0);
  form.MinimizeToTray();
  ASSERT_TRUE(form.HasState(mfsInTray));
  OptionsHolder->Options.Internal.AdviseAtStartUp = true;

  TChannelToRunningProgram channel(form);
  // A run started into the tray beside it finds a tray instance, and so ends.
  EXPECT_TRUE(IsTrayInstanceRunning(channel));
  // A run without files hands over: the tray instance comes back with a new document, and its
  // tips are due as at a fresh start.
  ASSERT_TRUE(HandOverToRunningInstance(channel, THandOverRequest{smNoFiles, {}, "", false}));
  EXPECT_FALSE(form.HasState(mfsInTray));
  EXPECT_EQ(app.DocumentCount(), 1);
  // The tips come up when the program is idle again.
  app.ProcessEvents();
  EXPECT_EQ(tipsShown, 1);
}

TEST(InstanceQueriesEndToEnd, NoFileIsTakenWhileTheUserDragsInTheActiveWindow) {
  e2e::TAppHarness app(e2e::ArgsFor(""));
  TMainForm& form = app.MainWindow();
  app.TypeText("some words to drag over");
  TDocumentForm* window = form.DocumentWindows().FormOf(*app.ActiveDocument());
  ASSERT_NE(window, nullptr);
  TChannelToRunningProgram channel(form);
  EXPECT_TRUE(FindRunningInstance(channel, TInstanceSearch::isForOpen).has_value());

  // The left button goes down in the text and holds: a selection is being dragged.
  QWidget* area = window->TextView().viewport();
  const QPoint at(area->width() / 3, area->height() / 4);
  QMouseEvent press(QEvent::MouseButtonPress, at, area->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(area, &press);
  ASSERT_NE(window->MouseTracking(), 0u);
  EXPECT_FALSE(FindRunningInstance(channel, TInstanceSearch::isForOpen).has_value());

  QMouseEvent release(QEvent::MouseButtonRelease, at, area->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(area, &release);
  EXPECT_TRUE(FindRunningInstance(channel, TInstanceSearch::isForOpen).has_value());
}

}  // namespace
