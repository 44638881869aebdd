// The format palette and the small format dialogs in the running program: each from its command,
// its result applied to the document as one step that Undo takes back.
#include <algorithm>
#include <filesystem>
#include <fstream>

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include "foundation/services.h"
#include "document/doc_objects.h"
#include "document/document.h"
#include "editor/command_ids.h"
#include "dialogs/date_time.h"
#include "dialogs/format_palette.h"
#include "dialogs/paste_special.h"
#include "dialogs/picture_size.h"
#include "dialogs/qt/date_time_form.h"
#include "dialogs/scale_font.h"
#include "shell/commands/date_time_format.h"
#include "tests/e2e/app_harness.h"
#include "tests/support/test_env.h"

namespace {

// Writes a one-paragraph RTF with Arial as font 0 and size \fs20, which is 10 pt because \fs
// counts half-points. Each call makes a fresh temp folder.
std::string RtfFile(const std::string& name, const std::string& body) {
  const std::string file = qmtest::MakeTempSubdir("e2e-format-dialogs") + "/" + name;
  std::ofstream(file, std::ios::binary) << "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\pard\\plain\\fs20 " << body << "\\par}";
  return file;
}

// Builds a w×h red PNG in memory and returns its bytes as hex, the form RTF's \pict group takes.
std::string PngHex(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(Qt::red);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toHex().toStdString();
}

TEST(EndToEndFormatDialogs, ThePaletteCommandShowsThePaletteAndAFormatAppliesAsOneStep) {
  // The palette services start from defaults for this test. FileName points the palette file into
  // a temp folder, and ShowWindow only counts calls, so no window appears.
  TScopedOverride<TFormatPaletteServices> hooks{FormatPaletteServices(), TFormatPaletteServices{}};
  const std::string paletteFile = qmtest::MakeTempSubdir("e2e-palette") + "/Format Palette.fpl";
  int shown = 0;
  FormatPaletteServices().FileName = [&] { return paletteFile; };
  FormatPaletteServices().ShowWindow = [&](TFormatPalette&) { ++shown; };
  {
    e2e::TAppHarness app({"-dls", "-nsp", RtfFile("palette.rtf", "Plain words here")});
    app.Execute(cmd::FormatPalette);
    EXPECT_EQ(shown, 1);
    TFormatPalette& palette = GetFormatPalette();
    EXPECT_TRUE(palette.Used);
    app.Select(0, 0, 0, 5);
    // Item 3 must be "Bold Red". Applied to "Plain" (characters 0 to 5), it must set bold and
    // colour 6 on character 1, while character 7 stays plain.
    ASSERT_EQ(palette.Name(3), "Bold Red");
    ASSERT_TRUE(palette.ApplyToSelection(3, *app.ActiveDocument()));
    EXPECT_EQ(app.CharFormatAt(0, 1)[caBold], 1);
    EXPECT_EQ(app.CharFormatAt(0, 1)[caColor], 6);
    EXPECT_EQ(app.CharFormatAt(0, 7)[caBold], 0);
    // One Undo must clear both bold and colour together.
    app.Execute(cmd::Undo);
    EXPECT_EQ(app.CharFormatAt(0, 1)[caBold], 0);
    EXPECT_EQ(app.CharFormatAt(0, 1)[caColor], 0);
  }
  // Shown in this run and settings not kept from saving: the palette is written at exit.
  EXPECT_TRUE(std::filesystem::exists(paletteFile));
  // After the program ends, no palette instance remains.
  EXPECT_EQ(FormatPaletteIfMade(), nullptr);
}

TEST(EndToEndFormatDialogs, ThePictureDialogScalesTheSelectedPicture) {
  TScopedOverride<TPictureSizeDialogServices> hooks{PictureSizeDialogServices(), TPictureSizeDialogServices{}};
  // \picwgoal2880 and \pichgoal1440 give the picture a 2:1 size in twips. The picture is the
  // document's first character, so selecting 0 to 1 selects the object.
  e2e::TAppHarness app({"-dls", "-dss", "-nsp",
                        RtfFile("picture.rtf", "{\\pict\\pngblip\\picwgoal2880\\pichgoal1440 " + PngHex(4, 2) + "}")});
  TDocument& doc = *app.ActiveDocument();
  app.Select(0, 0, 0, 1);
  ASSERT_TRUE(doc.IsObjectSelected());
  // The script types 50 and 200 percent and accepts only if Validate succeeds. Undo must return
  // the width scale to 100.
  PictureSizeDialogServices().Show = [](TPictureSizeModel& m) {
    m.Type(TPictureSizeModel::eScaleX, "50");
    m.Type(TPictureSizeModel::eScaleY, "200");
    return m.Validate().Ok();
  };
  app.Execute(cmd::PictureFormat);
  const TDocObject* object = doc.GetObjectAt(0, 0);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->ScaleX, 50);
  EXPECT_EQ(object->ScaleY, 200);
  app.Execute(cmd::Undo);
  EXPECT_EQ(doc.GetObjectAt(0, 0)->ScaleX, 100);
}

