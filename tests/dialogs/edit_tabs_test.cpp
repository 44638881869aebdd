// The tabs dialog's model with the tab position dialog scripted: adding, moving and deleting stops,
// the stop's kind and leader, the default interval and the table interned on OK.
#include "dialogs/edit_tabs.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "document/value_not_set.h"
#include "tests/dialogs/dialogs_env.h"

namespace {

// The tab position dialog answers from a queue of positions in twips (none: cancelled) and
// records what it was opened with.
struct TScriptedPositions {
  // Each call to the scripted view pops one answer; an empty queue or a nullopt entry makes the
  // view return false, as a cancelled dialog, so any Add or Modify beyond the scripted answers is
  // cancelled.
  std::deque<std::optional<int32_t>> Answers;
  // The edit's text at the moment the dialog opens: empty for a new stop and "0,5''" for a stop at
  // 720 twips, as the last test pins.
  std::vector<std::string> Shown;
  // The override lasts as long as this struct, so the fixture keeps the scripted dialog installed
  // for the whole test.
  TScopedOverride<TTabPositionView> Installed{EditTabsDialogServices().ShowTabPosition, [this](TTabPositionModel& m) {
                                                Shown.push_back(m.Edit().Edit.Text());
                                                if (Answers.empty()) return false;
                                                const std::optional<int32_t> a = Answers.front();
                                                Answers.pop_front();
                                                if (!a) return false;
                                                // Turns twips into the text the inches-and-comma
                                                // environment reads: whole inches, a comma, then
                                                // hundredths rounded down. For example, 720 gives
                                                // "0,50", and 2000 gives 2000 / 1440 = 1 and 560 *
                                                // 100 / 1440 = 38, so "1,38".
                                                m.SetText(std::to_string(*a / 1440) + "," +
                                                          std::to_string(*a % 1440 * 100 / 1440));
                                                // The view's result is whether the typed text passed
                                                // Confirm, just as OK would report it.
                                                return m.Confirm();
                                              }};
};

// Env pins inches and the comma separator; Manager interns tables and returns the indices that
// TTabsDialogData refers to.
struct TEditTabs : ::testing::Test {
  TFormatDialogsEnv Env{msInches};
  TScriptedPositions Positions;
  TTabManager Manager;

