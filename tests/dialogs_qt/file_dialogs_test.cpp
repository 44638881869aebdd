// The open and save dialogs as the Qt dialog shows them: the recent-folder drop-down and the name
// typed before a folder is chosen there (the model's tests: tests/dialogs/).
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

#include "dialogs/file_dialogs.h"
#include "dialogs/qt/file_dialog_form.h"
#include "tests/support/qt_app.h"
#include "tests/support/test_env.h"

namespace {

// ---- The Qt dialog, offscreen.

struct FileDialogForm : ::testing::Test {
  // Each test gets two folders, each ending in a slash so it compares directly with directory()
  // plus "/"; Recent lists them in that order, so First is row 0 and Second row 1 of the
  // drop-down.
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
  model.FilterIndex = 2;
  model.FileName = First + "draft.txt";
  // The model keeps only a pointer, so Recent must outlive Execute.
  model.RecentFolders = &Recent;
  // Run stands in for showing the dialog: it builds the real form on the model, checks it, and its
  // return value is what Execute reports.
  model.Run = [&](TExOpenDialog& m) {
    TFileDialogForm form(m);
    EXPECT_EQ(form.windowTitle(), "Save Document As...");
    EXPECT_EQ(form.FoldersLabel()->text(), "&Folders:");
    EXPECT_FALSE(form.FoldersLabel()->isHidden());
    EXPECT_EQ(form.FolderCombo()->count(), 2);
    EXPECT_FALSE(form.FolderCombo()->isEditable());
    // Row 0 is chosen because FileName lies in First.
    EXPECT_EQ(form.FolderCombo()->currentIndex(), 0);
    EXPECT_EQ(QDir(form.directory()).absolutePath() + "/", QString::fromStdString(First));
    // The filter string alternates description and pattern; a description without its own
    // parentheses gets the pattern appended, with ';' shown as a space.
    EXPECT_EQ(form.nameFilters(), (QStringList{"Rich Text Format (*.rtf)", "Text Files (*.txt *.asc)"}));
    // FilterIndex counts from 1, so 2 picks the second filter.
    EXPECT_EQ(form.selectedNameFilter(), "Text Files (*.txt *.asc)");
    QLineEdit* edit = form.FileNameEdit();
    EXPECT_NE(edit, nullptr);
    if (!edit) return false;
    edit->setText("typed name.txt");
    form.ChooseFolder(1);
    EXPECT_EQ(QDir(form.directory()).absolutePath() + "/", QString::fromStdString(Second));
    EXPECT_EQ(edit->text(), "typed name.txt");
    EXPECT_FALSE(m.HasSavedText());
    // TakeResult writes the form back into the model, giving FileName the new folder plus the
    // typed name.
    form.TakeResult();
    return true;
  };
  ASSERT_TRUE(model.Execute());
  EXPECT_EQ(model.FileName, Second + "typed name.txt");
  EXPECT_EQ(model.FilterIndex, 2);
}

TEST_F(FileDialogForm, WithoutRecentFoldersTheListIsEmptyOrAbsent) {
  const std::vector<std::string> empty;
  TExOpenDialog withEmptyList;
  withEmptyList.RecentFolders = &empty;
  withEmptyList.FileName = First;
  withEmptyList.Execute();
  TFileDialogForm a(withEmptyList);
  EXPECT_EQ(a.FolderCombo()->count(), 0);
  EXPECT_EQ(a.FolderCombo()->currentIndex(), -1);
  a.ChooseFolder(0);  // nothing to choose: nothing happens
  EXPECT_FALSE(withEmptyList.HasSavedText());
  TExOpenDialog withoutList;
  // With no RecentFolders pointer at all, the combo and its label are hidden rather than left
  // empty.
  withoutList.Execute();
  TFileDialogForm b(withoutList);
  EXPECT_TRUE(b.FolderCombo()->isHidden());
  EXPECT_TRUE(b.FoldersLabel()->isHidden());
}

TEST_F(FileDialogForm, ChoosingAnotherTypeInASaveDialogChangesTheNamesExtension) {
  TExSaveDialog model;
  model.Filter = "Rich Text Format (*.rtf)|*.rtf|Text Files (*.txt)|*.txt";
  model.ExtensionOfFilter = [](int32_t i) { return std::string(i == 2 ? "txt" : "rtf"); };
  model.FileName = First + "notes.rtf";
  model.Execute();
  TFileDialogForm form(model);
  form.FileNameEdit()->setText("notes.rtf");
  form.selectNameFilter("Text Files (*.txt)");
  // The signal is emitted by hand, as the user's choice would emit it; the form then swaps the
  // name's extension and the default suffix.
  emit form.filterSelected("Text Files (*.txt)");
  EXPECT_EQ(form.FileNameEdit()->text(), "notes.txt");
  EXPECT_EQ(form.defaultSuffix(), "txt");
}

}  // namespace
