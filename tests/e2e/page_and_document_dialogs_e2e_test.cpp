// The page-settings, page-numbering, document-properties and window-list dialogs in the running
// program: their results reach the document and its saved file.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include <QApplication>
#include <QKeyEvent>
#include <QTextBrowser>
#include <QTimer>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "foundation/help.h"
#include "foundation/measurements.h"
#include "foundation/options.h"
#include "foundation/services.h"
#include "document/document.h"
#include "document/pages.h"
#include "document/pagination.h"
#include "formats/codings.h"
#include "formats/document_load.h"
#include "formats/rtf_reader.h"
#include "editor/command_ids.h"
#include "editor/qt/document_form.h"
#include "dialogs/activate_window.h"
#include "dialogs/doc_properties.h"
#include "dialogs/page_format.h"
#include "dialogs/page_numbering.h"
#include "dialogs/qt/doc_properties_form.h"
#include "shell/main_window/help_window.h"
#include "shell/main_window/main_form.h"
#include "tests/e2e/app_harness.h"
#include "tests/e2e/page_format_typing.h"
#include "tests/support/test_env.h"

namespace {

// Reads the whole file in binary mode, so line endings reach the caller unchanged; a file that
// cannot be opened gives an empty string.
std::string Slurp(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Lines of 12-point text, one paragraph each, on Letter paper with the default margins.
std::string LinesFile(const std::string& name, int lines) {
  // \fs24 is 24 half-points, which is 12-point text; each "Line number N" ends with \par and so is
  // its own paragraph.
  std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\pard\\plain\\fs24 ";
  for (int i = 1; i <= lines; ++i) rtf += "Line number " + std::to_string(i) + "\\par ";
  rtf += "}";
  // The temporary ofstream is closed at the end of its statement, so the file is complete before
  // the harness opens it.
  const std::string file = qmtest::MakeTempSubdir("e2e-page-dialogs") + "/" + name;
  std::ofstream(file, std::ios::binary) << rtf;
  return file;
}

// Paginates the whole document first so the page list is current, and returns 0 when there is no
// first page.
int32_t LinesOnFirstPage(TDocument& doc) {
  PaginateAll(doc);
  const TPage* page = doc.PageList().Get<TPage>(0);
  return page ? page->GetLineCount() : 0;
}

// Typed into an edit as the user would: the length in the user's unit.
using e2e::TypeTwips;

TEST(EndToEndPageDialogs, LetterLandscapeWithInchMarginsRepaginatesSavesAndReadsBack) {
  // 300 lines fill several pages both upright and on the side, so the page counts below can be
  // compared.
  constexpr int Lines = 300;
  TScopedOverride<TPageFormatDialogServices> hooks{PageFormatDialogServices(), TPageFormatDialogServices{}};
  e2e::TAppHarness app({"-dls", "-dss", "-nsp", LinesFile("pages.rtf", Lines)});
  TDocument& doc = *app.ActiveDocument();
  // More than 10 lines keeps lineTwips, and the ratios worked from it, meaningful.
  const int32_t portraitLines = LinesOnFirstPage(doc);
  ASSERT_GT(portraitLines, 10);
  const int32_t portraitPages = doc.GetPageCount();
  // Letter with 1-inch top and bottom margins holds 12960 twips of text upright, 9360 on its side:
  // the pages hold as many lines in that ratio, and the count of pages grows by its inverse.
  const double lineTwips = 12960.0 / portraitLines;
  const int32_t expectedLandscapeLines = int32_t(9360.0 / lineTwips);
  const int32_t expectedPages = int32_t(std::ceil(double(Lines) / expectedLandscapeLines));
  // A tolerance of 1 allows for how the page breaks fall.
  EXPECT_NEAR(portraitPages, std::ceil(double(Lines) / portraitLines), 1);

  int shownPage = -1;
  // Stands in for the dialog: it records the tab page it opens on, picks Letter on its side, types
  // one inch into all four margins in the user's unit and answers OK.
  PageFormatDialogServices().Show = [&](TPageFormatModel& m, int& page) {
    shownPage = page;
    m.ChooseSize(0);  // Letter
    m.ChooseOrientation(true);
    for (int e : {TPageFormatModel::eTop, TPageFormatModel::eBottom, TPageFormatModel::eLeft, TPageFormatModel::eRight})
      TypeTwips(m, e, 1440);
    EXPECT_EQ(m.SizeNames()[size_t(m.SizeIndex())], "Letter, 8 1/2- by 11-inches");
    EXPECT_FALSE(m.Validate());
    // The tab page written back here is the one the next opening must start on, as checked after
    // the save.
    page = TPageFormatModel::pgPageSize;
    return true;
  };
  app.Execute(cmd::PageSettings);
  EXPECT_EQ(shownPage, 0);
  const TPageParams& pp = doc.GetPageParams();
  // On its side Letter is 11 by 8.5 inches, at 1440 twips to the inch.
  EXPECT_EQ(pp.PaperWidth, 15840);
  EXPECT_EQ(pp.PaperHeight, 12240);
  EXPECT_EQ(pp.Orientation, 1);
  EXPECT_EQ(pp.MarginLeft, 1440);
  EXPECT_EQ(pp.MarginRight, 1440);
  EXPECT_EQ(pp.MarginTop, 1440);
  EXPECT_EQ(pp.MarginBottom, 1440);
  const int32_t landscapeLines = LinesOnFirstPage(doc);
  EXPECT_NEAR(landscapeLines, expectedLandscapeLines, 1);
  EXPECT_GT(doc.GetPageCount(), portraitPages);
  // The tolerance is a tenth of the expected count but at least one page; for 11 expected pages
  // that is 1.
  EXPECT_LE(std::abs(doc.GetPageCount() - expectedPages), std::max(1, expectedPages / 10));

  // The page settings are one undoable step, and the file keeps them.
  app.Execute(cmd::SaveDoc);
  // Each control word is searched for in the saved RTF text, and a missing one is named in the
  // failure.
  const std::string saved = Slurp(doc.FileName);
  for (const char* word : {"\\paperw15840", "\\paperh12240", "\\margl1440", "\\margr1440", "\\lndscpsxn"})
    EXPECT_NE(saved.find(word), std::string::npos) << word;
  // A headless document read from the saved bytes shows that the settings survive the round trip.
  TDocument back(TDocumentKind::Headless);
  ASSERT_TRUE(ReadRtfFromMemory(back, saved));
  EXPECT_EQ(back.GetPageParams().PaperWidth, 15840);
  EXPECT_EQ(back.GetPageParams().Orientation, 1);
  EXPECT_EQ(back.GetPageParams().MarginTop, 1440);
  // The tab page it closed on opens next time.
  PageFormatDialogServices().Show = [&](TPageFormatModel&, int& page) {
    shownPage = page;
    return false;
  };
  app.Execute(cmd::PageSettings);
  EXPECT_EQ(shownPage, TPageFormatModel::pgPageSize);
  // After the save and the cancelled dialog, Undo still takes the page settings back to portrait
  // Letter as one step.
  app.Execute(cmd::Undo);
  EXPECT_EQ(doc.GetPageParams().Orientation, 0);
  EXPECT_EQ(doc.GetPageParams().PaperWidth, 12240);
}

TEST(EndToEndPageDialogs, DocumentPropertiesGoIntoTheFileInformation) {
  TScopedOverride<TDocPropertiesDialogServices> hooks{DocPropertiesDialogServices(), TDocPropertiesDialogServices{}};
  e2e::TAppHarness app({"-dls", "-dss", "-nsp", LinesFile("props.rtf", 3)});
  TDocument& doc = *app.ActiveDocument();
  // The hook fills all five fields and answers OK.
  DocPropertiesDialogServices().Show = [](TDocumentProperties& p) {
    p.Title = "Quarterly Figures";
    p.Subject = "Sales";
    p.Author = "Ann Writer";
    p.Keywords = "sales; north";
    p.Comments = "Draft for review";
    return true;
  };
  app.Execute(cmd::DocProperties);
  EXPECT_EQ(doc.Title, "Quarterly Figures");
  // Changing the properties alone marks the document modified; the save then clears the flag.
  EXPECT_TRUE(doc.IsModified());
  app.Execute(cmd::SaveDoc);
  EXPECT_FALSE(doc.IsModified());
  // Read back as a file is opened.
  const std::string saved = Slurp(doc.FileName);
  TDocument back(TDocumentKind::Headless);
  // The options load from memory as RTF, through the same LoadDocument call that opening a file
  // uses.
  TDocOpeningOptions options;
  options.FromMemory = true;
  options.Data = saved.data();
  options.DataSize = int64_t(saved.size());
  options.Format = dfRTF;
  ASSERT_TRUE(LoadDocument(back, options));
  const TDocumentProperties read = GetDocumentProperties(back);
  EXPECT_EQ(read.Title, "Quarterly Figures");
  EXPECT_EQ(read.Subject, "Sales");
  EXPECT_EQ(read.Author, "Ann Writer");
  EXPECT_EQ(read.Keywords, "sales; north");
  EXPECT_EQ(read.Comments, "Draft for review");
  // Other programs read the title from the information group too.
  struct TReader {
    const char* Program;
    const char* Arguments;
    const char* Expected;
  };
  const TReader readers[] = {{"/usr/bin/unrtf", "--html", "<title>Quarterly Figures</title>"},
                             {"/usr/bin/pandoc", "-f rtf -t markdown -s", "title: Quarterly Figures"}};
  const std::string out = qmtest::MakeTempSubdir("e2e-props-readers") + "/out.txt";
  for (const TReader& r : readers) {
    // A converter that is not installed at that path is skipped; one that is installed must exit
    // with 0.
    if (!std::filesystem::exists(r.Program)) continue;
    // Paths are single-quoted for the shell, and stderr is discarded so only the converter's
    // output reaches the file that is checked.
    const std::string command =
        std::string(r.Program) + " " + r.Arguments + " '" + doc.FileName + "' > '" + out + "' 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << r.Program;
    EXPECT_NE(Slurp(out).find(r.Expected), std::string::npos) << r.Program << ": " << Slurp(out);
  }
}

// F1 in Document Properties opens the help page about it, from the help the program ships.
TEST(EndToEndPageDialogs, FOneInDocumentPropertiesShowsItsHelpPage) {
  // The program folder is a temporary directory with a symlink to the source help, so help is
  // found as if it shipped with the program.
  const std::string program = qmtest::MakeTempSubdir("e2e-properties-help");
  std::filesystem::create_directory_symlink(qmtest::SourceDir() + "/resources/help", program + "/help");
  TScopedOverride programFolder(sysfiles::PlatformServices().ProgramFolder, program + "/");
  // Frees any help manager loaded earlier, so that one starts from the overridden program folder.
  FreeHelpManager();
  e2e::TAppHarness app(e2e::ArgsFor(""));
  bool shown = false;
  // Execute blocks while the modal dialog runs, so a timer looks for the form every 5 ms, sends it
  // F1 once, closes it, and then stops and deletes itself.
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, &shown] {
    auto* form = dynamic_cast<TDocPropertiesForm*>(QApplication::activeModalWidget());
    if (!form) return;
    timer->stop();
    timer->deleteLater();
    shown = true;
    // The key goes to the focused widget, or to the form when nothing inside it has focus.
    QWidget* focus = form->focusWidget() ? form->focusWidget() : form;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QCoreApplication::sendEvent(focus, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_F1, Qt::NoModifier);
    QCoreApplication::sendEvent(focus, &release);
    form->reject();
  });
  timer->start(5);
  app.Execute(cmd::DocProperties);
  ASSERT_TRUE(shown);
  auto* help = static_cast<THelpWindow*>(LoadHelpWindow());
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(help->Window()->isVisible());
  const std::string page = help->Browser()->source().toLocalFile().toStdString();
  // The page shown must be the file the help manager names for the properties topic, under the
  // symlinked folder.
  EXPECT_EQ(page, program + "/help/" + GetHelpManager().FindTopic(HelpDocProperties));
  EXPECT_NE(page.find("properties"), std::string::npos) << page;
  EXPECT_TRUE(std::filesystem::is_regular_file(page)) << page;
  EXPECT_FALSE(help->Browser()->documentTitle().isEmpty());
  help->Window()->hide();
  // Frees the help manager again so later code does not keep this temporary folder.
  FreeHelpManager();
}

