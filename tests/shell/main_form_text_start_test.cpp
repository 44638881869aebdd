// Where a document opened in the main window starts: at its text, in a window too small to show
// the page's margins, once the window has its size (at once, or when start-up is done).
#include <gtest/gtest.h>

#include "document/view.h"
#include "editor/qt/document_form.h"
#include "tests/shell/main_form_rig.h"

namespace {

TDocumentView& WindowView(TMainFormRig& rig, TDocument& doc) {
  for (TDocumentForm* form : rig.Form->Forms())
    if (&form->Document() == &doc) return form->View();
  throw std::logic_error("no window");
}

// The first line's start lies in the window.
void ExpectTextStartShown(TDocumentView& view, const char* what) {
  const TPageParams& pp = view.Document().GetPageParams();
  const TRect page = view.GetPageRect(0);
  const int32_t x = page.Left + pp.ZoomedMarginLeft, y = page.Top + pp.ZoomedMarginTop;
  EXPECT_GE(x, view.ScrollPos.X) << what;
  EXPECT_LT(x, view.ScrollPos.X + view.ClientWidth()) << what;
  EXPECT_GE(y, view.ScrollPos.Y) << what;
  EXPECT_LT(y, view.ScrollPos.Y + view.ClientHeight()) << what;
}

TEST(MainFormTextStart, AnOpenedDocumentShowsItsTextAtOnceOrWhenStartUpIsDone) {
  TMainFormRig rig;
  TMainForm& form = *rig.Form;
  form.resize(420, 360);
  form.show();
  rig.ProcessEvents();

  TDocument* running = rig.Open("running.txt");
  ASSERT_NE(running, nullptr);
  TDocumentView& runningView = WindowView(rig, *running);
  ASSERT_LT(runningView.ClientWidth(), runningView.Document().GetPageParams().ZoomedPaperWidth)
      << "the window must be narrower than the page";
  EXPECT_GT(runningView.ScrollPos.X, 0);
  ExpectTextStartShown(runningView, "opened while running");

  // While starting, windows wait: the main window may still change its size.
  form.SetState(mfsStarting, true);
  TDocument* first = rig.Open("first.txt");
  TDocument* second = rig.Open("second.txt");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(WindowView(rig, *first).ScrollPos, (TPoint{0, 0}));
  EXPECT_EQ(WindowView(rig, *second).ScrollPos, (TPoint{0, 0}));
  form.StartupDone();
  ExpectTextStartShown(WindowView(rig, *first), "opened while starting");
  ExpectTextStartShown(WindowView(rig, *second), "opened last while starting");
}

}  // namespace
