// The print run's plan of jobs, the print dialog's model, and the run on the device the services
// record gives. Printing a document window through the PDF devices: tests/dialogs_qt/printing_test.cpp.
#include "dialogs/print_dialog.h"

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/fake/canvas_fake.h"
#include "platform/fake/printers_fake.h"
#include "platform/printers.h"
#include "foundation/options.h"
#include "foundation/services.h"
#include "document/pagination.h"
#include "editor/printing.h"
#include "tests/editor_models/document_fixture.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/test_env.h"

namespace {

struct TPlanCase {
  const char* Name;
  TPrintRange Range;
  int32_t From, To;
  uint8_t OddEven;
  bool Reverse;
  int32_t Copies;
  bool Collate;
  bool OneJob;
  std::vector<TPrintJob> Expected;
};

TEST(PlanPrintJobsTest, OrdersPagesAndJobsAsChosen) {
  const TPlanCase cases[] = {
      {"all pages", prAll, 1, 1, 0, false, 1, false, false, {{0, 1, 2, 3, 4}}},
      {"range", prPages, 2, 4, 0, false, 1, false, false, {{1, 2, 3}}},
      // Odd and even are places in the range, not the pages' numbers.
      {"odd in 2-5", prPages, 2, 5, 1, false, 1, false, false, {{1, 3}}},
      {"even in 2-5", prPages, 2, 5, 2, false, 1, false, false, {{2, 4}}},
      {"odd of all", prAll, 1, 1, 1, false, 1, false, false, {{0, 2, 4}}},
      {"reverse", prAll, 1, 1, 0, true, 1, false, false, {{4, 3, 2, 1, 0}}},
      {"reverse even", prAll, 1, 1, 2, true, 1, false, false, {{3, 1}}},
      {"uncollated copies", prPages, 1, 2, 0, false, 3, false, false, {{0, 0, 0, 1, 1, 1}}},
      {"collated copies", prPages, 1, 2, 0, false, 3, true, false, {{0, 1}, {0, 1}, {0, 1}}},
      {"collated reversed", prPages, 1, 3, 0, true, 2, true, false, {{2, 1, 0}, {2, 1, 0}}},
      // To a file: one job, or each copy would write the file again.
      {"collated to a file", prPages, 1, 2, 0, false, 3, true, true, {{0, 1, 0, 1, 0, 1}}},
      {"range past the end", prPages, 4, 9, 0, false, 1, false, false, {{3, 4}}},
      {"odd of one page", prPages, 2, 2, 1, false, 1, false, false, {{1}}},
      {"nothing left", prPages, 2, 2, 2, false, 2, true, false, {}},
  };
  for (const TPlanCase& c : cases) {
    TPrintChoices choices;
    choices.Range = c.Range;
    choices.FromPage = c.From;
    choices.ToPage = c.To;
    choices.OddEven = c.OddEven;
    choices.RevOrder = c.Reverse;
    choices.Copies = c.Copies;
    choices.Collate = c.Collate;
    EXPECT_EQ(PlanPrintJobs(choices, 5, c.OneJob), c.Expected) << c.Name;
  }
}

// However many copies are asked for, a run prints at most the dialog's limit, in one job when
// uncollated and one job a copy when collated.
TEST(PlanPrintJobsTest, CopiesStopAtTheLimit) {
  for (const int32_t asked : {MaxPrintCopies + 1, 100000}) {
    TPrintChoices choices;
    choices.Copies = asked;
    choices.Collate = true;
    // Collated to a file is one job that holds every copy.
    const std::vector<TPrintJob> toFile = PlanPrintJobs(choices, 1, true);
    ASSERT_EQ(toFile.size(), 1u) << asked;
    EXPECT_EQ(toFile[0].size(), size_t(MaxPrintCopies)) << asked;
    EXPECT_EQ(PlanPrintJobs(choices, 1, false).size(), size_t(MaxPrintCopies)) << asked;
    choices.Collate = false;
    const std::vector<TPrintJob> uncollated = PlanPrintJobs(choices, 2, false);
    ASSERT_EQ(uncollated.size(), 1u) << asked;
    EXPECT_EQ(uncollated[0].size(), size_t(2 * MaxPrintCopies)) << asked;
  }
}

TEST(PrintDialogModelTest, OpensWithTheRememberedChoicesAndTheRightRange) {
  TPrintOptions remembered{4, true, 2, true};
  TPrintDialogModel m;
  m.Load(remembered, 7, false, {"laser", "inkjet"}, "inkjet");
  EXPECT_EQ(m.Choices.PrinterName, "inkjet");
  EXPECT_FALSE(m.Choices.PrintToFile);
  EXPECT_EQ(m.Choices.Range, prPages);
  EXPECT_EQ(m.Choices.FromPage, 1);
  EXPECT_EQ(m.Choices.ToPage, 7);
  EXPECT_EQ(m.Choices.Copies, 4);
  EXPECT_TRUE(m.Choices.Collate);
  EXPECT_EQ(m.Choices.OddEven, 2);
  EXPECT_TRUE(m.Choices.RevOrder);

  m.Load({}, 3, true, {}, "");
  EXPECT_EQ(m.Choices.Range, prSelection);
  EXPECT_TRUE(m.Choices.PrintToFile) << "without printers only a file remains";

  // A range given backwards or outside the pages is put right; no file name is refused.
  m.Load({}, 5, false, {"laser"}, "");
  EXPECT_EQ(m.Choices.PrinterName, "laser");
  m.Choices.FromPage = 9;
  m.Choices.ToPage = 2;
  m.Choices.Range = prSelection;
  EXPECT_TRUE(m.Normalize());
  EXPECT_EQ(m.Choices.Range, prAll);
  EXPECT_EQ(m.Choices.FromPage, 2);
  EXPECT_EQ(m.Choices.ToPage, 5);
  m.Choices.PrintToFile = true;
  EXPECT_FALSE(m.Normalize());
}

// "..." asks the dialog services' save chooser, as every file chooser of the program does.
TEST(PrintDialogModelTest, TheOutputFileIsChosenThroughTheDialogServices) {
  TScriptedDialogs dialogs;
  dialogs.Files = {"/tmp/out.pdf", std::nullopt};
  TPrintDialogModel m;
  m.Load({}, 2, false, {"laser"}, "laser");
  EXPECT_TRUE(m.ChooseOutputFile("/tmp/old.pdf"));
  EXPECT_EQ(m.Choices.OutputFile, "/tmp/out.pdf");
  EXPECT_TRUE(m.Choices.PrintToFile);
  ASSERT_EQ(dialogs.FileChoices.size(), 1u);
  EXPECT_EQ(dialogs.FileChoices[0].Title, "Print to File");
  EXPECT_EQ(dialogs.FileChoices[0].FileName, "/tmp/old.pdf");
  EXPECT_EQ(dialogs.FileChoices[0].Filter, "PDF (*.pdf)|*.pdf");
  m.Choices.PrintToFile = false;
  EXPECT_FALSE(m.ChooseOutputFile("/tmp/out.pdf")) << "cancelled";
  EXPECT_EQ(m.Choices.OutputFile, "/tmp/out.pdf");
  EXPECT_FALSE(m.Choices.PrintToFile);
}

TEST(PrintDialogModelTest, CopiesEditTakesANumberOrOne) {
  const std::pair<const char*, int32_t> cases[] = {
      {"3", 3},  {" 12 ", 12}, {"", 1}, {"two", 1}, {"0", 1}, {"-2", 1}, {"5x", 1}, {"9999", 9999},
      {"10000", MaxPrintCopies}, {"99999999999", MaxPrintCopies}};
  for (const auto& [text, copies] : cases) EXPECT_EQ(TPrintDialogModel::ParseCopies(text), copies) << text;
}

// A count remembered from an older run, or set by a caller, is held to the limit as well.
TEST(PrintDialogModelTest, CopiesBeyondTheLimitAreCapped) {
  TPrintOptions remembered;
  remembered.Copies = 2147483647;
  TPrintDialogModel m;
  m.Load(remembered, 1, false, {"laser"}, "laser");
  EXPECT_EQ(m.Choices.Copies, MaxPrintCopies);
  m.Choices.Copies = 50000;
  EXPECT_TRUE(m.Normalize());
  EXPECT_EQ(m.Choices.Copies, MaxPrintCopies);
}

// A printer's settings as a queue offers them.
std::vector<TPrinterSetting> LaserSettings() {
  return {{"media", "Paper size", {{"iso_a4_210x297mm", "A4"}, {"na_letter_8.5x11in", "Letter"}}, "iso_a4_210x297mm"},
          {"sides", "Two-sided printing", {{"one-sided", "Off"}, {"two-sided-long-edge", "Long edge"}}, "one-sided"}};
}

// Properties: each printer's own choices are its own, a default choice drops what was chosen
// before, and the chosen printer's go with the job, not to a file.
TEST(PrintDialogModelTest, PropertiesAreKeptForTheirPrinter) {
  TPrintDialogModel m;
  m.Load({}, 3, false, {"laser", "inkjet"}, "laser");
  std::vector<std::string> asked;
  m.QuerySettings = [&asked](const std::string& printer) {
    asked.push_back(printer);
    return printer == "laser" ? LaserSettings() : std::vector<TPrinterSetting>{};
  };
  EXPECT_EQ(m.PrinterProperties("laser"), LaserSettings());
  EXPECT_TRUE(m.PrinterProperties("inkjet").empty());
  EXPECT_TRUE(m.PrinterProperties("").empty());
  EXPECT_EQ(asked, (std::vector<std::string>{"laser", "inkjet"}));

  m.ChooseSettings("laser", {{"media", "na_letter_8.5x11in"}, {"sides", "two-sided-long-edge"}});
  EXPECT_EQ(m.ChosenSetting("laser", "sides"), "two-sided-long-edge");
  EXPECT_EQ(m.ChosenSetting("inkjet", "sides"), "");
  m.ChooseSettings("laser", {{"media", ""}});
  EXPECT_EQ(m.ChosenSetting("laser", "media"), "");
  ASSERT_TRUE(m.Normalize());
  EXPECT_EQ(m.Choices.PrinterSettings, (TPrinterSettingValues{{"sides", "two-sided-long-edge"}}));
  m.Choices.PrinterName = "inkjet";
  ASSERT_TRUE(m.Normalize());
  EXPECT_TRUE(m.Choices.PrinterSettings.empty());
  m.Choices.PrinterName = "laser";
  m.Choices.PrintToFile = true;
  m.Choices.OutputFile = "out.pdf";
  ASSERT_TRUE(m.Normalize());
  EXPECT_TRUE(m.Choices.PrinterSettings.empty());
}

// The paper list shows the paper of the document's size until another is chosen; the
// document's own paper, upright or on its side, keeps nothing, and another goes with the job with
// its size.
TEST(PrintDialogModelTest, APaperIsKeptOnlyWhenItIsNotTheDocumentsOwn) {
  TPrintDialogModel m;
  m.Load({}, 1, false, {"laser"}, "laser");
  m.QuerySettings = [](const std::string&) {
    return std::vector<TPrinterSetting>{
        {"media", "Paper size",
         {{"iso_a4_210x297mm", "A4", 21000, 29700}, {"na_letter_8.5x11in", "Letter", 21590, 27940}},
         "iso_a4_210x297mm"}};
  };
  m.DocumentPaperWidth = 11906;
  m.DocumentPaperHeight = 16838;
  const TPrinterSetting media = m.PrinterProperties("laser").at(0);
  EXPECT_EQ(m.ShownSetting("laser", media), "iso_a4_210x297mm");
  m.ChooseSettings("laser", {{"media", "iso_a4_210x297mm"}});
  EXPECT_EQ(m.ChosenSetting("laser", "media"), "");
  ASSERT_TRUE(m.Normalize());
  EXPECT_EQ(m.Choices.PaperWidth, 0);

  m.ChooseSettings("laser", {{"media", "na_letter_8.5x11in"}});
  EXPECT_EQ(m.ShownSetting("laser", media), "na_letter_8.5x11in");
  EXPECT_EQ(m.ChosenPaper("laser").Label, "Letter");
  ASSERT_TRUE(m.Normalize());
  EXPECT_EQ(m.Choices.PrinterSettings, (TPrinterSettingValues{{"media", "na_letter_8.5x11in"}}));
  EXPECT_EQ(m.Choices.PaperWidth, 21590);
  EXPECT_EQ(m.Choices.PaperLength, 27940);

  m.DocumentPaperWidth = 16838;
  m.DocumentPaperHeight = 11906;
  m.ChooseSettings("laser", {{"media", "iso_a4_210x297mm"}});
  EXPECT_EQ(m.ChosenSetting("laser", "media"), "");
}

// What a device was given: the jobs by name and the pages painted.
struct TPrinted {
  std::vector<std::string> Jobs;
  int Pages = 0;
};
class TCountingPrintDevice : public IPrintDevice {
 public:
  explicit TCountingPrintDevice(TPrinted& printed) : Printed_(printed) {}
  bool OutputIsFile() const override { return false; }
  TPrinterMetrics Metrics() const override { return {96, 96, 0, 0, 0}; }
  ICanvas* BeginJob(const std::string& name) override {
    Printed_.Jobs.push_back(name);
    ++Printed_.Pages;
    Canvas_ = std::make_unique<TRecordingCanvas>(2000, 2000, 96, TCanvasKind::Printer);
    return Canvas_.get();
  }
  void NewPage() override { ++Printed_.Pages; }
  void EndJob() override {}

