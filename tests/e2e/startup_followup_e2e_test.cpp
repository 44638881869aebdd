// Printing from the command line: files handed to the running program wait for each other and
// the program goes back to the taskbar or the tray only once no print dialog of its own is up; a
// print run of its own offers the safe copies a lost run left, and never ends over what it restored.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QDialog>

#include <gtest/gtest.h>

#include "foundation/file_utils.h"
#include "document/document.h"
#include "editor/printing.h"
#include "dialogs/print_dialog.h"
#include "shell/documents/doc_dispatcher.h"
#include "shell/main_window/main_form.h"
#include "shell/main_window/tray.h"
#include "shell/startup/single_instance.h"
#include "tests/e2e/app_harness.h"
#include "tests/support/test_env.h"

namespace {

class THandOverTray : public ITrayIcon {
 public:
  bool Shown = false;
  bool IsAvailable() override { return true; }
  void Show(const std::string&) override { Shown = true; }
  void Hide() override { Shown = false; }
  bool IsShown() override { return Shown; }
};

// A second run's channel to the program under test, answered as the program's socket answers it.
class TChannelToListeningProgram : public IInstanceChannel {
 public:
  explicit TChannelToListeningProgram(TMainForm& form) : Form_(form) {}
  std::vector<TInstanceId> ListInstances() override { return {"running"}; }
  std::optional<uint8_t> Query(const TInstanceId&, uint8_t code, const std::string& text) override {
    return Form_.AnswerInstanceQuery(code, text);
  }

 private:
  TMainForm& Form_;
};

std::string WriteSmallRtf(const std::string& folder, const std::string& name) {
  const std::string file = folder + "/" + name;
  std::ofstream(file) << "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}\\f0 " << name << "\\par}";
  return file;
}

TEST(InstanceHandOverEndToEnd, PrintedFilesWaitForEachOtherAndTheWindowHidesOnlyAfterTheLastDialog) {
  for (const bool tray : {false, true}) {
    SCOPED_TRACE(tray ? "in the tray" : "minimised");
    const std::string folder = qmtest::MakeTempSubdir("instance_followup");
    const std::string a = WriteSmallRtf(folder, "a.rtf"), b = WriteSmallRtf(folder, "b.rtf");
    e2e::TAppHarness app(e2e::ArgsFor(""));
    TMainForm& form = app.MainWindow();
    form.SetTrayIcon(std::make_unique<THandOverTray>());
    if (tray)
      form.MinimizeToTray();
    else
      form.showMinimized();
    app.ProcessEvents();

    int open = 0, deepest = 0, shown = 0;
    bool hiddenUnderDialog = false;
    TScopedOverride names(PrintServices().PrinterNames, std::function<std::vector<std::string>()>([] {
                            return std::vector<std::string>{};
                          }));
    TScopedOverride defaultName(PrintServices().DefaultPrinter, std::function<std::string()>([] { return std::string(); }));
    TScopedOverride dialog(PrintServices().ShowDialog, std::function<bool(TPrintDialogModel&)>([&](TPrintDialogModel& m) {
                             deepest = std::max(deepest, ++open);
                             ++shown;
                             // The dialog is up, as the real one is in its own loop, while the
                             // program goes on answering and running what was handed to it.
                             QDialog modal(&form);
                             modal.setModal(true);
                             modal.show();
                             app.ProcessEvents();
                             hiddenUnderDialog = hiddenUnderDialog || form.isMinimized() || !form.isVisible();
                             modal.close();
                             m.Choices.PrintToFile = true;
                             m.Choices.Range = prAll;
                             m.Choices.OutputFile = folder + "/out" + std::to_string(shown) + ".pdf";
                             --open;
                             return true;
                           }));

    TChannelToListeningProgram channel(form);
    ASSERT_TRUE(HandOverToRunningInstance(channel, THandOverRequest{smPrintFiles, {a, b}, "", false}));
    for (int waited = 0; waited < 5000 && !(shown == 2 && (tray ? form.HasState(mfsInTray) : form.isMinimized()));
         waited += 100)
      app.ProcessEventsFor(100);

    EXPECT_EQ(shown, 2);
    EXPECT_EQ(deepest, 1) << "a print dialog opened inside another";
    EXPECT_FALSE(hiddenUnderDialog);
    if (tray)
      EXPECT_TRUE(form.HasState(mfsInTray));
    else
      EXPECT_TRUE(form.isMinimized());
  }
}

// A print run asks about the safe copies as any start does: unanswered they stay; restored, the
// work is open, and the run asks about it before it ends instead of dropping it with its copy.
TEST(PrintRunEndToEnd, APrintRunOffersTheSafeCopiesAndAsksBeforeEndingOverTheRestoredWork) {
  const std::string folder = qmtest::MakeTempSubdir("print_run_safe_copies");
  const std::string file = WriteSmallRtf(folder, "printed.rtf");
  const std::string copy = GetTempDir() + "Quillm9994.qad";
  ASSERT_TRUE(WriteFileAtomically(copy, "{\\rtf1\\ansi Unsaved words\\par}", nullptr, 0600));
  int printed = 0;
  TScopedOverride names(PrintServices().PrinterNames, std::function<std::vector<std::string>()>([] {
                          return std::vector<std::string>{};
                        }));
  TScopedOverride defaultName(PrintServices().DefaultPrinter, std::function<std::string()>([] { return std::string(); }));
  TScopedOverride dialog(PrintServices().ShowDialog, std::function<bool(TPrintDialogModel&)>([&](TPrintDialogModel&) {
                           ++printed;
                           return false;
                         }));
  {
    e2e::TAppHarness app({"-dls", "-dss", "-nsp", "-p", file});
    // At start-up nobody answers: the copy stays for another try.
    ASSERT_EQ(app.MessageNumbers(), std::vector<int32_t>{640});
    EXPECT_EQ(printed, 1);
    ASSERT_TRUE(std::ifstream(copy).good());

    // Answered Yes, the copy is restored; the question about it before the run ends is Cancel.
    app.Boxes.Clear();
    app.Boxes.Answers = {TMsgAnswer::Yes, TMsgAnswer::Cancel};
    app.MainWindow().Dispatcher().OpenStartupDocuments({smPrintFiles, {}, false});
    app.ProcessEventsFor(200);
    EXPECT_EQ(app.MessageNumbers(), (std::vector<int32_t>{640, 980}));
    ASSERT_NE(app.ActiveDocument(), nullptr);
    EXPECT_TRUE(app.ActiveDocument()->HasState(dsRestoredFromSafeCopy));
    EXPECT_TRUE(app.MainWindow().isVisible());
    EXPECT_TRUE(std::ifstream(copy).good());
  }
  std::remove(copy.c_str());
}

}  // namespace
