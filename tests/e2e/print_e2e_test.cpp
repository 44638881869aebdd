// Printing from the command line and by the print command, into PDF files.
#include <algorithm>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <QFile>

#include <gtest/gtest.h>

#include "platform/fake/canvas_fake.h"
#include "platform/qt/view_host_qt.h"
#include "document/document.h"
#include "document/painting.h"
#include "editor/command_ids.h"
#include "editor/print_dialog.h"
#include "editor/printing.h"
#include "editor/qt/document_form.h"
#include "shell/main_form.h"
#include "tests/e2e/app_harness.h"
#include "tests/support/test_env.h"

namespace {

// The print dialog answers "print to this file" and counts how often it was asked.
struct TScriptedPrinting {
  TPrintServices Saved = PrintServices();
  std::vector<std::string> Files;
  std::string Dir = qmtest::MakeTempSubdir("print_e2e");

  TScriptedPrinting() {
    PrintServices().PrinterNames = [] { return std::vector<std::string>{}; };
    PrintServices().DefaultPrinter = [] { return std::string(); };
    PrintServices().ShowDialog = [this](TPrintDialogModel& m) {
      m.Choices.PrintToFile = true;
      m.Choices.Range = prAll;
      m.Choices.OutputFile = Dir + "/out" + std::to_string(Files.size()) + ".pdf";
      Files.push_back(m.Choices.OutputFile);
      return true;
    };
  }
  ~TScriptedPrinting() { PrintServices() = Saved; }

  std::string WriteRtf(const std::string& name, const std::string& words) {
    const std::string file = Dir + "/" + name;
    std::ofstream(file) << "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}\\f0 " << words << "\\par}";
    return file;
  }
  static bool IsPdf(const std::string& file) {
    QFile f(QString::fromStdString(file));
    return f.open(QIODevice::ReadOnly) && f.read(5) == "%PDF-" && f.size() > 500;
  }
};

TEST(EndToEnd, PrintModePrintsEveryNamedFileAndQuits) {
  TScriptedPrinting printing;
  const std::string a = printing.WriteRtf("a.rtf", "first file"), b = printing.WriteRtf("b.rtf", "second file");
  e2e::TAppHarness app({"-dls", "-dss", "-nsp", "-p", a, b});
  ASSERT_EQ(printing.Files.size(), 2u);
  for (const std::string& f : printing.Files) EXPECT_TRUE(TScriptedPrinting::IsPdf(f)) << f;
  EXPECT_TRUE(app.Messages().empty());
}

TEST(EndToEnd, ThePrintCommandPrintsTheActiveDocument) {
  TScriptedPrinting printing;
  const std::string a = printing.WriteRtf("c.rtf", "printed by the command");
  e2e::TAppHarness app({"-dls", "-dss", "-nsp", a});
  ASSERT_TRUE(printing.Files.empty());
  app.Execute(cmd::PRINTDOC);
  ASSERT_EQ(printing.Files.size(), 1u);
  EXPECT_TRUE(TScriptedPrinting::IsPdf(printing.Files[0]));
}

// What a print device saw of the program while its pages went out.
struct TPrintWatch {
  QWidget* Main = nullptr;
  bool Fail = false;  // the first new page fails as a jammed printer does
  std::vector<std::string> JobNames;
  std::vector<bool> MainEnabled;
};

class TWatchingDevice : public IPrintDevice {
 public:
  explicit TWatchingDevice(TPrintWatch& watch) : W_(watch) {}
  bool OutputIsFile() const override { return false; }
  TPrinterMetrics Metrics() const override { return {600, 600, 5100, 0, 0}; }
  ICanvas* BeginJob(const std::string& name) override {
    W_.JobNames.push_back(name);
    W_.MainEnabled.push_back(W_.Main->isEnabled());
    Canvas_ = std::make_unique<TRecordingCanvas>(5100, 6600, 600, TCanvasKind::Printer);
    return Canvas_.get();
  }
  void NewPage() override {
    if (W_.Fail) throw std::runtime_error("paper jam");
  }
  void EndJob() override {}

