// The spelling dialog's and the systems editor's Qt views driven offscreen (the models' tests:
// tests/dialogs/).
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>

#include <gtest/gtest.h>

#include "platform/codepage.h"
#include "foundation/languages.h"
#include "dialogs/qt/spell_dialog_forms.h"
#include "tests/dialogs/spell_dialogs_fixture.h"
#include "tests/support/qt_app.h"

namespace {

TEST_F(SpellDialogsTest, SpellingFormShowsTheModel) {
  qmtest::EnsureQtApp();
  TSpellCheckForm form;
  // A doubled-word request puts the form in its other mode. The word is read-only, Change All, Add
  // Word and the dictionary box are off, and Autocorrect All stays on.
  TSpellCheckDialogModel doubled(Word(swmDoubled));
  form.Load(doubled);
  EXPECT_EQ(form.MisspelledWordLabel()->text(), QStringLiteral("&Doubled Words:"));
  EXPECT_TRUE(form.MisspelledWordEdit()->isReadOnly());
  EXPECT_FALSE(form.Button(sbChangeAll)->isEnabled());
  EXPECT_FALSE(form.Button(sbAddWord)->isEnabled());
  EXPECT_FALSE(form.LexComboBox()->isEnabled());
  EXPECT_TRUE(form.Button(sbAutocorrectAll)->isEnabled());

  // Loading a second model into the same form shows that Load resets the doubled-word state.
  TSpellCheckDialogModel model(Word());
  form.Load(model);
  EXPECT_EQ(form.windowTitle().toStdString(), model.Caption);
  EXPECT_EQ(form.SuggestionListBox()->count(), 2);
  // Picking suggestion row 1 copies it to Replace With, and the Change button's hint names both
  // words.
  form.SuggestionListBox()->setCurrentRow(1);
  EXPECT_EQ(form.ReplaceWithEdit()->text(), QStringLiteral("tech"));
  EXPECT_EQ(form.Button(sbChange)->toolTip(), QStringLiteral("Replace current document occurence of \"teh\" with \"tech\""));
  // Each button carries its index in a Tag property: Change 0, Cancel 7.
  EXPECT_EQ(form.Button(sbChange)->property("Tag").toInt(), 0);
  EXPECT_EQ(form.Button(sbCancel)->property("Tag").toInt(), 7);
  // The hints wait three times as long as elsewhere.
  const int normal = QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay);
  EXPECT_EQ(form.Button(sbChange)->style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), normal * SpellHintPauseFactor);
  // Ignore records the keep answer on the form.
  form.Button(sbIgnore)->click();
  EXPECT_EQ(form.Answer(), scaKeep);
}

// The words are in the page of the system's language, which a Western system page does not hold.
TEST_F(SpellDialogsTest, TheViewsShowAndTakeWordsInTheCodePageOfTheSystemsLanguage) {
  qmtest::EnsureQtApp();
  // The override holds the system code page at 1252 for this test only, so the Cyrillic words can
  // come through only by way of the language's page 1251.
  TScopedOverride<int> page(SystemCodePage, 1252);
  English().Language = 0x0419;  // a Russian system
  const auto cp1251 = [](const char* utf8) { return codepage::FromUtf8(utf8, 1251); };
  TSpellCheckWordRequest r = Word();
  r.Word = cp1251("пример");
  r.Suggestions = {cp1251("примеры"), cp1251("приз")};
  r.Proposed = r.Suggestions.front();
  TSpellCheckDialogModel model(r);
  TSpellCheckForm form;
  form.Load(model);
  EXPECT_EQ(form.MisspelledWordEdit()->text(), QStringLiteral("пример"));
  EXPECT_EQ(form.SuggestionListBox()->item(1)->text(), QStringLiteral("приз"));
  form.SuggestionListBox()->setCurrentRow(1);
  EXPECT_EQ(form.ReplaceWithEdit()->text(), QStringLiteral("приз"));
  // As the user's typing reports it.
  form.ReplaceWithEdit()->setText(QStringLiteral("слово"));
  emit form.ReplaceWithEdit()->textEdited(form.ReplaceWithEdit()->text());
  // The model holds the typed text in page 1251 bytes, and the hint shows it converted back for
  // display.
  EXPECT_EQ(model.ReplaceWith(), cp1251("слово"));
  EXPECT_EQ(form.Button(sbChange)->toolTip(),
            QStringLiteral("Replace current document occurence of \"пример\" with \"слово\""));

  // The systems editor reads lexicon 2's words through the same page, and a word typed into it is
  // stored in page 1251.
  Driver.Lexicons[2] = {cp1251("альфа")};
  TSpellCheckSystemsModel systems;
  systems.Refresh();
  TSpellCheckSystemsForm editor(systems);
  EXPECT_EQ(editor.WordsListBox()->item(0)->text(), QStringLiteral("альфа"));
  editor.WordToAddEdit()->setText(QStringLiteral("бета"));
  editor.AddWordButton->click();
  EXPECT_EQ(Driver.Lexicons[2].back(), cp1251("бета"));
}

TEST_F(SpellDialogsTest, SystemsFormShowsTheModel) {
  qmtest::EnsureQtApp();
  // One word in lexicon 2 gives the single entry in the words list. The counts of systems and user
  // lexicons below come from the fixture's driver.
  Driver.Lexicons[2] = {"alpha"};
  TSpellCheckSystemsModel model;
  model.Refresh();
  TSpellCheckSystemsForm form(model);
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Spellcheck Systems & Dictionaries"));
  EXPECT_EQ(form.SystemsListBox()->count(), 2);
  EXPECT_EQ(form.SystemsListBox()->currentRow(), 0);
  EXPECT_EQ(form.UserLexListBox()->count(), 2);
  EXPECT_EQ(form.WordsListBox()->count(), 1);
  EXPECT_TRUE(form.DescriptionMemo()->toPlainText().startsWith(QStringLiteral("English\nspelling")));
  // Add with an empty word field shows box 7880 and adds nothing. With beta entered it adds the
  // word and clears the field.
  form.AddWordButton->click();
  EXPECT_EQ(Dialogs.Numbers(), std::vector<int32_t>{7880});
  form.WordToAddEdit()->setText(QStringLiteral("beta"));
  form.AddWordButton->click();
  EXPECT_EQ(form.WordsListBox()->count(), 2);
  EXPECT_TRUE(form.WordToAddEdit()->text().isEmpty());
}

}  // namespace