  // Builds a table from the stops and interns it, returning its index.
  int32_t Table(std::initializer_list<TTabStop> stops) {
    TTabTable t;
    for (TTabStop s : stops) t.AddStop(s);
    return Manager.InternTable(t);
  }
};

TEST_F(TEditTabs, StopsAreAddedMovedAndDeleted) {
  struct TCase {
    const char* name;
    std::vector<TTabStop> start;
    void (*act)(TEditTabsModel&);
    // Positions in twips for the scripted position dialog, consumed in order; nullopt cancels it.
    std::vector<std::optional<int32_t>> answers;
    // Expected stops in table order, which is by position: a stop moved from 1440 to 360 comes
    // first.
    std::vector<TTabStop> result;
    // Expected selection index after the action.
    int selected;
  } cases[] = {
      {"a new left stop without leader, sorted in", {MakeTabStop(1440, tabRight, tldDot)},
       [](TEditTabsModel& m) { m.Add(); }, {720}, {MakeTabStop(720, tabLeft, tldNone), MakeTabStop(1440, tabRight, tldDot)}, 0},
      {"adding where a stop stands only selects it",
       {MakeTabStop(720, tabLeft, tldNone), MakeTabStop(1440, tabRight, tldDot)}, [](TEditTabsModel& m) { m.Add(); },
       {1440}, {MakeTabStop(720, tabLeft, tldNone), MakeTabStop(1440, tabRight, tldDot)}, 1},
      {"a moved stop keeps its kind and leader", {MakeTabStop(720, tabLeft, tldNone), MakeTabStop(1440, tabRight, tldDot)},
       [](TEditTabsModel& m) { m.Select(1), m.Modify(); }, {360},
       {MakeTabStop(360, tabRight, tldDot), MakeTabStop(720, tabLeft, tldNone)}, 0},
      {"a stop moved onto another merges into it",
       {MakeTabStop(720, tabLeft, tldNone), MakeTabStop(1440, tabRight, tldDot)},
       [](TEditTabsModel& m) { m.Select(1), m.Modify(); }, {720}, {MakeTabStop(720, tabLeft, tldNone)}, 0},
      {"a cancelled position changes nothing", {MakeTabStop(720, tabLeft, tldNone)},
       [](TEditTabsModel& m) { m.Modify(); }, {std::nullopt}, {MakeTabStop(720, tabLeft, tldNone)}, 0},
      {"deleting selects the stop that follows", {MakeTabStop(720, tabLeft, tldNone), MakeTabStop(1440, tabRight, tldDot)},
       [](TEditTabsModel& m) { m.Delete(); }, {}, {MakeTabStop(1440, tabRight, tldDot)}, 0},
      {"kind and leader rewrite the selected stop", {MakeTabStop(720, tabLeft, tldNone)},
       [](TEditTabsModel& m) { m.SetAlignment(tabDecimal), m.SetLeader(tldUnderline); }, {},
       {MakeTabStop(720, tabDecimal, tldUnderline)}, 0},
      {"a bar stop keeps its stored leader and takes no other", {MakeTabStop(720, tabRight, tldHyphen)},
       [](TEditTabsModel& m) { m.SetAlignment(tabBar), m.SetLeader(tldDot); }, {}, {MakeTabStop(720, tabBar, tldHyphen)},
       0},
  };
  for (const TCase& c : cases) {
    // The data is first built on an interned empty table; the case's own table replaces it on the
    // next lines.
    TTabsDialogData data{720, Table(std::initializer_list<TTabStop>{})};
    TTabTable start;
    for (TTabStop s : c.start) start.AddStop(s);
    data.TabTable = Manager.InternTable(start);
    // The answers must be queued before the action runs, because the model opens the position
    // dialog from Add and Modify.
    Positions.Answers.assign(c.answers.begin(), c.answers.end());
    // With ValueNotSet as the clicked stop, the first stop starts out selected: the Delete and
    // Modify cases act on index 0 without calling Select.
    TEditTabsModel m(data, Manager, ValueNotSet, false);
    c.act(m);
    std::vector<TTabStop> stops;
    // Reads the model's working table, since nothing is confirmed and the data still holds the
    // start table.
    for (int32_t i = 0; i < m.Table().GetCount(); ++i) stops.push_back(m.Table().GetStop(i));
    EXPECT_EQ(stops, c.result) << c.name;
    EXPECT_EQ(m.Selected(), c.selected) << c.name;
  }
  // No message box may appear in any case, whether a stop is merged, a position is re-added or a
  // dialog is cancelled.
  EXPECT_TRUE(Env.Boxes.Boxes.empty());
}

TEST_F(TEditTabs, TheControlsFollowTheSelectedStop) {
  TTabsDialogData data{720, Table({MakeTabStop(720, tabLeft, tldNone), MakeTabStop(1440, tabBar, tldDot)})};
  // The third argument, 1, preselects the second stop.
  TEditTabsModel m(data, Manager, 1, false);
  // Positions are shown in inches with a comma and '' as the unit mark: 720 twips is "0,5'' and
  // 1440 twips is "1''".
  EXPECT_EQ(m.Lines(), (std::vector<std::string>{"0,5''", "1''"}));
  EXPECT_EQ(m.Selected(), 1) << "the stop the ruler was clicked on";
  EXPECT_EQ(m.Alignment(), tabBar);
  EXPECT_EQ(m.Leader(), tldDot);
  // A bar stop disables the leader control.
  EXPECT_FALSE(m.LeaderEnabled());
  m.Select(0);
  EXPECT_TRUE(m.LeaderEnabled());
  m.Delete();
  m.Delete();
  // Deleting both stops leaves an empty table with no selection, so every control that needs a
  // stop is disabled.
  EXPECT_EQ(m.Selected(), -1);
  EXPECT_FALSE(m.AlignmentEnabled() || m.ModifyEnabled() || m.DeleteEnabled());
}

TEST_F(TEditTabs, OkInternsTheTableAndTheInterval) {
  struct TCase {
    const char* name;
    bool styleMode;
    // An empty text leaves the interval edit untouched.
    std::string intervalText;  // empty: untouched
    std::vector<std::optional<int32_t>> added;
    bool deleteAll;
    bool ok;
    int32_t interval;
  } cases[] = {
      {"an untouched interval that the unit cannot show exactly stays", false, "", {2000}, false, true, 701},
      {"a typed interval", false, "0,25", {}, false, true, 360},
      {"deleting every stop gives no table", false, "", {}, true, true, 701},
      {"style mode neither checks nor changes the interval", true, "x", {}, false, true, 701},
      {"an interval that is no number", false, "x", {}, false, false, 701},
      {"an interval below the least", false, "0", {}, false, false, 701},
  };
  for (const TCase& c : cases) {
    Env.Boxes.Boxes.clear();
    const int32_t start = Table({MakeTabStop(1440, tabCenter, tldNone)});
    // 701 twips is 48.68 hundredths of an inch, so the edit cannot show it exactly; an untouched
    // edit must still give back 701.
    TTabsDialogData data{701, start};
    Positions.Answers.assign(c.added.begin(), c.added.end());
    // The scripted view drives the whole dialog: one Add for each scripted position, an optional
    // delete of every stop, the interval text, then OK.
    TScopedOverride<TEditTabsView> view(EditTabsDialogServices().Show, [&](TEditTabsModel& m) {
      EXPECT_EQ(m.StyleMode(), c.styleMode);
      for (size_t i = 0; i < c.added.size(); ++i) m.Add();
      if (c.deleteAll)
        while (m.DeleteEnabled()) m.Delete();
      if (!c.intervalText.empty()) m.SetIntervalText(c.intervalText);
      return m.Confirm();
    });
    EXPECT_EQ(ShowTabsDialog(data, Manager, ValueNotSet, c.styleMode), c.ok) << c.name;
    EXPECT_EQ(data.DefaultTabInterval, c.interval) << c.name;
    // A refused OK leaves the table index unchanged and shows exactly one box.
    if (!c.ok) {
      EXPECT_EQ(data.TabTable, start) << c.name;
      EXPECT_EQ(Env.Boxes.Numbers().size(), 1u) << c.name;
      continue;
    }
    if (c.deleteAll) {
      // A table with no stops is stored as -1, not as an interned empty table.
      EXPECT_EQ(data.TabTable, -1) << c.name;
      continue;
    }
    ASSERT_GE(data.TabTable, 0) << c.name;
    // The start stop plus one for each added position.
    EXPECT_EQ(Manager.GetTable(data.TabTable).GetCount(), int32_t(1 + c.added.size())) << c.name;
  }
}

TEST_F(TEditTabs, AFullTableRefusesAnotherStop) {
  TTabTable full;
  // Fills the table to MaxTabStops with stops at 100, 200, … twips.
  for (int i = 1; i <= MaxTabStops; ++i) full.AddStop(MakeTabStop(i * 100, tabLeft, tldNone));
  TTabsDialogData data{720, Manager.InternTable(full)};
  TEditTabsModel m(data, Manager, ValueNotSet, false);
  // Queued only to prove that it is never consumed.
  Positions.Answers = {50};
  m.Add();
  // The refusal comes before the position dialog opens, so Shown stays empty and the table keeps
  // its size.
  EXPECT_EQ(Env.Boxes.Numbers(), std::vector<int32_t>{MsgTooManyTabStops});
  EXPECT_EQ(Env.Boxes.Boxes[0].Args, std::vector<std::string>{"50"});
  EXPECT_TRUE(Positions.Shown.empty()) << "no position is asked for";
  EXPECT_EQ(m.Table().GetCount(), MaxTabStops);
}

TEST(TabPositionDialog, AsksForOnePositionInRange) {
  // A plain test, so it builds its own environment to pin inches and the comma.
  TFormatDialogsEnv env(msInches);
  struct TCase {
    const char* name;
    TTabStop start;
    std::string text;  // empty: untouched
    int32_t message;
    TTabStop result;
  } cases[] = {
      {"a typed position gives a left stop", TTabStop(ValueNotSet), "1,5", 0, MakeTabStop(2160, tabLeft, tldNone)},
      {"an empty edit is refused", TTabStop(ValueNotSet), "", MsgInvalidValue, 0},
      {"beyond the largest", TTabStop(ValueNotSet), "30", MsgValueRange, 0},
      {"an untouched stop keeps its exact position", MakeTabStop(1001, tabRight, tldDot), "", 0,
       MakeTabStop(1001, tabLeft, tldNone)},
  };
  for (const TCase& c : cases) {
    env.Boxes.Boxes.clear();
    TTabPositionModel m(c.start);
    if (!c.text.empty()) m.SetText(c.text);
    // Confirm succeeds exactly when no message number is expected.
    EXPECT_EQ(m.Confirm(), c.message == 0) << c.name;
    if (c.message) {
      EXPECT_EQ(env.Boxes.Numbers(), std::vector<int32_t>{c.message}) << c.name;
      continue;
    }
    // The result is always a left stop without a leader, even when the start stop was
    // right-aligned with a dot leader.
    EXPECT_EQ(m.Result(), c.result) << c.name;
  }
  TTabPositionModel fresh{TTabStop(ValueNotSet)};
  // A stop whose position is not set opens with an empty edit.
  EXPECT_EQ(fresh.Edit().Edit.Text(), "");
  EXPECT_EQ(TTabPositionModel(MakeTabStop(720, tabLeft, tldNone)).Edit().Edit.Text(), "0,5''");
}

}  // namespace
