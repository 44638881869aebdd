// Printing: real runs of a document window to PDF checked with poppler's tools (the plan of jobs
// and the dialog's model, and runs on a recording device: tests/dialogs/print_dialog_test.cpp).
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include "platform/fake/canvas_fake.h"
#include "platform/fake/printers_fake.h"
#include "platform/qt/view_host_qt.h"
#include "foundation/messages.h"
#include "foundation/options.h"
#include "foundation/qt/base_forms.h"
#include "foundation/services.h"
#include "document/paragraph.h"
#include "formats/bitmap.h"
#include "formats/jpeg.h"
#include "formats/picture_codecs.h"
#include "editor/printing.h"
#include "editor/qt/printing_qt.h"
#include "dialogs/print_dialog.h"
#include "dialogs/qt/print_dialog_form.h"
#include "tests/editor/form_fixture.h"
#include "tests/support/test_env.h"

namespace {

// A printer's paper size and two-sided printing, as the print system lists them.
std::vector<TPrinterSetting> LaserSettings() {
  return {{"media",
           "Paper size",
           {{"iso_a4_210x297mm", "A4", 21000, 29700}, {"na_letter_8.5x11in", "Letter", 21590, 27940}},
           "iso_a4_210x297mm"},
          {"sides", "Two-sided printing", {{"one-sided", "Off"}, {"two-sided-long-edge", "Long edge"}}, "one-sided"}};
}

std::string Run(const std::string& command) { return qmtest::CommandOutput(command); }

bool HavePoppler() { return !Run("command -v pdftotext pdfinfo").empty(); }

// The text of each page of a PDF (pdftotext ends every page with a form feed).
std::vector<std::string> PageTexts(const std::string& pdf) {
  const std::string text = Run("pdftotext -q '" + pdf + "' -");
  std::vector<std::string> pages;
  size_t start = 0;
  for (size_t ff; (ff = text.find('\f', start)) != std::string::npos; start = ff + 1)
    pages.push_back(text.substr(start, ff - start));
  return pages;
}

int PdfPageCount(const std::string& pdf) {
  const std::string info = ::Run("pdfinfo '" + pdf + "'");
  const size_t at = info.find("Pages:");
  return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

// The word that marks each page of the fixture's document.
const char* const FivePageWords[] = {"alpha", "bravo", "charlie", "delta", "echo"};

struct PrintToPdfTest : FormFixture {
  std::unique_ptr<TOptionsHolder> Options = std::make_unique<TOptionsHolder>();
  std::string Dir = qmtest::MakeTempSubdir("print");
  TPrintServices Saved = PrintServices();
  TScopedOverride<TPrinterSettingsKept> NoSettingsKept{KeptPrinterSettings(), TPrinterSettingsKept{}};
  TPrintChoices Next;  // what the scripted dialog answers
  int DialogsShown = 0;
  TPrintDialogModel LastModel;
  TFakePrinters Printers;

  PrintToPdfTest() {
    OptionsHolder = Options.get();
    PrintServices().MakeDevice = MakePrintDevice;
    PrintServices().Printers = [this]() -> IPrinters& { return Printers; };
    PrintServices().ShowDialog = [this](TPrintDialogModel& m) {
      ++DialogsShown;
      LastModel = m;
      m.Choices = Next;
      return m.Normalize();
    };
  }
  ~PrintToPdfTest() override {
    PrintServices() = Saved;
    OptionsHolder = nullptr;
  }

  // Five pages, one word each: every paragraph after the first breaks the page.
  TDocumentForm* FivePages() {
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}\\f0\\fs24 ";
    for (int i = 0; i < 5; ++i) rtf += std::string(i ? "\\pard\\pagebb " : "\\pard ") + FivePageWords[i] + " page\\par ";
    rtf += "}";
    TDocumentForm* form = FromRtf(rtf);
    PaginateAll(form->Document());
    EXPECT_EQ(form->Document().GetPageCount(), 5);
    return form;
  }

  // Prints with the choices given and returns the pages' marker words in the PDF's order.
  std::vector<std::string> Print(TDocument& doc, TPrintChoices choices, const std::string& name) {
    choices.PrintToFile = true;
    choices.OutputFile = Dir + "/" + name + ".pdf";
    Next = choices;
    PrintDocument(doc, OptionsHolder->Options.Print);
    std::vector<std::string> order;
    const std::vector<std::string> pages = PageTexts(choices.OutputFile);
    EXPECT_EQ(PdfPageCount(choices.OutputFile), int(pages.size())) << name;
    for (const std::string& text : pages) {
      std::string found;
      for (const char* w : FivePageWords)
        if (text.find(w) != std::string::npos) found += found.empty() ? w : std::string("+") + w;
      order.push_back(found.empty() ? "?" : found);
    }
    return order;
  }
};

using V = std::vector<std::string>;

TEST_F(PrintToPdfTest, EachPageOfThePdfHoldsItsOwnPage) {
  if (!HavePoppler()) GTEST_SKIP() << "poppler-utils is not installed";
  TDocumentForm* form = FivePages();
  const int32_t zoom = form->Document().GetZoomPercent();
  TPrintChoices all;
  all.Range = prAll;
  EXPECT_EQ(Print(form->Document(), all, "all"), (V{"alpha", "bravo", "charlie", "delta", "echo"}));
  EXPECT_TRUE(Dialogs.Boxes.empty());
  // The window's document is as it was.
  EXPECT_EQ(form->Document().GetZoomPercent(), zoom);
  EXPECT_FALSE(form->Document().HasState(dsPrinting));
  EXPECT_FALSE(form->Document().HasState(dsNoView));
}

TEST_F(PrintToPdfTest, OddEvenReverseAndCopiesComeOutInOrder) {
  if (!HavePoppler()) GTEST_SKIP() << "poppler-utils is not installed";
  TDocumentForm* form = FivePages();
  TDocument& doc = form->Document();
  struct TCase {
    const char* Name;
    TPrintRange Range;
    int32_t From, To;
    uint8_t OddEven;
    bool Reverse;
    int32_t Copies;
    bool Collate;
    V Expected;
  };
  const TCase cases[] = {
      {"odd", prAll, 1, 5, 1, false, 1, false, {"alpha", "charlie", "echo"}},
      {"even", prAll, 1, 5, 2, false, 1, false, {"bravo", "delta"}},
      {"odd_in_range", prPages, 2, 5, 1, false, 1, false, {"bravo", "delta"}},
      {"reversed", prPages, 2, 4, 0, true, 1, false, {"delta", "charlie", "bravo"}},
      {"uncollated", prPages, 1, 2, 0, false, 2, false, {"alpha", "alpha", "bravo", "bravo"}},
      // Collated copies to one file: every copy is there, none written over another.
      {"collated", prPages, 1, 3, 0, false, 3, true,
       {"alpha", "bravo", "charlie", "alpha", "bravo", "charlie", "alpha", "bravo", "charlie"}},
      {"collated_reversed", prPages, 2, 3, 0, true, 2, true, {"charlie", "bravo", "charlie", "bravo"}},
  };
  for (const TCase& c : cases) {
    TPrintChoices ch;
    ch.Range = c.Range;
    ch.FromPage = c.From;
    ch.ToPage = c.To;
    ch.OddEven = c.OddEven;
    ch.RevOrder = c.Reverse;
    ch.Copies = c.Copies;
    ch.Collate = c.Collate;
    EXPECT_EQ(Print(doc, ch, c.Name), c.Expected) << c.Name;
  }
}

TEST_F(PrintToPdfTest, ASelectionPrintsOnlyItsPages) {
  if (!HavePoppler()) GTEST_SKIP() << "poppler-utils is not installed";
  TDocumentForm* form = FivePages();
  TDocument& doc = form->Document();
  // From inside "bravo" to inside "delta".
  doc.SetSelection(1, 2, 3, 3);
  TPrintChoices sel;
  sel.Range = prSelection;
  const V pages = Print(doc, sel, "selection");
  EXPECT_EQ(LastModel.Choices.Range, prSelection) << "a selection is offered first";
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[1], "charlie");
  // The cut words are the selection's parts of them.
  EXPECT_EQ(pages[0], "?");
  EXPECT_EQ(pages[2], "?");
  const std::vector<std::string> texts = PageTexts(Dir + "/selection.pdf");
  EXPECT_NE(texts[0].find("avo page"), std::string::npos) << texts[0];
  EXPECT_NE(texts[2].find("del"), std::string::npos) << texts[2];
  EXPECT_EQ(texts[2].find("delta"), std::string::npos) << texts[2];
  EXPECT_TRUE(doc.HasSelection());
}