TEST(EndToEndFormatDialogs, FontScalingByOneHundredPercentChangesNothing) {
  TScopedOverride<TScaleFontDialogServices> hooks{ScaleFontDialogServices(), TScaleFontDialogServices{}};
  e2e::TAppHarness app({"-dls", "-dss", "-nsp", RtfFile("scale.rtf", "Ten point text")});
  app.Select(0, 0, 0, 3);
  // factor is captured by reference, so the second Execute types "150". At 100%, size 20 (10 pt)
  // is unchanged. At 150%, the selected characters 0 to 3 become 30, while character 5 stays 20.
  // LastFntScaleFactor records each factor used.
  std::string factor = "100";
  ScaleFontDialogServices().Show = [&](TScaleFontModel& m) {
    m.Type(factor);
    return true;
  };
  app.Execute(cmd::ScaleFont);
  EXPECT_EQ(app.CharFormatAt(0, 1)[caSize], 20);
  EXPECT_EQ(app.Commands().Options().Internal.LastFntScaleFactor, 100);
  factor = "150";
  app.Execute(cmd::ScaleFont);
  EXPECT_EQ(app.CharFormatAt(0, 1)[caSize], 30);
  EXPECT_EQ(app.CharFormatAt(0, 5)[caSize], 20);
  EXPECT_EQ(app.Commands().Options().Internal.LastFntScaleFactor, 150);
}

TEST(EndToEndFormatDialogs, DateAndTimeInsertsTheChosenFormatAndKeepsTheDefaults) {
  TScopedOverride<TDateTimeDialogServices> hooks{DateTimeDialogServices(), TDateTimeDialogServices{}};
  e2e::TAppHarness app({"-dls", "-dss", "-nsp", RtfFile("date.rtf", "")});
  std::vector<std::string> samples;
  // The script records every sample, picks index 1 and makes it the default date. Both DefDateFmt
  // and LastDateFmt must then be 1.
  DateTimeDialogServices().Show = [&](TDateTimeModel& m) {
    samples = m.Samples();
    m.Select(1);
    m.MakeDefaultDate();
    return true;
  };
  app.Execute(cmd::DateTimeDialog);
  ASSERT_EQ(samples.size(), 28u);
  EXPECT_EQ(app.DocumentText(), samples[1]);
  EXPECT_NE(samples[1].find("2026"), std::string::npos);
  const TInternalOptions& o = app.Commands().Options().Internal;
  EXPECT_EQ(o.DefDateFmt, 1);
  EXPECT_EQ(o.LastDateFmt, 1);
}