 private:
  TPrinted& Printed_;
  std::unique_ptr<TRecordingCanvas> Canvas_;
};

// The run reaches its device only through PrintServices().MakeDevice, with the print system it
// asked for the printers; without one there is no device to print on, which says so.
TEST(PrintDocumentTest, TheRunPrintsOnTheServicesDeviceAndWithoutOneSaysThereIsNone) {
  THeadlessDocuments docs;
  TDocument* doc = docs.FromRtf("{\\rtf1\\ansi first\\page second\\par}");
  ASSERT_NE(doc, nullptr);
  doc->FileName = "/tmp/letter.rtf";
  TScriptedDialogs boxes;
  TFakePrinters printers;
  printers.Add("laser");
  printers.Default = "laser";
  TScopedOverride services(PrintServices(), TPrintServices{});
  TScopedOverride kept(KeptPrinterSettings(), TPrinterSettingsKept{});
  PrintServices().Printers = [&printers]() -> IPrinters& { return printers; };
  PrintServices().ShowDialog = [](TPrintDialogModel& m) { return m.Normalize(); };
  TPrintOptions remembered;

  PrintDocument(*doc, remembered);
  EXPECT_EQ(boxes.Numbers(), std::vector<int32_t>{2000});

  TPrinted printed;
  std::string chosen;
  const IPrinters* asked = nullptr;
  PrintServices().MakeDevice = [&](const TPrintChoices& c, const TDocument&, IPrinters& p) {
    chosen = c.PrinterName;
    asked = &p;
    return std::unique_ptr<IPrintDevice>(std::make_unique<TCountingPrintDevice>(printed));
  };
  PrintDocument(*doc, remembered);
  EXPECT_EQ(boxes.Numbers(), std::vector<int32_t>{2000});  // nothing more to say
  EXPECT_EQ(chosen, "laser");
  EXPECT_EQ(asked, &printers);
  EXPECT_EQ(printed.Jobs, std::vector<std::string>{"/tmp/letter.rtf"});
  EXPECT_EQ(printed.Pages, 2);
  EXPECT_TRUE(printers.Jobs.empty());  // the device is the one that prints
}

// A device that records each job's pages on its own canvas, and can fail at a page.
class TRecordingPrintDevice : public IPrintDevice {
 public:
  TPrinterMetrics M{96, 96, 0, 0, 0};
  bool File = false;
  int FailAtPage = -1;
  std::vector<std::unique_ptr<TRecordingCanvas>> Jobs;
  int Pages = 0, Ended = 0;