TEST_F(PrintToPdfTest, TheChoicesAreRememberedForTheNextDialog) {
  TDocumentForm* form = FivePages();
  TPrintChoices ch;
  ch.Range = prPages;
  ch.FromPage = 1;
  ch.ToPage = 1;
  ch.Copies = 3;
  ch.Collate = true;
  ch.OddEven = 1;
  ch.RevOrder = true;
  Print(form->Document(), ch, "first");
  EXPECT_EQ(OptionsHolder->Options.Print, (TPrintOptions{3, true, 1, true}));
  // A cancelled dialog changes nothing.
  PrintServices().ShowDialog = [this](TPrintDialogModel& m) {
    LastModel = m;
    m.Choices.Copies = 9;
    return false;
  };
  PrintDocument(form->Document(), OptionsHolder->Options.Print);
  EXPECT_EQ(LastModel.Choices.Copies, 3);
  EXPECT_TRUE(LastModel.Choices.Collate);
  EXPECT_EQ(LastModel.Choices.OddEven, 1);
  EXPECT_TRUE(LastModel.Choices.RevOrder);
  EXPECT_EQ(OptionsHolder->Options.Print.Copies, 3);
}

// A file that cannot be made stops the run before a page is painted; one that cannot be written
// once the pages are painted is named in the message.
TEST_F(PrintToPdfTest, AnOutputThatCannotBeWrittenIsReported) {
  const std::string folder = Dir + "/a_folder.pdf";
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
  const std::pair<std::string, int32_t> cases[] = {{Dir + "/no/such/folder/out.pdf", 2000}, {folder, 240}};
  for (const auto& [file, message] : cases) {
    TDocumentForm* form = FivePages();
    Dialogs.Boxes.clear();
    TPrintChoices ch;
    ch.PrintToFile = true;
    ch.OutputFile = file;
    Next = ch;
    PrintDocument(form->Document(), OptionsHolder->Options.Print);
    EXPECT_EQ(Dialogs.Numbers(), std::vector<int32_t>{message}) << file;
    EXPECT_FALSE(form->Document().HasState(dsPrinting)) << file;
  }
  EXPECT_TRUE(QFileInfo(QString::fromStdString(folder)).isDir());
}

