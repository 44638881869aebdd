// The Qt views of the dialogs, offscreen: each shows its model, hands the user's changes to it and
// keeps itself open where the model refuses OK.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>

#include <gtest/gtest.h>

#include "foundation/measurements.h"
#include "foundation/services.h"
#include "dialogs/qt/about_form.h"
#include "dialogs/qt/activate_window_form.h"
#include "dialogs/qt/date_time_form.h"
#include "dialogs/qt/doc_properties_form.h"
#include "dialogs/qt/format_palette_form.h"
#include "dialogs/qt/page_format_form.h"
#include "dialogs/qt/page_numbering_form.h"
#include "dialogs/qt/password_form.h"
#include "dialogs/qt/paste_special_form.h"
#include "dialogs/qt/picture_dialogs_form.h"
#include "dialogs/qt/picture_size_form.h"
#include "dialogs/qt/scale_font_form.h"
#include "tests/support/qt_app.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/test_env.h"

namespace {

// The Qt application must exist before any widget. Unit forces points as the measurement system
// for each test's lifetime, so edits read as "pt".
class DialogViewsTest : public ::testing::Test {
 protected:
  DialogViewsTest() { qmtest::EnsureQtApp(); }
  TScopedOverride<std::function<int()>> Unit{MeasurementsServices().MeasurementSystem, [] { return int(msPoints); }};
  TScriptedDialogs Dialogs;
  // Clicks OK through the button box, as a user would, so the form runs its validation before
  // closing.
  static void ClickOk(TStandardDialogForm& form) { form.Buttons().ButtonClick(*form.Buttons().Button(dbkOK)); }
};

TEST_F(DialogViewsTest, PageSettingsRefusesAWideMarginOnItsPageAndShowsOrientation) {
  TMeasurementsManager units;
  TPredefinedPageInfos sizes;
  TPageFormatModel model(TPageParams{}, units, sizes);
  TPageFormatForm form(model, TPageFormatModel::pgPageSize);
  // The form was opened on pgPageSize, and the tab widget shows index 1.
  EXPECT_EQ(form.Pages()->currentIndex(), 1);
  EXPECT_EQ(form.ValueEdit(TPageFormatModel::eWidth)->text(), QStringLiteral("612 pt"));
  form.LandscapeButton()->setChecked(true);
  // Landscape swaps the edits: the 612 pt width becomes 792 pt.
  EXPECT_EQ(form.ValueEdit(TPageFormatModel::eWidth)->text(), QStringLiteral("792 pt"));
  EXPECT_EQ(form.SizeBox()->currentIndex(), 0);
  ASSERT_NE(form.OrientationPicture()->pixmap().width(), 0);
  // A 400 pt left margin does not fit the 792 pt page. OK shows MsgValueRange, switches to the
  // margins tab and keeps the form open with result 0.
  form.ValueEdit(TPageFormatModel::eLeft)->setText(QStringLiteral("400 pt"));
  ClickOk(form);
  EXPECT_EQ(Dialogs.Numbers(), std::vector<int32_t>{MsgValueRange});
  EXPECT_EQ(form.Pages()->currentIndex(), TPageFormatModel::pgMargins);
  EXPECT_EQ(form.result(), 0);
  form.ValueEdit(TPageFormatModel::eLeft)->setText(QStringLiteral("72 pt"));
  ClickOk(form);
  EXPECT_EQ(form.result(), int(TModalResult::Ok));
  // 72 pt at 20 twips per point is 1440; landscape is stored as orientation 1.
  EXPECT_EQ(model.Result().MarginLeft, 1440);
  EXPECT_EQ(model.Result().Orientation, 1);
}

TEST_F(DialogViewsTest, PageNumberingDisablesItsDetailsWhileUnchecked) {
  TPageNumberingModel model(TPageNumDefaults{});
  TPageNumberingForm form(model);
  // The format box stays disabled until page numbering is checked.
  EXPECT_FALSE(form.FormatBox()->isEnabled());
  form.NumberBox()->setChecked(true);
  EXPECT_TRUE(form.FormatBox()->isEnabled());
  EXPECT_EQ(form.FormatBox()->count(), 5);
  // Start value 0 is refused with MsgValueRange; 9 is accepted and turns numbering on.
  form.ValueEdit(TPageNumberingModel::eStartFrom)->setText(QStringLiteral("0"));
  ClickOk(form);
  EXPECT_EQ(Dialogs.Numbers(), std::vector<int32_t>{MsgValueRange});
  form.ValueEdit(TPageNumberingModel::eStartFrom)->setText(QStringLiteral("9"));
  ClickOk(form);
  EXPECT_EQ(model.Settings().StartFrom, 9);
  EXPECT_TRUE(model.Settings().ProvideNum);
}

TEST_F(DialogViewsTest, PictureSizeEditsFollowEachOther) {
  TMeasurementsManager units;
  TPictureSizeModel model({2880, 1440, 100, 100}, units);
  TObjectFormatForm form(model);
  // The original size is 2880 by 1440 twips, shown as 144 by 72 pt.
  EXPECT_EQ(form.OriginalSizeLabel()->text(), QStringLiteral("Original size: width = 144 pt, height = 72 pt"));
  // Halving the width to 72 pt updates the scale edit to 50% as the edits follow each other. The
  // OK that follows shows no box.
  form.ValueEdit(TPictureSizeModel::eWidth)->setText(QStringLiteral("72 pt"));
  EXPECT_EQ(form.ValueEdit(TPictureSizeModel::eScaleX)->text(), QStringLiteral("50%"));
  ClickOk(form);
  EXPECT_EQ(model.Result().ScaleX, 50);
  EXPECT_TRUE(Dialogs.Boxes.empty());
}

TEST_F(DialogViewsTest, FontScalingKeepsAnInvalidFactorOpen) {
  TScaleFontModel model(200);
  TScaleFontForm form(model);
  EXPECT_EQ(form.ValueEdit()->text(), QStringLiteral("200%"));
  // 2000 percent is refused, and the form stays open with result 0.
  form.ValueEdit()->setText(QStringLiteral("2000"));
  ClickOk(form);
  EXPECT_EQ(Dialogs.Numbers(), std::vector<int32_t>{MsgValueRange});
  EXPECT_EQ(form.result(), 0);
}

// The window manager shows the whole title beside its buttons, which take about 100 pixels.
TEST_F(DialogViewsTest, FontScalingIsWideEnoughForItsTitle) {
  TScaleFontModel model(100);
  TScaleFontForm form(model);
  // About 100 pixels are reserved for the window manager's title-bar buttons.
  EXPECT_GE(form.width(), QFontMetrics(QApplication::font()).horizontalAdvance(form.windowTitle()) + 100);
}

TEST_F(DialogViewsTest, DocumentPropertiesCopiesTheFieldsOnOkOnly) {
  TDocumentProperties p{"Title", "", "", "", "Some comments"};
  TDocPropertiesForm form(p);
  EXPECT_EQ(form.CommentsMemo()->toPlainText(), QStringLiteral("Some comments"));
  // Editing the title leaves the properties record untouched until OK copies the fields back.
  form.TitleEdit()->setText(QStringLiteral("Other"));
  EXPECT_EQ(p.Title, "Title");
  ClickOk(form);
  EXPECT_EQ(p.Title, "Other");
}

TEST_F(DialogViewsTest, ListDialogsShowTheirItemsAndSelection) {
  TDateTimeModel dates({"a", "b", "c"}, {0, 2, 1});
  TDateTimeForm dateForm(dates);
  // The list opens on row 1, as the model's selection passes it on.
  EXPECT_EQ(dateForm.FormatList()->currentRow(), 1);
  dateForm.FormatList()->setCurrentRow(2);
  // The button takes the list's current row, 2, as the default date format.
  dateForm.DefaultDateButton()->click();
  EXPECT_EQ(dates.Choice().DefDateFmt, 2);
  QImage image(300, 100, QImage::Format_RGB32);
  dateForm.FormatList()->render(&image);  // the owner-drawn items paint

  // CanPaste is false, so the single offered format is listed but OK stays disabled.
  TClipboardOffer offer{{{1, "Plain Text"}}, false};
  TPasteSpecialModel paste([&] { return offer; }, 1);
  TPasteSpecialForm pasteForm(paste);
  EXPECT_EQ(pasteForm.FormatList()->count(), 1);
  EXPECT_FALSE(pasteForm.Buttons().Button(dbkOK)->isEnabled());

  TActivateWindowForm windows({"/tmp/a.rtf", "/tmp/b.rtf"}, 1);
  EXPECT_EQ(windows.WindowList()->count(), 2);
  EXPECT_EQ(windows.Selected(), 1);
}

TEST_F(DialogViewsTest, TheDateListWidensToItsLongestItem) {
  const std::string longest = "Mittwoch, 16. Dezember 2026 um 21:11:25 Mitteleuropaeische Normalzeit";
  TDateTimeModel dates({"16.12.26", longest}, {0, 0, 1});
  TDateTimeForm form(dates);
  QListWidget* list = form.FormatList();
  const int text = list->fontMetrics().horizontalAdvance(QString::fromStdString(longest));
  // The usable width excludes both frames and a vertical scroll bar. It must exceed the longest
  // text by 12 pixels of margin.
  const int room = list->width() - 2 * list->frameWidth() - list->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  EXPECT_GT(room, text + 12) << "the longest format is cut off";
  // The default button sits right of the list and still inside the form.
  EXPECT_GT(form.DefaultDateButton()->x(), list->geometry().right());
  EXPECT_LE(form.DefaultDateButton()->geometry().right(), form.width());
}

TEST_F(DialogViewsTest, ThePaletteWindowFollowsItsButtons) {
  // The file does not exist in the new temp folder, so the palette starts from its 16 built-in
  // formats with Bold first. Up is disabled on the first row.
  TFormatPalette palette(qmtest::MakeTempSubdir("palette-view") + "/none.fpl");
  TFormatPaletteForm form(palette);
  EXPECT_EQ(form.FormatList()->count(), 16);
  EXPECT_EQ(form.NameEdit()->text(), QStringLiteral("Bold"));
  EXPECT_FALSE(form.Button(TFormatPaletteForm::bUp)->isEnabled());
  // Add appends "Format 1" and selects it; Delete removes it again and moves the selection.
  form.Button(TFormatPaletteForm::bAdd)->click();
  EXPECT_EQ(form.FormatList()->count(), 17);
  EXPECT_EQ(form.NameEdit()->text(), QStringLiteral("Format 1"));
  form.Button(TFormatPaletteForm::bDelete)->click();
  EXPECT_EQ(form.NameEdit()->text(), QStringLiteral("Internet Address"));
  const TPaletteSample sample = palette.Sample(0);
  EXPECT_GT(PaletteSampleWidth(sample), 10);
  QImage image(200, PaletteItemHeight, QImage::Format_RGB32);
  QPainter painter(&image);
  // Painting a sample into an offscreen image exercises the owner-drawn list item code.
  DrawPaletteSample(painter, sample, image.rect(), false, true, Qt::black, Qt::white);
}

}  // namespace

