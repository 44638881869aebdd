// What survives a restart: a value in the settings store before the program starts is what it
// shows and uses, and what the user changes in the running program is in the store after it
// ends. Each row starts and ends the program as the user does, with the store of its own.
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

#include "foundation/options.h"
#include "foundation/services.h"
#include "foundation/settings_storage.h"
#include "document/document.h"
#include "editor/clipboard_manager.h"
#include "editor/command_ids.h"
#include "editor/qt/document_form.h"
#include "dialogs/find_replace.h"
#include "dialogs/options_editor.h"
#include "dialogs/paste_special.h"
#include "dialogs/qt/find_replace_form.h"
#include "shell/commands/menu_binding.h"
#include "shell/main_window/find_replace_window.h"
#include "shell/main_window/main_form.h"
#include "tests/e2e/app_harness.h"
#include "tests/support/test_env.h"

namespace {

// One value of the store: a group below the program's key, a name and an integer or a text.
struct TStoredValue {
  std::string Group, Name;
  std::variant<int32_t, std::string> Value;
};

// Replaces the store file with one holding exactly the given values, so nothing from an earlier
// row or run is left in it. Each value is written under RootKey plus its own group, and the whole
// store is committed once at the end. A failed commit fails the test with the store's last error,
// but ASSERT returns only from this helper.
void WriteStore(const std::vector<TStoredValue>& values) {
  std::filesystem::remove(TCarefullRegistry::DefaultFileName());
  TCarefullRegistry store;
  for (const TStoredValue& v : values) {
    store.OpenKey(std::string(TOptionsHolder::RootKey) + v.Group);
    if (const int32_t* i = std::get_if<int32_t>(&v.Value)) store.WriteInteger(v.Name, *i);
    else store.WriteString(v.Name, std::get<std::string>(v.Value));
  }
  ASSERT_TRUE(store.Commit()) << store.LastError();
}

// Reads back one value from the store the program left at exit. For an integer, ReadInteger
// accepts the full int32 range, and its default is chosen to differ from the expected number: -2
// when -1 is expected, otherwise -1. A missing name therefore never passes as the expected
// integer. A missing text reads as "(missing)". Failures are labelled Group\Name.
void ExpectStored(const TStoredValue& v) {
  TCarefullRegistry store;
  store.OpenKey(std::string(TOptionsHolder::RootKey) + v.Group);
  if (const int32_t* i = std::get_if<int32_t>(&v.Value))
    EXPECT_EQ(store.ReadInteger(v.Name, INT32_MIN, INT32_MAX, *i == -1 ? -2 : -1), *i) << v.Group << "\\" << v.Name;
  else
    EXPECT_EQ(store.ReadString(v.Name, "(missing)"), std::get<std::string>(v.Value)) << v.Group << "\\" << v.Name;
}

// The File menu's recent documents as the user finds them, by file name (the menu shortens the
// folders); none when the submenu is hidden.
std::vector<std::string> RecentMenuItems(e2e::TAppHarness& app) {
  // The submenu's head is found by its command number. The menu that owns it is sent aboutToShow
  // first, so it can decide whether the head is visible. Only then is the submenu itself sent
  // aboutToShow, in the order a user opens them.
  QAction* head = FindActionByCommand(app.MainWindow().menuBar(), 150120);
  if (!head || !head->menu()) return {};
  if (auto* file = qobject_cast<QMenu*>(head->parent())) emit file->aboutToShow();
  if (!head->isVisible()) return {};
  emit head->menu()->aboutToShow();
  std::vector<std::string> items;
  // Separators and actions carrying data are skipped, leaving only plain entries. "&&" is turned
  // back into "&" and only the text after the last '/' is kept. For example, "/srv/a/b&&c.rtf"
  // becomes "b&c.rtf".
  for (QAction* a : head->menu()->actions())
    if (!a->isSeparator() && a->data().isNull())
      items.push_back(a->text().replace("&&", "&").section('/', -1).toStdString());
  return items;
}

// Matches the harness's active document to a window by comparing document addresses. Returns
// nullptr when no open form shows it.
TDocumentForm* FrontDocumentForm(e2e::TAppHarness& app) {
  TDocument* doc = app.ActiveDocument();
  for (TDocumentForm* f : app.MainWindow().Forms())
    if (&f->Document() == doc) return f;
  return nullptr;
}

// Writes a one-paragraph RTF file whose text is its own name, in binary mode so the bytes land as
// written, and returns the full path.
std::string SettingsRowRtfFile(const std::string& folder, const std::string& name) {
  const std::string path = folder + "/" + name;
  std::ofstream(path, std::ios::binary) << "{\\rtf1\\ansi " << name << "\\par}";
  return path;
}

// File > Open, the file chosen in the dialog.
void OpenThroughTheDialog(e2e::TAppHarness& app, const std::string& file) {
  // The hook answers only the open-file request, handing it the one file and returning true. Every
  // other dialog request gets false. It is cleared straight after the command so later steps get
  // no scripted answer.
  app.Dialogs = [file](TDialogRequest& r) {
    dlg::TExOpen* open = r.If<dlg::TExOpen>();
    if (open) open->Files = {file};
    return open != nullptr;
  };
  app.Execute(cmd::OpenDoc);
  app.Dialogs = nullptr;
  ASSERT_NE(app.ActiveDocument(), nullptr);
  EXPECT_EQ(app.ActiveDocument()->FileName, file);
}

// One row: the store written before start-up, and a check run right after start. Then an optional
// change, where nullptr means none. Last, the values that must be in the store once the program
// has ended.
struct TSettingRowCase {
  const char* Name;
  std::vector<TStoredValue> Before;
  // What the program shows and uses of the stored value.
  std::function<void(e2e::TAppHarness&)> Shows;
  // What the user changes.
  std::function<void(e2e::TAppHarness&)> Change;
  std::vector<TStoredValue> After;
};

TEST(SettingsPersistenceEndToEnd, StoredValuesAreShownAndUsedAndChangesAreStoredAtExit) {
  // The three files are shared by every row. Only the store is rebuilt per row, by WriteStore.
  const std::string folder = qmtest::MakeTempSubdir("e2e-settings-rows");
  const std::string first = SettingsRowRtfFile(folder, "first.rtf"), second = SettingsRowRtfFile(folder, "second.rtf");
  const std::string before = SettingsRowRtfFile(folder, "before.rtf");

  // In the recent-documents row the newest file takes slot A and older ones move down. before.rtf,
  // stored as A, becomes B once first.rtf is opened, and Count goes from 1 to 2.
  const TSettingRowCase cases[] = {
      {"recent documents",
       {{"RecentDocs", "Count", 1}, {"RecentDocs", "A", before}},
       [&](e2e::TAppHarness& app) { EXPECT_EQ(RecentMenuItems(app), std::vector<std::string>{"before.rtf"}); },
       [&](e2e::TAppHarness& app) { OpenThroughTheDialog(app, first); },
       {{"RecentDocs", "Count", 2}, {"RecentDocs", "A", first}, {"RecentDocs", "B", before}}},
      {"DocsToKeep 1 keeps one recent document",
       {{"General", "DocsToKeep", 1}},
       [&](e2e::TAppHarness& app) {
         // With DocsToKeep 1, the second open pushes the first out of the list, so only second.rtf
         // remains. The opens are the behaviour under test, so they run in Shows and Change is
         // nullptr.
         OpenThroughTheDialog(app, first);
         OpenThroughTheDialog(app, second);
         EXPECT_EQ(RecentMenuItems(app), std::vector<std::string>{"second.rtf"});
       },
       nullptr,
       {{"RecentDocs", "Count", 1}, {"RecentDocs", "A", second}, {"General", "DocsToKeep", 1}}},
      {"find and replace histories and flags",
       {{"Internal\\FindReplace", "StringsToFind", 1},
        {"Internal\\FindReplace", "Find_A", "alpha"},
        {"Internal\\FindReplace", "StringsToReplace", 1},
        {"Internal\\FindReplace", "Replace_A", "omega"},
        {"Internal\\FindReplace", "FindTextFlags", 1}},
       [](e2e::TAppHarness& app) {
         // Replace brings up the find-and-replace form. Each stored history fills its combo box
         // with one entry. FindTextFlags 1 is expected to show as the case-sensitive flag.
         app.Execute(cmd::Replace);
         TFindReplaceForm& form = *FindReplaceForm();
         ASSERT_EQ(form.FindBox()->count(), 1);
         EXPECT_EQ(form.FindBox()->itemText(0), "alpha");
         ASSERT_EQ(form.ReplaceBox()->count(), 1);
         EXPECT_EQ(form.ReplaceBox()->itemText(0), "omega");
         EXPECT_TRUE(form.Model().SearchFlags & sfCaseSensitive);
       },
       [](e2e::TAppHarness& app) {
         // The new text reaches the history only through a search, so Find Next is clicked and
         // events are run before the form is hidden. At exit, beta is stored as Find_B after
         // alpha's Find_A, with StringsToFind 2. The replace history keeps its single entry.
         TFindReplaceForm& form = *FindReplaceForm();
         form.FindBox()->setEditText("beta");
         form.FindNextButton()->click();
         app.ProcessEvents();
         form.hide();
       },
       {{"Internal\\FindReplace", "StringsToFind", 2},
        {"Internal\\FindReplace", "Find_B", "beta"},
        {"Internal\\FindReplace", "Find_A", "alpha"},
        {"Internal\\FindReplace", "StringsToReplace", 1},
        {"Internal\\FindReplace", "FindTextFlags", 1}}},
      {"no new document at start-up",
       {{"General", "NewDocAtStartUp", 0}},
       [](e2e::TAppHarness& app) { EXPECT_EQ(app.DocumentCount(), 0); },
       [](e2e::TAppHarness& app) {
         // For this lambda's scope the options dialog is a script. It checks that the stored 0
         // shows unchecked, ticks the box, and returns true as OK would.
         TScopedOverride<std::function<bool(TOptionsEditorModel&)>> script{OptionsEditorServices().Show,
                                                                            [](TOptionsEditorModel& model) {
                                                                              EXPECT_FALSE(model.Checked("NewDocAtStartUp"));
                                                                              model.Click("NewDocAtStartUp");
                                                                              return true;
                                                                            }};
         app.Execute(cmd::Settings);
       },
       {{"General", "NewDocAtStartUp", 1}}},
      {"the new document's view: special symbols and maximised",
       {{"NewDocParams", "SpecSymbols", 1}, {"NewDocParams", "Maximize", 0}},
       [](e2e::TAppHarness& app) {
         // The form is checked for null first because the checks below dereference it. SpecSymbols
         // 1 must show as special symbols on, and Maximize 0 as a window that is not maximised.
         ASSERT_NE(FrontDocumentForm(app), nullptr);
         EXPECT_TRUE(app.ActiveDocument()->NormalViewShowsSpecialSymbols());
         EXPECT_FALSE(FrontDocumentForm(app)->isMaximized());
       },
       // The window stays open when the program ends.
       [](e2e::TAppHarness& app) {
         // Both settings are flipped: the command toggles special symbols off and the window is
         // maximised. Events are processed so the new window state is in place before the program
         // ends.
         app.Execute(cmd::SpecialSymbols);
         FrontDocumentForm(app)->showMaximized();
         app.ProcessEvents();
       },
       {{"NewDocParams", "SpecSymbols", 0}, {"NewDocParams", "Maximize", 1}}},
      {"the insert-picture dialog's filter starts at the first",
       {},
       [](e2e::TAppHarness& app) {
         // With an empty store, the picture file dialog must open on filter index 1. The harness
         // records each file dialog request, so the last one is this dialog. That index is what is
         // stored at exit.
         app.Execute(cmd::InsertPicture);
         ASSERT_FALSE(app.FileDialogs.empty());
         EXPECT_EQ(app.FileDialogs.back().FilterIndex, 1);
       },
       nullptr,
       {{"Internal", "OpenPictDlgFilter", 1}}},
      {"Paste Special starts on Rich Text Format",
       {},
       [](e2e::TAppHarness& app) {
         // Copying the typed word is expected to make Paste Special open on cfRichText, which the
         // script records. The script then selects the cfUnicodeText item (the last one, if
         // several match) and accepts. That choice is what must be stored as PasteSpec_Fmt.
         app.TypeText("copied");
         app.Select(0, 0, 0, 6);
         app.Execute(cmd::Copy);
         int32_t shown = 0;
         TScopedOverride<std::function<bool(TPasteSpecialModel&)>> script{
             PasteSpecialDialogServices().Show, [&](TPasteSpecialModel& model) {
               shown = model.Format();
               for (int i = 0; i < int(model.Items().size()); ++i)
                 if (model.Items()[size_t(i)].Format == cfUnicodeText) model.Select(i);
               return true;
             }};
         app.Execute(cmd::PasteSpecial);
         EXPECT_EQ(shown, cfRichText);
       },
       nullptr,
       {{"Internal", "PasteSpec_Fmt", cfUnicodeText}}},
  };
  // Rows run in order. Each one writes its store, starts the program, runs Shows and then Change,
  // and ends the program when the inner block closes the harness. Only after that is the store
  // read back. SCOPED_TRACE tags every failure with the row's name.
  for (const TSettingRowCase& c : cases) {
    SCOPED_TRACE(c.Name);
    WriteStore(c.Before);
    {
      e2e::TAppHarness app({"-nsp"});
      c.Shows(app);
      if (c.Change) c.Change(app);
    }
    for (const TStoredValue& v : c.After) ExpectStored(v);
  }
  // The store file is removed so later tests do not start with this test's values.
  std::filesystem::remove(TCarefullRegistry::DefaultFileName());
}

}  // namespace
