// Opening documents as a user meets it: the preview of a Unicode text in "Open Document As..."
// shows the letters the document will hold, not the file's bytes read one by one, in the document
// colours of the scheme; a long document's preview lays out only the page it shows; the load time the status line gives leaves out the time the user spent
// in the dialogs the load asked.
#include <fstream>
#include <functional>
#include <string>

#include <QApplication>
#include <QColor>
#include <QLabel>
#include <QPalette>
#include <QPlainTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include "foundation/colors.h"
#include "foundation/options.h"
#include "document/document.h"
#include "document/pagination.h"
#include "formats/codings.h"
#include "formats/document_save.h"
#include "formats/encryption.h"
#include "formats/rtf_reader.h"
#include "formats/rtf_writer.h"
#include "editor/command_ids.h"
#include "dialogs/open_as.h"
#include "dialogs/qt/open_as_form.h"
#include "shell/commands/dialog_requests.h"
#include "shell/main_window/main_form.h"
#include "tests/e2e/app_harness.h"
#include "tests/support/test_env.h"

namespace {

struct TUnicodeTextCase {
  const char* Name;
  std::string Bytes;
  std::string Shown;  // line ends as the box breaks lines
};

TEST(EndToEndOpenDocument, TheOpenAsPreviewOfAUnicodeTextShowsItsLettersAsTheDocumentReadsThem) {
  // Letters of three pages on lines of their own, as the preview and the document show them.
  const std::string lines = "Привет, мир\nGrüße aus Köln\nΚαλημέρα κόσμε\n";
  const std::string utf8 = "Привет, мир\r\nGrüße aus Köln\r\nΚαλημέρα κόσμε\r\n";
  std::string utf16le = "\xFF\xFE";
  for (char16_t c : std::u16string(u"Привет, мир\r\nGrüße aus Köln\r\nΚαλημέρα κόσμε\r\n")) {
    utf16le += char(c & 0xFF);
    utf16le += char(c >> 8);
  }
  // A text longer than the preview, whose last letter the preview's end cuts in two: the preview
  // stops before that letter.
  std::string longText = "a", longShown = "a";
  for (int i = 0; i < MaxTextPreviewBytes / 2; ++i) longText += "я";
  for (int i = 0; i < MaxTextPreviewBytes / 2 - 1; ++i) longShown += "я";
  const TUnicodeTextCase cases[] = {
      {"utf8.txt", utf8, lines},
      {"utf8-bom.txt", "\xEF\xBB\xBF" + utf8, lines},
      {"utf16le.txt", utf16le, lines},
      {"long-utf8.txt", longText, longShown},
  };
  const std::string folder = qmtest::MakeTempSubdir("e2e-open-as-unicode");
  TScopedOverride<TOpenAsServices> services{OpenAsServices(), TOpenAsServices{}};
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  OptionsHolder->Options.LoadSave.ConfirmAutodect = true;
  for (const TUnicodeTextCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string file = folder + "/" + c.Name;
    std::ofstream(file, std::ios::binary) << c.Bytes;
    int detected = -1;
    std::string shown;
    OpenAsServices().Show = [&](TOpenAsModel& model) {
      detected = model.Format();
      shown = model.MakePreview().Text;
      return true;
    };
    app.Dialogs = [&](TDialogRequest& r) {
      dlg::TExOpen* open = r.If<dlg::TExOpen>();
      if (!open) return false;
      open->Files = {file};
      return true;
    };
    app.Execute(cmd::OpenDoc);
    EXPECT_EQ(detected, dfAnsiText);
    std::string shownLines;
    for (char ch : shown)
      if (ch != '\r') shownLines += ch;
    EXPECT_EQ(shownLines, c.Shown);
    ASSERT_NE(app.ActiveDocument(), nullptr);
    EXPECT_EQ(app.ActiveDocument()->FileName, file);
    app.Execute(cmd::CloseDoc);
  }
}

// The user looks at "Open Document As..." for five seconds, or takes five seconds to type the
// password of an encrypted file: neither counts as time the file took to load.
TEST(EndToEndOpenDocument, TheLoadTimeLeavesOutTheTimeTheFormatAndPasswordDialogsWereUp) {
  const std::string folder = qmtest::MakeTempSubdir("e2e-open-time-dialogs");
  const std::string text = folder + "/notes.txt", encrypted = folder + "/notes.cod";
  std::ofstream(text, std::ios::binary) << "A few words\r\n";
  TScopedOverride<TOpenAsServices> services{OpenAsServices(), TOpenAsServices{}};
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  {
    TDocument doc(TDocumentKind::Headless);
    ASSERT_TRUE(ReadRtfFromMemory(doc, "{\\rtf1\\ansi Secret words\\par}"));
    doc.Password = "open sesame";
    GetEncryptionManager().MaskPassword(doc.Password);
    doc.FileName = encrypted;
    TDocSavingOptions o;
    o.Format = dfEncrypted;
    o.Range = WholeDocumentRange(doc);
    ASSERT_EQ(WriteDocument(doc, o), 0);
  }
  struct TCase {
    std::string File;
    bool ConfirmFormat;
  } cases[] = {{text, true}, {encrypted, false}};
  TScopedOverride<std::function<bool(std::string&)>> password{EncryptionServices().AskDocumentPassword,
                                                              [&](std::string& p) {
                                                                app.Clock.Ticks += 5000;
                                                                p = "open sesame";
                                                                return true;
                                                              }};
  OpenAsServices().Show = [&](TOpenAsModel&) {
    app.Clock.Ticks += 5000;
    return true;
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.File);
    OptionsHolder->Options.LoadSave.ConfirmAutodect = c.ConfirmFormat;
    app.Dialogs = [&](TDialogRequest& r) {
      dlg::TExOpen* open = r.If<dlg::TExOpen>();
      if (!open) return false;
      open->Files = {c.File};
      return true;
    };
    app.Execute(cmd::OpenDoc);
    ASSERT_NE(app.ActiveDocument(), nullptr);
    ASSERT_EQ(app.ActiveDocument()->FileName, c.File);
    const std::string status = app.MainWindow().GetStatusText();
    EXPECT_NE(status.find(" 0 sec. 0 msec."), std::string::npos) << status;
  }
}

