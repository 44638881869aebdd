/*
 * Tests tab stops at three levels: packing one stop into a value, and tables of at most
 * MaxTabStops stops with search, sort and delete by position. The third level is TTabManager,
 * which interns equal tables under one index and builds a paragraph's effective stops. Effective
 * stops are the table's own non-bar stops, followed by default stops at multiples of the default
 * interval. All of them are cut at a limit taken from the page geometry minus the paragraph's
 * right indent.
 */
#include "document/tabs.h"

#include <vector>

#include <gtest/gtest.h>

namespace {

std::vector<int32_t> Positions(const TTabTable& t) {
  std::vector<int32_t> v;
  for (int32_t i = 0; i < t.GetCount(); ++i) v.push_back(TabStopPosition(t.GetStop(i)));
  return v;
}

// The end value is included when it falls on a step: Multiples(720, 10080, 720) gives 14 values.
std::vector<int32_t> Multiples(int32_t from, int32_t to, int32_t step) {
  std::vector<int32_t> v;
  for (int32_t p = from; p <= to; p += step) v.push_back(p);
  return v;
}

TEST(TabStops, PackingClampsPositionsIntoTheirField) {
  struct Case {
    int32_t position;
    int kind, leader;
    int32_t wantPosition;
    int wantKind, wantLeader;
  };
  const Case cases[] = {
      {0, tabRight, tldDot, 15, tabRight, tldDot},
      {-7, tabLeft, tldNone, 15, tabLeft, tldNone},
      {15, tabCenter, tldHyphen, 15, tabCenter, tldHyphen},
      {3000, tabDecimal, tldUnderline, 3000, tabDecimal, tldUnderline},
      {0xFFFFFF, tabBar, tldNone, 0xFFFFFF, tabBar, tldNone},
      {0x1000000 + 5, tabLeft, tldNone, 0xFFFFFF, tabLeft, tldNone},  // clamped, not wrapped to 5
      {INT32_MAX, tabLeft, tldNone, 0xFFFFFF, tabLeft, tldNone},
      {720, 0x13, tldDot, 720, 3, tldDot},  // only the low bits of the kind
  };
  for (const auto& c : cases) {
    TTabStopInfo info;
    SplitTabStop(MakeTabStop(c.position, c.kind, c.leader), info);
    EXPECT_EQ(info.Position, c.wantPosition) << c.position;
    EXPECT_EQ(info.Kind, c.wantKind) << c.position;
    EXPECT_EQ(info.Leader, c.wantLeader) << c.position;
  }
  // NoTabStop splits into the largest value of each field.
  TTabStopInfo none;
  SplitTabStop(NoTabStop, none);
  EXPECT_EQ(none.Position, 16777215);
  EXPECT_EQ(none.Kind, 15);
  EXPECT_EQ(none.Leader, 7);
}

TEST(TabTable, AddsAtMostFiftyStops) {
  TTabTable t;
  t.AddStop(10);  // raw position 10: stored as 15
  EXPECT_EQ(TabStopPosition(t.GetStop(0)), 15);
  for (int i = 1; i < MaxTabStops; ++i) t.AddStop(MakeTabStop(100 * i, tabLeft, tldNone));
  ASSERT_EQ(t.GetCount(), MaxTabStops);
  TTabTable before;
  before.Assign(t);
  // Past MaxTabStops the add is ignored, and the table stays equal to its copy.
  t.AddStop(MakeTabStop(9000, tabLeft, tldNone));
  EXPECT_EQ(t.GetCount(), MaxTabStops);
  EXPECT_TRUE(t == before);
}

TEST(TabTable, FindsSortsAndDeletesByPosition) {
  TTabTable t;
  for (int32_t p : {3000, 720, 1440, 720}) t.AddStop(MakeTabStop(p, p == 1440 ? tabBar : tabLeft, tldNone));
  EXPECT_EQ(t.FindPosition(720), 3);  // searched from the end
  EXPECT_TRUE(t.HasPosition(1440));
  EXPECT_FALSE(t.HasPosition(1000));
  t.Sort();
  EXPECT_EQ(Positions(t), (std::vector<int32_t>{720, 720, 1440, 3000}));
  // Only one of the two 720 stops is removed; position 5 has no stop, so that call removes
  // nothing.
  t.DeleteAtPosition(720);
  EXPECT_EQ(Positions(t), (std::vector<int32_t>{720, 1440, 3000}));
  t.DeleteAtPosition(5);
  EXPECT_EQ(t.GetCount(), 3);

  // Bar stops never stop a tab.
  EXPECT_EQ(TabStopPosition(t.FindNextStop(720, false)), 3000);
  EXPECT_EQ(TabStopPosition(t.FindNextStop(720, true)), 720);
  EXPECT_EQ(TabStopPosition(t.FindNextStop(0, false)), 720);
  EXPECT_EQ(t.FindNextStop(3000, false), NoTabStop);
  EXPECT_EQ(TTabTable().FindNextStop(0, true), NoTabStop);
}

TEST(TabManager, InternsEqualTablesOnce) {
  TTabManager m;
  TTabTable a, b, leader;
  for (int32_t p : {720, 2000}) {
    a.AddStop(MakeTabStop(p, tabLeft, tldNone));
    b.AddStop(MakeTabStop(p, tabLeft, tldNone));
    leader.AddStop(MakeTabStop(p, tabLeft, p == 2000 ? tldDot : tldNone));
  }
  // An empty table interns as -1, the same value the formats use for no table.
  EXPECT_EQ(m.InternTable(TTabTable()), -1);
  const int32_t ia = m.InternTable(a);
  EXPECT_EQ(ia, 0);
  EXPECT_EQ(m.InternTable(b), ia);
  EXPECT_EQ(m.InternTable(leader), 1);
  a.AddStop(MakeTabStop(5000, tabLeft, tldNone));  // the interned copy does not follow
  EXPECT_EQ(m.GetTable(ia).GetCount(), 2);
  // The grown table differs from both stored tables and gets the next index, 2.
  EXPECT_EQ(m.InternTable(a), 2);
  EXPECT_EQ(m.GetCount(), 3);
}

class EffectiveStops : public ::testing::Test {
 protected:
  void SetUp() override { m.SetPageGeometry(12240, 1800); }  // limit 10440 without right indent
  TParFormatAttrs Format(int32_t table, int32_t rightIndent = 0) {
    TParFormatAttrs f = DefaultParFormat;
    f[paTabTable] = table;
    f[paRightIndent] = rightIndent;
    return f;
  }
  int32_t Intern(std::initializer_list<TTabStop> stops) {
    TTabTable t;
    for (TTabStop s : stops) t.AddStop(s);
    return m.InternTable(t);
  }
  TTabManager m;
};

TEST_F(EffectiveStops, OwnStopsThenDefaultStopsUpToTheLimit) {
  // With no own stops the defaults run from 720 to 10080; the next one, 10800, would pass the
  // limit of 10440.
  EXPECT_EQ(Positions(m.PrepareEffectiveStops(Format(-1))), Multiples(720, 10080, 720));

  const int32_t right = Intern({MakeTabStop(3000, tabRight, tldNone)});
  const TTabTable& s = m.PrepareEffectiveStops(Format(right));
  std::vector<int32_t> want{3000};
  // Defaults resume at the first multiple of 720 past the last own stop: 3000 is followed by 3600.
  for (int32_t p : Multiples(3600, 10080, 720)) want.push_back(p);
  EXPECT_EQ(Positions(s), want);
  EXPECT_EQ(TabStopKind(s.GetStop(0)), tabRight);
  EXPECT_EQ(TabStopKind(s.GetStop(1)), tabLeft);

  const int32_t withBar = Intern({MakeTabStop(1000, tabBar, tldNone), MakeTabStop(9000, tabLeft, tldNone)});
  // The bar at 1000 is left out; after 9000 the next multiple of 720 is 9360, then 10080.
  EXPECT_EQ(Positions(m.PrepareEffectiveStops(Format(withBar))), (std::vector<int32_t>{9000, 9360, 10080}));

  // The first stop is always taken, even beyond the limit; a later one beyond it ends the list.
  const int32_t beyond = Intern({MakeTabStop(11000, tabLeft, tldNone)});
  EXPECT_EQ(Positions(m.PrepareEffectiveStops(Format(beyond))), (std::vector<int32_t>{11000}));
  const int32_t cut = Intern({MakeTabStop(3000, tabLeft, tldNone), MakeTabStop(11000, tabLeft, tldNone)});
  EXPECT_EQ(Positions(m.PrepareEffectiveStops(Format(cut))), (std::vector<int32_t>{3000}));
  // A table index that is not in the list counts as none.
  EXPECT_EQ(Positions(m.PrepareEffectiveStops(Format(77))), Multiples(720, 10080, 720));
}

TEST_F(EffectiveStops, FiftyStopsAtMostAndAnIntervalOfAtLeastOne) {
  m.SetDefaultTabInterval(15);
  // Interval 15 gives 15 to 750, exactly 50 stops, so the cap ends the list well before the limit.
  EXPECT_EQ(Positions(m.PrepareEffectiveStops(Format(-1))), Multiples(15, 750, 15));
  m.SetDefaultTabInterval(0);  // as a file might give it
  EXPECT_EQ(m.GetDefaultTabInterval(), 720);
  // An interval of 0 or below falls back to 720, which gives the 14 stops of the first test.
  EXPECT_EQ(m.PrepareEffectiveStops(Format(-1)).GetCount(), 14);
  m.SetDefaultTabInterval(-5);
  EXPECT_EQ(m.GetDefaultTabInterval(), 720);
}

TEST_F(EffectiveStops, EachLimitGetsItsOwnStops) {
  const int32_t t = Intern({MakeTabStop(3000, tabLeft, tldNone)});
  EXPECT_EQ(m.PrepareEffectiveStops(Format(t, 0)).GetCount(), 11);  // 3000, 3600 .. 10080
  EXPECT_EQ(m.PrepareEffectiveStops(Format(t, 2000)).GetCount(), 8);  // limit 8440: up to 7920
  // Asking again with right indent 0 gives 11 again, so stops are built for each limit and not
  // kept from the previous call.
  EXPECT_EQ(m.PrepareEffectiveStops(Format(t, 0)).GetCount(), 11);
  m.SetPageGeometry(12240 + 1440, 1800);
  // A page 1440 twips wider moves the limit to 11880, which adds 10800 and 11520.
  EXPECT_EQ(m.PrepareEffectiveStops(Format(t, 0)).GetCount(), 13);
  m.SetDefaultTabInterval(1440);
  // With interval 1440 the defaults after 3000 start at 4320 and end at 11520, because 12960 would
  // pass 11880.
  EXPECT_EQ(Positions(m.PrepareEffectiveStops(Format(t, 0))), (std::vector<int32_t>{3000, 4320, 5760, 7200, 8640, 10080, 11520}));
}

}  // namespace
