// The rich text viewer's layout with a fixed-width measure (7 pixels a character, 9 in bold), its
// runs and its flashing.
#include <string>

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "dialogs/qt/rich_text_viewer_widget.h"
#include "dialogs/rich_text_viewer.h"
#include "tests/support/qt_app.h"

namespace {

// Widths are 7 per byte, or 9 per byte in bold, so every width in the cases below can be worked
// out by hand.
class TFixedMeasure : public IRichMeasure {
 public:
  int32_t TextWidth(std::string_view text, const TRichFormatState& state) override {
    return int32_t(text.size()) * (state.Bold ? 9 : 7);
  }
};

// Each line's visible text, runs joined, with "*" around bold runs.
std::vector<std::string> Shown(std::string_view text, int width) {
  TFixedMeasure measure;
  std::vector<std::string> out;
  for (const TMessageLine& line : LayoutRichText(text, width, measure)) {
    std::string s;
    for (const TRichRun& run : LineRuns(text, line)) {
      // Runs made only of codes have empty text; skipping them keeps stray "**" out of the result.
      if (run.Text.empty()) continue;
      s += run.State.Bold ? "*" + std::string(run.Text) + "*" : std::string(run.Text);
    }
    out.push_back(s);
  }
  return out;
}

// At width 60, "one two " takes 8 x 7 = 56 and adding "three" would reach 91, so "three" wraps. At
// 56, "abcdefgh" fills the line exactly; the ", " after it stays on that line, while a word moves
// down. A zero width still yields one line holding the text.
TEST(RichTextLayout, WrapsRunsAndObeysTheCodes) {
  using V = std::vector<std::string>;
  struct TCase {
    const char* Name;
    std::string Text;
    int Width;
    V Lines;
  };
  const TCase cases[] = {
      {"bold word and a line end", "^bHello^b world^p rest", 200, V{"*Hello* world", " rest"}},
      {"wraps before the run that does not fit", "one two three", 60, V{"one two ", "three"}},
      {"a word wider than the line stands alone", "a verylongwordindeed b", 70, V{"a ", "verylongwordindeed ", "b"}},
      {"unknown code shows nothing", "a^xb", 200, V{"ab"}},
      {"lone caret at the end ends the text", "ab^", 200, V{"ab"}},
      {"only a caret", "^", 200, V{""}},
      {"reset to the default state", "^b^iA^dB", 200, V{"*A*B"}},
      {"empty lines from line ends", "^p^px", 200, V{"", "", "x"}},
      {"a separator stays on the full line", "abcdefgh^d, x", 56, V{"abcdefgh, ", "x"}},
      {"a word does not", "abcdefgh^dab x", 56, V{"abcdefgh", "ab x"}},
      {"a line end right after the separator", "abcdefgh^d,^py", 56, V{"abcdefgh,", "y"}},
      {"nothing fits at all", "abc", 0, V{"abc"}},
  };
  for (const TCase& c : cases) EXPECT_EQ(Shown(c.Text, c.Width), c.Lines) << c.Name;
}

TEST(RichTextLayout, LinesKeepTheirStartStateAndFlashMark) {
  TFixedMeasure measure;
  const std::string text = "^R^fred flash^f^p^Bblue";
  const auto lines = LayoutRichText(text, 500, measure);
  ASSERT_EQ(lines.size(), 2u);
  // Only the line holding the ^f codes is marked as flashing.
  EXPECT_TRUE(lines[0].HasFlashing);
  EXPECT_FALSE(lines[1].HasFlashing);
  // The second line starts red because ^R was set before the line end, yet its only run is blue
  // because ^B comes first on it.
  EXPECT_EQ(lines[1].StartState.Color, TRichColor::Red);
  const auto runs = LineRuns(text, lines[1]);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].State.Color, TRichColor::Blue);
  EXPECT_EQ(RichColorRgb(TRichColor::Green), 0x008000u);
  // The lines cover the text exactly, in order.
  EXPECT_EQ(lines[0].Start + lines[0].Length, lines[1].Start);
  EXPECT_EQ(lines[1].Start + lines[1].Length, text.size());
}

// Tick returns true only when the hidden state flips. The cycle is ten ticks: hidden on the 7th to
// 9th tick and shown again from the 10th.
TEST(RichTextFlash, HiddenAtTheSeventhTickShownAgainAtTheTenth) {
  TRichFlash flash;
  std::string phases;
  std::string changes;
  for (int i = 0; i < 20; ++i) {
    changes += flash.Tick() ? '!' : '.';
    phases += flash.Hidden() ? 'h' : 's';
  }
  EXPECT_EQ(phases, "sssssshhhssssssshhhs");
  EXPECT_EQ(changes, "......!..!......!..!");
}

TEST(RichViewerWidget, RepaintsOnlyFlashingLinesAndPaintsTheHeader) {
  qmtest::EnsureQtApp();
  TRichViewer viewer;
  viewer.resize(350, 192);
  int headerCalls = 0;
  viewer.OnDrawRichViewerHeader = [&](QPainter&, const QRect& r) {
    ++headerCalls;
    EXPECT_EQ(r, QRect(0, 0, 350, viewer.Header));
  };
  int ticks = 0;
  std::function<void()> ticker;
  viewer.SetTicker = [&](std::function<void()> t) {
    ++ticks;
    ticker = std::move(t);
  };
  viewer.SetText("plain^p^fflashing^f^pplain");
  // Setting the same text again must not start a second ticker.
  viewer.SetText("plain^p^fflashing^f^pplain");
  EXPECT_EQ(ticks, 1);  // the ticker starts once
  ASSERT_TRUE(ticker);
  for (int i = 0; i < 7; ++i) ticker();
  EXPECT_TRUE(viewer.FlashHidden());
  EXPECT_EQ(viewer.LastRepainted(), std::vector<int>{1});
  QImage image(viewer.size(), QImage::Format_RGB32);
  // Rendering paints the header once through the callback, over the full width and the viewer's
  // Header height.
  viewer.render(&image);
  EXPECT_EQ(headerCalls, 1);
}

}  // namespace
