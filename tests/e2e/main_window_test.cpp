// The program with two documents: the document bar switches between them, and closing the
// program asks about the modified one.
#include <gtest/gtest.h>

#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "document/document.h"
#include "shell/main_form.h"
#include "tests/e2e/app_harness.h"
#include "tests/support/test_env.h"

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(EndToEnd, TwoDocumentsSwitchedByTheDocumentBarAndClosingAsksAboutTheModifiedOne) {
  const std::filesystem::path folder = qmtest::MakeTempSubdir("e2e-main-window");
  const std::string first = (folder / "first.txt").string(), second = (folder / "second.txt").string();
  std::ofstream(first, std::ios::binary) << "alpha";
  std::ofstream(second, std::ios::binary) << "beta";
  e2e::TAppHarness app({"-dls", "-dss", "-nsp", first, second});
  ASSERT_EQ(app.DocumentCount(), 2);
  TMainForm& main = app.MainWindow();
  EXPECT_EQ(app.DocumentText(), "beta");

  TDocumentBar& bar = main.DocumentBar();
  ASSERT_EQ(bar.ButtonCount(), 2);
  EXPECT_TRUE(bar.Button(1)->isChecked());
  bar.Button(0)->click();
  app.ProcessEvents();
  EXPECT_EQ(app.DocumentText(), "alpha");
  EXPECT_TRUE(bar.Button(0)->isChecked());
  EXPECT_EQ(main.StatusBar().PanelText(0), "Page 1 (1)");

  app.SetCaret(0, 0);
  app.TypeText("Go ");
  EXPECT_EQ(app.DocumentText(), "Go alpha");
  EXPECT_EQ(main.StatusBar().PanelText(2), "Modified");

  // Cancel keeps the program and the edit.
  app.Boxes.Answers = {TMsgAnswer::Cancel};
  EXPECT_FALSE(main.close());
  ASSERT_EQ(app.Messages().size(), 1u);
  EXPECT_NE(app.Messages()[0].find("first.txt"), std::string::npos) << app.Messages()[0];
  EXPECT_TRUE(main.isVisible());
  EXPECT_EQ(app.DocumentText(), "Go alpha");

  // No closes the program and leaves the file as it was; the unmodified one is not asked about.
  app.Boxes.Answers = {TMsgAnswer::No};
  EXPECT_TRUE(main.close());
  EXPECT_EQ(app.Messages().size(), 2u);
  EXPECT_FALSE(main.isVisible());
  EXPECT_EQ(ReadAll(first), "alpha");
  EXPECT_EQ(ReadAll(second), "beta");
}

TEST(EndToEnd, ClosingTheProgramSavesTheModifiedDocumentWhenTheAnswerIsYes) {
  const std::filesystem::path folder = qmtest::MakeTempSubdir("e2e-main-window-save");
  const std::string first = (folder / "first.txt").string(), second = (folder / "second.txt").string();
  std::ofstream(first, std::ios::binary) << "alpha";
  std::ofstream(second, std::ios::binary) << "beta";
  e2e::TAppHarness app({"-dls", "-dss", "-nsp", first, second});
  ASSERT_EQ(app.DocumentCount(), 2);
  TMainForm& main = app.MainWindow();
  main.DocumentBar().Button(0)->click();
  app.ProcessEvents();
  app.SetCaret(0, 0);
  app.TypeText("Go ");
  // Yes to saving, and to any question about the plain-text format.
  app.Boxes.Answers = {TMsgAnswer::Yes, TMsgAnswer::Yes, TMsgAnswer::Yes};
  EXPECT_TRUE(main.close());
  EXPECT_FALSE(main.isVisible());
  EXPECT_EQ(ReadAll(first).substr(0, 8), "Go alpha");
  EXPECT_EQ(ReadAll(second), "beta");
}

}  // namespace
