// Boxes by message number: the record makes the text from the message table and the service sees
// the number; a scripted record takes every box in its place; the Qt choosers' filter text.
#include "foundation/dialog_services.h"

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/codepage.h"
#include "foundation/message_boxes.h"
#include "foundation/qt/dialog_services_qt.h"
#include "foundation/services.h"
#include "tests/support/recording_box_backend.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/test_env.h"

namespace {

struct DialogServicesTest : ::testing::Test {
  TRecordingBoxBackend Service;
  TScopedOverride<IMessageBoxService*> Installed{MessageBoxServices().Installed, &Service};
  TScopedOverride<TDialogServices> Plain{DialogServices(), TDialogServices()};
};

// The four queued answers are taken in call order: Yes and Yes for the first two boxes, No for the
// UTF-8 box, and Ok for the box with a reason.
TEST_F(DialogServicesTest, ABoxByNumberShowsTheTableTextWithItsArgumentsAndTheNumber) {
  Service.Answers = {TMsgAnswer::Yes, TMsgAnswer::Yes, TMsgAnswer::No, TMsgAnswer::Ok};
  EXPECT_EQ(ShowMsgBox(210, {"/home/a b.rtf"}, TMsgKind::Error), TMsgAnswer::Yes);
  EXPECT_EQ(ShowMsgBoxLines(430, {"boom"}, TMsgKind::Error), TMsgAnswer::Yes);
  // The recorder keeps the message numbers apart from the texts, so each box is checked twice:
  // once by its number and once against what FormatMsg or FormatMsgLines makes from the table.
  EXPECT_EQ(Service.Numbers, (std::vector<int32_t>{210, 430}));
  EXPECT_EQ(Service.Texts,
            (std::vector<std::string>{FormatMsg(210, {"/home/a b.rtf"}), FormatMsgLines(430, {"boom"})}));
  // The text of the Lines form must hold a CRLF line break.
  EXPECT_NE(Service.Texts[1].find("\r\n"), std::string::npos);
  // A name in UTF-8 keeps its letters: the table text is converted, not the name.
  const std::string name = "/tmp/\xD0\x9F\xD0\xB8\xD1\x81\xD1\x8C\xD0\xBC\xD0\xBE \xC3\xA9.rtf";
  // A UTF-8 box is recorded in Utf8Texts, not in Texts, and takes the third queued answer.
  EXPECT_EQ(ShowMsgBoxUtf8(980, {name}, TMsgKind::Confirmation, TMsgButtons::YesNoCancel), TMsgAnswer::No);
  ASSERT_EQ(Service.Utf8Texts.size(), 1u);
  EXPECT_NE(Service.Utf8Texts[0].find(name), std::string::npos);
  // Converting the whole UTF-8 text back to Windows-1252 must give exactly the formatted text with
  // the converted name in it. So the name came through unchanged and only the rest was converted.
  EXPECT_EQ(codepage::FromUtf8(Service.Utf8Texts[0], codepage::CP_WINDOWS_1252),
            FormatMsg(980, {codepage::FromUtf8(name, codepage::CP_WINDOWS_1252)}));
  // The system's reason follows the text in brackets.
  EXPECT_EQ(ShowMsgBoxReason(240, {"/x/a.rtf"}, "No space left on device", TMsgKind::Error, TMsgButtons::OkCancel),
            TMsgAnswer::Ok);
  // The reason goes after a single space, inside round brackets. The recorded number is still 240.
  EXPECT_EQ(Service.Texts.back(), FormatMsg(240, {"/x/a.rtf"}) + " (No space left on device)");
  EXPECT_EQ(Service.Numbers.back(), 240);
}

TEST_F(DialogServicesTest, AScriptedRecordTakesEveryBoxAndChoiceWhileItLives) {
  {
    // While this object lives, it receives the boxes and choosers in place of the fixture's
    // recorder. The check after the scope shows that the recorder saw nothing.
    TScriptedDialogs dialogs;
    dialogs.Answers = {TMsgAnswer::Yes};
    dialogs.Files = {std::string("/x/chosen.rtf")};
    // The integer argument 3 is recorded as the string "3", as the check on Boxes[0].Args shows.
    EXPECT_EQ(ShowMsgBox(640, {3}, TMsgKind::Confirmation, TMsgButtons::YesNo), TMsgAnswer::Yes);
    // Only one answer was scripted, so this second box gets TMsgAnswer::None.
    EXPECT_EQ(ShowMsgBoxLines(3780, {"bad", "/x/a.rtf"}, TMsgKind::Error), TMsgAnswer::None);
    ASSERT_EQ(dialogs.Numbers(), (std::vector<int32_t>{640, 3780}));
    EXPECT_EQ(dialogs.Boxes[0].Args, std::vector<std::string>{"3"});
    EXPECT_EQ(dialogs.Boxes[0].Buttons, TMsgButtons::YesNo);
    EXPECT_EQ(dialogs.Boxes[1].Args, (std::vector<std::string>{"bad", "/x/a.rtf"}));
    // The one scripted file answers the open choice. The save choice then gets nullopt, yet
    // FileChoices counts both calls.
    EXPECT_EQ(DialogServices().OpenFile(TFileChoice{"Open", "All|*.*", "", "/x", ""}), std::string("/x/chosen.rtf"));
    EXPECT_EQ(DialogServices().SaveFile(TFileChoice{}), std::nullopt);
    // A colour choice with nothing scripted gives nullopt. It is not counted in FileChoices, which
    // stays at 2.
    EXPECT_EQ(DialogServices().ChooseColor(0), std::nullopt);
    EXPECT_EQ(dialogs.FileChoices.size(), 2u);
  }
  EXPECT_TRUE(Service.Texts.empty());
  // Gone with the scope: the boxes reach the service again.
  ShowMsgBox(355, {}, TMsgKind::Warning);
  EXPECT_EQ(Service.Numbers, std::vector<int32_t>{355});
}

TEST(BrowseForFolder, StartsAtTheFolderPartAndKeepsTheFolderOnCancel) {
  const std::string dir = qmtest::MakeTempSubdir("browse");
  std::ofstream(dir + "/file.txt") << "x";
  struct Case {
    const char* name;
    std::string given;
    std::optional<std::string> answer;
    std::string start;
    bool chosen;
    std::string result;
  };
  // An existing file starts the chooser at its folder plus a slash, and an existing folder starts
  // as given. A missing path starts at the part before its last name. A chosen "/chosen" comes
  // back as "/chosen/", while dir + "/" gains no second slash. On nullopt the call returns false
  // and folder keeps its text.
  const Case cases[] = {
      {"a file starts at its folder", dir + "/file.txt", "/chosen", dir + "/", true, "/chosen/"},
      {"a folder starts at itself", dir, dir + "/", dir, true, dir + "/"},
      {"a missing name starts at its folder", dir + "/gone/x", std::nullopt, dir + "/gone/", false, dir + "/gone/x"},
  };
  for (const Case& c : cases) {
    std::string lastTitle, lastStart;
    // The override lives only for one pass of the loop, so the lambda's reference to c never
    // outlives the case it reads.
    TScopedOverride chooser(DialogServices().ChooseFolder,
                            [&](const std::string& title, const std::string& start) {
                              lastTitle = title;
                              lastStart = start;
                              return c.answer;
                            });
    std::string folder = c.given;
    // The title reaches the chooser byte for byte, as the check on lastTitle confirms.
    EXPECT_EQ(BrowseForFolder("Pick \xe9", folder), c.chosen) << c.name;
    EXPECT_EQ(lastStart, c.start) << c.name;
    EXPECT_EQ(lastTitle, "Pick \xe9") << c.name;
    EXPECT_EQ(folder, c.result) << c.name;
  }
}

TEST(QtDialogServices, FiltersBecomeTheToolkitsFilterText) {
  struct TCase {
    const char* Filter;
    const char* Expected;
  };
  // Each description and pattern pair becomes "description (patterns)", with pairs joined by ";;"
  // and semicolons between patterns turned into spaces. A description that already ends in a
  // bracketed list keeps a single list. An empty pattern becomes "*". A pair with no description,
  // and a trailing "|", yield nothing.
  const TCase cases[] = {
      {"Rich Text Format (*.rtf)|*.rtf|All Files (*.*)|*.*", "Rich Text Format (*.rtf);;All Files (*.*)"},
      {"JPEG Images (*.jpg;*.jpeg)|*.jpg;*.jpeg|", "JPEG Images (*.jpg *.jpeg)"},
      {"All Picture Types|*.bmp;*.png", "All Picture Types (*.bmp *.png)"},
      {"Anything||", "Anything (*)"},
      {"|*.txt|Text|*.txt", "Text (*.txt)"},
      {"", ""},
  };
  for (const TCase& c : cases) EXPECT_EQ(QtFileFilter(c.Filter), c.Expected) << c.Filter;
}

}  // namespace