TEST(EndToEndPageDialogs, TheFirstSaveOffersThePropertiesAndTheirCancelCancelsIt) {
  TScopedOverride<TDocPropertiesDialogServices> hooks{DocPropertiesDialogServices(), TDocPropertiesDialogServices{}};
  // No file is named, so the first save must ask for one and offer the properties.
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  OptionsHolder->Options.General.OfferDocProp = true;
  app.TypeText("Minutes of the meeting");
  const std::string file = qmtest::MakeTempSubdir("e2e-offer-props") + "/minutes.rtf";
  std::vector<std::string> offered;
  bool ok = false;
  // Records the proposed title and sets an author; while ok is false the dialog's cancel stops the
  // save, so no file is written.
  DocPropertiesDialogServices().Show = [&](TDocumentProperties& p) {
    offered.push_back(p.Title);
    p.Author = "Clerk";
    return ok;
  };
  app.AnswerSaveDialog(file);
  app.Execute(cmd::SaveDoc);
  ASSERT_EQ(offered.size(), 1u);
  EXPECT_FALSE(offered[0].empty());  // the title proposed from the text
  EXPECT_FALSE(std::filesystem::exists(file));
  ok = true;
  app.Execute(cmd::SaveDoc);
  ASSERT_TRUE(std::filesystem::exists(file));
  EXPECT_NE(Slurp(file).find("{\\author Clerk}"), std::string::npos);
  // Offered once only.
  app.TypeText(" again");
  app.Execute(cmd::SaveDoc);
  EXPECT_EQ(offered.size(), 2u);
}