// Under a dark scheme the text preview shows as the document window would show the text: white
// letters on the navy page, not the desktop's black on white.
TEST(EndToEndOpenDocument, TheTextPreviewShowsInTheDocumentColoursOfTheScheme) {
  const std::string file = qmtest::MakeTempSubdir("e2e-open-as-colours") + "/plain.txt";
  std::ofstream(file, std::ios::binary) << "Some plain words\r\n";
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  OptionsHolder->Options.LoadSave.ConfirmAutodect = true;
  OptionsHolder->Options.Internal.DocFmtAutodetectPreview = true;
  TColorScheme dark;
  dark.LoadFromText("Night_00FFFFFF00FFFFFF00800000");
  ColorManager->GetScreenPalette().LoadScheme(dark);
  QColor base, text;
  QString shown;
  // The real dialog comes up; the user looks at it and cancels.
  QTimer look;
  look.setInterval(20);
  QObject::connect(&look, &QTimer::timeout, [&] {
    auto* form = dynamic_cast<TOpenAsForm*>(QApplication::activeModalWidget());
    if (!form) return;
    look.stop();
    base = form->PreviewText()->palette().color(QPalette::Base);
    text = form->PreviewText()->palette().color(QPalette::Text);
    shown = form->PreviewText()->toPlainText();
    form->reject();
  });
  look.start();
  app.Dialogs = [&](TDialogRequest& r) {
    dlg::TExOpen* open = r.If<dlg::TExOpen>();
    if (!open) return false;
    open->Files = {file};
    return true;
  };
  app.Execute(cmd::OpenDoc);
  EXPECT_TRUE(shown.startsWith(QStringLiteral("Some plain words"))) << shown.toStdString();
  EXPECT_EQ(base, QColor(0, 0, 0x80));
  EXPECT_EQ(text, QColor(255, 255, 255));
}