 private:
  TPrintWatch& W_;
  std::unique_ptr<TRecordingCanvas> Canvas_;
};

// While the pages go out the main window takes no input; afterwards, also when printing failed,
// it does again, every document window is repainted and the printed one has the focus. The job
// is named after the window's caption.
TEST(EndToEnd, PrintingHoldsTheMainWindowAndGivesEveryWindowBack) {
  for (const bool fail : {false, true}) {
    SCOPED_TRACE(fail ? "failing" : "printing");
    TScriptedPrinting printing;
    const std::string a = printing.WriteRtf("a.rtf", "other window"),
                      b = printing.WriteRtf("b.rtf", "first page\\page second page");
    e2e::TAppHarness app({"-dls", "-dss", "-nsp", a, b});
    TMainForm& main = app.MainWindow();
    TPrintWatch watch{&main, fail, {}, {}};
    TScopedOverride device(PrintServices().MakeDevice, [&watch](const TPrintChoices&, const TDocument&, IPrinters&) {
      return std::unique_ptr<IPrintDevice>(std::make_unique<TWatchingDevice>(watch));
    });
    TDocument* printed = app.ActiveDocument();
    ASSERT_NE(printed, nullptr);
    ASSERT_EQ(printed->FileName, b);
    // A read-only document's caption says so; the job is named as the window is.
    printed->SetState(dsReadOnly, true);
    main.UpdateDocumentCaptions();
    TDocumentForm* form = nullptr;
    for (TDocumentForm* f : main.Forms())
      if (&f->Document() == printed) form = f;
    ASSERT_NE(form, nullptr);
    std::vector<const TDocument*> repainted;
    auto& drop = PaintEnvironment().DropQueuedObjectPaints;
    TScopedOverride recorder(drop, [&repainted, was = drop](TDocument& doc) {
      repainted.push_back(&doc);
      if (was) was(doc);
    });

    app.Execute(cmd::PRINTDOC);
    EXPECT_EQ(watch.JobNames, std::vector<std::string>{form->windowTitle().toStdString()});
    EXPECT_NE(watch.JobNames.at(0), b);
    EXPECT_EQ(watch.MainEnabled, std::vector<bool>{false});
    EXPECT_TRUE(main.isEnabled());
    EXPECT_EQ(app.MessageNumbers().empty(), !fail);
    EXPECT_EQ(app.ActiveDocument(), printed);
    EXPECT_EQ(main.focusWidget(), static_cast<QWidget*>(&form->TextView()));
    for (TDocumentForm* f : main.Forms())
      EXPECT_NE(std::find(repainted.begin(), repainted.end(), &f->Document()), repainted.end()) << f->Document().FileName;
  }
}

// A document's font that the system lacks prints in a face of its kind, and Latin text in a
// Japanese-charset font whose stand-in has no Latin letters prints as itself, not as boxes.
TEST(EndToEnd, FontsTheSystemLacksPrintInAFaceOfTheirKind) {
  if (qmtest::CommandOutput("command -v pdftotext pdffonts").empty()) GTEST_SKIP() << "poppler-utils is not installed";
  struct TCase {
    const char* Font;
    const char* Face;
  } cases[] = {
      {"\\fcharset128 Bitstream Vera Sans", "LiberationSans"},
      {"\\fnil\\fcharset128 Bitstream Vera Sans", "LiberationSans"},
      {"\\froman Garamond", "LiberationSerif"},
      {"\\fmodern\\fprq1 Letter Gothic", "LiberationMono"},
      {"\\fswiss Univers", "LiberationSans"},
  };
  TScriptedPrinting printing;
  for (const TCase& c : cases) {
    const std::string file = printing.Dir + "/font.rtf";
    std::ofstream(file) << "{\\rtf1\\ansi{\\fonttbl{\\f0" << c.Font << ";}}\\f0 Hello world\\par}";
    printing.Files.clear();
    e2e::TAppHarness app({"-dls", "-dss", "-nsp", "-p", file});
    ASSERT_EQ(printing.Files.size(), 1u) << c.Font;
    const std::string pdf = printing.Files[0];
    EXPECT_EQ(qmtest::CommandOutput("pdftotext -q -enc UTF-8 '" + pdf + "' - | head -n 1"), "Hello world\n") << c.Font;
    const std::string fonts = qmtest::CommandOutput("pdffonts '" + pdf + "'");
    EXPECT_NE(fonts.find(std::string("+") + c.Face + "-"), std::string::npos) << c.Font << "\n" << fonts;
  }
}

}  // namespace
