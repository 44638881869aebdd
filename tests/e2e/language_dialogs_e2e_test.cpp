// The language dialogs in the running program: the default language coding changed and undone,
// the layout conversion with the pair chosen in its dialog, and the language command.
#include <filesystem>
#include <fstream>
#include <functional>

#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

#include "platform/codepage.h"
#include "platform/fake/keyboard_fake.h"
#include "foundation/keyboard_layouts.h"
#include "foundation/languages.h"
#include "foundation/messages.h"
#include "foundation/services.h"
#include "document/document.h"
#include "document/operations.h"
#include "document/undo.h"
#include "editor/command_ids.h"
#include "dialogs/language_dialogs.h"
#include "dialogs/qt/language_dialog_forms.h"
#include "tests/e2e/app_harness.h"
#include "tests/support/test_env.h"

namespace {

// Writes the text byte for byte under a name in a temporary folder and returns its path. The
// stream is a temporary, so it is flushed and closed at the end of that statement, before anything
// opens the file.
std::string TextFile(const std::string& name, const std::string& text) {
  const std::filesystem::path folder = qmtest::MakeTempSubdir("e2e-language-dialogs");
  const std::string file = (folder / name).string();
  std::ofstream(file, std::ios::binary) << text;
  return file;
}

// Linear search that returns the position of the first item with that language, or -1 when no item
// has it; the tests read a negative result as "not in the list".
int IndexOfLanguage(const std::vector<TLanguageItem>& items, int32_t language) {
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i].Language == language) return int(i);
  return -1;
}

TEST(EndToEndLanguageDialogs, DefaultLanguageCodingIsChangedAsOneUndoableStep) {
  TScopedOverride<TLanguageDialogServices> services{LanguageDialogServices(), TLanguageDialogServices{}};
  e2e::TAppHarness app({"-dls", "-dss", "-nsp", TextFile("coding.txt", "Hello world")});
  TDocument& doc = *app.ActiveDocument();
  const int32_t before = doc.DefaultLanguageCoding;
  // Kept so the test can check that undo gives back the text's own language as well as the
  // document's coding.
  const int32_t languageBefore = app.CharFormatAt(0, 1)[caLanguage];

  bool cancel = true;
  // Each run checks that the dialog opens on the document's current coding, then picks 0x0407. The
  // `cancel` flag decides the answer: true for the first run and false for the second.
  LanguageDialogServices().ShowDefLangDialog = [&](TDefLangModel& model) {
    EXPECT_EQ(model.Value(), doc.DefaultLanguageCoding);
    model.SelectLanguage(IndexOfLanguage(model.Items(), 0x0407));
    return !cancel;
  };
  app.Execute(cmd::DefaultLanguage);
  EXPECT_EQ(doc.DefaultLanguageCoding, before);  // Cancel changes nothing

  cancel = false;
  app.Execute(cmd::DefaultLanguage);
  EXPECT_EQ(doc.DefaultLanguageCoding, 0x0407);
  // The new coding also reaches the text: the character at (0,1) now carries it.
  EXPECT_EQ(app.CharFormatAt(0, 1)[caLanguage], 0x0407);
  TOperationManager& history = *doc.OperationManager();
  ASSERT_TRUE(history.CanUndo());
  // The name of the undo step is message 3840 plus the operation's NameCode.
  EXPECT_EQ(LoadMsg(3840 + history.GetOperation(history.GetCurrent())->NameCode), "change default language coding");

  // A single undo restores both the coding and the character's language, so they were changed as
  // one step.
  app.Execute(cmd::Undo);
  EXPECT_EQ(doc.DefaultLanguageCoding, before);
  EXPECT_EQ(app.CharFormatAt(0, 1)[caLanguage], languageBefore);

  // A coding the list does not know is shown as another language, and OK keeps it.
  doc.ExecuteOperation(okChangeDefLangCoding, TDefLangParams{0x7E7E});
  std::string shown;
  LanguageDialogServices().ShowDefLangDialog = [&](TDefLangModel& model) {
    // Records the entry the dialog opens on; for an unlisted coding that entry is made from
    // message 2780.
    shown = model.Items()[size_t(model.SelectedIndex())].Name;
    return true;
  };
  app.Execute(cmd::DefaultLanguage);
  EXPECT_EQ(shown, FormatMsg(2780, {0x7E7E}));
  EXPECT_EQ(doc.DefaultLanguageCoding, 0x7E7E);
}