// The first page of a PDF as a grey bitmap (pdftoppm's PGM), rows top to bottom.
struct TGreyPage {
  int Width = 0, Height = 0;
  std::string Pixels;
  bool Ink(int x, int y) const { return uint8_t(Pixels[size_t(y) * Width + x]) < 128; }
};

TGreyPage RenderFirstPage(const std::string& pdf, const std::string& stem) {
  TGreyPage page;
  Run("pdftoppm -q -gray -r 100 -f 1 -l 1 -singlefile '" + pdf + "' '" + stem + "'");
  FILE* f = std::fopen((stem + ".pgm").c_str(), "rb");
  if (!f) return page;
  int maxValue = 0;
  if (std::fscanf(f, "P5 %d %d %d", &page.Width, &page.Height, &maxValue) == 3 && maxValue == 255 &&
      std::fgetc(f) != EOF) {
    page.Pixels.resize(size_t(page.Width) * page.Height);
    page.Pixels.resize(std::fread(page.Pixels.data(), 1, page.Pixels.size(), f));
  }
  std::fclose(f);
  if (page.Pixels.size() != size_t(page.Width) * page.Height) page = {};
  return page;
}

TEST_F(PrintToPdfTest, UnderlinesArePrintedUnderTheirWords) {
  if (!HavePoppler() || ::Run("command -v pdftoppm").empty()) GTEST_SKIP() << "poppler-utils is not installed";
  // A plain underline and a coloured one, as a link has.
  const std::pair<const char*, const char*> cases[] = {
      {"plain", "\\ul under\\ulnone"},
      {"coloured", "\\cf1\\ul under\\ulnone\\cf0"}};
  for (const auto& [name, words] : cases) {
    TDocumentForm* form =
        FromRtf(std::string("{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}{\\colortbl;\\red0\\green0\\blue255;}"
                            "\\f0\\fs32 plain ") + words + "\\par}");
    TPrintChoices all;
    all.Range = prAll;
    Print(form->Document(), all, name);
    const TGreyPage page = RenderFirstPage(Dir + "/" + name + ".pdf", Dir + "/" + name);
    ASSERT_GT(page.Width, 0) << name;
    // The text's left edge, and the longest run of ink in a row: the underline.
    int textLeft = page.Width, lineLeft = -1, lineRight = -1;
    for (int y = 0; y < page.Height; ++y)
      for (int x = 0; x < page.Width;) {
        if (!page.Ink(x, y)) { ++x; continue; }
        const int left = x;
        while (x < page.Width && page.Ink(x, y)) ++x;
        textLeft = std::min(textLeft, left);
        if (x - left > lineRight - lineLeft) lineLeft = left, lineRight = x;
      }
    ASSERT_GT(lineRight - lineLeft, 20) << name << ": no underline found";
    // "plain " comes first, so the underline starts well right of the text's left edge.
    EXPECT_GT(lineLeft, textLeft + 20) << name;
    EXPECT_LT(lineLeft, page.Width / 2) << name;
  }
}

