// The open and save dialogs' model: filters, the folder they open in, the recent-folder drop-down
// and the name typed before a folder is chosen there. The Qt dialog's tests are
// tests/dialogs_qt/file_dialogs_test.cpp.
#include "dialogs/file_dialogs.h"

#include <filesystem>

#include <gtest/gtest.h>

namespace {

struct TFilterCase {
  const char* Filter;
  std::vector<TFileFilter> Expected;
};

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
  for (const TFilterCase& c : cases) EXPECT_EQ(ParseFileFilter(c.Filter), c.Expected) << c.Filter;
}

struct TFolderCase {
  const char* FileName;
  const char* CurrentFolder;
  const char* Expected;
};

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
    TExOpenDialog d;
    d.FileName = c.FileName;
    d.CurrentFolder = c.CurrentFolder;
    d.Execute();
    EXPECT_EQ(d.InitialFolder, c.Expected) << c.FileName;
  }
  // Without either: the process's current folder.
  TExOpenDialog d;
  d.Execute();
  EXPECT_EQ(d.InitialFolder, std::filesystem::current_path().string() + "/");
}

TEST(FileDialogModel, TheInitialFolderIsPreselectedWhenItIsAmongTheRecentOnes) {
  const std::vector<std::string> recent = {"/a/", "/b/c/", "/d"};
  struct TCase {
    const char* FileName;
    int Expected;
  } cases[] = {{"/b/c/x.rtf", 1}, {"/d/y.txt", 2}, {"/a/z", 0}, {"/elsewhere/q.rtf", -1}};
  for (const auto& c : cases) {
    TExOpenDialog d;
    d.RecentFolders = &recent;
    d.FileName = c.FileName;
    d.Execute();
    EXPECT_EQ(d.FolderComboSelection(), c.Expected) << c.FileName;
    EXPECT_EQ(d.FolderComboItems(), recent);
  }
  TExOpenDialog none;
  none.FileName = "/a/x.rtf";
  none.Execute();
  EXPECT_TRUE(none.FolderComboItems().empty());
  EXPECT_EQ(none.FolderComboSelection(), -1);
}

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
  EXPECT_FALSE(d.DoFolderChange(text));
  EXPECT_EQ(text, "untouched");
  // At most 260 bytes are kept.
  d.FolderComboClick("/x/", std::string(300, 'n'));
  ASSERT_TRUE(d.DoFolderChange(text));
  EXPECT_EQ(text.size(), MaxSavedFileNameText);
}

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
  TExSaveDialog plain;
  plain.DefaultExt = "zip";
  EXPECT_EQ(plain.TypeChangeText("docs", 5), "docs.zip");
}

TEST(FileDialogModel, ExecuteGivesTheChoiceBackAndCancelGivesNothing) {
  TExOpenDialog d;
  d.Filter = "A|*.a|B|*.b";
  d.FileName = "/start/proposed.a";
  EXPECT_FALSE(d.Execute());  // no view: cancelled
  d.Run = [](TExOpenDialog& self) {
    self.Files = {"/x/one.b", "/x/two.b"};
    self.FilterIndex = 7;  // outside the list
    return true;
  };
  ASSERT_TRUE(d.Execute());
  EXPECT_EQ(d.FileName, "/x/one.b");
  EXPECT_EQ(d.FilterIndex, 1);
  d.Run = [](TExOpenDialog& self) {
    self.Files.clear();
    return true;  // OK without a file is no choice
  };
  EXPECT_FALSE(d.Execute());
}

}  // namespace