TEST(EndToEndPageDialogs, PageNumberingChangesTheProgramWideSettings) {
  TScopedOverride<TPageNumberingDialogServices> hooks{PageNumberingDialogServices(), TPageNumberingDialogServices{}};
  e2e::TAppHarness app({"-dls", "-dss", "-nsp", LinesFile("numbers.rtf", 3)});
  // Turns numbering on, picks format index 2 and starts from 5; the dialog answers OK only if the
  // model validates.
  PageNumberingDialogServices().Show = [](TPageNumberingModel& m) {
    m.SetProvideNum(true);
    m.ChooseFormat(2);
    m.Type(TPageNumberingModel::eStartFrom, "5");
    return m.Validate().Ok();
  };
  app.Execute(cmd::PageNumbering);
  const TOptions& o = app.Commands().Options();
  EXPECT_TRUE(o.PageNum.ProvideNum);
  EXPECT_EQ(o.PageNum.PageNumFmt, 2);
  EXPECT_EQ(o.PageNum.StartFrom, 5);
  // Besides the values, the options record that the page numbering changed.
  EXPECT_TRUE(o.PageNumChanged);
}

TEST(EndToEndPageDialogs, TheWindowListBringsTheChosenDocumentToTheFront) {
  TScopedOverride<TActivateWindowDialogServices> hooks{ActivateWindowDialogServices(), TActivateWindowDialogServices{}};
  e2e::TAppHarness app({"-dls", "-dss", "-nsp", LinesFile("first.rtf", 1)});
  // NewDoc adds a second document, which becomes the active one.
  app.Execute(cmd::NewDoc);
  ASSERT_EQ(app.DocumentCount(), 2);
  std::vector<std::string> shown;
  int startedAt = -1;
  // Records the initial selection, which must be the active window, and chooses whichever of the
  // two captions is not the active file.
  ActivateWindowDialogServices().Show = [&](const std::vector<std::string>& captions, int& selected) {
    shown = captions;
    startedAt = selected;
    selected = captions[0] == app.ActiveDocument()->FileName ? 1 : 0;
    return true;
  };
  const std::string before = app.ActiveDocument()->FileName;
  app.Execute(cmd::ActivateWindow);
  // Processes events so the activation has taken effect before it is checked.
  app.ProcessEvents();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[size_t(startedAt)], before);
  EXPECT_NE(app.ActiveDocument()->FileName, before);
}