  bool OutputIsFile() const override { return File; }
  TPrinterMetrics Metrics() const override { return M; }
  ICanvas* BeginJob(const std::string&) override {
    Jobs.push_back(std::make_unique<TRecordingCanvas>(2000, 2000, M.DpiX, TCanvasKind::Printer));
    ++Pages;
    return Jobs.back().get();
  }
  void NewPage() override {
    if (++Pages == FailAtPage) throw std::runtime_error("paper jam");
  }
  void EndJob() override { ++Ended; }
};

// Documents of the fake screen printed through a scripted dialog onto the print system's fake.
struct PrintRunTest : ::testing::Test, THeadlessDocuments {
  std::unique_ptr<TOptionsHolder> Options = std::make_unique<TOptionsHolder>();
  std::string Dir = qmtest::MakeTempSubdir("print-run");
  TScopedOverride<TPrintServices> Saved{PrintServices(), TPrintServices{}};
  TScopedOverride<TPrinterSettingsKept> NoSettingsKept{KeptPrinterSettings(), TPrinterSettingsKept{}};
  TPrintChoices Next;  // what the scripted dialog answers
  TPrintDialogModel LastModel;
  TFakePrinters Printers;
  int DevicesMade = 0;
  // The boxes shown by message number.
  TScriptedDialogs Dialogs;

