// The ruler of a document window in the running program: a double click on a tab stop asks the
// command system for the tabs dialog at that stop.
#include <QCoreApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include "foundation/services.h"
#include "document/document.h"
#include "document/operations.h"
#include "document/tabs.h"
#include "document/value_not_set.h"
#include "editor/document_form.h"
#include "editor/ruler_widget.h"
#include "shell/dialog_table.h"
#include "shell/main_form.h"
#include "tests/e2e/app_harness.h"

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
    asked.push_back(request.Value);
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
