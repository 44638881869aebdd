/*
 * Tests the template list model and the format-to-template model against a real temporary folder,
 * then drives their Qt forms offscreen. The fixture lists the folder's regular files sorted by
 * name and appends the two built-in names when they are absent. The scripted dialogs record each
 * message box and answer it from Answers. Each model takes the folder and a last-used name that it
 * reads and updates. The formats model also takes a chooser function that does the list dialog's
 * work. Deletion goes through the folder's DeleteFile, which some tests replace to record the call
 * or to fail it.
 */
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

#include "dialogs/qt/template_dialogs_form.h"
#include "dialogs/template_dialogs.h"
#include "tests/support/qt_app.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/test_env.h"

namespace fs = std::filesystem;

namespace {

// A templates folder on disk, listed as the dispatcher lists it.
class TemplateFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test gets its own subfolder named after it. The trailing slash lets file names be
    // appended directly.
    Dir = qmtest::MakeTempSubdir(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "/";
    Folder.Folder = Dir;
    // Sorting keeps the order independent of the directory iterator. The built-ins are appended
    // only when the folder lacks them, so a touched Normal.rtf is listed once.
    Folder.ListNames = [this] {
      std::vector<std::string> names;
      for (const auto& e : fs::directory_iterator(Dir))
        if (e.is_regular_file()) names.push_back(e.path().filename().string());
      std::sort(names.begin(), names.end());
      for (const char* n : {"Normal.rtf", "Plain.rtf"})
        if (std::find(names.begin(), names.end(), n) == names.end()) names.push_back(n);
      return names;
    };
  }
  // Writes a minimal RTF body. The temporary stream is flushed and closed at the end of the
  // statement.
  void Touch(const std::string& name) { std::ofstream(Dir + name) << "{\\rtf1 }"; }
  static std::vector<std::string> Texts(const TDocTemplateListModel& m) {
    std::vector<std::string> t;
    for (const TTemplateListItem& i : m.Items()) t.push_back(i.Text);
    return t;
  }

  std::string Dir;
  TTemplateFolder Folder;
  TScriptedDialogs Dialogs;
};

TEST(TemplateListData, EachUseHasItsCaptionsAndHelpTopic) {
  struct Case {
    TTemplateListUse use;
    const char *caption, *ok, *cancel;
    int32_t help;
  };
  // Every use offers Delete; the uses differ only in captions and help topic.
  const Case cases[] = {
      {TTemplateListUse::Create, "Create Document From Template", "Create", "Cancel", 2000},
      {TTemplateListUse::Edit, "Document Templates", "Edit", "Close", 5000},
      {TTemplateListUse::Choose, "Choose Document Template", "Choose", "Cancel", 1000},
  };
  for (const Case& c : cases) {
    const TChooseDocTemplateData d = TemplateListData(c.use);
    EXPECT_EQ(d.Caption, c.caption);
    EXPECT_EQ(d.OKCaption, c.ok);
    EXPECT_EQ(d.CancelCaption, c.cancel);
    EXPECT_EQ(d.HelpTopic, c.help);
    EXPECT_TRUE(d.ShowDelete);
  }
}

TEST_F(TemplateFolder, AnEmptyFolderStillOffersNormalAndPlainWithNormalSelected) {
  TChooseDocTemplateData data = TemplateListData(TTemplateListUse::Create);
  std::string last;
  // An empty last-used name falls back to Normal at index 0.
  TDocTemplateListModel m(data, Folder, last);
  EXPECT_EQ(Texts(m), (std::vector<std::string>{"Normal", "Plain"}));
  EXPECT_EQ(m.Selected(), 0);
  EXPECT_TRUE(m.OkEnabled());
}

TEST_F(TemplateFolder, TheListIsSortedByTextAndSelectsTheLastUsedTemplate) {
  for (const char* n : {"Zeta.rtf", "Letter.rtf", "Memo.txt"}) Touch(n);
  TChooseDocTemplateData data = TemplateListData(TTemplateListUse::Create);
  std::string last = "Memo.txt";
  // Items are sorted by their text without the extension, not by file name. The listing Letter,
  // Memo, Zeta, Normal, Plain becomes Letter, Memo, Normal, Plain, Zeta. The icon key follows the
  // extension, and Memo.txt as last used selects index 1.
  TDocTemplateListModel m(data, Folder, last);
  EXPECT_EQ(Texts(m), (std::vector<std::string>{"Letter", "Memo", "Normal", "Plain", "Zeta"}));
  EXPECT_EQ(m.Items()[1].IconKey, "TXT");
  EXPECT_EQ(m.Items()[0].IconKey, "RTF");
  EXPECT_EQ(m.Selected(), 1);
  // With no selection, OK and Delete are off and Ok fails. Selecting Zeta at index 4 and
  // confirming writes its file name to the data and to the last-used name.
  m.Select(-1);
  EXPECT_FALSE(m.OkEnabled());
  EXPECT_FALSE(m.DeleteEnabled());
  EXPECT_FALSE(m.Ok());
  m.Select(4);
  ASSERT_TRUE(m.Ok());
  EXPECT_EQ(data.FileName, "Zeta.rtf");
  EXPECT_EQ(last, "Zeta.rtf");
}