  PrintRunTest() {
    OptionsHolder = Options.get();
    PrintServices().Printers = [this]() -> IPrinters& { return Printers; };
    PrintServices().MakeDevice = [this](const TPrintChoices&, const TDocument&, IPrinters&) {
      ++DevicesMade;
      return std::unique_ptr<IPrintDevice>(std::make_unique<TRecordingPrintDevice>());
    };
    PrintServices().ShowDialog = [this](TPrintDialogModel& m) {
      LastModel = m;
      m.Choices = Next;
      return m.Normalize();
    };
  }
  ~PrintRunTest() override { OptionsHolder = nullptr; }

  // Five pages, one word each: every paragraph after the first breaks the page.
  TDocument* FivePages() {
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}\\f0\\fs24 ";
    for (const char* word : {"alpha", "bravo", "charlie", "delta", "echo"})
      rtf += std::string(word[0] == 'a' ? "\\pard " : "\\pard\\pagebb ") + word + " page\\par ";
    rtf += "}";
    TDocument* doc = FromRtf(rtf);
    PaginateAll(*doc);
    EXPECT_EQ(doc->GetPageCount(), 5);
    return doc;
  }
};

// A choice that leaves no page (even pages of a one-page document or of a range of one page)
// says so and prints nothing, not even an empty file.
TEST_F(PrintRunTest, ARunThatSelectsNoPageSaysSo) {
  struct TCase {
    const char* Name;
    bool OnePage;
    int32_t From, To;
    uint8_t OddEven;
  };
  const TCase cases[] = {{"even_of_one", true, 1, 1, 2}, {"even_of_page_two", false, 2, 2, 2}};
  for (const TCase& c : cases) {
    TDocument* doc =
        c.OnePage ? FromRtf("{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}\\f0 one page\\par}") : FivePages();
    Dialogs.Boxes.clear();
    TPrintChoices ch;
    ch.Range = prPages;
    ch.FromPage = c.From;
    ch.ToPage = c.To;
    ch.OddEven = c.OddEven;
    ch.PrintToFile = true;
    ch.OutputFile = Dir + "/" + c.Name + ".pdf";
    Next = ch;
    PrintDocument(*doc, OptionsHolder->Options.Print);
    EXPECT_EQ(Dialogs.Numbers(), std::vector<int32_t>{2010}) << c.Name;
    EXPECT_FALSE(std::filesystem::exists(ch.OutputFile)) << c.Name;
    EXPECT_EQ(DevicesMade, 0) << c.Name;
    EXPECT_FALSE(doc->HasState(dsPrinting)) << c.Name;
  }
}

