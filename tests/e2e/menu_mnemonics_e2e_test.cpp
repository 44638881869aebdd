// Every menu of the program gives each of its items a letter of its own for Alt: the main menu as
// the window shows it (with the items the program adds while it runs) and every menu the program
// pops up, each level on its own.
#include <map>
#include <string>
#include <vector>

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

#include "foundation/resource_tables.h"
#include "editor/command_ids.h"
#include "shell/main_window/main_form.h"
#include "tests/e2e/app_harness.h"

namespace {

// The letter a caption gives Alt ("&&" is an ampersand), lower case; none: 0.
char MenuMnemonic(const std::string& caption) {
  for (size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != '&') continue;
    if (caption[i + 1] == '&') {
      ++i;
      continue;
    }
    const char c = caption[i + 1];
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
  }
  return 0;
}

// Adds to Faults each letter that two of Captions give, naming Where.
void CheckLevel(const std::string& where, const std::vector<std::string>& captions, std::vector<std::string>& faults) {
  std::map<char, std::vector<std::string>> owners;
  for (const std::string& caption : captions)
    if (const char letter = MenuMnemonic(caption)) owners[letter].push_back(caption);
  for (const auto& [letter, items] : owners) {
    if (items.size() < 2) continue;
    std::string list;
    for (const std::string& item : items) list += (list.empty() ? "\"" : ", \"") + item + "\"";
    faults.push_back(where + ": Alt+" + std::string(1, letter) + " is given to " + list);
  }
}

void CheckResourceTree(const std::string& where, const TMenuItem& menu, std::vector<std::string>& faults) {
  std::vector<std::string> captions;
  for (const TMenuItem& item : menu.Items) {
    if (item.IsSeparator()) continue;
    // A caption's tab starts the key it shows, which takes no letter.
    captions.push_back(item.Caption.substr(0, item.Caption.find('\t')));
    if (!item.Items.empty()) CheckResourceTree(where + " > " + captions.back(), item, faults);
  }
  CheckLevel(where, captions, faults);
}

void CheckLiveMenu(const std::string& where, const QList<QAction*>& actions, std::vector<std::string>& faults) {
  std::vector<std::string> captions;
  for (QAction* a : actions) {
    if (a->isSeparator() || !a->isVisible()) continue;
    const std::string caption = a->text().section('\t', 0, 0).toStdString();
    captions.push_back(caption);
    if (QMenu* sub = a->menu()) {
      // The items a menu makes as it opens are there only after it was asked to show.
      emit sub->aboutToShow();
      CheckLiveMenu(where + " > " + caption, sub->actions(), faults);
    }
  }
  CheckLevel(where, captions, faults);
}

TEST(MenuMnemonics, EveryMenuGivesEachItemALetterOfItsOwn) {
  e2e::TAppHarness app(e2e::ArgsFor(""));
  app.Execute(cmd::NewDoc);
  app.ProcessEvents();
  std::vector<std::string> faults;
  CheckLiveMenu("main menu", app.MainWindow().menuBar()->actions(), faults);
  for (const char* name : {"MAINMENU", "DOCUMENTBARMENU", "DOCUMENTMENU", "STATUSBARMENU", "SYSTRAYMENU", "TOOLBARMENU",
                           "TEXTFORMATMENU", "CLIPBOARDMENU", "OBJECTMENU", "RULERMENU", "HORSCROLLBARMENU",
                           "VERSCROLLBARMENU", "OPENDOCUMENT", "SAVEDOCAS", "SAVESELAS", "INSERTFILE", "INSERTPICTURE",
                           "FIND", "REPLACE", "FORMATPALETTE"}) {
    TMenuItem tree;
    LoadMenuResource(tree, name);
    EXPECT_FALSE(tree.Items.empty()) << name;
    CheckResourceTree(name, tree, faults);
  }
  for (const std::string& fault : faults) ADD_FAILURE() << fault;
}

}  // namespace