// The PDF file device, failing at a chosen page.
class TFailingFileDevice : public IPrintDevice {
 public:
  TFailingFileDevice(std::unique_ptr<IPrintDevice> inner, int failAt) : Inner_(std::move(inner)), FailAt_(failAt) {}
  bool OutputIsFile() const override { return Inner_->OutputIsFile(); }
  TPrinterMetrics Metrics() const override { return Inner_->Metrics(); }
  ICanvas* BeginJob(const std::string& name) override { return Inner_->BeginJob(name); }
  void NewPage() override {
    if (++Page_ == FailAt_) throw std::runtime_error("paper jam");
    Inner_->NewPage();
  }
  void EndJob() override { Inner_->EndJob(); }
  void AbortJob() override { Inner_->AbortJob(); }
  bool JobFailed() const override { return Inner_->JobFailed(); }

 private:
  std::unique_ptr<IPrintDevice> Inner_;
  int FailAt_, Page_ = 1;
};

TEST_F(PrintToPdfTest, AFailedRunKeepsTheEarlierFile) {
  if (!HavePoppler()) GTEST_SKIP() << "poppler-utils is not installed";
  TDocumentForm* form = FivePages();
  TPrintChoices ch;
  ch.PrintToFile = true;
  ch.OutputFile = Dir + "/kept.pdf";
  { std::ofstream(ch.OutputFile) << "the earlier file"; }
  TFailingFileDevice failing(MakePrintDevice(ch, form->Document(), Printers), 3);
  EXPECT_THROW(PrintPages(form->Document(), failing, ch, "job"), std::runtime_error);
  std::ifstream kept(ch.OutputFile);
  std::string text;
  std::getline(kept, text);
  EXPECT_EQ(text, "the earlier file");

  TFailingFileDevice whole(MakePrintDevice(ch, form->Document(), Printers), -1);
  EXPECT_TRUE(PrintPages(form->Document(), whole, ch, "job"));
  EXPECT_EQ(PdfPageCount(ch.OutputFile), 5);
}