TEST_F(PrintRunTest, PaperNarrowerThanThePrinterPageIsCentred) {
  TDocument& doc = *FivePages();
  TRecordingPrintDevice device;
  device.M.PageWidth = doc.GetPageParams().ZoomedPaperWidth + 200;
  TPrintChoices one;
  one.Range = prPages;
  one.FromPage = one.ToPage = 1;
  ASSERT_TRUE(PrintPages(doc, device, one, "job"));
  ASSERT_EQ(device.Jobs.size(), 1u);
  // The page's first fill is its top band, from the paper's left edge.
  const auto fills = device.Jobs[0]->OpsOf(TCanvasOpKind::FillRect);
  ASSERT_FALSE(fills.empty());
  EXPECT_EQ(fills.front()->Rect.Left, 100);
  EXPECT_EQ(fills.front()->Rect.Width(), doc.GetPageParams().ZoomedPaperWidth);
}

TEST_F(PrintRunTest, AFailureWhilePrintingGivesTheDocumentBackAsItWas) {
  TDocument& doc = *FivePages();
  const int32_t zoom = doc.GetZoomPercent(), logCount = doc.StateLogCount();
  const TPageParams page = doc.GetPageParams();
  TRecordingPrintDevice device;
  device.M.DpiX = device.M.DpiY = 600;
  device.FailAtPage = 3;
  TPrintChoices all;
  EXPECT_THROW(PrintPages(doc, device, all, "job"), std::runtime_error);
  EXPECT_EQ(device.Ended, 1) << "the job is ended";
  EXPECT_EQ(doc.GetZoomPercent(), zoom);
  EXPECT_EQ(doc.GetZoomedDpiX(), 96 * zoom / 100);
  EXPECT_EQ(doc.GetPageParams(), page);
  EXPECT_EQ(doc.StateLogCount(), logCount);
  EXPECT_FALSE(doc.HasState(dsPrinting));
  EXPECT_FALSE(doc.HasState(dsNoView));
}

// The dialog offers the print system's printers with its default one chosen.
TEST_F(PrintRunTest, ThePrinterListAndDefaultComeFromThePrintSystem) {
  Printers.Add("laser");
  Printers.Add("inkjet");
  Printers.Default = "inkjet";
  TDocument* doc = FivePages();
  PrintServices().ShowDialog = [this](TPrintDialogModel& m) {
    LastModel = m;
    return false;
  };
  PrintDocument(*doc, OptionsHolder->Options.Print);
  EXPECT_EQ(LastModel.Printers, (std::vector<std::string>{"laser", "inkjet"}));
  EXPECT_EQ(LastModel.Choices.PrinterName, "inkjet");
  EXPECT_FALSE(LastModel.Choices.PrintToFile);
}

}  // namespace