TEST(EndToEndFormatDialogs, DateAndTimeListsEveryFormatAndATwinIsAChoiceOfItsOwn) {
  TScopedOverride<TDateTimeDialogServices> hooks{DateTimeDialogServices(), TDateTimeDialogServices{}};
  e2e::TAppHarness app({"-dls", "-dss", "-nsp", RtfFile("date-twins.rtf", "")});
  // A long date that reads as format 3 does: 4 matches 3, and 20 to 23 match 12, 13, 16 and 17.
  TDateLocale locale;
  // This long-date pattern makes format 4 read exactly as 3 and 22 as 13. The ASSERTs confirm that
  // before the dialog is tested.
  locale.LongDateFormat = "dddd, dd mmmm yyyy";
  app.Commands().DateLocale = [locale] { return locale; };
  auto sample = [&](int format) { return FormatDateTime(DateTimeFormats[size_t(format)], app.Clock.Time, locale); };
  ASSERT_EQ(sample(4), sample(3));
  ASSERT_EQ(sample(22), sample(13));
  TInternalOptions& o = app.Commands().Options().Internal;
  // Starting from format 4 checks that the list opens on that twin row rather than on row 3, which
  // reads the same. The time default 26 must survive the date change untouched.
  o.LastDateFmt = 4;
  o.DefDateFmt = 0;
  o.DefTimeFmt = 26;

  std::vector<std::string> listed;
  int openedOn = -1;
  bool shown = false;
  // The dialog runs modally inside Execute. A 5 ms timer therefore polls until the form is the
  // active modal widget. It then stops and deletes itself, reads every row, picks row 22, sets the
  // default date and presses OK.
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [&, timer] {
    auto* form = dynamic_cast<TDateTimeForm*>(QApplication::activeModalWidget());
    if (!form) return;
    timer->stop();
    timer->deleteLater();
    shown = true;
    QListWidget* list = form->FormatList();
    for (int row = 0; row < list->count(); ++row) listed.push_back(list->item(row)->text().toStdString());
    openedOn = list->currentRow();
    // The later of two rows that read alike.
    list->setCurrentRow(22);
    form->DefaultDateButton()->click();
    form->Buttons().Button(dbkOK)->click();
  });
  timer->start(5);
  app.Execute(cmd::DateTimeDialog);
  // shown proves the timer actually reached the dialog before the list checks run.
  ASSERT_TRUE(shown);
  ASSERT_EQ(listed.size(), 28u);
  for (int format = 0; format < 28; ++format) EXPECT_EQ(listed[size_t(format)], sample(format)) << format;
  EXPECT_EQ(openedOn, 4);
  EXPECT_EQ(app.DocumentText(), sample(22));
  EXPECT_EQ(o.LastDateFmt, 22);
  EXPECT_EQ(o.DefDateFmt, 22);
  EXPECT_EQ(o.DefTimeFmt, 26);
}

TEST(EndToEndFormatDialogs, TheDesktopsTimeFormatsLeaveNoBlankWhereTheirTimeZoneStood) {
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  ASSERT_TRUE(app.Commands().DateLocale);
  const TDateLocale locale = app.Commands().DateLocale();
  // Each format is rendered with the desktop's own locale and must be non-empty, with no space at
  // either end.
  for (const char* format : DateTimeFormats) {
    const std::string text = FormatDateTime(format, app.Clock.Time, locale);
    ASSERT_FALSE(text.empty()) << format;
    EXPECT_NE(text.front(), ' ') << format << " gives \"" << text << "\"";
    EXPECT_NE(text.back(), ' ') << format << " gives \"" << text << "\"";
  }
}

TEST(EndToEndFormatDialogs, PasteSpecialListsWhatTheClipboardHoldsAndPastesTheChoice) {
  TScopedOverride<TPasteSpecialDialogServices> hooks{PasteSpecialDialogServices(), TPasteSpecialDialogServices{}};
  e2e::TAppHarness app({"-dls", "-dss", "-nsp", RtfFile("paste.rtf", "")});
  // Text put on the clipboard through Qt stands for text copied in another program.
  QGuiApplication::clipboard()->setText(QStringLiteral("from elsewhere"));
  app.ProcessEvents();
  std::vector<std::string> captions;
  PasteSpecialDialogServices().Show = [&](TPasteSpecialModel& m) {
    for (const TPasteFormatItem& item : m.Items()) captions.push_back(item.Caption);
    // Returning OkEnabled accepts the dialog with its first choice whenever OK is available. That
    // is how the plain text ends up pasted.
    return m.OkEnabled();
  };
  app.Execute(cmd::PasteSpecial);
  ASSERT_FALSE(captions.empty());
  EXPECT_EQ(captions[0], "Plain UNICODE Text");  // text from another program is Unicode
  EXPECT_EQ(app.DocumentText(), "from elsewhere");
  // The clipboard is cleared so later tests do not find this text.
  QGuiApplication::clipboard()->clear();
}

}  // namespace