// Printing on a printer: the program makes the copies (collated, a job each), and every fault of
// the printer is said with its name and its reason.
TEST_F(PrintToPdfTest, APrinterGetsOnePdfAndSaysWhyItDidNotPrint) {
  if (!HavePoppler()) GTEST_SKIP() << "poppler-utils is not installed";
  struct TCase {
    const char* Name;
    TPrinterState State;
    bool Accepting;
    bool Listed;           // the printer exists when the job is sent
    int64_t VanishAfter;   // it goes away after this many bytes (-1: never)
    int32_t Message;       // 0: printed without a word
    bool Warning;
    bool Finished;         // the job is whole in the queue
  };
  const TCase cases[] = {
      {"ready", TPrinterState::Ready, true, true, -1, 0, false, true},
      {"busy", TPrinterState::Busy, true, true, -1, 0, false, true},
      {"paused", TPrinterState::Paused, true, true, -1, MsgPrinterPaused, true, true},
      {"refusing", TPrinterState::Ready, false, true, -1, MsgPrinterRefused, false, false},
      {"gone", TPrinterState::Ready, true, false, -1, MsgPrinterMissing, false, false},
      {"goes away", TPrinterState::Ready, true, true, 100, MsgPrinterMissing, false, false},
  };
  for (const TCase& c : cases) {
    TDocumentForm* form = FivePages();
    Dialogs.Boxes.clear();
    Printers = {};
    if (c.Listed) Printers.Add("laser", c.State, c.Accepting, "the printer's words");
    Printers.VanishAfterBytes = c.VanishAfter;
    TPrintChoices ch;
    ch.PrinterName = "laser";
    ch.Range = prPages;
    ch.FromPage = 2;
    ch.ToPage = 4;
    ch.Copies = 3;
    ch.Collate = true;
    ch.RevOrder = true;
    Next = ch;
    PrintDocument(form->Document(), OptionsHolder->Options.Print);
    EXPECT_FALSE(form->Document().HasState(dsPrinting)) << c.Name;
    if (c.Message == 0) {
      EXPECT_TRUE(Dialogs.Boxes.empty()) << c.Name;
    } else {
      ASSERT_EQ(Dialogs.Numbers(), std::vector<int32_t>{c.Message}) << c.Name;
      EXPECT_EQ(Dialogs.Boxes[0].Kind, c.Warning ? TMsgKind::Warning : TMsgKind::Error) << c.Name;
      ASSERT_EQ(Dialogs.Boxes[0].Args.size(), 2u) << c.Name;
      EXPECT_EQ(Dialogs.Boxes[0].Args[0], "laser") << c.Name;
      EXPECT_FALSE(Dialogs.Boxes[0].Args[1].empty()) << c.Name << ": no reason given";
    }
    const bool sent = c.Listed && c.Accepting;
    // A failed job stops the run: no copy follows it.
    ASSERT_EQ(Printers.Jobs.size(), !sent ? 0u : c.Finished ? 3u : 1u) << c.Name;
    for (const TFakePrinters::TJob& job : Printers.Jobs) {
      EXPECT_EQ(job.Finished, c.Finished) << c.Name;
      EXPECT_EQ(job.Cancelled, !c.Finished) << c.Name;
      if (!c.Finished) continue;
      // Each copy is the range in the order chosen.
      const std::string pdf = Dir + "/" + c.Name + ".pdf";
      { std::ofstream(pdf, std::ios::binary) << job.Data; }
      std::vector<std::string> order;
      for (const std::string& text : PageTexts(pdf)) {
        std::string found = "?";
        for (const char* w : FivePageWords)
          if (text.find(w) != std::string::npos) found = w;
        order.push_back(found);
      }
      EXPECT_EQ(order, (V{"delta", "charlie", "bravo"})) << c.Name;
    }
  }
}