TEST_F(TemplateFolder, DeletingAsksFirstAndRefusesBuiltInsAndFilesOutsideTheListing) {
  Touch("Normal.rtf");
  Touch("Letter.rtf");
  TChooseDocTemplateData data = TemplateListData(TTemplateListUse::Edit);
  std::string last = "Letter.rtf";
  // The list is Letter, Normal, Plain, and the last-used Letter selects index 0 for the deletes
  // below.
  TDocTemplateListModel m(data, Folder, last);

  // No: nothing happens.
  Dialogs.Answers = {TMsgAnswer::No};
  EXPECT_FALSE(m.DeleteSelected());
  EXPECT_TRUE(fs::exists(Dir + "Letter.rtf"));
  // Yes: the file goes and the list is filled again.
  Dialogs.Answers = {TMsgAnswer::Yes};
  EXPECT_TRUE(m.DeleteSelected());
  EXPECT_FALSE(fs::exists(Dir + "Letter.rtf"));
  EXPECT_EQ(Texts(m), (std::vector<std::string>{"Normal", "Plain"}));
  EXPECT_EQ(Dialogs.Numbers(), (std::vector<int32_t>{363, 363}));
  EXPECT_EQ(Dialogs.Boxes[1].Args, (std::vector<std::string>{"Letter.rtf"}));

  // The built-in templates are never deleted, whether on disk (Normal) or not (Plain).
  Dialogs.Boxes.clear();
  for (int i : {0, 1}) {
    m.Select(i);
    Dialogs.Answers = {TMsgAnswer::Yes};
    EXPECT_FALSE(m.DeleteSelected());
  }
  EXPECT_TRUE(fs::exists(Dir + "Normal.rtf"));
  EXPECT_EQ(Dialogs.Numbers(), (std::vector<int32_t>{363, 364, 363, 364}));
  EXPECT_EQ(Dialogs.Boxes[1].Kind, TMsgKind::Warning);
}

TEST_F(TemplateFolder, ANameThatIsNotAFileOfTheFolderIsNeverDeleted) {
  // A listing that names something outside the folder, or a file gone since the listing.
  const std::string outside = qmtest::MakeTempSubdir("outside-templates") + "/Victim.rtf";
  std::ofstream(outside) << "keep";
  // The first name has a folder part and the second is absent from disk. DeleteFile only records
  // paths, so the test can see whether anything reached it.
  Folder.ListNames = [] { return std::vector<std::string>{"../outside-templates/Victim.rtf", "Gone.rtf"}; };
  std::vector<std::string> deleted;
  Folder.DeleteFile = [&](const std::string& p) {
    deleted.push_back(p);
    return true;
  };
  TChooseDocTemplateData data = TemplateListData(TTemplateListUse::Edit);
  std::string last = "Gone.rtf";
  TDocTemplateListModel m(data, Folder, last);
  // The name with a folder part is not even listed.
  EXPECT_EQ(Texts(m), (std::vector<std::string>{"Gone", "Normal", "Plain"}));
  Dialogs.Answers = {TMsgAnswer::Yes};
  // Gone is selected as last used. Yes to box 363 still ends in 364, because it is not a file of
  // the folder.
  EXPECT_FALSE(m.DeleteSelected());
  EXPECT_TRUE(deleted.empty());
  EXPECT_EQ(Dialogs.Numbers(), (std::vector<int32_t>{363, 364}));
  EXPECT_TRUE(fs::exists(outside));
}

TEST_F(TemplateFolder, AFileThatCannotBeDeletedGives364) {
  Touch("Busy.rtf");
  // When DeleteFile fails after Yes, box 364 appears and all three items stay listed.
  Folder.DeleteFile = [](const std::string&) { return false; };
  TChooseDocTemplateData data = TemplateListData(TTemplateListUse::Edit);
  std::string last = "Busy.rtf";
  TDocTemplateListModel m(data, Folder, last);
  Dialogs.Answers = {TMsgAnswer::Yes};
  EXPECT_FALSE(m.DeleteSelected());
  EXPECT_EQ(Dialogs.Numbers(), (std::vector<int32_t>{363, 364}));
  EXPECT_EQ(Texts(m).size(), 3u);
}

