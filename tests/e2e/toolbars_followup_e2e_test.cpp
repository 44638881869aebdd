// The Open button's menu is the File menu's Recent Documents: the documents and the two ways to
// clean the list.
#include <fstream>
#include <string>
#include <vector>

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

#include "editor/command_ids.h"
#include "shell/commands/dialog_requests.h"
#include "shell/commands/menu_binding.h"
#include "shell/documents/doc_dispatcher.h"
#include "shell/main_window/main_form.h"
#include "shell/toolbars/toolbar_manager.h"
#include "tests/e2e/app_harness.h"
#include "tests/support/test_env.h"

namespace {

// Opens a small RTF file through an answered Open dialog and closes it, so the file becomes the
// only recent document. Then checks that the Open button's drop-down offers both visible clean-up
// actions, and that Remove All empties the list.
TEST(ToolbarsFollowUpEndToEnd, TheOpenButtonsMenuCleansTheRecentDocuments) {
  const std::string file = qmtest::MakeTempSubdir("open_button_recent") + "/recent.rtf";
  std::ofstream(file, std::ios::binary) << "{\\rtf1\\ansi recent\\par}";
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  // The handler fills in the file only for an Open request, and returns true only for that kind.
  app.Dialogs = [&](TDialogRequest& r) {
    dlg::TExOpen* open = r.If<dlg::TExOpen>();
    if (open) open->Files = {file};
    return open != nullptr;
  };
  app.Execute(cmd::OpenDoc);
  // Cleared before closing, so no later dialog request reaches this handler.
  app.Dialogs = nullptr;
  app.Execute(cmd::CloseDoc);
  TDocDispatcher& dispatcher = app.MainWindow().Dispatcher();
  ASSERT_EQ(dispatcher.RecentDocuments(), std::vector<std::string>{file});

  QMenu* menu = app.MainWindow().Toolbars()->PrepareDropDownMenu(cmd::OpenDoc);
  ASSERT_NE(menu, nullptr);
  QAction* obsolete = FindActionByCommand(menu, cmd::RecentRemoveObsolete);
  QAction* all = FindActionByCommand(menu, cmd::RecentRemoveAll);
  ASSERT_NE(obsolete, nullptr);
  ASSERT_NE(all, nullptr);
  EXPECT_TRUE(obsolete->isVisible() && all->isVisible());
  all->trigger();
  // Events are processed before checking, so any queued work from the trigger has run.
  app.ProcessEvents();
  EXPECT_TRUE(dispatcher.RecentDocuments().empty());
}

}  // namespace
