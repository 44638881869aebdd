// Document windows in the running program: where they open and how big, and the keys and small
// windows around them.
#include <gtest/gtest.h>

#include <QMdiArea>
#include <filesystem>
#include <fstream>

#include "document/document.h"
#include "editor/document_form.h"
#include "foundation/options.h"
#include "shell/command_ids.h"
#include "shell/main_form.h"
#include "tests/e2e/app_harness.h"
#include "tests/support/test_env.h"

namespace {

QMdiArea& AreaOf(TMainForm& main) { return *main.findChild<QMdiArea*>(); }

// A restored window lies wholly inside the work area, and is not a sliver of it.
void ExpectFitsTheArea(TDocumentForm& form, QMdiArea& area, const std::string& name) {
  const QSize room = area.viewport()->size();
  const QRect r = form.geometry();
  EXPECT_GE(r.left(), 0) << name;
  EXPECT_GE(r.top(), 0) << name;
  EXPECT_LE(r.right(), room.width() - 1) << name << ": " << r.width() << " wide in " << room.width();
  EXPECT_LE(r.bottom(), room.height() - 1) << name << ": " << r.height() << " high in " << room.height();
  EXPECT_GT(r.width(), room.width() / 2) << name;
  EXPECT_GT(r.height(), room.height() / 2) << name;
}

TEST(DocumentWindowsEndToEnd, WindowsOpenedAtStartUpAndLaterFitTheWorkArea) {
  const std::filesystem::path folder = qmtest::MakeTempSubdir("e2e-window-sizes");
  const std::string file = (folder / "letter.txt").string();
  std::ofstream(file, std::ios::binary) << "Dear reader";
  struct TCase {
    const char* Name;
    std::vector<std::string> Args;
  };
  const TCase cases[] = {
      {"a new document at start-up", {"-dls", "-dss", "-nsp"}},
      {"a file opened at start-up", {"-dls", "-dss", "-nsp", file}},
  };
  for (const TCase& c : cases) {
    e2e::TAppHarness app(c.Args);
    TMainForm& main = app.MainWindow();
    ASSERT_EQ(app.DocumentCount(), 1) << c.Name;
    TDocumentForm& first = *main.Forms()[0];
    // The options start the first window maximised; restored, it has the size it was placed with.
    EXPECT_TRUE(first.isMaximized()) << c.Name;
    first.showNormal();
    app.ProcessEvents();
    ExpectFitsTheArea(first, AreaOf(main), c.Name);
    app.Execute(cmd::NEWDOC);
    ASSERT_EQ(app.DocumentCount(), 2) << c.Name;
    ExpectFitsTheArea(*main.Forms()[1], AreaOf(main), std::string(c.Name) + ", then a new one");
  }
}

TEST(DocumentWindowsEndToEnd, TheFirstWindowStartsAsTheLastClosedOneWas) {
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  TMainForm& main = app.MainWindow();
  ASSERT_EQ(app.DocumentCount(), 1);
  main.Forms()[0]->showNormal();
  app.Execute(cmd::CLOSEDOC);
  ASSERT_EQ(app.DocumentCount(), 0);
  EXPECT_FALSE(OptionsHolder->Options.NewDoc.Maximize);

  app.Execute(cmd::NEWDOC);
  ASSERT_EQ(app.DocumentCount(), 1);
  EXPECT_FALSE(main.Forms()[0]->isMaximized());
  ExpectFitsTheArea(*main.Forms()[0], AreaOf(main), "restored");
  main.Forms()[0]->showMaximized();
  app.Execute(cmd::CLOSEDOC);
  EXPECT_TRUE(OptionsHolder->Options.NewDoc.Maximize);
  app.Execute(cmd::NEWDOC);
  ASSERT_EQ(app.DocumentCount(), 1);
  EXPECT_TRUE(main.Forms()[0]->isMaximized());
}

}  // namespace
