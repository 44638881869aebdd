// The paragraph, tabs and font forms offscreen: they show their models, hand the user's changes to
// them and close on OK only when the model accepts.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include <gtest/gtest.h>

#include "document/value_not_set.h"
#include "dialogs/qt/edit_tabs_form.h"
#include "dialogs/qt/font_format_form.h"
#include "dialogs/qt/par_format_form.h"
#include "tests/dialogs/dialogs_env.h"
#include "tests/support/qt_app.h"

// Qt's font fallback leaves fontconfig patterns unreferenced at exit; that is the library's, not
// ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so"; }

namespace {

// What the user types into an up-down edit.
void TypeInto(TUpDownEdit* edit, const char* text) {
  // Sets the widget text and also hands it to the edit's model, so both hold the text as if the
  // user had typed it.
  edit->setText(QString::fromLatin1(text));
  edit->Model().Change(text);
}

// The form decides on OK whether to close, so callers check isVisible or result afterwards.
void ClickOk(TStandardDialogForm& form) { form.Buttons().Button(dbkOK)->click(); }

TEST(FormatForms, ParagraphFormShowsAndEditsItsModel) {
  qmtest::EnsureQtApp();
  TFormatDialogsEnv env(msInches);
  TParFormatAttrs f = DefaultParFormat;
  // With this first-line outdent of -360 the left indent edit shows 0,5'', that is 1080 - 360 =
  // 720 units at the 1440 per inch seen below for "1".
  f[paLeftIndent] = 1080;
  f[paFirstIndent] = -360;
  TParFormatModel model(f, TPageParams{}, false);
  TParFormatForm form(model, 10000);
  form.show();
  EXPECT_EQ(form.EditOf(TParControl::LeftIndent)->text(), QStringLiteral("0,5''"));
  // The negative first indent is shown as an outdent.
  EXPECT_EQ(form.ListOf(TParControl::FirstLineKind)->currentIndex(), flOutdent);
  QComboBox* line = form.ListOf(TParControl::LineSpacingKind);
  line->setCurrentIndex(lsMultiple);
  // setCurrentIndex emits no activated signal, so it is emitted by hand; choosing multiple spacing
  // fills the value edit with 3, which OK stores as 720.
  emit line->activated(lsMultiple);
  EXPECT_EQ(form.EditOf(TParControl::LineSpacingValue)->text(), QStringLiteral("3"));
  form.CheckOf(TParControl::KeepIntact)->setCheckState(Qt::Checked);
  // A check box reaches the model at once, before OK.
  EXPECT_EQ(model.Format()[paKeepIntact], 1);

  // A value beyond the page keeps the form open on the first page.
  form.Pages()->setCurrentIndex(1);
  TypeInto(form.EditOf(TParControl::SpaceBefore), "1000");
  ClickOk(form);
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(env.Boxes.Numbers(), std::vector<int32_t>{MsgValueRange});
  EXPECT_EQ(form.Pages()->currentIndex(), 0);
  // 6 is stored as 120 after OK, twenty units for each one typed.
  TypeInto(form.EditOf(TParControl::SpaceBefore), "6");
  ClickOk(form);
  EXPECT_EQ(form.result(), int(TModalResult::Ok));
  EXPECT_EQ(model.Format()[paSpaceBefore], 120);
  EXPECT_EQ(model.Format()[paLineSpacing], 720);
}

// A half-typed indent stays in its edit while the user goes on elsewhere, and OK stops on it.
TEST(FormatForms, ParagraphFormKeepsAnUnfinishedText) {
  qmtest::EnsureQtApp();
  TFormatDialogsEnv env(msInches);
  TParFormatModel model(DefaultParFormat, TPageParams{}, false);
  TParFormatForm form(model, 10000);
  form.show();
  // "2,x" cannot be read as a value; the right indent "1" can.
  TypeInto(form.EditOf(TParControl::LeftIndent), "2,x");
  TypeInto(form.EditOf(TParControl::RightIndent), "1");
  QComboBox* alignment = form.ListOf(TParControl::Alignment);
  // Changing the alignment refreshes the edits: the readable right indent is reformatted as 1''
  // while the unreadable left indent keeps its raw text.
  alignment->setCurrentIndex(2);
  emit alignment->activated(2);
  EXPECT_EQ(form.EditOf(TParControl::LeftIndent)->text(), QStringLiteral("2,x"));
  EXPECT_EQ(form.EditOf(TParControl::RightIndent)->text(), QStringLiteral("1''"));
  ClickOk(form);
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(env.Boxes.Numbers(), std::vector<int32_t>{MsgInvalidValue});
  // The readable right indent reached the model as 1440 even though OK was refused.
  EXPECT_EQ(model.Format()[paRightIndent], 1440);
}

TEST(FormatForms, TabsFormAddsThroughThePositionForm) {
  qmtest::EnsureQtApp();
  TFormatDialogsEnv env(msInches);
  // The tab-position service is replaced by a callback that drives a real TTabPositionForm, types
  // 1, clicks OK and answers whether that form accepted.
  TScopedOverride<TTabPositionView> position(EditTabsDialogServices().ShowTabPosition, [](TTabPositionModel& m) {
    TTabPositionForm form(m);
    form.show();
    TypeInto(form.PositionEdit(), "1");
    ClickOk(form);
    return form.result() == int(TModalResult::Ok);
  });
  TTabManager manager;
  TTabsDialogData data;
  // Built this way the form edits a style, so the interval edit and its arrows are hidden.
  TEditTabsModel model(data, manager, ValueNotSet, true);
  TEditTabsForm form(model);
  form.show();
  EXPECT_FALSE(form.IntervalEdit()->isVisible()) << "no interval for a style";
  EXPECT_FALSE(form.IntervalEdit()->UpDownButton()->isVisible()) << "nor its arrows";
  EXPECT_FALSE(form.ModifyButton()->isEnabled());
  // Add goes through the position service above; its 1 inch comes back as the only stop, left
  // aligned.
  form.AddButton()->click();
  ASSERT_EQ(form.Stops()->count(), 1);
  EXPECT_EQ(form.Stops()->item(0)->text(), QStringLiteral("1''"));
  EXPECT_TRUE(form.AlignmentButton(tabLeft)->isChecked());
  // A bar stop takes no leader, so the dot leader is disabled and the stored stop has tldNone.
  form.AlignmentButton(tabBar)->click();
  EXPECT_FALSE(form.LeaderButton(tldDot)->isEnabled());
  EXPECT_EQ(model.Table().GetStop(0), MakeTabStop(1440, tabBar, tldNone));
  ClickOk(form);
  EXPECT_EQ(form.result(), int(TModalResult::Ok));
}

TEST(FormatForms, FontFormListsTheFamiliesAndShowsTheSample) {
  qmtest::EnsureQtApp();
  TFormatDialogsEnv env;
  TFontCatalog catalog;
  // The catalog is faked: two families, font number 1 is the serif, and registering a name gives 1
  // for the serif and 0 otherwise.
  catalog.FamilyNames = [] { return std::vector<std::string>{"Liberation Sans", "Liberation Serif"}; };
  catalog.FontName = [](int32_t font) { return font == 1 ? "Liberation Serif" : "Liberation Sans"; };
  catalog.IsInstalled = [](const std::string&) { return true; };
  catalog.Register = [](const std::string& name, int32_t) { return name == "Liberation Serif" ? 1 : 0; };
  TScopedOverride<TFontCatalog> fonts(FontCatalog(), catalog);
  TCharFormatAttrs f = DefaultCharFormat;
  f[caFont] = 0;
  // caSize counts half points: 24 shows as 12 here, and 16 points come back as 32.
  f[caSize] = 24;
  TFontFormatModel model(f, false);
  TFontFormatForm form(model, 9000);
  form.show();
  EXPECT_EQ(form.NameList()->count(), 2);
  EXPECT_EQ(form.NameList()->currentRow(), 0);
  EXPECT_EQ(form.EditOf(TFontControl::Size)->text(), QStringLiteral("12"));
  // Picking the serif family and size row 8 updates the name edit, the size edit and the sample
  // without OK.
  form.NameList()->setCurrentRow(1);
  form.SizeList()->setCurrentRow(8);  // 16 points
  form.CheckOf(TFontControl::Bold)->setCheckState(Qt::Checked);
  EXPECT_EQ(form.NameEdit()->text(), QStringLiteral("Liberation Serif"));
  EXPECT_EQ(form.EditOf(TFontControl::Size)->text(), QStringLiteral("16"));
  EXPECT_TRUE(form.Sample()->font().bold());
  EXPECT_EQ(form.Sample()->font().family(), QStringLiteral("Liberation Serif"));
  EXPECT_EQ(form.ListOf(TFontControl::Color)->count(), FontColorCount);
  ClickOk(form);
  EXPECT_EQ(form.result(), int(TModalResult::Ok));
  // OK hands back font 1, the number Register gives the serif.
  EXPECT_EQ(model.Result()[caFont], 1);
  EXPECT_EQ(model.Result()[caSize], 32);
  EXPECT_EQ(model.Result()[caBold], 1);
}

}  // namespace