TEST_F(TemplateFolder, TheFormatsDialogChecksTemplatesChangesThemAndPicksTheDefaultFormat) {
  Touch("Normal.rtf");
  Touch("Letter.rtf");
  TDefaultDocTemplates in;
  in.Template2 = "Gone.rtf";
  in.DefDocFmt = 4;
  std::string last = "Letter.rtf";
  std::vector<TChooseDocTemplateData> asked;
  std::string answer;
  auto choose = [&](TChooseDocTemplateData& d) {
    asked.push_back(d);
    d.FileName = answer;
    return !answer.empty();
  };
  // Formats map list positions to format numbers. DefDocFmt 4 is the third entry, so FormatIndex
  // reads 2 below and SelectFormat(1) stores 3. The chooser records each request and returns the
  // answer set by the test, failing when that answer is empty.
  TDocFmtAssocModel m(in, Folder, last, {{0, "RTF"}, {3, "Encrypted"}, {4, "Text"}}, choose);
  EXPECT_EQ(TDocFmtAssocModel::KindTexts(),
            (std::vector<std::string>{"RTF Documents", "Encrypted Documents", "Text Documents"}));
  EXPECT_EQ(m.Kind(), 0);
  // Kind 0 opens on Normal.rtf, which exists, so no box is shown.
  EXPECT_EQ(m.TemplateText(), "Normal.rtf");
  EXPECT_TRUE(Dialogs.Boxes.empty());
  // The text kind's template is missing: 210 with its full path.
  m.SelectKind(2);
  EXPECT_EQ(m.TemplateText(), "Gone.rtf");
  ASSERT_EQ(Dialogs.Numbers(), (std::vector<int32_t>{210}));
  EXPECT_EQ(Dialogs.Boxes[0].Args, (std::vector<std::string>{Dir + "Gone.rtf"}));
  EXPECT_EQ(Dialogs.Boxes[0].Kind, TMsgKind::Error);

  // Change: the list opens on the kind's template in its third use; Cancel keeps it.
  EXPECT_FALSE(m.ChangeTemplate());
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].Caption, "Choose Document Template");
  EXPECT_EQ(last, "Gone.rtf");
  EXPECT_EQ(m.TemplateText(), "Gone.rtf");
  answer = "Letter.rtf";
  EXPECT_TRUE(m.ChangeTemplate());
  EXPECT_EQ(m.TemplateText(), "Letter.rtf");

  EXPECT_EQ(m.FormatIndex(), 2);
  m.SelectFormat(1);
  EXPECT_EQ(m.Result().DefDocFmt, 3);
  EXPECT_EQ(m.Result().Template2, "Letter.rtf");
  // Only kind 2's template changed; Template0 keeps the input's value.
  EXPECT_EQ(m.Result().Template0, in.Template0);
}

// The real views offscreen.
TEST_F(TemplateFolder, TheListFormShowsTheTemplatesAndItsButtonsFollowTheSelection) {
  qmtest::EnsureQtApp();
  Touch("Letter.rtf");
  TChooseDocTemplateData data = TemplateListData(TTemplateListUse::Create);
  std::string last;
  TDocTemplateListModel m(data, Folder, last);
  TDocTemplateListForm form(m);
  form.show();
  EXPECT_EQ(form.windowTitle(), "Create Document From Template");
  EXPECT_EQ(form.OkButton()->text(), "Create");
  // The list holds Letter plus the two built-ins, and with no last-used name Normal is current.
  ASSERT_EQ(form.TemplateList()->count(), 3);
  EXPECT_EQ(form.TemplateList()->currentItem()->text(), "Normal");
  EXPECT_FALSE(form.TemplateList()->item(0)->icon().isNull() && form.TemplateList()->item(1)->icon().isNull());
  form.TemplateList()->setCurrentRow(-1);
  EXPECT_FALSE(form.OkButton()->isEnabled());
  EXPECT_FALSE(form.DeleteButton()->isEnabled());
  // Row 0 is Letter. Deleting it with Yes leaves Normal and Plain, and OK on row 1 returns
  // Plain.rtf.
  form.TemplateList()->setCurrentRow(0);
  Dialogs.Answers = {TMsgAnswer::Yes};
  form.DeleteButton()->click();
  EXPECT_EQ(form.TemplateList()->count(), 2);
  form.TemplateList()->setCurrentRow(1);
  form.OkButton()->click();
  EXPECT_EQ(form.result(), int(TModalResult::Ok));
  EXPECT_EQ(data.FileName, "Plain.rtf");
}

TEST_F(TemplateFolder, TheFormatsFormShowsTheSelectedKindsTemplate) {
  qmtest::EnsureQtApp();
  Touch("Normal.rtf");
  Touch("Plain.rtf");
  std::string last;
  TDocFmtAssocModel m(TDefaultDocTemplates{}, Folder, last, {{0, "Rich Text Format"}, {4, "Text"}},
                      [](TChooseDocTemplateData& d) {
                        d.FileName = "Plain.rtf";
                        return true;
                      });
  TDocFmtAssocForm form(m);
  form.show();
  EXPECT_EQ(form.TemplateEdit()->text(), "Normal.rtf");
  // Row 2 of the kinds shows Plain.rtf. Back on kind 0, Change takes the chooser's Plain.rtf.
  form.KindList()->setCurrentRow(2);
  EXPECT_EQ(form.TemplateEdit()->text(), "Plain.rtf");
  form.KindList()->setCurrentRow(0);
  form.ChangeButton()->click();
  EXPECT_EQ(form.TemplateEdit()->text(), "Plain.rtf");
  // Format row 1 is the Text entry, number 4. Both templates exist, so no message box appears.
  form.FormatBox()->setCurrentIndex(1);
  EXPECT_EQ(m.Result().DefDocFmt, 4);
  EXPECT_EQ(m.Result().Template0, "Plain.rtf");
  EXPECT_TRUE(Dialogs.Boxes.empty());
}

}  // namespace
