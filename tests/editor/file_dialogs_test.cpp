// The open and save dialogs: filters, the folder they open in, the recent-folder drop-down and
// the name typed before a folder is chosen there, as the model keeps them and as the Qt dialog
// shows them.
#include "editor/file_dialogs.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

#include "editor/file_dialog_form.h"
#include "tests/support/qt_app.h"
#include "tests/support/test_env.h"

namespace {

// One row of the filter table: the filter text handed to ParseFileFilter and the name-and-patterns
// entries it must give back, in order.
struct TFilterCase {
  const char* Filter;
  std::vector<TFileFilter> Expected;
};

// The pattern part is split at ";" and its spaces are dropped, so "*.txt; *.asc" gives two
// patterns. An entry whose name is empty is skipped together with its patterns, which is why
// "|*.x|Named|*.y" keeps only "Named".
TEST(FileDialogModel, FiltersAreReadAsNamePatternPairs) {
  const TFilterCase cases[] = {
      {"Rich Text Format (*.rtf)|*.rtf", {{"Rich Text Format (*.rtf)", {"*.rtf"}}}},
      {"Text (*.txt)|*.txt; *.asc|All Files (*.*)|*.*",
       {{"Text (*.txt)", {"*.txt", "*.asc"}}, {"All Files (*.*)", {"*.*"}}}},
      // A trailing separator, as the zip dialog's filter has, adds nothing.
      {"Zip Files (*.zip)|*.zip|", {{"Zip Files (*.zip)", {"*.zip"}}}},
      // A name without patterns matches everything; an empty name is no entry.
      {"Anything", {{"Anything", {"*"}}}},
      {"|*.x|Named|*.y", {{"Named", {"*.y"}}}},
      {"", {}},
  };
  // The filter text goes into the failure message so that a failing row names its own input.
  for (const TFilterCase& c : cases) EXPECT_EQ(ParseFileFilter(c.Filter), c.Expected) << c.Filter;
}

// One row for the starting folder: FileName and CurrentFolder are set before Execute, and Expected
// is the InitialFolder that Execute must compute.
struct TFolderCase {
  const char* FileName;
  const char* CurrentFolder;
  const char* Expected;
};

// The folder part of FileName wins when it has one. A bare name or an empty one falls back to
// CurrentFolder. Repeated trailing slashes become one "/", so "//" gives "/".
TEST(FileDialogModel, TheDialogOpensInTheFolderOfItsFileNameElseTheCurrentFolder) {
  const TFolderCase cases[] = {
      {"/home/u/docs/report.rtf", "/tmp", "/home/u/docs/"},
      {"report.rtf", "/srv/shared", "/srv/shared/"},
      {"", "/srv/shared/", "/srv/shared/"},
      {"/report.rtf", "/tmp", "/"},
      // Letter case is the file system's; only the end of the folder is made one "/".
      {"", "/Srv/Shared//", "/Srv/Shared/"},
      {"/Home/U//Report.RTF", "/tmp", "/Home/U/"},
      {"Report.rtf", "/MiXed", "/MiXed/"},
      {"", "//", "/"},
  };
  for (const TFolderCase& c : cases) {
    // A fresh dialog for each row keeps fields from an earlier row out. With no Run set, Execute
    // reports a cancel but still fills InitialFolder.
    TExOpenDialog d;
    d.FileName = c.FileName;
    d.CurrentFolder = c.CurrentFolder;
    d.Execute();
    EXPECT_EQ(d.InitialFolder, c.Expected) << c.FileName;
  }
  // Without either: the process's current folder.
  TExOpenDialog d;
  // With neither FileName nor CurrentFolder set, the folder is the process's current path with "/"
  // added.
  d.Execute();
  EXPECT_EQ(d.InitialFolder, QDir::currentPath().toStdString() + "/");
}

// "/d" is listed without a trailing slash, yet "/d/y.txt" selects index 2, so the match does not
// depend on that slash. A folder that is not in the list selects -1.
TEST(FileDialogModel, TheInitialFolderIsPreselectedWhenItIsAmongTheRecentOnes) {
  const std::vector<std::string> recent = {"/a/", "/b/c/", "/d"};
  struct TCase {
    const char* FileName;
    int Expected;
  } cases[] = {{"/b/c/x.rtf", 1}, {"/d/y.txt", 2}, {"/a/z", 0}, {"/elsewhere/q.rtf", -1}};
  for (const auto& c : cases) {
    TExOpenDialog d;
    // RecentFolders is only a pointer, so the list must outlive every dialog that points at it;
    // here it outlives the whole loop.
    d.RecentFolders = &recent;
    d.FileName = c.FileName;
    d.Execute();
    EXPECT_EQ(d.FolderComboSelection(), c.Expected) << c.FileName;
    // The drop-down shows the recent list exactly as given, in its order, and "/d" keeps its
    // missing slash.
    EXPECT_EQ(d.FolderComboItems(), recent);
  }
  // With RecentFolders never set, the drop-down is empty and nothing is selected, even for a file
  // whose folder would be listed elsewhere.
  TExOpenDialog none;
  none.FileName = "/a/x.rtf";
  none.Execute();
  EXPECT_TRUE(none.FolderComboItems().empty());
  EXPECT_EQ(none.FolderComboSelection(), -1);
}

// FolderComboClick returns the folder to put in the name box and keeps the typed text.
// DoFolderChange gives that text back once, after the dialog has moved, and then forgets it.
TEST(FileDialogModel, TheNameTypedBeforeTheFirstFolderChoiceComesBackAfterTheMove) {
  TExOpenDialog d;
  EXPECT_EQ(d.FolderComboClick("/one/", "letter.rtf"), "/one/");
  EXPECT_TRUE(d.HasSavedText());
  // A second choice before the dialog moved keeps the first text, not the folder now in the box.
  EXPECT_EQ(d.FolderComboClick("/two/", "/one/"), "/two/");
  std::string text;
  ASSERT_TRUE(d.DoFolderChange(text));
  EXPECT_EQ(text, "letter.rtf");
  EXPECT_FALSE(d.HasSavedText());
  // A move the drop-down did not ask for leaves the box alone.
  text = "untouched";
  // With nothing saved, DoFolderChange returns false and does not write to its argument.
  EXPECT_FALSE(d.DoFolderChange(text));
  EXPECT_EQ(text, "untouched");
  // At most 260 bytes are kept.
  d.FolderComboClick("/x/", std::string(300, 'n'));
  ASSERT_TRUE(d.DoFolderChange(text));
  EXPECT_EQ(text.size(), MaxSavedFileNameText);
}

// For the chosen filter index, TypeChangeText puts ExtensionOfFilter's extension on the file part
// of the name. Only the last extension is replaced, and a name without one gets it appended. Any
// path is dropped: "/home/u/letter.txt" with index 1 gives "letter.rtf". A leading dot does not
// count as an extension, so ".profile" stays as it is, and empty text stays empty.
TEST(FileDialogModel, AnotherFileTypeGivesTheNameItsExtension) {
  TExSaveDialog d;
  d.ExtensionOfFilter = [](int32_t index) { return index == 2 ? std::string("txt") : std::string("rtf"); };
  struct TCase {
    const char* Text;
    int32_t Index;
    const char* Expected;
  } cases[] = {
      {"letter.rtf", 2, "letter.txt"},
      {"letter", 2, "letter.txt"},
      {"my.old.letter.rtf", 1, "my.old.letter.rtf"},
      {"/home/u/letter.txt", 1, "letter.rtf"},
      {".profile", 2, ".profile"},
      {"", 2, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(d.TypeChangeText(c.Text, c.Index), c.Expected) << c.Text;
  // Without ExtensionOfFilter, DefaultExt is used for any index, so "docs" gets ".zip".
  TExSaveDialog plain;
  plain.DefaultExt = "zip";
  EXPECT_EQ(plain.TypeChangeText("docs", 5), "docs.zip");
}

TEST(FileDialogModel, ExecuteGivesTheChoiceBackAndCancelGivesNothing) {
  TExOpenDialog d;
  d.Filter = "A|*.a|B|*.b";
  d.FileName = "/start/proposed.a";
  // Without Run there is no view, so Execute returns false.
  EXPECT_FALSE(d.Execute());  // no view: cancelled
  d.Run = [](TExOpenDialog& self) {
    self.Files = {"/x/one.b", "/x/two.b"};
    // There are only two filters, so index 7 comes back as 1.
    self.FilterIndex = 7;  // outside the list
    return true;
  };
  ASSERT_TRUE(d.Execute());
  // The first of Files becomes FileName.
  EXPECT_EQ(d.FileName, "/x/one.b");
  EXPECT_EQ(d.FilterIndex, 1);
  d.Run = [](TExOpenDialog& self) {
    self.Files.clear();
    return true;  // OK without a file is no choice
  };
  // OK with an empty Files counts as no choice.
  EXPECT_FALSE(d.Execute());
}

// ---- The Qt dialog, offscreen.

struct FileDialogForm : ::testing::Test {
  // The Qt application must exist before any widget is made. The trailing "/" matches the form in
  // which the model keeps folders. First comes before Second, so drop-down index 0 is First.
  void SetUp() override {
    qmtest::EnsureQtApp();
    First = qmtest::MakeTempSubdir("dlg-first") + "/";
    Second = qmtest::MakeTempSubdir("dlg-second") + "/";
    Recent = {First, Second};
  }
  std::string First, Second;
  std::vector<std::string> Recent;
};

TEST_F(FileDialogForm, TheFolderListFillsAndChoosingAFolderKeepsTheTypedName) {
  TExSaveDialog model;
  model.Title = "Save Document As...";
  model.Filter = "Rich Text Format (*.rtf)|*.rtf|Text Files|*.txt;*.asc";
  // The index counts from 1, so 2 selects "Text Files", the second filter.
  model.FilterIndex = 2;
  model.FileName = First + "draft.txt";
  model.RecentFolders = &Recent;
  // The checks run inside Run, so the form is built from the model while Execute is still active,
  // as the program would show it.
  model.Run = [&](TExOpenDialog& m) {
    TFileDialogForm form(m);
    EXPECT_EQ(form.windowTitle(), "Save Document As...");
    EXPECT_EQ(form.FoldersLabel()->text(), "Folders:");
    EXPECT_FALSE(form.FoldersLabel()->isHidden());
    EXPECT_EQ(form.FolderCombo()->count(), 2);
    EXPECT_FALSE(form.FolderCombo()->isEditable());
    EXPECT_EQ(form.FolderCombo()->currentIndex(), 0);
    EXPECT_EQ(QDir(form.directory()).absolutePath() + "/", QString::fromStdString(First));
    // A name that has no parenthesized patterns gets its patterns appended, separated by spaces. A
    // name that already has them is kept as it is.
    EXPECT_EQ(form.nameFilters(), (QStringList{"Rich Text Format (*.rtf)", "Text Files (*.txt *.asc)"}));
    EXPECT_EQ(form.selectedNameFilter(), "Text Files (*.txt *.asc)");
    QLineEdit* edit = form.FileNameEdit();
    EXPECT_NE(edit, nullptr);
    // Returning false makes Execute report no choice, instead of dereferencing a null edit below.
    if (!edit) return false;
    edit->setText("typed name.txt");
    // Choosing index 1 moves the dialog to Second. The saved name is written back into the edit
    // and then cleared, which the next three checks confirm.
    form.ChooseFolder(1);
    EXPECT_EQ(QDir(form.directory()).absolutePath() + "/", QString::fromStdString(Second));
    EXPECT_EQ(edit->text(), "typed name.txt");
    EXPECT_FALSE(m.HasSavedText());
    // TakeResult writes the chosen file and filter back into the model before Run reports OK.
    form.TakeResult();
    return true;
  };
  ASSERT_TRUE(model.Execute());
  // The result joins the newly chosen folder with the name typed before the move.
  EXPECT_EQ(model.FileName, Second + "typed name.txt");
  EXPECT_EQ(model.FilterIndex, 2);
}

// An empty list and no list at all behave differently. The first shows an empty drop-down with no
// selection; the second hides both the drop-down and its label.
TEST_F(FileDialogForm, WithoutRecentFoldersTheListIsEmptyOrAbsent) {
  const std::vector<std::string> empty;
  TExOpenDialog withEmptyList;
  withEmptyList.RecentFolders = &empty;
  withEmptyList.FileName = First;
  withEmptyList.Execute();
  TFileDialogForm a(withEmptyList);
  EXPECT_EQ(a.FolderCombo()->count(), 0);
  EXPECT_EQ(a.FolderCombo()->currentIndex(), -1);
  // Index 0 does not exist in an empty drop-down, so no text is saved.
  a.ChooseFolder(0);  // nothing to choose: nothing happens
  EXPECT_FALSE(withEmptyList.HasSavedText());
  TExOpenDialog withoutList;
  withoutList.Execute();
  TFileDialogForm b(withoutList);
  EXPECT_TRUE(b.FolderCombo()->isHidden());
  EXPECT_TRUE(b.FoldersLabel()->isHidden());
}

// The filter is selected and filterSelected is emitted by hand. The form answers by changing the
// name's extension and by making the new filter's extension the default suffix.
TEST_F(FileDialogForm, ChoosingAnotherTypeInASaveDialogChangesTheNamesExtension) {
  TExSaveDialog model;
  model.Filter = "Rich Text Format (*.rtf)|*.rtf|Text Files (*.txt)|*.txt";
  model.ExtensionOfFilter = [](int32_t i) { return std::string(i == 2 ? "txt" : "rtf"); };
  model.FileName = First + "notes.rtf";
  model.Execute();
  TFileDialogForm form(model);
  form.FileNameEdit()->setText("notes.rtf");
  form.selectNameFilter("Text Files (*.txt)");
  emit form.filterSelected("Text Files (*.txt)");
  EXPECT_EQ(form.FileNameEdit()->text(), "notes.txt");
  EXPECT_EQ(form.defaultSuffix(), "txt");
}

}  // namespace
