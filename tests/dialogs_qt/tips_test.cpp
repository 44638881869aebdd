// The tips window over a small set of tips: stepping, the buttons they enable and the start-up box.
#include <QCheckBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include "dialogs/qt/rich_text_viewer_widget.h"
#include "dialogs/qt/tips_form.h"
#include "dialogs/tips.h"
#include "tests/support/qt_app.h"

namespace {

TEST(TipsForm, StepsThroughTheTipsAndEnablesTheirButtons) {
  qmtest::EnsureQtApp();
  // The tips text holds one tip per line. A trailing # number is split off as the tip's help
  // topic, so the first tip's text has no number and the second tip has no topic.
  TAdviseManager manager("First ^btip^b#212000\r\nSecond tip\r\n", [](uint32_t) { return 0u; });
  std::vector<int32_t> topics;
  TTipsParams params;
  params.Manager = &manager;
  params.RunCount = 0;
  params.ShowAtStartUp = true;
  params.ShowHelpTopic = [&](int32_t t) { topics.push_back(t); };
  // The ticker callback is dropped, so only the calls below step through the tips.
  params.SetTicker = [](std::function<void()>) {};
  {
    TAdviseForm form(params);
    EXPECT_EQ(form.windowTitle(), QString("Quillmar Tips"));
    EXPECT_EQ(form.Viewer()->size(), QSize(350, 192));
    EXPECT_EQ(form.Model().Current().Text, "First ^btip^b");
    EXPECT_TRUE(form.MoreButton()->isEnabled());
    EXPECT_FALSE(form.PreviousButton()->isEnabled());
    // More on the first tip passes 212000 to ShowHelpTopic, the only topic recorded.
    form.MoreButton()->click();
    form.ShowNext();
    EXPECT_EQ(form.Model().Current().Text, "Second tip");
    EXPECT_FALSE(form.MoreButton()->isEnabled());  // no help context
    EXPECT_TRUE(form.PreviousButton()->isEnabled());
    form.ShowPrevious();
    EXPECT_EQ(form.Model().Current().Text, "First ^btip^b");
    // The block destroys the form before params is checked. By then the cleared start-up box has
    // reached ShowAtStartUp.
    form.StartUpBox()->setChecked(false);
    form.reject();
  }
  EXPECT_EQ(topics, std::vector<int32_t>{212000});
  EXPECT_FALSE(params.ShowAtStartUp);
}

}  // namespace
