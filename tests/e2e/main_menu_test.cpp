// The real program's main menu: items refresh from the document when their menu opens, and a
// click runs the command on the file opened from the command line.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "shell/command_ids.h"
#include "shell/main_form.h"
#include "shell/menu_binding.h"
#include "tests/e2e/app_harness.h"

namespace {

QAction* MenuItem(e2e::TAppHarness& app, int32_t id) {
  QAction* a = FindActionByCommand(app.MainWindow().menuBar(), id);
  EXPECT_NE(a, nullptr) << id;
  return a;
}
// The item as the user sees it: its menu opened first.
QAction* Shown(e2e::TAppHarness& app, int32_t id) {
  QAction* a = MenuItem(app, id);
  if (auto* menu = a ? qobject_cast<QMenu*>(a->parent()) : nullptr) emit menu->aboutToShow();
  return a;
}

TEST(EndToEnd, MainMenuItemsFollowTheDocumentAndRunTheirCommands) {
  const std::string file = e2e::CorpusFile("pandoc/rtf/accent.rtf");
  if (file.empty()) GTEST_SKIP() << "no corpus";
  e2e::TAppHarness app({"-dls", "-dss", "-nsp", file});
  ASSERT_EQ(app.DocumentCount(), 1);
  const std::string text = app.DocumentText();

  EXPECT_FALSE(Shown(app, cmd::CUT)->isEnabled());
  EXPECT_FALSE(Shown(app, cmd::UNDO)->isEnabled());
  EXPECT_TRUE(Shown(app, cmd::SAVEDOC)->isEnabled());

  Shown(app, cmd::SelectAll)->trigger();
  EXPECT_TRUE(Shown(app, cmd::CUT)->isEnabled());
  Shown(app, cmd::CAPS)->trigger();
  EXPECT_NE(app.DocumentText(), text);
  EXPECT_NE(app.DocumentText().find("CAF\xC9"), std::string::npos) << app.DocumentText();

  QAction* undo = Shown(app, cmd::UNDO);
  EXPECT_TRUE(undo->isEnabled());
  EXPECT_TRUE(undo->text().startsWith("&Undo upper case")) << undo->text().toStdString();
  undo->trigger();
  EXPECT_EQ(app.DocumentText(), text);
  EXPECT_TRUE(Shown(app, cmd::REDO)->text().startsWith("&Redo upper case"));

  Shown(app, cmd::CLOSEDOC)->trigger();
  EXPECT_EQ(app.DocumentCount(), 0);
  EXPECT_FALSE(Shown(app, cmd::SAVEDOC)->isEnabled());
  EXPECT_TRUE(Shown(app, cmd::NEWDOC)->isEnabled());
}

}  // namespace
