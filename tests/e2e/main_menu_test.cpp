// The real program's main menu: items refresh from the document when their menu opens, and a
// click runs the command on the file opened from the command line.
#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

#include "document/document.h"
#include "editor/command_ids.h"
#include "shell/doc_dispatcher.h"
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

// The menus that hold an item (a submenu's head lives in its parent menu), opened.
QAction* ShownInOwner(e2e::TAppHarness& app, int32_t id) {
  QAction* a = MenuItem(app, id);
  if (a)
    for (QObject* o : a->associatedObjects())
      if (auto* menu = qobject_cast<QMenu*>(o)) emit menu->aboutToShow();
  return a;
}

// The menu a head item opens, opened as the user would open it.
QMenu* OpenSubmenu(e2e::TAppHarness& app, int32_t head) {
  QAction* a = MenuItem(app, head);
  QMenu* sub = a ? a->menu() : nullptr;
  if (sub) emit sub->aboutToShow();
  return sub;
}

std::vector<QAction*> ItemsWithoutTag(QMenu* menu) {
  std::vector<QAction*> items;
  for (QAction* a : menu->actions())
    if (!a->isSeparator() && ActionTag(a) == 0 && !a->menu()) items.push_back(a);
  return items;
}

TEST(EndToEnd, TheRecentAndWindowMenusListTheDocumentsAndOpenOrShowThem) {
  const std::string first = e2e::CorpusFile("pandoc/rtf/accent.rtf");
  const std::string second = e2e::CorpusFile("pandoc/rtf/unicode.rtf");
  if (first.empty() || second.empty()) GTEST_SKIP() << "no corpus";
  e2e::TAppHarness app({"-dls", "-dss", "-nsp", first});
  TDocDispatcher& dispatcher = app.MainWindow().Dispatcher();
  dispatcher.TrimRecentDocuments(0);

  // No recent documents: the submenu is hidden.
  QAction* recentHead = ShownInOwner(app, 150120);
  EXPECT_FALSE(recentHead->isVisible());
  dispatcher.AddRecentDocument(second);
  ShownInOwner(app, 150120);
  EXPECT_TRUE(recentHead->isVisible());
  std::vector<QAction*> recent = ItemsWithoutTag(OpenSubmenu(app, 150120));
  ASSERT_EQ(recent.size(), 1u);
  recent[0]->trigger();
  ASSERT_EQ(app.DocumentCount(), 2);
  EXPECT_EQ(app.ActiveDocument()->FileName, second);
  // Opening it again from the menu adds no item: the list is rebuilt each time it opens.
  EXPECT_EQ(ItemsWithoutTag(OpenSubmenu(app, 150120)).size(), dispatcher.RecentDocuments().size());

  std::vector<QAction*> windows = ItemsWithoutTag(OpenSubmenu(app, 150500));
  ASSERT_EQ(windows.size(), 2u);
  EXPECT_TRUE(windows[0]->text().startsWith("&1 ")) << windows[0]->text().toStdString();
  EXPECT_TRUE(windows[1]->text().startsWith("&2 ")) << windows[1]->text().toStdString();
  windows[0]->trigger();
  app.ProcessEvents();
  EXPECT_EQ(app.ActiveDocument()->FileName, first);
}

}  // namespace