// The Properties button of the print dialog shows the chosen printer's settings; what is chosen
// there is printed with and kept for the next run on that printer.
TEST_F(PrintToPdfTest, PropertiesChosenInTheDialogGoWithTheJob) {
  Printers.Add("laser");
  Printers.Printers.back().Settings = LaserSettings();
  Printers.Default = "laser";
  TDocumentForm* form = FivePages();
  std::vector<std::string> shownLists;
  PrintServices().ShowDialog = [&shownLists](TPrintDialogModel& m) {
    // The user presses Properties, picks two-sided printing and OK, then OK on the print dialog.
    QTimer::singleShot(0, [&shownLists] {
      QWidget* print = QApplication::activeModalWidget();
      ASSERT_NE(print, nullptr);
      auto* properties = print->findChild<QPushButton*>("1025");
      ASSERT_NE(properties, nullptr);
      ASSERT_TRUE(properties->isEnabled());
      QTimer::singleShot(0, [&shownLists, print] {
        QWidget* settings = QApplication::activeModalWidget();
        ASSERT_NE(settings, print);
        for (QComboBox* list : settings->findChildren<QComboBox*>()) {
          shownLists.push_back(list->objectName().toStdString() + ":" + std::to_string(list->count()) + ":" +
                               list->currentText().toStdString());
          if (list->objectName() == "sides") list->setCurrentIndex(list->findData("two-sided-long-edge"));
        }
        settings->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        QTimer::singleShot(0, [print] {
          auto* form = dynamic_cast<TStandardDialogForm*>(print);
          ASSERT_NE(form, nullptr);
          form->Buttons().Button(dbkOK)->click();
        });
      });
      properties->click();
    });
    return ShowPrintDialog(m);
  };
  PrintDocument(form->Document(), OptionsHolder->Options.Print);
  // Each list starts with the printer's default and shows what the job goes out with: the paper
  // of the document's size, the printer's own otherwise.
  EXPECT_EQ(shownLists, (std::vector<std::string>{"media:3:Letter", "sides:3:Printer's default (Off)"}));
  // The second run asks nothing and prints the same way.
  PrintServices().ShowDialog = [](TPrintDialogModel& m) { return m.Normalize(); };
  PrintDocument(form->Document(), OptionsHolder->Options.Print);
  ASSERT_EQ(Printers.Jobs.size(), 2u);
  for (const TFakePrinters::TJob& job : Printers.Jobs) {
    EXPECT_EQ(job.Options.Settings, (TPrinterSettingValues{{"sides", "two-sided-long-edge"}}));
    // The document's own paper, Letter, portrait.
    EXPECT_EQ(job.Options.PaperWidth, 21590);
    EXPECT_EQ(job.Options.PaperLength, 27940);
    EXPECT_FALSE(job.Options.Landscape);
  }
}

// A field of pdfinfo's report ("" when it has none).
std::string InfoField(const std::string& info, const std::string& key) {
  const size_t at = info.find("\n" + key + ":");
  if (at == std::string::npos) return {};
  const size_t start = info.find_first_not_of(' ', at + key.size() + 2);
  return info.substr(start, info.find('\n', start) - start);
}

// The PDF's information is the document's: its title, author, subject and keywords, and the
// file's name (not its folder) where it has no title.
TEST_F(PrintToPdfTest, ThePdfCarriesTheDocumentsProperties) {
  if (!HavePoppler()) GTEST_SKIP() << "poppler-utils is not installed";
  struct TCase {
    const char* Name;
    const char* Info;
    const char *Title, *Author, *Subject, *Keywords;
  };
  const TCase cases[] = {
      {"with_info", "{\\info{\\title A Letter}{\\author Ann Smith}{\\subject Rent}{\\keywords flat, rent}}",
       "A Letter", "Ann Smith", "Rent", "flat, rent"},
      {"without_info", "", "letter.rtf", "", "", ""},
  };
  for (const TCase& c : cases) {
    TDocumentForm* form = FromRtf(std::string("{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}") + c.Info +
                                  "\\f0 text\\par}");
    form->Document().FileName = Dir + "/folder/letter.rtf";
    TPrintChoices all;
    all.Range = prAll;
    Print(form->Document(), all, c.Name);
    const std::string info = "\n" + ::Run("pdfinfo '" + Dir + "/" + c.Name + ".pdf'");
    EXPECT_EQ(InfoField(info, "Title"), c.Title) << c.Name;
    EXPECT_EQ(InfoField(info, "Author"), c.Author) << c.Name;
    EXPECT_EQ(InfoField(info, "Subject"), c.Subject) << c.Name;
    EXPECT_EQ(InfoField(info, "Keywords"), c.Keywords) << c.Name;
  }
}

