// The real program's main menu: items refresh from the document when their menu opens, and a
// click runs the command on the file opened from the command line.
#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

#include "foundation/services.h"
#include "document/document.h"
#include "formats/codings.h"
#include "formats/encryption.h"
#include "editor/command_ids.h"
#include "shell/commands/menu_binding.h"
#include "shell/documents/doc_dispatcher.h"
#include "shell/main_window/main_form.h"
#include "shell/toolbars/toolbar_manager.h"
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

  EXPECT_FALSE(Shown(app, cmd::Cut)->isEnabled());
  EXPECT_FALSE(Shown(app, cmd::Undo)->isEnabled());
  EXPECT_TRUE(Shown(app, cmd::SaveDoc)->isEnabled());

  Shown(app, cmd::SelectAll)->trigger();
  EXPECT_TRUE(Shown(app, cmd::Cut)->isEnabled());
  Shown(app, cmd::Caps)->trigger();
  EXPECT_NE(app.DocumentText(), text);
  EXPECT_NE(app.DocumentText().find("CAF\xC9"), std::string::npos) << app.DocumentText();

  QAction* undo = Shown(app, cmd::Undo);
  EXPECT_TRUE(undo->isEnabled());
  EXPECT_TRUE(undo->text().startsWith("&Undo upper case")) << undo->text().toStdString();
  undo->trigger();
  EXPECT_EQ(app.DocumentText(), text);
  EXPECT_TRUE(Shown(app, cmd::Redo)->text().startsWith("&Redo upper case"));

  Shown(app, cmd::CloseDoc)->trigger();
  EXPECT_EQ(app.DocumentCount(), 0);
  EXPECT_FALSE(Shown(app, cmd::SaveDoc)->isEnabled());
  EXPECT_TRUE(Shown(app, cmd::NewDoc)->isEnabled());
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

// File > New starts a document of each format that can be saved, named by the format's
// description, between its first items and its closing separator; the New button's drop-down
// offers the same.
TEST(EndToEnd, FileNewOffersEverySaveableFormat) {
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  ASSERT_NE(CodingManager, nullptr);
  QMenu* sub = OpenSubmenu(app, 150050);
  ASSERT_NE(sub, nullptr);
  std::vector<QAction*> formats;
  bool closed = false;
  for (QAction* a : sub->actions()) {
    if (ActionTag(a) == 150060) closed = true;
    else if (cmd::NewDocFormatCommands.Contains(ActionTag(a))) {
      EXPECT_FALSE(closed) << a->text().toStdString() << " after the separator";
      formats.push_back(a);
    }
  }
  // Word and Write are read only; every coding after the built-in ANSI text is a format too.
  ASSERT_EQ(formats.size(), size_t(CodingManager->FormatCount() - 2));
  const std::vector<std::pair<QString, int32_t>> builtIn = {
      {"Rich Text Format", 1000}, {"Encrypted Document", 1003}, {"ANSI Plain Text", 1004}};
  for (size_t i = 0; i < builtIn.size(); ++i) {
    EXPECT_EQ(formats[i]->text(), builtIn[i].first);
    EXPECT_EQ(ActionTag(formats[i]), builtIn[i].second);
  }
  for (size_t i = builtIn.size(); i < formats.size(); ++i)
    EXPECT_EQ(formats[i]->text().toStdString(), CodingManager->GetFormat(int(i) + 2).Description);

  std::vector<int32_t> offered;
  for (QAction* a : app.MainWindow().Toolbars()->PrepareDropDownMenu(cmd::NewDoc)->actions())
    if (cmd::NewDocFormatCommands.Contains(ActionTag(a))) offered.push_back(ActionTag(a));
  std::vector<int32_t> inMenu;
  for (QAction* a : formats) inMenu.push_back(ActionTag(a));
  EXPECT_EQ(offered, inMenu) << "the New button's drop-down";

  // Chosen, each starts a new document in its format; the encrypted one asks its password first.
  TScopedOverride<std::function<bool(std::string&)>> password(EncryptionServices().AskNewPassword,
                                                              [](std::string& p) {
                                                                p = "secret words";
                                                                return true;
                                                              });
  for (QAction* a : formats) {
    const int count = app.DocumentCount();
    emit sub->aboutToShow();
    a->trigger();
    app.ProcessEvents();
    ASSERT_EQ(app.DocumentCount(), count + 1) << a->text().toStdString();
    const TDocument& doc = *app.ActiveDocument();
    const int format = *cmd::NewDocFormatCommands.IndexOf(ActionTag(a));
    EXPECT_EQ(doc.Format, format) << a->text().toStdString();
    const std::string ext = "." + CodingManager->GetFormat(format).DefaultExtension;
    EXPECT_EQ(doc.FileName.substr(doc.FileName.size() - ext.size()), ext) << doc.FileName;
  }
}

}  // namespace
