// The ruler of a document window in the running program: it shows the caret's paragraph, the
// page and the tab stops as they change, the View menu shows and hides it at once, and a double
// click on a tab stop asks the command system for the tabs dialog at that stop.
#include <algorithm>

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPalette>

#include <gtest/gtest.h>

#include "platform/qt/view_host_qt.h"
#include "foundation/colors.h"
#include "foundation/measurements.h"
#include "foundation/services.h"
#include "document/document.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "document/tabs.h"
#include "document/value_not_set.h"
#include "editor/command_ids.h"
#include "editor/qt/document_form.h"
#include "editor/qt/ruler_widget.h"
#include "dialogs/edit_tabs.h"
#include "dialogs/page_format.h"
#include "dialogs/par_format.h"
#include "shell/dialog_table.h"
#include "shell/main_form.h"
#include "tests/e2e/app_harness.h"
#include "tests/e2e/page_format_typing.h"

namespace {

TEST(EndToEndRuler, DoubleClickingATabStopOpensTheTabsDialogAtThatStop) {
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  TDocument* doc = app.ActiveDocument();
  ASSERT_NE(doc, nullptr);
  TStraightEdge* ruler = nullptr;
  for (TDocumentForm* form : app.MainWindow().Forms())
    if (&form->Document() == doc) ruler = form->StraightEdge();
  ASSERT_NE(ruler, nullptr);
  ASSERT_TRUE(ruler->isVisible());

  TTabTable table;
  table.AddStop(MakeTabStop(1440, tabLeft, tldNone));
  table.AddStop(MakeTabStop(2880, tabRight, tldNone));
  TFormatTabsParams params;
  params.DefaultTabInterval = doc->GetTabManager().GetDefaultTabInterval();
  params.TabTable = doc->GetTabManager().InternTable(table);
  doc->GetSelectedParagraphs(params.Range);
  doc->ExecuteOperation(okFormatTabs, params);
  ruler->UpdateFromDocument();

  std::vector<int32_t> asked;
  TScopedOverride<TDialogEntry> tabs(DialogEntry<dlg::TEditTabs>(), [&](TDialogRequest& request) {
    asked.push_back(request.As<dlg::TEditTabs>().SelectIndex);
    return false;
  });
  const TRulerGeometry g = ruler->Model().Geometry();
  const auto doubleClick = [&](int32_t x, int32_t y) {
    QMouseEvent e(QEvent::MouseButtonDblClick, QPointF(x, y), ruler->mapToGlobal(QPointF(x, y)), Qt::LeftButton,
                  Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(ruler, &e);
  };
  // The right stop's marker stands left of its stop point.
  doubleClick(g.TextStart + g.Px(2880) - 2, g.BandBottom - 2);
  doubleClick(g.TextStart + g.Px(2160), g.BandBottom + 3);
  EXPECT_EQ(asked, (std::vector<int32_t>{1, ValueNotSet}));
  EXPECT_EQ(doc->GetTabManager().GetTable(doc->CurrentParFormat[paTabTable]), table) << "a cancelled dialog changes nothing";
}

}  // namespace

namespace {

constexpr uint8_t Ctrl = 4;
constexpr int VkReturn = 0x0D, VkHome = 0x24, VkEnd = 0x23;

TStraightEdge* RulerOf(e2e::TAppHarness& app, TDocumentForm** formOut = nullptr) {
  for (TDocumentForm* form : app.MainWindow().Forms())
    if (&form->Document() == app.ActiveDocument()) {
      if (formOut) *formOut = form;
      return form->StraightEdge();
    }
  return nullptr;
}

// Typed into an edit of the page dialog as the user would: the length in the user's unit.
using e2e::TypeTwips;

TEST(EndToEndRuler, FollowsTheCaretsParagraphThePageAndTheTabStops) {
  TScopedOverride<TPageFormatDialogServices> pageDialog{PageFormatDialogServices(), TPageFormatDialogServices{}};
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  app.MainWindow().show();
  TDocument* doc = app.ActiveDocument();
  ASSERT_NE(doc, nullptr);
  TStraightEdge* ruler = RulerOf(app);
  ASSERT_NE(ruler, nullptr);
  // Two paragraphs, the second indented through Format > Paragraph.
  app.TypeKeys("first");
  app.Key(VkReturn);
  app.TypeKeys("second");
  app.ParFormatUser = [](TParFormatModel& m) {
    m.SetEditText(TParControl::LeftIndent, "2");
    m.SetEditText(TParControl::RightIndent, "1");
    return m.Confirm();
  };
  app.Execute(cmd::PARFORMAT);
  const TParFormatAttrs indented = doc->GetParagraph(1)->Format;
  ASSERT_GT(indented[paLeftIndent], 0);
  ASSERT_GT(indented[paRightIndent], 0);
  const auto shown = [&] { return ruler->Model().Snapshot(); };
  EXPECT_EQ(shown().Left(), indented[paLeftIndent]) << "after Format > Paragraph";

  struct {
    const char* What;
    int Key;
    int32_t Left, Right;
  } moves[] = {
      {"Ctrl+Home", VkHome, 0, 0},
      {"Ctrl+End", VkEnd, indented[paLeftIndent], indented[paRightIndent]},
      {"Ctrl+Home again", VkHome, 0, 0},
  };
  for (const auto& m : moves) {
    app.Key(m.Key, Ctrl);
    EXPECT_EQ(shown().Left(), m.Left) << m.What;
    EXPECT_EQ(shown().Right(), m.Right) << m.What;
  }

  // Page Settings: the ruler's paper and margins are the new ones at once.
  PageFormatDialogServices().Show = [](TPageFormatModel& m, int&) {
    m.ChooseSize(0);  // Letter
    TypeTwips(m, TPageFormatModel::eLeft, 2880);
    TypeTwips(m, TPageFormatModel::eRight, 720);
    return true;
  };
  app.Execute(cmd::PAGESETTINGS);
  ASSERT_EQ(doc->GetPageParams().MarginLeft, 2880);
  EXPECT_EQ(shown().Page.MarginLeft, 2880);
  EXPECT_EQ(shown().Page.MarginRight, 720);
  EXPECT_EQ(shown().Page.PaperWidth, doc->GetPageParams().PaperWidth);
  const TRulerGeometry g = ruler->Model().Geometry();
  EXPECT_EQ(g.TextStart - g.PageLeft, g.Px(2880));

  // Format > Tabs: the stop stands on the ruler.
  app.TabPositionUser = [](TTabPositionModel& m) {
    m.SetText("5");
    return m.Confirm();
  };
  app.EditTabsUser = [](TEditTabsModel& m) {
    m.Add();
    return m.Confirm();
  };
  app.Execute(cmd::TABS);
  const int32_t table = doc->GetParagraph(0)->Format[paTabTable];
  ASSERT_GE(table, 0);
  ASSERT_EQ(doc->GetTabManager().GetTable(table).GetCount(), 1);
  EXPECT_EQ(shown().Tabs, doc->GetTabManager().GetTable(table));
  // And goes with the undo.
  app.Execute(cmd::UNDO);
  EXPECT_EQ(shown().Tabs.GetCount(), 0);
}

TEST(EndToEndRuler, TheViewMenusRulerAndMarginBordersTakeEffectInTheOpenWindow) {
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  app.MainWindow().show();
  app.ProcessEvents();
  TDocumentForm* form = nullptr;
  TStraightEdge* ruler = RulerOf(app, &form);
  ASSERT_TRUE(ruler && form);
  ASSERT_TRUE(ruler->isVisible());
  const int textTop = form->TextView().geometry().top();
  EXPECT_GE(textTop, ruler->geometry().bottom());

  app.Execute(cmd::RULER);
  EXPECT_FALSE(ruler->isVisible());
  EXPECT_LT(form->TextView().geometry().top(), textTop) << "the text takes the ruler's place";
  app.Execute(cmd::RULER);
  EXPECT_TRUE(ruler->isVisible());
  EXPECT_EQ(form->TextView().geometry().top(), textTop);

  // The borders go from the page on the screen and come back.
  const QImage withBorders = form->TextView().grab().toImage();
  app.Execute(cmd::PAGEMARGINBORDERS);
  const QImage without = form->TextView().grab().toImage();
  EXPECT_NE(without, withBorders);
  app.Execute(cmd::PAGEMARGINBORDERS);
  EXPECT_EQ(form->TextView().grab().toImage(), withBorders);
}

}  // namespace

namespace {

// Under a dark colour scheme the scale's numbers take the scheme's text colour: nothing in the
// band is darker than the band itself.
TEST(EndToEndRuler, TheNumbersFollowADarkPalette) {
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  app.MainWindow().show();
  TStraightEdge* ruler = RulerOf(app);
  ASSERT_NE(ruler, nullptr);
  const QPalette before = QApplication::palette();
  QPalette dark = before;
  for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    dark.setColor(group, QPalette::Base, QColor(48, 48, 48));
    dark.setColor(group, QPalette::Button, QColor(56, 56, 56));
    dark.setColor(group, QPalette::Dark, QColor(40, 40, 40));
    dark.setColor(group, QPalette::Text, QColor(224, 224, 224));
    dark.setColor(group, QPalette::WindowText, QColor(224, 224, 224));
  }
  QApplication::setPalette(dark);
  ASSERT_NE(ColorManager, nullptr);
  ColorManager->UpdatePalette();
  const QImage picture = ruler->grab().toImage();
  QApplication::setPalette(before);
  ColorManager->UpdatePalette();
  const TRulerGeometry g = ruler->Model().Geometry();
  int darkest = 255;
  for (int y = g.BandTop; y < g.BandBottom; ++y)
    for (int x = std::max(g.PageLeft, 24); x < std::min(g.PageRight, picture.width()); ++x)
      darkest = std::min(darkest, QColor(picture.pixel(x, y)).value());
  EXPECT_GE(darkest, 40) << "a number drawn dark on the dark band";
}

}  // namespace
