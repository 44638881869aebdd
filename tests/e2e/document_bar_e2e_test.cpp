// The document bar in the running main window: there with the documents when its option is on,
// along the edge it is given, with room for its buttons.
#include <QMdiArea>
#include <QToolButton>

#include <gtest/gtest.h>

#include "foundation/options.h"
#include "editor/command_ids.h"
#include "shell/document_bar.h"
#include "shell/main_form.h"
#include "tests/e2e/app_harness.h"

namespace {

constexpr uint8_t Ctrl = 4;

// The bar as the user sees it: shown, laid out with its depth, every button inside it.
void ExpectBarShown(TButtonBar& bar, int buttons, const std::string& what) {
  EXPECT_TRUE(bar.isVisible()) << what;
  const bool vertical = IsVerticalDocBar(bar.Align());
  EXPECT_EQ(vertical ? bar.width() : bar.height(), vertical ? docbar::BarWidth : docbar::BarHeight) << what;
  ASSERT_EQ(bar.GetButtonCount(), buttons) << what;
  for (int i = 0; i < buttons; ++i) {
    QToolButton* b = bar.GetButton(i);
    EXPECT_TRUE(b->isVisible()) << what << ", button " << i;
    EXPECT_TRUE(bar.rect().contains(b->geometry())) << what << ", button " << i;
    EXPECT_GT(b->width(), 0) << what << ", button " << i;
  }
}

TEST(EndToEndDocumentBar, ShowsWithTheDocumentsAlongItsEdgeWhileItsOptionIsOn) {
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  TMainForm& main = app.MainWindow();
  main.show();
  app.ProcessEvents();
  ASSERT_TRUE(main.Commands().Options().View.DocBtnBar);
  TButtonBar& bar = main.DocButtonBar();
  ExpectBarShown(bar, 1, "at start");

  app.Key('N', Ctrl);
  app.Key('N', Ctrl);
  ASSERT_EQ(app.DocumentCount(), 3);
  ExpectBarShown(bar, 3, "three documents");
  EXPECT_EQ(bar.DownIndex(), 2);
  // The bar lies below the documents' area, not over it.
  EXPECT_GE(bar.geometry().top(), main.MdiArea()->geometry().bottom()) << "below the documents";

  struct {
    int32_t Command;
    uint8_t Align;
  } edges[] = {{cmd::DocBarAlignFirst + dbaTop, dbaTop},
               {cmd::DocBarAlignFirst + dbaLeft, dbaLeft},
               {cmd::DocBarAlignFirst + dbaRight, dbaRight},
               {cmd::DocBarAlignFirst + dbaBottom, dbaBottom}};
  for (const auto& e : edges) {
    app.Execute(e.Command);
    EXPECT_EQ(bar.Align(), e.Align);
    ExpectBarShown(bar, 3, "edge " + std::to_string(e.Align));
  }

  app.Execute(cmd::DocumentBar);
  EXPECT_FALSE(bar.isVisible()) << "View > Document Bar > Visible off";
  app.Execute(cmd::DocumentBar);
  ExpectBarShown(bar, 3, "View > Document Bar > Visible on again");
}

}  // namespace
