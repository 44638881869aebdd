// The requests the file dialogs answer: what each dialog starts with, and where the choice goes
// (the request, the remembered filter, the recent lists).
#include "shell/dialog_adapters/file_and_picture_dialogs.h"

#include <gtest/gtest.h>

#include "foundation/options.h"
#include "foundation/services.h"
#include "editor/command_ids.h"
#include "dialogs/file_dialogs.h"
#include "shell/commands/command_manager.h"
#include "shell/dialog_adapters/dialog_table.h"

namespace {

struct TStepsFixture : ::testing::Test {
  TStepsFixture() {
    FileDialogServices().Show = [this](TExOpenDialog& d, TDialogRequest& r) {
      Shown.push_back(d.Title);
      Folders.push_back(d.InitialFolder);
      Recent = d.FolderComboItems();
      Index = d.FilterIndex;
      if (Choice.empty()) return false;
      r.FileChoice()->Files = Choice;
      r.FileChoice()->FilterIndex = ChosenIndex;
      return true;
    };
  }
  ~TStepsFixture() override { FileDialogServices() = TFileDialogServices{}; }

  // Through the program's dialog table; a kind the file dialogs do not serve goes on to the hook.
  bool Run(TDialogRequest& r, bool expectServed = true) {
    const int before = PassedOn;
    const bool ok = ExecuteDialogRequest(r);
    EXPECT_EQ(PassedOn == before, expectServed) << r.Form();
    return ok;
  }

  int PassedOn = 0;
  TScopedOverride<TDialogTable> Table{DialogTable(), FullDialogTable()};
  TScopedOverride<std::function<bool(TDialogRequest&)>> Rest{CommandServices().ExecuteDialog,
                                                            [this](TDialogRequest&) {
                                                              ++PassedOn;
                                                              return false;
                                                            }};
  TOptionsHolder Holder;
  TScopedOverride<TOptionsHolder*> Installed{OptionsHolder, &Holder};
  std::vector<std::string> Shown, Folders, Recent, Choice;
  int32_t Index = 0, ChosenIndex = 1;
};

TEST_F(TStepsFixture, OpeningRemembersTheFilterAndTheFolderOfTheChosenFile) {
  Holder.OpenDocDlgFilter = 3;
  Holder.OpenDocFiles.Items = {"/old/"};
  Choice = {"/docs/a.rtf", "/docs/b.rtf"};
  ChosenIndex = 1;  // without the coding manager the list is "All Files" alone
  dlg::TExOpen open;
  open.StartFolder = "/start";
  TDialogRequest r{cmd::OpenInFolder, open};
  ASSERT_TRUE(Run(r));
  EXPECT_EQ(Shown, (std::vector<std::string>{OpenDocumentTitle}));
  EXPECT_EQ(Folders, (std::vector<std::string>{"/start/"}));
  EXPECT_EQ(Index, 3);
  EXPECT_EQ(Recent, (std::vector<std::string>{"/old/"}));
  EXPECT_EQ(r.As<dlg::TExOpen>().Files, Choice);
  EXPECT_EQ(r.As<dlg::TExOpen>().FilterIndex, 1);
  EXPECT_EQ(Holder.OpenDocDlgFilter, 1);
  EXPECT_EQ(Holder.OpenDocFiles.Items, (std::vector<std::string>{"/docs/", "/old/"}));
  EXPECT_TRUE(Holder.InsertDocFiles.Items.empty());
}

// Only a file that really went in joins its history, so the dialogs leave those lists alone.
TEST_F(TStepsFixture, TheInsertDialogsLeaveTheInsertedHistoriesToTheInsert) {
  struct TCase {
    int32_t Command;
    TDialogKind Kind;
    TFileList TOptionsHolder::*List;
    const char* Title;
  } cases[] = {
      {cmd::InsertFile, dlg::TExOpen{}, &TOptionsHolder::InsertDocFiles, InsertFileTitle},
      {cmd::InsertPictureInFolder, dlg::TOpenPicture{}, &TOptionsHolder::InsertPictureFiles, InsertPictureTitle},
  };
  for (const TCase& c : cases) {
    Shown.clear();
    Choice = {"/in/one", "/in/two"};
    TDialogRequest r{c.Command, c.Kind};
    ASSERT_TRUE(Run(r));
    EXPECT_EQ(Shown, (std::vector<std::string>{c.Title}));
    EXPECT_TRUE((Holder.*c.List).Items.empty()) << DialogName(c.Kind);
  }
  EXPECT_TRUE(Holder.OpenDocFiles.Items.empty());
  EXPECT_EQ(Holder.OpenPictDlgFilter, 1);
}

TEST_F(TStepsFixture, TheSaveDialogTakesItsTitleAndProposalFromTheRequest) {
  Holder.SaveDocAsFiles.Items = {"/saved/"};
  Choice = {"/saved/new.rtf"};
  dlg::TExSave save;
  save.TitleMessage = 740;
  save.FileName = "/saved/part.rtf";
  TDialogRequest r{cmd::SaveDocAs, save};
  ASSERT_TRUE(Run(r));
  EXPECT_EQ(Shown, (std::vector<std::string>{"Save Selection As..."}));
  EXPECT_EQ(Folders, (std::vector<std::string>{"/saved/"}));
  EXPECT_EQ(Recent, Holder.SaveDocAsFiles.Items);
  EXPECT_EQ(r.As<dlg::TExSave>().Files, Choice);
}

// Picking another file type gives the name in the dialog that type's extension.
TEST_F(TStepsFixture, AFileTypeChangeGivesTheNameTheExtensionOfTheType) {
  std::vector<std::string> names;
  FileDialogServices().Show = [&names](TExOpenDialog& d, TDialogRequest&) {
    names.push_back(d.TypeChangeText("/pictures/shot.bmp", 4));
    names.push_back(d.TypeChangeText("shot", 6));
    return false;
  };
  TDialogRequest picture{cmd::SavePicture, dlg::TSavePicture{}};
  EXPECT_FALSE(Run(picture));
  TDialogRequest document{cmd::SaveDocAs, dlg::TExSave{}};
  EXPECT_FALSE(Run(document));  // without the coding manager every type is rich text
  EXPECT_EQ(names, (std::vector<std::string>{"shot.jpg", "shot.png", "shot.rtf", "shot.rtf"}));
  EXPECT_EQ(SavePictureDialogTypeChange(2), "emf");
  EXPECT_EQ(SaveAsDialogTypeChange(1), "rtf");
}

TEST_F(TStepsFixture, CancelLeavesEverythingAndOtherFormsPassOn) {
  TDialogRequest open{cmd::OpenInFolder, dlg::TExOpen{}};
  EXPECT_FALSE(Run(open));
  EXPECT_TRUE(open.As<dlg::TExOpen>().Files.empty());
  EXPECT_TRUE(Holder.OpenDocFiles.Items.empty());
  // A kind without an entry.
  TScopedOverride<TDialogEntry> unserved(DialogEntry<dlg::TConfirm>(), nullptr);
  TDialogRequest other;
  other.Kind = dlg::TConfirm{};
  EXPECT_FALSE(Run(other, false));
  // A document's own request without its document is cancelled before any dialog shows.
  Shown.clear();
  TDialogRequest noDoc;
  noDoc.Kind = dlg::TSaveSelectedPicture{};
  EXPECT_FALSE(Run(noDoc));
  EXPECT_TRUE(Shown.empty());
}

}  // namespace