// The first page of a document in the preview shows the formatting marks when the user has them
// on, and not when they are off, as the window the document then opens in.
TEST(EndToEndOpenDocument, TheDocumentPreviewShowsFormattingMarksAsTheOptionSays) {
  const std::string file = qmtest::MakeTempSubdir("e2e-open-as-marks") + "/marks.rtf";
  std::ofstream(file, std::ios::binary) << "{\\rtf1\\ansi Marked words\\par}";
  TScopedOverride<TOpenAsServices> services{OpenAsServices(), TOpenAsServices{}};
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  OptionsHolder->Options.LoadSave.ConfirmAutodect = true;
  app.Dialogs = [&](TDialogRequest& r) {
    dlg::TExOpen* open = r.If<dlg::TExOpen>();
    if (!open) return false;
    open->Files = {file};
    return true;
  };
  for (const bool marks : {true, false}) {
    SCOPED_TRACE(marks);
    OptionsHolder->Options.NewDoc.SpecSymbols = marks;
    int shown = -1;
    OpenAsServices().Show = [&](TOpenAsModel& model) {
      const TOpenAsPreview preview = model.MakePreview();
      if (preview.Document) shown = preview.Document->HasState(dsShowSpecialSymbols);
      return false;
    };
    app.Execute(cmd::OpenDoc);
    EXPECT_EQ(shown, int(marks));
  }
}

// The preview of a long document shows its first page without laying out the rest: the user
// clicking through the formats does not wait for every page of the file each time.
TEST(EndToEndOpenDocument, TheDocumentPreviewLaysOutOnlyTheFirstPage) {
  std::string rtf = "{\\rtf1\\ansi ";
  for (int i = 0; i < 400; ++i) rtf += "Words that fill a line of the page and then some more of them\\par\n";
  rtf += "}";
  const std::string file = qmtest::MakeTempSubdir("e2e-open-as-long") + "/long.rtf";
  std::ofstream(file, std::ios::binary) << rtf;
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  OptionsHolder->Options.LoadSave.ConfirmAutodect = true;
  OptionsHolder->Options.Internal.DocFmtAutodetectPreview = true;
  // The pages laid out while the dialog is up, as pagination reports them.
  bool inDialog = false;
  int32_t pagesInDialog = 0;
  TScopedOverride<std::function<void(TDocument&, int32_t)>> progress{
      PaginationHooks().ShowProgress, [&](TDocument&, int32_t pages) {
        if (inDialog) pagesInDialog = std::max(pagesInDialog, pages);
      }};
  const auto realDialog = OpenAsServices().Show;
  ASSERT_TRUE(realDialog);
  bool pictureShown = false;
  TScopedOverride<std::function<bool(TOpenAsModel&)>> timed{OpenAsServices().Show, [&](TOpenAsModel& model) {
                                                              inDialog = true;
                                                              const bool ok = realDialog(model);
                                                              inDialog = false;
                                                              return ok;
                                                            }};
  QTimer look;
  look.setInterval(20);
  QObject::connect(&look, &QTimer::timeout, [&] {
    auto* form = dynamic_cast<TOpenAsForm*>(QApplication::activeModalWidget());
    if (!form) return;
    look.stop();
    pictureShown = !form->PreviewPicture()->pixmap().isNull();
    form->reject();
  });
  look.start();
  app.Dialogs = [&](TDialogRequest& r) {
    dlg::TExOpen* open = r.If<dlg::TExOpen>();
    if (!open) return false;
    open->Files = {file};
    return true;
  };
  app.Execute(cmd::OpenDoc);
  EXPECT_TRUE(pictureShown);
  EXPECT_LE(pagesInDialog, 2);
}

}  // namespace
