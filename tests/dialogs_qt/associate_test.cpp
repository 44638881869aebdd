/*
 * Covers associating file extensions with the program and creating personal settings sets, using
 * recorders in place of the desktop and settings services and scripted message boxes in place of
 * real ones. Associating asks first, and only on Yes registers the document kinds and then
 * associates the extension; each outcome ends in its own message number. Creating a set first
 * validates the name. It then writes four settings files through the writers, in a fixed order,
 * minimises the program and writes a desktop launcher whose Exec line names those files. The
 * recorded Calls list is how each test checks which services ran and in what order.
 */
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include <QLineEdit>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "foundation/services.h"
#include "dialogs/associate.h"
#include "dialogs/qt/associate_form.h"
#include "tests/support/qt_app.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/test_env.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

std::string Read(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The services with recorders in place of the desktop and the settings writers.
struct TAssociateFixture : ::testing::Test {
  // Starts from an empty set of services, which SetUp fills with recorders.
  TScopedOverride<TAssociateServices> Saved{AssociateServices(), TAssociateServices{}};
  TScriptedDialogs Dialogs;
  std::vector<std::string> Calls;
  std::string Desktop = qmtest::MakeTempSubdir("personal") + "/";
  // Returned by every call to AssociateExtension; tests set it to Refused to reach message 3590.
  desktop::TAssociateResult Result = desktop::TAssociateResult::Associated;
  // Names the writer tags ("ini", "fpl", …) whose writes report failure.
  std::set<std::string> Failing;  // the writers that cannot write

  void SetUp() override {
    TAssociateServices& s = AssociateServices();
    s.RegisterDocumentKinds = [this] { Calls.push_back("register"); };
    s.AssociateExtension = [this](const std::string& ext) {
      Calls.push_back("associate " + ext);
      return Result;
    };
    // Builds one writer per tag. Each records "tag name" and reports the path under /home/u/, with
    // success unless its tag is in Failing.
    auto writer = [this](const char* what) {
      return [this, what](const std::string& name) {
        Calls.push_back(std::string(what) + " " + name);
        return TSetFileWritten{"/home/u/" + name, Failing.count(what) == 0};
      };
    };
    s.SaveOptions = writer("ini");
    s.SaveToolbarSettings = writer("qts");
    s.SaveSoundSettings = writer("qsd");
    s.SaveFormatPalette = writer("fpl");
    s.DesktopFolder = [this] { return Desktop; };
    s.ProgramFile = [] { return std::string("/opt/quillmar/bin/quillmar"); };
    s.WorkingFolder = [] { return std::string("/opt/quillmar/bin/"); };
    s.MinimizeApplication = [this] { Calls.push_back("minimise"); };
  }
};

TEST_F(TAssociateFixture, AssociateButton) {
  TAssociateModel model;
  EXPECT_EQ(model.Items().front(), "cod");
  EXPECT_EQ(model.Items().size(), 15u);
  // With no extension chosen, Associate returns 3560 without asking and without calling any
  // service.
  EXPECT_EQ(model.Associate(), 3560);

  model.Extension = "RTF";
  Dialogs.Answers = {TMsgAnswer::No};
  EXPECT_EQ(model.Associate(), 3580);
  // No to question 3580 stops before anything is registered.
  EXPECT_TRUE(Calls.empty());

  Dialogs.Answers = {TMsgAnswer::Yes};
  EXPECT_EQ(model.Associate(), 3580);
  // Yes registers the document kinds before associating, and the closing box names the extension.
  EXPECT_THAT(Calls, ElementsAre("register", "associate RTF"));
  EXPECT_EQ(Dialogs.Boxes.back().Args, std::vector<std::string>{"RTF"});

  Result = desktop::TAssociateResult::Refused;
  Dialogs.Answers = {TMsgAnswer::Yes};
  model.Extension = "sh";
  EXPECT_EQ(model.Associate(), 3590);

  // A TDesktopError thrown while registering ends in message 430.
  AssociateServices().RegisterDocumentKinds = [] { throw desktop::TDesktopError("Cannot write \"x\""); };
  Dialogs.Answers = {TMsgAnswer::Yes};
  EXPECT_EQ(model.Associate(), 430);
  // Every attempt that gets past the empty check opens with 3580: the No gives one box, and the
  // Yes, Refused and error attempts give two boxes each.
  EXPECT_THAT(Dialogs.Numbers(), ElementsAre(3560, 3580, 3580, 3580, 3590, 3580, 430));

  // The user's list refused: a warning of its own, not the exception box.
  AssociateServices().RegisterDocumentKinds = [] {};
  // A refused list gets its own warning with the list's path, not box 430.
  AssociateServices().AssociateExtension = [](const std::string&) -> desktop::TAssociateResult {
    throw desktop::TDesktopListRefused(desktop::MsgListTooLarge, {"/home/u/.config/mimeapps.list"});
  };
  Dialogs.Boxes.clear();
  Dialogs.Answers = {TMsgAnswer::Yes};
  EXPECT_EQ(model.Associate(), desktop::MsgListTooLarge);
  ASSERT_THAT(Dialogs.Numbers(), ElementsAre(3580, desktop::MsgListTooLarge));
  EXPECT_EQ(Dialogs.Boxes.back().Kind, TMsgKind::Warning);
  EXPECT_EQ(Dialogs.Boxes.back().Args, std::vector<std::string>{"/home/u/.config/mimeapps.list"});
}

TEST(PersonalSettingsNames, Validate) {
  struct TCase {
    std::string Name;
    int Message;
    std::string Bad;
  };
  // An empty name gives 840 and a forbidden character gives 860. BadChar shows a control byte or
  // 0x7F as "#$" plus two hex digits, and any other byte, including 0xAB, as itself. Spaces,
  // digits and a percent sign pass.
  const TCase cases[] = {
      {"Work", 0, ""},        {"Home 2 %x", 0, ""},      {"", 840, ""},        {"a:b", 860, ":"},
      {"say \"hi\"", 860, "\""}, {"back\\slash", 860, "\\"}, {"a\nExec=x", 860, "#$0A"}, {"tab\there", 860, "#$09"},
      {"\x7F", 860, "#$7F"},  {"quote\xAB", 860, "\xAB"},
  };
  for (const TCase& c : cases) {
    TPersonalSettingsModel model;
    model.Name = c.Name;
    EXPECT_EQ(model.Validate().MessageId, c.Message) << c.Name;
    EXPECT_EQ(model.BadChar(), c.Bad) << c.Name;
  }
}

TEST_F(TAssociateFixture, PersonalSettingsWriteTheSetAndTheLauncher) {
  TPersonalSettingsModel model;
  model.Name = "Work";
  ASSERT_TRUE(model.Create());
  // The four files are written in this fixed order, each named after the set, and the program is
  // minimised last.
  EXPECT_THAT(Calls, ElementsAre("ini Quillmar (Work).ini", "qts Quillmar (Work).qts", "qsd Quillmar (Work).qsd",
                                 "fpl Quillmar (Work).fpl", "minimise"));
  const std::string entry = Read(Desktop + "Quillmar (Work).desktop");
  EXPECT_THAT(entry, HasSubstr("Name=Quillmar (Work)\n"));
  EXPECT_THAT(entry, HasSubstr("Exec=/opt/quillmar/bin/quillmar -LoadSettingsFromIni -SaveSettingsToIni "
                               "-SettingsFileName \"Quillmar (Work).ini\" -ToolbarSettingsFileName "
                               "\"Quillmar (Work).qts\" -SoundSettingsFileName \"Quillmar (Work).qsd\" "
                               "-FormatPaletteFileName \"Quillmar (Work).fpl\" -SessionName Work\n"));
  EXPECT_TRUE(Dialogs.Boxes.empty());
  // The launcher is checked with desktop-file-validate only when that tool is installed.
  if (std::system("command -v desktop-file-validate >/dev/null 2>&1") != 0) return;
  const std::string cmd = "desktop-file-validate '" + Desktop + "Quillmar (Work).desktop' 2>&1";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
}

// Every file of the set that cannot be written is reported by its path; the others and the
// launcher are made all the same.
TEST_F(TAssociateFixture, PersonalSettingsReportEveryFileThatCannotBeWritten) {
  Failing = {"ini", "fpl"};
  TPersonalSettingsModel model;
  model.Name = "Work";
  ASSERT_TRUE(model.Create());
  // A failed write does not stop the rest: all four writers and the minimise still run.
  EXPECT_EQ(Calls.size(), 5u);
  // One box 240 for each failed file, in writing order, each naming its full path.
  EXPECT_THAT(Dialogs.Numbers(), ElementsAre(240, 240));
  ASSERT_EQ(Dialogs.Boxes.size(), 2u);
  EXPECT_EQ(Dialogs.Boxes[0].Args, std::vector<std::string>{"/home/u/Quillmar (Work).ini"});
  EXPECT_EQ(Dialogs.Boxes[1].Args, std::vector<std::string>{"/home/u/Quillmar (Work).fpl"});
  EXPECT_THAT(Read(Desktop + "Quillmar (Work).desktop"), HasSubstr("Name=Quillmar (Work)\n"));
}

// The dialog's text is in the program's code page; file names and the launcher are UTF-8.
TEST_F(TAssociateFixture, PersonalSettingsWithAccentedNamesAreWrittenInUtf8) {
  TPersonalSettingsModel model;
  // 0xE9 is é in the program's code page; the file names and the launcher must use its UTF-8 bytes
  // C3 A9.
  model.Name = "caf\xE9";  // café
  ASSERT_TRUE(model.Create());
  const std::string set = "Quillmar (caf\xC3\xA9)";
  EXPECT_THAT(Calls, ElementsAre("ini " + set + ".ini", "qts " + set + ".qts", "qsd " + set + ".qsd",
                                 "fpl " + set + ".fpl", "minimise"));
  const std::string entry = Read(Desktop + set + ".desktop");
  EXPECT_THAT(entry, HasSubstr("Name=" + set + "\n"));
  EXPECT_THAT(entry, HasSubstr("-SessionName caf\xC3\xA9\n"));
  EXPECT_TRUE(Dialogs.Boxes.empty());
  if (std::system("command -v desktop-file-validate >/dev/null 2>&1") != 0) return;
  const std::string cmd = "desktop-file-validate '" + Desktop + set + ".desktop' 2>&1";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
}

TEST_F(TAssociateFixture, PersonalSettingsRefusalsAndAMissingDesktop) {
  TPersonalSettingsModel model;
  model.Name = "a:b";
  EXPECT_FALSE(model.Create());
  model.Name = "";
  EXPECT_FALSE(model.Create());
  // A refused name stops before any writer runs; the 860 box names the offending character.
  EXPECT_THAT(Dialogs.Numbers(), ElementsAre(860, 840));
  EXPECT_EQ(Dialogs.Boxes.front().Args, std::vector<std::string>{":"});
  EXPECT_TRUE(Calls.empty());

  // A percent sign is no field code of the launcher; without a desktop the files are still written.
  model.Name = "100%";
  ASSERT_TRUE(model.Create());
  // The percent sign is doubled in Exec so that it is not read as a field code.
  EXPECT_THAT(Read(Desktop + "Quillmar (100%).desktop"), HasSubstr("-SessionName 100%%\n"));
  Calls.clear();
  // The "missing/" subfolder is never created, so the launcher cannot be written there.
  Desktop = qmtest::MakeTempSubdir("personal") + "/missing/";
  model.Name = "Road";
  ASSERT_TRUE(model.Create());
  EXPECT_EQ(Calls.size(), 5u);
}

TEST_F(TAssociateFixture, PersonalSettingsViewKeepsItselfOpenOnARefusal) {
  qmtest::EnsureQtApp();
  TPersonalSettingsModel model;
  TPersonalSettingsForm form(model);
  form.ShortcutNameEdit()->setText(QStringLiteral("a?b"));
  form.SetModalResult(TModalResult::Ok);
  form.DlgButtonsClick(nullptr);
  // A refused name resets the modal result to None, so the form stays open and shows 860.
  EXPECT_EQ(form.ModalResult(), TModalResult::None);
  EXPECT_THAT(Dialogs.Numbers(), ElementsAre(860));
  form.ShortcutNameEdit()->setText(QStringLiteral("Evening"));
  form.SetModalResult(TModalResult::Ok);
  form.DlgButtonsClick(nullptr);
  // A valid name keeps Ok and writes the set under the new name.
  EXPECT_EQ(form.ModalResult(), TModalResult::Ok);
  EXPECT_EQ(Calls.front(), "ini Quillmar (Evening).ini");
}

}  // namespace