TEST(EndToEndLanguageDialogs, ASystemLanguageTheListLacksCanStillBeChosen) {
  e2e::TAppHarness app({"-dls", "-dss", "-nsp", TextFile("system-language.txt", "Namaste")});
  TDocument& doc = *app.ActiveDocument();
  // Starting at coding 0 lets the system default decide what the dialog offers.
  ASSERT_EQ(doc.DefaultLanguageCoding, 0);
  // A locale whose language the list does not name (Hindi).
  constexpr int32_t hindi = 0x0439;
  // Hindi must be absent from the standard list, so the choice the user picks can only be an entry
  // added for it.
  ASSERT_LT(IndexOfLanguage(TDefLangModel::StandardItems(), hindi), 0);
  TScopedOverride system(LanguageDialogServices().SystemDefaultLanguage, std::function<int32_t()>([] { return hindi; }));
  QString shown;
  // A zero timer fires once the modal dialog's event loop is running inside Execute. If no dialog
  // form is active, nothing is clicked and the checks below fail.
  QTimer::singleShot(0, [&] {
    auto* form = dynamic_cast<TDefLangForm*>(QApplication::activeModalWidget());
    if (!form) return;
    // The user clicks the second choice, then OK.
    QRadioButton* second = form->LanguageButton();
    // Both press and release are sent, because a Qt button counts a click only on release inside
    // it.
    const QPoint at(4, second->height() / 2);
    QMouseEvent press(QEvent::MouseButtonPress, at, second->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(second, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, second->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(second, &release);
    // Read after the click, so it shows the text for the choice just made; OK then closes the
    // dialog and Execute returns.
    shown = form->LanguageBox()->currentText();
    form->Buttons().Button(dbkOK)->click();
  });
  app.Execute(cmd::DefaultLanguage);
  EXPECT_EQ(shown.toStdString(), FormatMsg(2780, {hindi}));
  EXPECT_EQ(doc.DefaultLanguageCoding, hindi);
}

TEST(EndToEndLanguageDialogs, LayoutConversionRunsOnThePairChosenInTheDialog) {
  TFakeKeyboardLayouts keyboard;  // US English and Russian, US active
  TScopedOverride<TLanguageDialogServices> services{LanguageDialogServices(), TLanguageDialogServices{}};
  e2e::TAppHarness app({"-dls", "-dss", "-nsp", TextFile("layout.txt", "ghbdtn")});
  // The fake layouts are installed after the harness has started.
  SetKeyboardLayouts(&keyboard);
  std::vector<std::string> shown;
  bool ok = false;
  LanguageDialogServices().ShowKeyLayoutDialog = [&](TChooseKeyLayoutModel& model) {
    shown = model.Names();
    // The dialog opens on the first layout as source and the second as target.
    EXPECT_EQ(model.Source(), 0);
    EXPECT_EQ(model.Target(), 1);
    return ok;
  };
  app.Select(0, 0, 0, 6);
  app.Execute(cmd::KeyLayout);
  EXPECT_EQ(shown.size(), 2u);
  EXPECT_EQ(app.DocumentText(), "ghbdtn");  // cancelled

  ok = true;
  app.Execute(cmd::KeyLayout);
  // The expected text is made by converting the UTF-8 word to code page 1251, so the comparison is
  // between bytes of that code page.
  EXPECT_EQ(app.DocumentText(), codepage::FromUtf8("привет", 1251));
  app.Execute(cmd::Undo);
  EXPECT_EQ(app.DocumentText(), "ghbdtn");
  // `keyboard` lives on this test's stack, so its pointer is removed and the layout manager
  // refreshed before the function returns.
  SetKeyboardLayouts(nullptr);
  LayoutManager->Refresh();
}

TEST(EndToEndLanguageDialogs, LanguageCommandOffersNoneAndSetsTheLanguage) {
  TScopedOverride<TLanguageDialogServices> services{LanguageDialogServices(), TLanguageDialogServices{}};
  e2e::TAppHarness app({"-dls", "-dss", "-nsp", TextFile("language.txt", "Hello world")});
  std::string caption;
  LanguageDialogServices().ShowChooseLangDialog = [&](TChooseLangModel& model, const std::string& c, int32_t) {
    caption = c;
    EXPECT_EQ(model.Items().front().Language, 1024);  // "<none>" first
    model.Select(0);
    return true;
  };
  // Selects "Hello", characters 0 to 5. Position 7 is the 'o' of "world", which lies outside the
  // selection and so keeps its language.
  app.Select(0, 0, 0, 5);
  app.Execute(cmd::Language);
  EXPECT_EQ(caption, "Language Coding");
  EXPECT_EQ(app.CharFormatAt(0, 1)[caLanguage], 1024);
  EXPECT_NE(app.CharFormatAt(0, 7)[caLanguage], 1024);
}

// The locale's language is the system default: a text file inserted takes it, and the character
// set conversion's language dialog starts from it.
TEST(EndToEndLanguageDialogs, AnInsertedTextFileAndTheCharsetDialogTakeTheLocalesLanguage) {
  TScopedOverride<TLanguageDialogServices> services{LanguageDialogServices(), TLanguageDialogServices{}};
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  constexpr TLangId German = 0x0407;
  TScopedOverride<TLangId> locale(SystemLangId, German);
  const std::string file = TextFile("inserted.txt", "Guten Tag");
  // Only the open-file dialog is answered, with the prepared file; any other dialog request is
  // refused.
  app.Dialogs = [&](TDialogRequest& r) {
    dlg::TExOpen* open = r.If<dlg::TExOpen>();
    if (!open) return false;
    open->Files = {file};
    return true;
  };
  app.Boxes.Answers.push_back(TMsgAnswer::Yes);  // the first filter is rich text: detect the real one
  app.Execute(cmd::InsertFile);
  ASSERT_EQ(app.DocumentText(), "Guten Tag");
  EXPECT_EQ(app.CharFormatAt(0, 1)[caLanguage], German);

  int32_t offered = -1;
  // `offered` stays -1 if the dialog opens with nothing selected. Returning false cancels, so the
  // conversion itself never runs.
  LanguageDialogServices().ShowChooseLangDialog = [&](TChooseLangModel& model, const std::string&, int32_t) {
    if (model.SelectedIndex() >= 0) offered = int32_t(model.Items()[size_t(model.SelectedIndex())].Language);
    return false;
  };
  app.Select(0, 0, 0, 5);
  app.Execute(cmd::FontCharsetConversion);
  EXPECT_EQ(offered, German);
}

}  // namespace
