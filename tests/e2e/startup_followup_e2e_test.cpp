// Files handed to the running program to be printed: each waits for the one before it, and the
// program goes back to the taskbar or the tray only once no print dialog of its own is up.
#include <algorithm>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QDialog>

#include <gtest/gtest.h>

#include "editor/printing.h"
#include "dialogs/print_dialog.h"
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

}  // namespace
