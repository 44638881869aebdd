// The ruler of a document window in the running program: it shows the caret's paragraph, the
// page and the tab stops as they change, the View menu shows and hides it at once, and a double
// click on a tab stop asks the command system for the tabs dialog at that stop.
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPalette>
#include <QToolTip>

#include <gtest/gtest.h>

#include "platform/qt/view_host_qt.h"
#include "foundation/colors.h"
#include "foundation/dialog_controls.h"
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
#include "shell/dialog_adapters/dialog_table.h"
#include "shell/main_window/main_form.h"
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
  app.Execute(cmd::ParFormat);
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
  app.Execute(cmd::PageSettings);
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
  app.Execute(cmd::Tabs);
  const int32_t table = doc->GetParagraph(0)->Format[paTabTable];
  ASSERT_GE(table, 0);
  ASSERT_EQ(doc->GetTabManager().GetTable(table).GetCount(), 1);
  EXPECT_EQ(shown().Tabs, doc->GetTabManager().GetTable(table));
  // And goes with the undo.
  app.Execute(cmd::Undo);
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

  app.Execute(cmd::Ruler);
  EXPECT_FALSE(ruler->isVisible());
  EXPECT_LT(form->TextView().geometry().top(), textTop) << "the text takes the ruler's place";
  app.Execute(cmd::Ruler);
  EXPECT_TRUE(ruler->isVisible());
  EXPECT_EQ(form->TextView().geometry().top(), textTop);

  // The borders go from the page on the screen and come back.
  const QImage withBorders = form->TextView().grab().toImage();
  app.Execute(cmd::PageMarginBorders);
  const QImage without = form->TextView().grab().toImage();
  EXPECT_NE(without, withBorders);
  app.Execute(cmd::PageMarginBorders);
  EXPECT_EQ(form->TextView().grab().toImage(), withBorders);
}