namespace {

TEST_F(DialogViewsTest, APickedFormatIsSelectedInTheOpenPaletteWindow) {
  TFormatPalette palette(qmtest::MakeTempSubdir("palette-pick") + "/none.fpl");
  TFormatPaletteForm form(palette);
  // The delete clears the current entry before a bold-only format is added to the palette from
  // outside the form.
  form.Button(TFormatPaletteForm::bDelete)->click();
  TCharFormatAttrs picked;
  ClearCharFormatAttrs(picked);
  picked[caBold] = 1;
  palette.AddFormat(picked);
  // Refresh makes the open window select the newly added format.
  form.Refresh();
  EXPECT_EQ(form.NameEdit()->text(), QStringLiteral("Format 1"));
  // Reset brings back the built-in list, with Bold selected.
  form.Button(TFormatPaletteForm::bReset)->click();
  EXPECT_EQ(form.NameEdit()->text(), QStringLiteral("Bold"));
}

}  // namespace

namespace {

// The clipboard may empty between the list and OK: OK then keeps the form open and shows no box.
TEST_F(DialogViewsTest, PasteSpecialOkWithNothingToPasteKeepsTheFormOpen) {
  TScriptedDialogs boxes;
  TClipboardOffer offer{{{1, "Plain Text"}}, true};
  TPasteSpecialModel model([&] { return offer; }, 1);
  TPasteSpecialForm form(model);
  ASSERT_TRUE(form.Buttons().Button(dbkOK)->isEnabled());
  // The offer goes empty after the form enabled OK. Rebuild lets the model see it, and OK then
  // leaves the result None with no message box.
  offer.CanPaste = false;
  model.Rebuild();
  form.Buttons().Button(dbkOK)->click();
  EXPECT_EQ(form.ModalResult(), TModalResult::None);
  EXPECT_TRUE(boxes.Numbers().empty());
}

TEST_F(DialogViewsTest, PasteSpecialFollowsTheClipboardWhileOpen) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->clear();
  TPasteSpecialModel model(
      [&] {
        TClipboardOffer offer;
        if (!clipboard->text().isEmpty()) offer = {{{13, "Plain UNICODE Text"}}, true};
        return offer;
      },
      13);
  TPasteSpecialForm form(model);
  EXPECT_EQ(form.FormatList()->count(), 0);
  EXPECT_FALSE(form.Buttons().Button(dbkOK)->isEnabled());
  clipboard->setText(QStringLiteral("copied elsewhere"));
  // Processing events delivers the clipboard change, and the form refreshes its list and OK
  // button. The clipboard is cleared at the end so later tests start empty.
  QCoreApplication::processEvents();
  EXPECT_EQ(form.FormatList()->count(), 1);
  EXPECT_TRUE(form.Buttons().Button(dbkOK)->isEnabled());
  clipboard->clear();
}

// The password dialogs, the about box and the picture preview window are dialogs of the program
// as every other: the base form's dialog font, whatever the desktop's.
TEST_F(DialogViewsTest, PasswordAboutAndPreviewWindowsAreTheProgramsDialogs) {
  const QFont dialogFont = TQuillmarForm().font();
  // The check is only meaningful if the program's dialog font differs from the desktop default.
  ASSERT_NE(dialogFont, QApplication::font());
  TPicturePreview preview;
  TEncPswdForSavingForm saving;
  TEncPswdForOpeningForm opening;
  TAboutForm about("1.0");
  TPicturePreviewWindow previewWindow(preview, nullptr);
  const std::pair<const char*, QWidget*> forms[] = {
      {"new password", &saving}, {"password", &opening}, {"about", &about}, {"picture preview", &previewWindow}};
  // Each failure message names the form whose font differs.
  for (const auto& [name, form] : forms) EXPECT_EQ(form->font(), dialogFont) << name;
}

}  // namespace