// The list names each window as its title bar does, so that a read-only document and the
// same name elsewhere can be told apart.
TEST(EndToEndPageDialogs, TheWindowListShowsTheWindowsCaptions) {
  TScopedOverride<TActivateWindowDialogServices> hooks{ActivateWindowDialogServices(), TActivateWindowDialogServices{}};
  const std::string locked = LinesFile("locked.rtf", 1);
  e2e::TAppHarness app({"-dls", "-dss", "-nsp", locked});
  app.Execute(cmd::NewDoc);
  ASSERT_EQ(app.DocumentCount(), 2);
  // As the reader marks a file it could open for reading only.
  for (TDocument* doc : app.Commands().Host().Documents())
    if (doc->FileName == locked) doc->SetState(dsReadOnly, true);
  app.MainWindow().UpdateDocumentCaptions();
  std::vector<std::string> shown;
  // Only records the captions and cancels.
  ActivateWindowDialogServices().Show = [&](const std::vector<std::string>& captions, int&) {
    shown = captions;
    return false;
  };
  app.Execute(cmd::ActivateWindow);
  std::vector<std::string> titles;
  // Titles are gathered in the host's document order, matching each document to its form, so the
  // list must show the same captions in the same order.
  for (TDocument* doc : app.Commands().Host().Documents())
    for (TDocumentForm* form : app.MainWindow().Forms())
      if (&form->Document() == doc) titles.push_back(form->windowTitle().toStdString());
  EXPECT_EQ(shown, titles);
  // The read-only document's caption is its file name followed by " (read-only)".
  EXPECT_NE(std::find(titles.begin(), titles.end(), locked + " (read-only)"), titles.end());
}

}  // namespace
