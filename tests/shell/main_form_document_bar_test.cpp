// The document bar: its arrangement arithmetic, caption cutting and the rebuilds the main window
// makes from the open documents.
#include <QMdiArea>
#include <QToolButton>

#include <gtest/gtest.h>

#include "tests/shell/main_form_rig.h"

namespace {

// Every case lays out a horizontal bar of the standard height. Down is the pressed button's index,
// First is the requested first visible index, and ScrollToDown asks the view to move to the
// pressed button. Twenty documents on 800 pixels keep nine slots of 85 pixels, which is 765 of the
// 772 pixels left once the two 14-pixel arrow ends come off.
TEST(DocumentBarLayout, HorizontalArrangements) {
  struct TCase {
    const char* Name;
    int Count, Width, Down, First;
    bool ScrollToDown;
    int Visible, ButtonWidth, ExpectFirst;
    bool Scrolling, Back, Forward;
  };
  // In the clamping cases, a First of 19 with nine visible is pulled back to 20 − 9 = 11, the last
  // start that still fills the view. A pressed button at 15 gives 15 − 9 + 1 = 7, so it becomes
  // the last visible button. A pressed button at 2, before a view starting at 10, becomes the
  // first.
  const TCase cases[] = {
      {"one document on a wide bar", 1, 1000, 0, 0, false, 1, 160, 0, false, false, false},
      {"five that fit", 5, 1000, 0, 0, false, 5, 160, 0, false, false, false},
      {"twenty on 800 pixels", 20, 800, 0, 0, false, 9, 85, 0, true, false, true},
      {"thirty: narrow slots", 30, 800, 0, 0, false, 12, 64, 0, true, false, true},
      {"at the end", 20, 800, 0, 11, false, 9, 85, 11, true, true, false},
      {"a first beyond the end is pulled back", 20, 800, 0, 19, false, 9, 85, 11, true, true, false},
      {"the pressed button past the view", 20, 800, 15, 0, true, 9, 85, 7, true, true, true},
      {"the pressed button before the view", 20, 800, 2, 10, true, 9, 85, 2, true, true, true},
      {"no scrolling to it unless asked", 20, 800, 15, 0, false, 9, 85, 0, true, false, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The false selects the horizontal arrangement, and the height is the standard bar height, so
    // the cases vary only the count, the width and the scroll inputs.
    const TDocBarLayout l = ArrangeDocBar(c.Count, c.Width, docbar::BarHeight, false, c.Down, c.First, c.ScrollToDown);
    EXPECT_EQ(l.VisibleCount, c.Visible);
    EXPECT_EQ(l.ButtonWidth, c.ButtonWidth);
    EXPECT_EQ(l.FirstVisible, c.ExpectFirst);
    EXPECT_EQ(l.Scrolling, c.Scrolling);
    EXPECT_EQ(l.BackEnabled, c.Back);
    EXPECT_EQ(l.ForwardEnabled, c.Forward);
    // Button rectangles are laid out only for the visible slots, so five documents on a wide bar
    // get five and twenty on 800 pixels get nine.
    ASSERT_EQ(l.Buttons.size(), size_t(std::min(c.Count, c.Visible)));
    // When scrolling, the back arrow sits before the first button and pushes it right by the
    // arrow's width. Without arrows the first button starts at the margin.
    const int left0 = c.Scrolling ? docbar::Margin + docbar::ScrollButtonWidth : docbar::Margin;
    EXPECT_EQ(l.Buttons[0], (TDocBarRect{left0, 2, c.ButtonWidth, 22}));
    if (c.Scrolling) {
      // The forward arrow ends at the right margin: it is 12 pixels wide and starts 14 from the
      // right edge, so on 800 pixels it covers 786 to 797.
      EXPECT_EQ(l.Forward, (TDocBarRect{c.Width - 14, 2, 12, 22}));
    }
  }
}

TEST(DocumentBarLayout, VerticalArrangements) {
  // Fits: no arrows, buttons stacked from the margin.
  TDocBarLayout l = ArrangeDocBar(3, docbar::BarWidth, 300, true, 0, 0, false);
  EXPECT_FALSE(l.Scrolling);
  ASSERT_EQ(l.Buttons.size(), 3u);
  // Three 22-pixel buttons fit in 300 pixels, so the third sits two button heights below the top
  // margin, at 2 + 44 = 46.
  EXPECT_EQ(l.Buttons[2], (TDocBarRect{2, 2 + 44, 110, 22}));
  // Overflows: the back arrow takes the odd pixels, the forward arrow fills down to the margin.
  l = ArrangeDocBar(30, docbar::BarWidth, 300, true, 29, 0, true);
  EXPECT_TRUE(l.Scrolling);
  // Two 2-pixel margins and two 12-pixel arrows take 28 pixels, so 272 / 22 gives 12 visible
  // buttons with 8 pixels left over.
  EXPECT_EQ(l.VisibleCount, (300 - 28) / 22);
  // Half of the 8 spare pixels join the back arrow: 4 + 12 = 16.
  const int backHeight = ((300 - 28) % 22) / 2 + 12;
  EXPECT_EQ(l.Back, (TDocBarRect{2, 2, 110, backHeight}));
  // With 12 buttons the forward arrow starts at 2 + 16 + 264 = 282 and is 300 − 4 − 282 = 14 high.
  const int forwardTop = 2 + backHeight + 22 * l.VisibleCount;
  EXPECT_EQ(l.Forward, (TDocBarRect{2, forwardTop, 110, 300 - 4 - forwardTop}));
  // The pressed index 29 is the last document, so the view starts at 30 − 12 = 18.
  EXPECT_EQ(l.FirstVisible, 30 - l.VisibleCount);
  EXPECT_EQ(l.Buttons[0].Top, 2 + backHeight);
  // The view ends on the last document, so the forward arrow has nothing left to reveal.
  EXPECT_FALSE(l.ForwardEnabled);
}

// The arguments are the first visible index, the visible count, the document count and a direction
// tag of +1 or −1. A page is Visible − 1 buttons, so one button stays in view: 0 becomes 8. The
// result is clamped to 0..Count − Visible, so 8 + 8 = 16 becomes 11 and 3 − 8 becomes 0. With one
// button visible the step is still one: 4 becomes 5.
TEST(DocumentBarLayout, ScrollClicksStepAndClamp) {
  struct TCase {
    int First, Visible, Count, Tag, Expected;
  };
  const TCase cases[] = {
      {0, 9, 20, +1, 8}, {8, 9, 20, +1, 11}, {11, 9, 20, +1, 11}, {11, 9, 20, -1, 3},
      {3, 9, 20, -1, 0}, {4, 1, 20, +1, 5},  {0, 1, 20, -1, 0},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(ScrollDocBar(c.First, c.Visible, c.Count, c.Tag), c.Expected) << c.First << " " << c.Tag;
}

TEST(DocumentBarCaption, CutCaptionsEndInDotsAndNeverInHalfAnAmpersandPair) {
  // Seven pixels a character, as the text would show ("&&" shows as one character).
  auto width = [](const std::string& s) {
    int n = 0;
    // An ampersand followed by another is skipped together with it, so each pair counts as one
    // character. "R&&D" is four characters, or 28 pixels.
    for (size_t i = 0; i < s.size(); ++i, ++n)
      if (s[i] == '&' && i + 1 < s.size() && s[i + 1] == '&') ++i;
    return n * 7;
  };
  // Nine characters take 63 pixels, which fits in 160, so the caption comes back uncut.
  EXPECT_EQ(FitDocBarCaption("short.rtf", 160, width), "short.rtf");
  // One caption comes from a path with single ampersands and one is a long run of ampersands
  // between two letters. Both are tried at widths from 40 to 200 in steps of 3.
  for (const std::string& full : {DocBarCaption("/home/u/Tom & Jerry & Co.rtf"), std::string("a&&&&&&&&&&&&&&&&&&&&b")}) {
    for (int w = 40; w <= 200; w += 3) {
      const std::string cut = FitDocBarCaption(full, w, width);
      SCOPED_TRACE(cut);
      // Widths that hold the whole caption leave it unchanged, so only cut captions are checked.
      if (cut == full) continue;
      ASSERT_GE(cut.size(), 3u);
      EXPECT_EQ(cut.substr(cut.size() - 3), "...");
      const std::string kept = cut.substr(0, cut.size() - 3);
      size_t amps = 0;
      while (amps < kept.size() && kept[kept.size() - 1 - amps] == '&') ++amps;
      // An odd run of trailing ampersands would leave a lone "&" before the dots, which Qt would
      // read as a mnemonic marker instead of showing it.
      EXPECT_EQ(amps % 2, 0u);
      // The kept text fits 38 pixels less than the width, and never less than zero. At a width of
      // 40 only 2 pixels remain, which is less than any character, so the cut is just the dots.
      EXPECT_LE(width(kept), std::max(0, w - 38));
    }
  }
  // The caption is the path's file name with each ampersand doubled, so the button shows "R&D.rtf"
  // literally.
  EXPECT_EQ(DocBarCaption("/x/R&D.rtf"), "R&&D.rtf");
}

TEST(DocumentBar, TheMainWindowKeepsOneButtonPerDocumentAndPressesTheActiveOne) {
  TMainFormRig rig;
  TMainForm& form = *rig.Form;
  TButtonBar& bar = form.DocButtonBar();
  form.show();
  form.UpdateUI();
  EXPECT_TRUE(bar.isHidden());  // no document

  TDocument* a = rig.Open("first.txt");
  TDocument* b = rig.Open("R&D.txt");
  ASSERT_TRUE(a && b);
  form.UpdateUI();
  rig.ProcessEvents();  // the bar takes its width
  ASSERT_FALSE(bar.isHidden());
  ASSERT_EQ(bar.GetButtonCount(), 2);
  EXPECT_EQ(bar.DocumentAt(0), a);
  EXPECT_EQ(bar.DocumentAt(1), b);
  // The tooltip carries the document's full file name, while the caption holds only the file name
  // with its ampersands doubled.
  EXPECT_EQ(bar.GetButton(1)->toolTip().toStdString(), b->FileName);
  EXPECT_EQ(bar.ShownCaption(1), "R&&D.txt");
  // The pressed button is the one that belongs to the active document.
  EXPECT_EQ(bar.DownIndex(), bar.IndexOfDocument(form.ActiveDocument()));

  // A click activates its document, and the refresh presses its button.
  bar.GetButton(0)->click();
  rig.ProcessEvents();
  EXPECT_EQ(form.ActiveDocument(), a);
  // The click changes the active document at once, but the pressed button follows only when
  // UpdateUI rebuilds the bar.
  form.UpdateUI();
  EXPECT_EQ(bar.DownIndex(), 0);
  EXPECT_TRUE(bar.GetButton(0)->isChecked());
  EXPECT_FALSE(bar.GetButton(1)->isChecked());

  // Hidden while the option is off; documents that came meanwhile are there when it is back.
  rig.Options().View.DocBtnBar = false;
  form.UpdateUI();
  EXPECT_TRUE(bar.isHidden());
  // This document is opened while the bar is hidden, and UpdateUI must still give it a button once
  // the option is back on.
  TDocument* c = rig.Open("fourth.txt");
  ASSERT_NE(c, nullptr);
  rig.Options().View.DocBtnBar = true;
  form.UpdateUI();
  ASSERT_EQ(bar.GetButtonCount(), 3);
  // A new document's button joins at the end of the bar.
  EXPECT_EQ(bar.DocumentAt(2), c);

  // A closed document loses its button.
  form.Forms()[1]->close();
  rig.ProcessEvents();
  form.UpdateUI();
  ASSERT_EQ(bar.GetButtonCount(), 2);
  EXPECT_EQ(bar.IndexOfDocument(c), 1);

  // The menus: on a button its document's menu first, on the bar only the bar's.
  std::vector<std::vector<std::string>> menus;
  // For this scope the popup service is replaced, so menu requests are recorded by name instead of
  // opening.
  TScopedOverride popup(MainFormServices().PopupMenu,
                        [&](const std::vector<std::string>& names, QPoint) { menus.push_back(names); });
  // A document as the first argument stands for a right-click on its button, and null stands for a
  // right-click on the empty part of the bar.
  bar.ContextMenu(c, QPoint());
  bar.ContextMenu(nullptr, QPoint());
  EXPECT_EQ(menus, (std::vector<std::vector<std::string>>{{"DOCUMENTMENU", "DOCUMENTBARMENU"}, {"DOCUMENTBARMENU"}}));
  EXPECT_EQ(form.ActiveDocument(), c);
}

TEST(DocumentBar, LiesAlongTheEdgeTheAlignmentSettingNames) {
  TMainFormRig rig;
  TMainForm& form = *rig.Form;
  form.show();
  ASSERT_NE(rig.Open("a.txt"), nullptr);
  EXPECT_EQ(TOptions().View.DocBtnBarAlign, 2);  // the default: bottom
  struct TCase {
    uint8_t Setting;  // as stored: 1 top, 2 bottom, 3 left, 4 right
    const char* Edge;
  };
  // Stored values outside 1 to 4 fall back to the bottom edge, the same as the default.
  const TCase cases[] = {{1, "top"}, {2, "bottom"}, {3, "left"}, {4, "right"}, {0, "bottom"}, {9, "bottom"}};
  // The document area is the reference, and the bar must lie wholly on one side of it.
  const QMdiArea& area = *form.findChild<QMdiArea*>();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Setting);
    rig.Options().View.DocBtnBarAlign = c.Setting;
    form.UpdateUI();
    // Events are processed so the moved bar's geometry settles before it is measured.
    rig.ProcessEvents();
    const TButtonBar& bar = form.DocButtonBar();
    const QRect b = bar.geometry(), a = area.geometry();
    // An edge is named only when the bar's rectangle is clear of the area on that side, so any
    // overlap fails the case.
    const std::string edge = b.bottom() < a.top()  ? "top"
                             : b.top() > a.bottom() ? "bottom"
                             : b.right() < a.left() ? "left"
                             : b.left() > a.right() ? "right"
                                                    : "overlapping";
    EXPECT_EQ(edge, c.Edge);
    // A bar on the left or right keeps the fixed bar width, and a bar on the top or bottom keeps
    // the fixed bar height.
    if (IsVerticalDocBar(bar.Align())) EXPECT_EQ(bar.width(), docbar::BarWidth);
    else EXPECT_EQ(bar.height(), docbar::BarHeight);
  }
}

}  // namespace
