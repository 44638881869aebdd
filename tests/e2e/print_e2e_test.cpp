// Printing from the command line and by the print command, into PDF files.
#include <fstream>

#include <QFile>

#include <gtest/gtest.h>

#include "editor/command_ids.h"
#include "editor/print_dialog.h"
#include "editor/printing.h"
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
