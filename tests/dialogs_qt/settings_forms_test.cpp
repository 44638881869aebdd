// The options editor's and the sound settings' windows, offscreen: clicks and typing reach the
// models, and OK stays open on a bad number.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

#include <gtest/gtest.h>

#include "platform/fake/sound_player_fake.h"
#include "foundation/qt/dialog_controls_qt.h"
#include "dialogs/qt/options_editor_form.h"
#include "dialogs/qt/sound_settings_form.h"
#include "tests/support/qt_app.h"
#include "tests/support/scripted_dialogs.h"

namespace {

TEST(OptionsEditorForm, ControlsDriveTheModelAndOkWaitsForValidNumbers) {
  qmtest::EnsureQtApp();
  TScriptedDialogs dialogs;
  TOptionsEditorServices services;
  TOptionsHolder holder;
  // The saved tab index decides the opening page: 2 here, checked against currentIndex below, out
  // of seven pages.
  holder.Options.Internal.EditOptions_Tab = 2;
  TOptionsEditorModel model(holder, services);
  TOptionsEditorForm form(model);
  form.show();
  EXPECT_EQ(form.Pages()->count(), 7);
  EXPECT_EQ(form.Pages()->currentIndex(), 2);

  // Control looks a widget up by its option name. The cast gives null if that option is shown by
  // another widget class, and the ASSERT stops the test before the click.
  auto* glass = dynamic_cast<QCheckBox*>(form.Control("GlassDlgs"));
  ASSERT_NE(glass, nullptr);
  glass->click();
  EXPECT_TRUE(model.Data().Options.General.GlassDlgs);

  // The combo box's object name is its label text, ampersand included. setCurrentIndex alone does
  // not emit activated, which only user interaction fires, so the test emits it itself to reach
  // the model.
  auto* units = form.findChild<QComboBox*>(QStringLiteral("&Measurement System:"));
  ASSERT_NE(units, nullptr);
  EXPECT_EQ(units->count(), 4);
  units->setCurrentIndex(2);
  emit units->activated(2);
  EXPECT_EQ(model.Data().Options.General.Measurements, 2);

  auto* autosave = dynamic_cast<QCheckBox*>(form.Control("AutoSaveOn"));
  auto* minutes = dynamic_cast<QLineEdit*>(form.Control("AutoSave"));
  ASSERT_TRUE(autosave && minutes);
  // Turning auto-save off empties the minutes field. Turning it back on restores 3 rather than
  // leaving the field blank.
  autosave->click();
  EXPECT_EQ(minutes->text(), "");
  autosave->click();
  EXPECT_EQ(minutes->text(), "3");

  auto* keep = dynamic_cast<QLineEdit*>(form.Control("DocsToKeep"));
  ASSERT_NE(keep, nullptr);
  // setText does not emit textEdited, so the signal is sent by hand as typing would send it. 31 is
  // outside the range accepted for documents kept.
  keep->setText("31");
  emit keep->textEdited("31");
  // Page 4 is current when OK is pressed, so the check below shows that the refused OK switches
  // back to page 0.
  form.Pages()->setCurrentIndex(4);
  QPushButton* ok = form.Buttons().Button(dbkOK);
  ASSERT_NE(ok, nullptr);
  ok->click();
  EXPECT_TRUE(form.isVisible()) << "a bad number keeps the dialog open";
  EXPECT_EQ(form.Pages()->currentIndex(), 0);
  EXPECT_EQ(dialogs.Numbers(), std::vector<int32_t>{MsgValueRange});

  // With 5 the number passes, OK hides the form and the result carries the new value.
  keep->setText("5");
  emit keep->textEdited("5");
  ok->click();
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(model.Result().General.DocsToKeep, 5);
}

TEST(OptionsEditorForm, SteppedNumbersReachTheCopy) {
  qmtest::EnsureQtApp();
  TScriptedDialogs dialogs;
  TOptionsEditorServices services;
  TOptionsHolder holder;
  holder.Options.General.DocsToKeep = 5;
  TOptionsEditorModel model(holder, services);
  TOptionsEditorForm form(model);
  form.show();
  // Here the field is a TUpDownEdit. The up key takes 5 to 6, and the second of its two arrow
  // buttons steps down, so two clicks take 6 to 4. The model's result follows each step.
  auto* keep = dynamic_cast<TUpDownEdit*>(form.Control("DocsToKeep"));
  ASSERT_NE(keep, nullptr);
  QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
  QApplication::sendEvent(keep, &up);
  EXPECT_EQ(keep->text(), QStringLiteral("6"));
  EXPECT_EQ(model.Result().General.DocsToKeep, 6);
  const QList<QToolButton*> arrows = keep->UpDownButton()->findChildren<QToolButton*>();
  ASSERT_EQ(arrows.size(), 2);
  arrows[1]->click();
  arrows[1]->click();
  EXPECT_EQ(keep->text(), QStringLiteral("4"));
  EXPECT_EQ(model.Result().General.DocsToKeep, 4);
}

TEST(SoundSettingsForm, ButtonsReachTheModel) {
  qmtest::EnsureQtApp();
  TScriptedDialogs dialogs;
  TFakeSoundPlayer player;
  TSoundEnvironment env;
  env.Player = &player;
  // With loading and saving both off, the manager's settings hold only what this test does to
  // them.
  env.DontLoadSettings = true;
  env.DontSaveSettings = true;
  TSoundManager manager(std::move(env));
  TSoundSettingsModel model(manager, {{"Program Start", evStart}, {"Copy", evCopy}});
  TSoundSettingsForm form(model, "/somewhere/");
  form.show();
  EXPECT_EQ(form.findChild<QLineEdit*>(QStringLiteral("SchemeEdit"))->text(), "(None)");
  EXPECT_FALSE(form.findChild<QPushButton*>(QStringLiteral("Play"))->isEnabled());
  // Row 1 is Copy. Clearing its Enabled box puts evCopy alone in the disabled list. Disable All
  // then lists both events, evStart first.
  form.EventList()->setCurrentRow(1);
  form.findChild<QCheckBox*>(QStringLiteral("Enabled"))->click();
  EXPECT_EQ(manager.Settings.DisabledEvents, std::vector<int32_t>{evCopy});
  form.findChild<QPushButton*>(QStringLiteral("DisableAll"))->click();
  EXPECT_EQ(manager.Settings.DisabledEvents, (std::vector<int32_t>{evStart, evCopy}));
  // Browse asks the scripted dialogs for one file, starting in the folder given to the form.
  form.findChild<QPushButton*>(QStringLiteral("Browse"))->click();
  ASSERT_EQ(dialogs.FileChoices.size(), 1u);
  EXPECT_EQ(dialogs.FileChoices[0].Folder, "/somewhere/");
}

}  // namespace
