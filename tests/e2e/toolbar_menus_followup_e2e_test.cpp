// The toolbar buttons' drop-down menus as the user meets them, with the settings store the program
// starts from and leaves behind.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

#include "foundation/options.h"
#include "foundation/settings_storage.h"
#include "editor/command_ids.h"
#include "shell/commands/menu_binding.h"
#include "shell/documents/doc_dispatcher.h"
#include "shell/main_window/main_form.h"
#include "shell/toolbars/toolbar_manager.h"
#include "tests/e2e/app_harness.h"
#include "tests/support/test_env.h"

namespace {

// Deletes the store file first so the program starts from these entries alone, then writes Count
// and one string per file under the keys "A", "B" and so on, in the order given.
void StoreRecentDocuments(const std::vector<std::string>& files) {
  std::filesystem::remove(TCarefullRegistry::DefaultFileName());
  TCarefullRegistry store;
  store.OpenKey(std::string(TOptionsHolder::RootKey) + "RecentDocs");
  store.WriteInteger("Count", int32_t(files.size()));
  for (size_t i = 0; i < files.size(); ++i) store.WriteString(std::string(1, char('A' + i)), files[i]);
  ASSERT_TRUE(store.Commit()) << store.LastError();
}

// Reads back the Count the program left under the same key as StoredRecentDocuments writes, after
// the harness has ended.
int32_t StoredRecentCount() {
  TCarefullRegistry store;
  store.OpenKey(std::string(TOptionsHolder::RootKey) + "RecentDocs");
  return store.ReadInteger("Count", 0, 1000, -1);
}

// The recent documents the Open button's menu lists, by their file names (the menu shortens folders);
// the disabled "(Empty)" of an empty menu is none.
std::vector<std::string> RecentItemsOf(QMenu* menu) {
  std::vector<std::string> items;
  // Keeps only enabled, visible, plain entries with tag 0, which drops separators, submenus,
  // command entries and the disabled "(Empty)". Doubled ampersands are undone and only the last
  // path part is kept, so "/tmp/x/kept.rtf" gives "kept.rtf".
  for (QAction* a : menu->actions())
    if (a->isVisible() && a->isEnabled() && !a->isSeparator() && !a->menu() && ActionTag(a) == 0)
      items.push_back(a->text().replace("&&", "&").section('/', -1).toStdString());
  return items;
}

TEST(ToolbarMenusFollowUpEndToEnd, TheOpenButtonsMenuCleansTheRecentListAndTheResultIsKept) {
  const std::string folder = qmtest::MakeTempSubdir("e2e-open-button-recent");
  // Only kept.rtf is written to disk; gone.rtf never exists, so it is the obsolete entry.
  const std::string kept = folder + "/kept.rtf", gone = folder + "/gone.rtf";
  std::ofstream(kept, std::ios::binary) << "{\\rtf1\\ansi kept\\par}";
  StoreRecentDocuments({gone, kept});
  {
    // The inner scope ends this run before the store is checked, so its list is written at exit.
    e2e::TAppHarness app({"-nsp"});
    TToolbarManager* toolbars = app.MainWindow().Toolbars();
    QMenu* menu = toolbars->PrepareDropDownMenu(cmd::OpenDoc);
    EXPECT_EQ(RecentItemsOf(menu), (std::vector<std::string>{"gone.rtf", "kept.rtf"}));
    QAction* obsolete = FindActionByCommand(menu, cmd::RecentRemoveObsolete);
    ASSERT_NE(obsolete, nullptr) << "Remove Obsolete is offered";
    EXPECT_TRUE(obsolete->isVisible() && obsolete->isEnabled());
    // The events are processed so the work the command queued has run before the list is checked.
    obsolete->trigger();
    app.ProcessEvents();
    EXPECT_EQ(app.MainWindow().Dispatcher().RecentDocuments(), std::vector<std::string>{kept});
    // The menu is prepared again so that it reflects the cleaned list.
    menu = toolbars->PrepareDropDownMenu(cmd::OpenDoc);
    EXPECT_EQ(RecentItemsOf(menu), std::vector<std::string>{"kept.rtf"});
    QAction* all = FindActionByCommand(menu, cmd::RecentRemoveAll);
    ASSERT_NE(all, nullptr) << "Remove All is offered";
    all->trigger();
    app.ProcessEvents();
    EXPECT_TRUE(app.MainWindow().Dispatcher().RecentDocuments().empty());
    // Nothing left to list or remove: the menu holds none of the recent list's items.
    menu = toolbars->PrepareDropDownMenu(cmd::OpenDoc);
    EXPECT_TRUE(RecentItemsOf(menu).empty());
    for (QAction* a : menu->actions()) {
      if (ActionTag(a) == cmd::RecentRemoveObsolete || ActionTag(a) == cmd::RecentRemoveAll) {
        EXPECT_FALSE(a->isVisible());
      }
    }
  }
  EXPECT_EQ(StoredRecentCount(), 0) << "the emptied list is stored at exit";
  // A fresh start reads the stored, now empty list back.
  e2e::TAppHarness again({"-nsp"});
  EXPECT_TRUE(again.MainWindow().Dispatcher().RecentDocuments().empty());
}

}  // namespace
