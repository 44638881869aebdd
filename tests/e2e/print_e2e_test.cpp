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

}  // namespace
