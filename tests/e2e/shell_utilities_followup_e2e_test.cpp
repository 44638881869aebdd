// What the user meets of the program's shell helpers: addresses in a document opened or refused,
// and long file names shortened where the windows list them.
#include <filesystem>
#include <fstream>
#include <optional>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include "platform/qt/view_host_qt.h"
#include "foundation/message_numbers.h"
#include "foundation/options.h"
#include "foundation/services.h"
#include "document/document.h"
#include "editor/qt/document_form.h"
#include "shell/commands/menu_binding.h"
#include "shell/documents/doc_dispatcher.h"
#include "shell/main_window/main_form.h"
#include "tests/e2e/app_harness.h"
#include "tests/support/document_window_fixture.h"
#include "tests/support/test_env.h"

namespace {

void CtrlClickAt(QWidget& target, QPoint at) {
  QMouseEvent press(QEvent::MouseButtonPress, at, target.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::ControlModifier);
  QApplication::sendEvent(&target, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, target.mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                      Qt::ControlModifier);
  QApplication::sendEvent(&target, &release);
}

class TFailingUrlOpener : public sysfiles::IUrlOpener {
 public:
  bool OpenUrl(const std::string&) override { return false; }
};

// A Ctrl+click on an address: the kinds the program opens go to the desktop; one it refuses says
// that it was refused and names it, not that a browser failed to start.
TEST(ShellUtilitiesEndToEnd, ACtrlClickedAddressIsOpenedOrItsRefusalNamesIt) {
  struct TCase {
    const char* Address;
    bool OpenerWorks;
    const char* HandedOver;  // null: nothing handed over
    int32_t Message;         // 0: no box
  };
  const TCase cases[] = {
      {"www.example.org", true, "http://www.example.org", 0},
      {"x@example.org", true, "MAILTO:x@example.org", 0},
      {"notes.txt", true, nullptr, msgAddressWasNotOpened},
      {"file:///etc/hosts.allow", true, nullptr, msgAddressWasNotOpened},
      {"file:///x@example.org", true, nullptr, msgAddressWasNotOpened},
      {"www.example.org", false, nullptr, msgErrorLaunchingWebBrowser},
      {"x@example.org", false, nullptr, msgErrorLaunchingMailClient},
  };
  const std::filesystem::path folder = qmtest::MakeTempSubdir("e2e-refused-address");
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Address) + (c.OpenerWorks ? "" : ", no opener"));
    const std::string document = (folder / "note.txt").string();
    std::ofstream(document, std::ios::binary) << "See " << c.Address << " now";
    e2e::TAppHarness app(e2e::ArgsFor(document));
    ASSERT_EQ(app.DocumentCount(), 1);
    TFailingUrlOpener failing;
    std::optional<TScopedOverride<sysfiles::IUrlOpener*>> noOpener;
    if (!c.OpenerWorks) noOpener.emplace(sysfiles::PlatformServices().UrlOpener, &failing);
    TDocumentForm* form = app.FormOf(app.ActiveDocument());
    ASSERT_NE(form, nullptr);
    const TPoint inAddress = form->DocToWindow(qmtest::LineMiddle(*app.ActiveDocument(), form->View(), 0, 6));
    CtrlClickAt(*form->TextView().viewport(), QPoint(inAddress.X, inAddress.Y));
    app.ProcessEvents();
    if (c.HandedOver) EXPECT_EQ(app.Urls.Opened, std::vector<std::string>{c.HandedOver});
    else EXPECT_TRUE(app.Urls.Opened.empty());
    if (c.Message == 0) {
      EXPECT_TRUE(app.MessageNumbers().empty());
      continue;
    }
    ASSERT_EQ(app.MessageNumbers(), std::vector<int32_t>{c.Message});
    if (c.Message == msgAddressWasNotOpened) {
      EXPECT_EQ(app.Boxes.Boxes[0].Args, std::vector<std::string>{c.Address});
    }
  }
}

// The recent documents menu shortens a long name as the program's other lists do: the first
// folder, "...", then the last folders whole and the file's own name, never a cut inside a name.
TEST(ShellUtilitiesEndToEnd, TheRecentDocumentsMenuShortensALongPathByWholeFolders) {
  e2e::TAppHarness app(e2e::ArgsFor(""));
  ASSERT_TRUE(OptionsHolder);
  TScopedOverride fullPaths(OptionsHolder->Options.General.FullPaths, true);
  std::string folder = "/srv";
  for (int i = 0; i < 40; ++i) folder += "/part_" + std::to_string(i);
  const std::string name = "letter.rtf";
  TDocDispatcher& dispatcher = app.MainWindow().Dispatcher();
  dispatcher.TrimRecentDocuments(0);
  dispatcher.AddRecentDocument(folder + "/" + name);
  QAction* head = FindActionByCommand(app.MainWindow().menuBar(), 150120);
  ASSERT_TRUE(head && head->menu());
  emit head->menu()->aboutToShow();
  QString shown;
  for (QAction* a : head->menu()->actions())
    if (a->property("qmDynamicItem").toBool()) shown = a->text();
  ASSERT_FALSE(shown.isEmpty());
  const std::string text = shown.toStdString();
  EXPECT_EQ(text.rfind("/srv/.../", 0), 0u) << text;
  EXPECT_NE(text.find("/part_39/" + name), std::string::npos) << text;
  EXPECT_EQ(text.find("\u2026"), std::string::npos) << text;
}

}  // namespace