// Print preview has a view of its own: by default no horizontal scroll bar and the magnifying
// glass, and what the user hides there stays hidden there, not in the normal view.
TEST(EndToEndRuler, PrintPreviewKeepsItsOwnViewFlagsAndMouseTool) {
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  app.MainWindow().show();
  app.ProcessEvents();
  TDocumentForm* form = nullptr;
  TStraightEdge* ruler = RulerOf(app, &form);
  ASSERT_TRUE(ruler && form);
  ASSERT_TRUE(ruler->isVisible());
  ASSERT_TRUE(form->Controls.HorBarShown);
  ASSERT_EQ(app.Commands().MouseTool, mtNone);
  constexpr int VkF2 = 0x71;
  const auto togglePreview = [&] {
    app.Key(VkF2, Ctrl);
    app.ProcessEvents();
  };

  togglePreview();
  ASSERT_TRUE(app.ActiveDocument()->InPreviewMode());
  EXPECT_FALSE(form->Controls.HorBarShown);
  EXPECT_TRUE(ruler->isVisible());
  EXPECT_EQ(app.Commands().MouseTool, mtMagnifyingGlass);
  app.Execute(cmd::Ruler);
  EXPECT_FALSE(ruler->isVisible());

  togglePreview();
  ASSERT_FALSE(app.ActiveDocument()->InPreviewMode());
  EXPECT_TRUE(form->Controls.HorBarShown);
  EXPECT_TRUE(ruler->isVisible()) << "the ruler hidden in preview is the preview's";
  EXPECT_EQ(app.Commands().MouseTool, mtNone);

  // The hand chosen in the normal view comes back after the preview's glass.
  app.Execute(cmd::EasyHand);
  togglePreview();
  EXPECT_FALSE(ruler->isVisible());
  EXPECT_EQ(app.Commands().MouseTool, mtMagnifyingGlass);
  togglePreview();
  EXPECT_EQ(app.Commands().MouseTool, mtEasyHand);
  EXPECT_TRUE(ruler->isVisible());
  EXPECT_FALSE(OptionsHolder->PreviewFlags.Ruler);
  EXPECT_TRUE(OptionsHolder->ViewFlags.Ruler);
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

namespace {

// Over the text band the ruler shows where a click would add a stop, in the selector's kind and
// the new stop's colour, with its hint; over a stop, while the button is held and once the mouse
// has left it shows none; the margins' edges take the sizing cursor.
TEST(EndToEndRuler, HoveringShowsWhereAClickWouldAddAStop) {
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  app.MainWindow().show();
  app.ProcessEvents();
  TDocument* doc = app.ActiveDocument();
  TStraightEdge* ruler = RulerOf(app);
  ASSERT_TRUE(doc && ruler && ruler->isVisible());
  TTabTable table;
  table.AddStop(MakeTabStop(1440, tabLeft, tldNone));
  TFormatTabsParams params;
  params.DefaultTabInterval = doc->GetTabManager().GetDefaultTabInterval();
  params.TabTable = doc->GetTabManager().InternTable(table);
  doc->GetSelectedParagraphs(params.Range);
  doc->ExecuteOperation(okFormatTabs, params);
  ruler->UpdateFromDocument();
  const uint8_t kindBefore = TRulerModel::CurrentTabKind;
  TRulerModel::CurrentTabKind = tabLeft;

  const TRulerGeometry g = ruler->Model().Geometry();
  const int band = (g.BandTop + g.BandBottom) / 2;
  const auto send = [&](QEvent::Type type, int x, int y, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent e(type, QPointF(x, y), ruler->mapToGlobal(QPointF(x, y)), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(ruler, &e);
  };
  const auto move = [&](int x, int y, Qt::MouseButtons held = Qt::NoButton) {
    send(QEvent::MouseMove, x, y, Qt::NoButton, held);
  };
  const QColor newStop = [] {
    const TColor c = ColorManager->GetCurrentPalette()[ceRulerNewTabPosition];
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
  }();
  const auto painted = [&](int x, int y) { return QColor(ruler->grab().toImage().pixel(x, y)); };

  const int x = g.TextStart + g.Px(2880);
  move(x, band);
  ASSERT_TRUE(ruler->Model().Preview().has_value());
  // At the nearest place the grid of the unit has (half a subdivision at most away).
  const int32_t at = *ruler->Model().Preview();
  EXPECT_LE(std::abs(at - 2880), 180) << at;
  EXPECT_EQ(ruler->cursor().shape(), Qt::ArrowCursor);
  // A left stop: its post at the stop, its foot to the right.
  const int px = g.TextStart + g.Px(at);
  EXPECT_EQ(painted(px, g.BandBottom - 4), newStop);
  EXPECT_NE(painted(px - 2, g.BandBottom - 1), newStop);
  QHelpEvent help(QEvent::ToolTip, QPoint(x, band), ruler->mapToGlobal(QPoint(x, band)));
  QCoreApplication::sendEvent(ruler, &help);
  const std::string hint = QToolTip::text().toStdString();
  // The place in the user's unit, its suffix said once.
  ASSERT_NE(MeasurementsManager, nullptr);
  const std::string suffix = MeasurementsManager->GetUnitSuffix();
  ASSERT_FALSE(suffix.empty());
  EXPECT_EQ(hint.rfind("Add new tab position: ", 0), 0u) << hint;
  EXPECT_EQ(hint.find(suffix), hint.size() - suffix.size()) << hint;
  EXPECT_EQ(hint, ruler->HintAt({x, band}));
  QToolTip::hideText();
  // So does the hint of the stop, as every hint that gives a value.
  const std::string stopHint = ruler->HintAt({g.TextStart + g.Px(1440) + 1, g.BandBottom - 2});
  EXPECT_EQ(stopHint.rfind("Tab position (", 0), 0u) << stopHint;
  EXPECT_EQ(stopHint.find(suffix), stopHint.size() - suffix.size() - 1) << stopHint;

  struct {
    const char* What;
    int X, Y;
    Qt::MouseButtons Held;
    Qt::CursorShape Cursor;
  } noPreview[] = {
      {"over the stop", g.TextStart + g.Px(1440) + 1, g.BandBottom - 2, Qt::NoButton, Qt::ArrowCursor},
      {"on the left margin's edge", g.TextStart - 2, band, Qt::NoButton, Qt::SizeHorCursor},
      {"on the right margin's edge", g.TextEnd + 1, band, Qt::NoButton, Qt::SizeHorCursor},
      {"with the button held", x, band, Qt::LeftButton, Qt::ArrowCursor},
  };
  for (const auto& c : noPreview) {
    move(x, band);
    ASSERT_TRUE(ruler->Model().Preview().has_value()) << c.What;
    move(c.X, c.Y, c.Held);
    EXPECT_FALSE(ruler->Model().Preview().has_value()) << c.What;
    EXPECT_NE(painted(px, g.BandBottom - 4), newStop) << c.What;
    if (c.Held == Qt::NoButton) {
      EXPECT_EQ(ruler->cursor().shape(), c.Cursor) << c.What;
    }
  }

  // The selector's next kind, a centre stop, stands on both sides of its place.
  send(QEvent::MouseButtonPress, 10, 10, Qt::LeftButton, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, 10, 10, Qt::LeftButton, Qt::NoButton);
  ASSERT_EQ(TRulerModel::CurrentTabKind, tabCenter);
  move(x, band);
  EXPECT_EQ(painted(px - 2, g.BandBottom - 1), newStop);

  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(ruler, &leave);
  EXPECT_FALSE(ruler->Model().Preview().has_value());
  EXPECT_NE(painted(px, g.BandBottom - 4), newStop);
  TRulerModel::CurrentTabKind = kindBefore;
}

// The ruler's hints write a length with the locale's decimal separator, as the dialogs do.
TEST(EndToEndRuler, HintsWriteLengthsWithTheLocalesDecimalSeparator) {
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  app.MainWindow().show();
  app.ProcessEvents();
  TDocument* doc = app.ActiveDocument();
  TStraightEdge* ruler = RulerOf(app);
  ASSERT_TRUE(doc && ruler && MeasurementsManager);
  // A place that no unit shows as a whole number.
  constexpr int32_t Stop = 1010;
  TTabTable table;
  table.AddStop(MakeTabStop(Stop, tabLeft, tldNone));
  TFormatTabsParams params;
  params.DefaultTabInterval = doc->GetTabManager().GetDefaultTabInterval();
  params.TabTable = doc->GetTabManager().InternTable(table);
  doc->GetSelectedParagraphs(params.Range);
  doc->ExecuteOperation(okFormatTabs, params);
  ruler->UpdateFromDocument();
  const TRulerGeometry g = ruler->Model().Geometry();
  const std::string suffix = MeasurementsManager->GetUnitSuffix();
  for (const char separator : {',', '.'}) {
    SCOPED_TRACE(separator);
    TScopedOverride<std::function<char()>> locale(DialogControlsServices().DecimalSeparator,
                                                  [separator] { return separator; });
    std::string number = MeasurementsManager->FormatTwips(Stop, separator);
    number.resize(number.size() - suffix.size());
    ASSERT_NE(number.find(separator), std::string::npos) << number;
    const std::string hint = ruler->HintAt({g.TextStart + g.Px(Stop) + 1, g.BandBottom - 2});
    EXPECT_NE(hint.find(number), std::string::npos) << hint;
  }
}

}  // namespace
