// The language dialogs' Qt views driven offscreen (the models' tests: tests/dialogs/).
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include "platform/fake/keyboard_fake.h"
#include "foundation/keyboard_layouts.h"
#include "foundation/messages.h"
#include "foundation/services.h"
#include "dialogs/language_dialogs.h"
#include "dialogs/qt/language_dialog_forms.h"
#include "tests/support/qt_app.h"

namespace {

// Display names paired with their language numbers; the tests below pass and expect these numbers.
const std::vector<TLanguageItem> kLanguages = {{"English (United States)", 0x0409}, {"German (Germany)", 0x0407},
                                               {"Russian (Russia)", 0x0419}};

TEST(LanguageDialogForms, LayoutListsFollowTheModel) {
  qmtest::EnsureQtApp();
  // Three layout names, with source 0 and target 1.
  TChooseKeyLayoutModel model({"English", "Russian", "German"}, 0, 1);
  TChooseKeyLayoutForm form(model);
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Convert Between Keyboard Layouts"));
  EXPECT_EQ(form.SourceLayoutListBox()->count(), 3);
  EXPECT_EQ(form.SourceLayoutListBox()->currentRow(), 0);
  EXPECT_EQ(form.DestinationLayoutListBox()->currentRow(), 1);
  // Picking the current target as source swaps the two, so source and target stay different and
  // the destination list follows the model.
  form.SourceLayoutListBox()->setCurrentRow(1);
  EXPECT_EQ(model.Source(), 1);
  EXPECT_EQ(model.Target(), 0);
  EXPECT_EQ(form.DestinationLayoutListBox()->currentRow(), 0);
}

TEST(LanguageDialogForms, DefLangRadioButtonsEnableTheList) {
  qmtest::EnsureQtApp();
  // The value 0 means the keyboard choice: its button is checked and the list disabled, though the
  // list already shows the given language 0x0419.
  TDefLangModel model(kLanguages, 0, 0x0419);
  TDefLangForm form(model);
  EXPECT_TRUE(form.KeyboardButton()->isChecked());
  EXPECT_FALSE(form.LanguageBox()->isEnabled());
  EXPECT_EQ(form.LanguageBox()->currentText(), QStringLiteral("Russian (Russia)"));
  // Enabling the list makes the model's value the shown language; choosing the keyboard again sets
  // 0.
  form.LanguageButton()->click();
  EXPECT_TRUE(form.LanguageBox()->isEnabled());
  EXPECT_EQ(model.Value(), 0x0419);
  form.LanguageBox()->setCurrentIndex(1);
  EXPECT_EQ(model.Value(), 0x0407);
  form.KeyboardButton()->click();
  EXPECT_EQ(model.Value(), 0);
  EXPECT_FALSE(form.LanguageBox()->isEnabled());
}

TEST(LanguageDialogForms, ChooserOkTakesTheListSelection) {
  qmtest::EnsureQtApp();
  // The list starts on the row of 0x0409, the first entry.
  TChooseLangModel model(kLanguages, 0x0409, 0);
  TChooseLangForm form(model, "Language Coding", 16000);
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Language Coding"));
  EXPECT_EQ(form.HelpContext(), 16000);
  EXPECT_EQ(form.LanguageListBox()->currentRow(), 0);
  form.LanguageListBox()->setCurrentRow(2);
  ASSERT_NE(form.Buttons().Button(dbkOK), nullptr);
  // OK accepts and leaves the model with the row's language, 0x0419 for row 2.
  form.Buttons().Button(dbkOK)->click();
  EXPECT_EQ(form.result(), int(TModalResult::Ok));
  EXPECT_EQ(model.SelectedLanguage(), 0x0419u);
}

}  // namespace