// A JPEG picture goes into the PDF as its own file (DCTDecode), not compressed anew from its
// pixels, and shows its colours: grey, colour, and an Adobe CMYK file whose inks are inverted.
TEST_F(PrintToPdfTest, JpegPicturesKeepTheirOwnBytes) {
  if (!HavePoppler() || ::Run("command -v pdfimages pdftoppm").empty()) GTEST_SKIP() << "poppler-utils is not installed";
  InstallPictureServices();
  struct TCase {
    const char* Name;
    const char* Magick;  // made by ImageMagick from a red-brown fill; null: by our encoder
    bool Grey;
    const char* Colour;  // pdfimages' colour column
    uint32_t Rgb;        // the picture's middle, rendered
  };
  const TCase cases[] = {
      {"rgb", nullptr, false, "rgb", 0xC8503C},
      {"grey", nullptr, true, "gray", 0x6E6E6E},
      {"cmyk", "-colorspace CMYK", false, "cmyk", 0xC8503C},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<uint8_t> jpeg;
    const std::string source = Dir + "/" + c.Name + ".jpg";
    if (c.Magick) {
      // Only ImageMagick makes the CMYK file; a stand-in that answers to the name does not.
      if (::Run("convert -version 2>/dev/null").find("ImageMagick") == std::string::npos) continue;
      ::Run("convert -size 64x48 xc:'rgb(200,80,60)' " + std::string(c.Magick) + " -quality 90 '" + source + "'");
      std::ifstream in(source, std::ios::binary);
      jpeg.assign(std::istreambuf_iterator<char>(in), {});
      ASSERT_FALSE(jpeg.empty());
    } else {
      TBitmap b(64, 48, TPixelFormat::pf24bit);
      for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) b.SetPixel(x, y, RGBColor(200, 80, 60));
      TJPEGImage j;
      j.Assign(b);
      j.Grayscale = c.Grey;
      TMemoryStream out;
      j.SaveToStream(out);
      jpeg = out.Bytes();
      std::ofstream(source, std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
    }
    std::string hex;
    for (const uint8_t byte : jpeg) hex += {"0123456789abcdef"[byte >> 4], "0123456789abcdef"[byte & 15]};
    TDocumentForm* form = FromRtf("{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}\\f0 {\\pict\\jpegblip\\picw64\\pich48"
                                  "\\picwgoal2880\\pichgoal2160 " + hex + "}\\par}");
    TPrintChoices all;
    all.Range = prAll;
    Print(form->Document(), all, c.Name);
    const std::string pdf = Dir + "/" + c.Name + ".pdf";
    // pdfimages -list: page num type width height color comp bpc enc ...
    const std::string list = ::Run("pdfimages -list '" + pdf + "' | tail -n +3");
    std::istringstream row(list);
    std::string page, num, type, width, height, colour, comp, bpc, enc;
    row >> page >> num >> type >> width >> height >> colour >> comp >> bpc >> enc;
    EXPECT_EQ(enc, "jpeg") << list;
    EXPECT_EQ(colour, c.Colour) << list;
    EXPECT_EQ(width + "x" + height, "64x48") << list;
    EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 1) << list;
    // The very bytes of the picture.
    ::Run("pdfimages -j '" + pdf + "' '" + Dir + "/" + c.Name + "_out'");
    std::ifstream back(Dir + "/" + c.Name + "_out-000.jpg", std::ios::binary);
    const std::vector<uint8_t> extracted((std::istreambuf_iterator<char>(back)), {});
    EXPECT_TRUE(extracted == jpeg) << extracted.size() << " bytes against " << jpeg.size();
    // Rendered, the picture's middle has its colour (ink inverted back for the CMYK file).
    const TGreyPage grey = RenderFirstPage(pdf, Dir + "/" + c.Name);
    ASSERT_GT(grey.Width, 0);
    ::Run("pdftoppm -q -r 100 -f 1 -l 1 -singlefile '" + pdf + "' '" + Dir + "/" + c.Name + "_rgb'");
    std::ifstream ppm(Dir + "/" + c.Name + "_rgb.ppm", std::ios::binary);
    std::string magic;
    int w = 0, h = 0, maxValue = 0;
    ppm >> magic >> w >> h >> maxValue;
    ppm.get();
    std::vector<uint8_t> rgb(size_t(w) * h * 3);
    ppm.read(reinterpret_cast<char*>(rgb.data()), std::streamsize(rgb.size()));
    // The darkest spot of the page is inside the picture; its colour is the picture's.
    size_t best = 0;
    int bestSum = 3 * 256;
    for (size_t k = 0; k + 2 < rgb.size(); k += 3) {
      const int sum = rgb[k] + rgb[k + 1] + rgb[k + 2];
      if (sum < bestSum) bestSum = sum, best = k;
    }
    for (int ch = 0; ch < 3; ++ch)
      EXPECT_NEAR(int(rgb[best + size_t(ch)]), int((c.Rgb >> (16 - 8 * ch)) & 0xFF), 24) << "channel " << ch;
  }
}

}  // namespace
