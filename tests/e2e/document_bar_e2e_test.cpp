// The document bar in the running main window: there with the documents when its option is on,
// along the edge it is given, with room for its buttons.
#include <filesystem>
#include <fstream>

#include <QImage>
#include <QMdiArea>
#include <QToolButton>

#include <gtest/gtest.h>

#include "foundation/options.h"
#include "document/document.h"
#include "editor/clipboard_manager.h"
#include "editor/clippy_bank.h"
#include "editor/command_ids.h"
#include "shell/documents/doc_dispatcher.h"
#include "shell/main_window/document_bar.h"
#include "shell/main_window/main_form.h"
#include "shell/toolbars/toolbar_images.h"
#include "shell/toolbars/toolbar_manager.h"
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

namespace {

// The Zevara Vido's window has a button of its own while it is shown, pressed while it is the
// active window and bearing the Append-to-Zevara-Vido image.
TEST(EndToEndDocumentBar, TheZevaraVidoWindowHasItsButtonWhileItIsShown) {
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  TMainForm& main = app.MainWindow();
  main.show();
  app.ProcessEvents();
  TButtonBar& bar = main.DocButtonBar();
  ExpectBarShown(bar, 1, "at start");
  TDocument* document = app.ActiveDocument();

  app.Execute(cmd::ViewClippyBank);
  ASSERT_TRUE(main.ClippyBankVisible());
  TDocument* bank = &ClipboardManager->GetClippyBank().Document();
  ASSERT_EQ(app.ActiveDocument(), bank);
  ExpectBarShown(bar, 2, "with the Zevara Vido");
  EXPECT_EQ(bar.DocumentAt(1), bank);
  EXPECT_EQ(bar.DownIndex(), 1);
  EXPECT_TRUE(bar.GetButton(1)->isChecked());
  EXPECT_EQ(bar.GetButton(1)->text().toStdString(), main.ClippyBankForm()->windowTitle().toStdString());
  const QImage image = main.Toolbars()->GetButtonImages().GetCommandBitmap(cmd::AppendToClippyBank);
  EXPECT_EQ(bar.GetButton(1)->icon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32),
            image.convertToFormat(QImage::Format_ARGB32));

  // Each button brings its window to the front and stays the one pressed.
  bar.GetButton(0)->click();
  app.ProcessEvents();
  EXPECT_EQ(app.ActiveDocument(), document);
  EXPECT_EQ(bar.DownIndex(), 0);
  EXPECT_FALSE(bar.GetButton(1)->isChecked());
  bar.GetButton(1)->click();
  app.ProcessEvents();
  EXPECT_EQ(app.ActiveDocument(), bank);
  EXPECT_EQ(bar.DownIndex(), 1);

  // Hidden again, it has no button.
  app.Execute(cmd::ViewClippyBank);
  EXPECT_FALSE(main.ClippyBankVisible());
  ExpectBarShown(bar, 1, "the Zevara Vido hidden");
  EXPECT_EQ(bar.DocumentAt(0), document);
}

// The Zevara Vido is laid out on the pages of the default template, as a new document is.
TEST(EndToEndDocumentBar, TheZevaraVidoTakesThePageOfTheDefaultTemplate) {
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  const std::string folder = app.MainWindow().Dispatcher().GetTemplatesFolder();
  ASSERT_FALSE(folder.empty());
  std::filesystem::create_directories(folder);
  // The user's own default template for the test's length; the one before it comes back after.
  struct TOwnTemplate {
    std::string Name, Before;
    bool Existed;
    explicit TOwnTemplate(std::string name) : Name(std::move(name)), Existed(std::filesystem::exists(Name)) {
      if (Existed) std::getline(std::ifstream(Name, std::ios::binary), Before, '\0');
    }
    ~TOwnTemplate() {
      if (Existed) std::ofstream(Name, std::ios::binary | std::ios::trunc) << Before;
      else std::filesystem::remove(Name);
    }
  } normal(folder + "Normal.rtf");
  // A4 with wide margins: unlike the pages a document has of its own.
  std::ofstream(normal.Name, std::ios::binary | std::ios::trunc)
      << "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\paperw11906\\paperh16838\\margl2268\\margr1134"
         "\\margt1701\\margb1417\\f0 x\\par}";
  ASSERT_FALSE(ClipboardManager->HasClippyBank());
  app.Execute(cmd::ViewClippyBank);
  const TPageParams& page = ClipboardManager->GetClippyBank().Document().GetPageParams();
  EXPECT_EQ(page.PaperWidth, 11906);
  EXPECT_EQ(page.PaperHeight, 16838);
  EXPECT_EQ(page.MarginLeft, 2268);
  EXPECT_EQ(page.MarginRight, 1134);
  EXPECT_EQ(page.MarginTop, 1701);
  EXPECT_EQ(page.MarginBottom, 1417);
}

}  // namespace
