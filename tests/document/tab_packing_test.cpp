/*
 * Checks that packing and splitting a tab stop clamps the position into 15 to 0xFFFFFF and keeps
 * only the low bits of kind and leader: kind 0x13 gives 3 and leader 0x1F gives 15.
 */
#include <gtest/gtest.h>

#include "document/tabs.h"

namespace {

TEST(TabStops, PackingClampsPositionAndMasksKindAndLeader) {
  struct Case {
    int32_t position, kind, leader;
    TTabStopInfo expected;
  };
  const Case cases[] = {
      {0, 2, 1, {15, 2, 1}},          {15, 0, 0, {15, 0, 0}},  {16, 4, 3, {16, 4, 3}},
      {-100, 1, 0, {15, 1, 0}},       {720, 0x13, 0x1F, {720, 3, 15}},
      {0x1FFFFFF, 0, 0, {0xFFFFFF, 0, 0}},
  };
  for (const auto& c : cases) {
    TTabStopInfo info;
    SplitTabStop(MakeTabStop(c.position, c.kind, c.leader), info);
    EXPECT_EQ(info.Position, c.expected.Position) << c.position;
    EXPECT_EQ(info.Kind, c.expected.Kind) << c.position;
    EXPECT_EQ(info.Leader, c.expected.Leader) << c.position;
  }
}

}  // namespace
