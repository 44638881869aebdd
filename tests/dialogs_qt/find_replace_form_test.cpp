// The find and replace window runs what its boxes say (the model's tests: tests/dialogs/).
#include <QComboBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include "dialogs/qt/find_replace_form.h"
#include "tests/dialogs/find_replace_fixture.h"
#include "tests/support/qt_app.h"

namespace {

TEST_F(FindReplaceTest, TheWindowRunsWhatItsBoxesSay) {
  qmtest::EnsureQtApp();
  FillPars({"cat concat cat{P}"});
  TFindReplaceForm form;
  form.Model().Hooks.ActiveDocument = [this] { return Doc.get(); };
  form.ShowPage(TFindReplacePage::Replace, nullptr);
  EXPECT_TRUE(form.ReplaceAllButton()->isVisible());
  form.FindBox()->setEditText("cat");
  form.ReplaceBox()->setEditText("dog");
  form.ReplaceAllButton()->click();
  EXPECT_EQ(Plain(0), "dog condog dog\x02");
  EXPECT_EQ(Messages, std::vector<int32_t>{2640});
  EXPECT_EQ(form.FindBox()->count(), 1);  // the text went into the history
  form.ShowPage(TFindReplacePage::Find, nullptr);
  EXPECT_FALSE(form.ReplaceAllButton()->isVisible());
  form.hide();
}

}  // namespace
