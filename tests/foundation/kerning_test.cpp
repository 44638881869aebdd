// The kerning-pair sets and their cache.
#include "foundation/kerning.h"

#include <gtest/gtest.h>

#include "platform/fake/font_backend_fake.h"

namespace {

// A font that hands over exactly the pairs it is given, in that order.
class TPairsFont : public IFont {
 public:
  explicit TPairsFont(std::vector<TKerningPair> pairs) : Pairs_(std::move(pairs)) {}
  const TFontDescription& Description() const override { return D_; }
  std::string FaceName() const override { return "Pairs"; }
  const TFontMetrics& Metrics() const override { return M_; }
  void Widths(int32_t out[256]) const override { std::fill(out, out + 256, 10); }
  std::vector<TKerningPair> KerningPairs() const override { return Pairs_; }

 private:
  std::vector<TKerningPair> Pairs_;
  TFontDescription D_;
  TFontMetrics M_;
};

// Only the font number is set; the other format fields keep their defaults.
TFontFormat FormatOf(int32_t font) {
  TFontFormat f;
  f.Font = font;
  return f;
}

class KerningTest : public ::testing::Test {
 protected:
  TKerningPairsManager Manager;
};

TEST_F(KerningTest, LookupFindsPresentPairsAndGivesZeroOtherwise) {
  TPairsFont font({{'A', 'T', -3}, {'A', 'V', -5}, {'A', 'W', -4}, {'T', 'o', -6}, {'V', 'A', -5}});
  Manager.SelectKerningPairs(FormatOf(0), -16, font);
  const TSharedKerningPairs* set = Manager.GetCurrentKerningPairs();
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->Count, 5);
  // The misses probe the gaps around the pairs of 'A': 'B' sorts before 'T', 'U' between 'T' and
  // 'V', 'Z' after 'W'; ('o','T') is ('T','o') reversed.
  struct Case { char first, second; int32_t amount; } cases[] = {
      {'A', 'T', -3}, {'A', 'V', -5}, {'A', 'W', -4}, {'T', 'o', -6}, {'V', 'A', -5},
      {'A', 'B', 0},  {'A', 'Z', 0},  {'A', 'U', 0},  {'o', 'T', 0},  {'\0', '\0', 0}};
  for (const Case& c : cases)
    EXPECT_EQ(GetKernAmount(set, uint8_t(c.first), uint8_t(c.second)), c.amount) << c.first << c.second;
  // A null set is accepted and answers 0.
  EXPECT_EQ(GetKernAmount(nullptr, 'A', 'V'), 0);
}

TEST_F(KerningTest, AFontWithoutPairsGivesAnEmptySet) {
  TPairsFont font({});
  Manager.SelectKerningPairs(FormatOf(0), -16, font);
  // Stepping by 15 from 0 reaches 255, so both ends of the byte range are probed.
  EXPECT_EQ(Manager.GetCurrentKerningPairs()->Count, 0);
  for (int a = 0; a < 256; a += 15)
    for (int b = 0; b < 256; b += 15) EXPECT_EQ(GetKernAmount(Manager.GetCurrentKerningPairs(), uint8_t(a), uint8_t(b)), 0);
}

TEST_F(KerningTest, CharactersAboveTheByteRangeNeverAnswerForTheirLowByte) {
  // U+0141 has 'A' as low byte and U+0156 has 'V'; delivered out of order, the pairs of 'A' would
  // not lie together and the wide ones would answer for 'A' and 'V'.
  TPairsFont font({{0x141, 'V', -9}, {'A', 'V', -5}, {'A', 0x156, -7}, {'V', 'A', -2}, {'A', 'T', -3}});
  Manager.SelectKerningPairs(FormatOf(0), -16, font);
  const TSharedKerningPairs* set = Manager.GetCurrentKerningPairs();
  EXPECT_EQ(set->Count, 5);
  // Only the three pairs whose first character is exactly 'A' are indexed under 'A', the one with
  // a wide second character included.
  EXPECT_EQ(set->Index['A'].Count, 3);
  // -5, not the -7 of the pair whose second character has 'V' as its low byte, nor the -9 of the
  // pair whose first character has 'A' as its low byte.
  EXPECT_EQ(GetKernAmount(set, 'A', 'V'), -5);
  EXPECT_EQ(GetKernAmount(set, 'A', 'T'), -3);
  EXPECT_EQ(GetKernAmount(set, 'A', 'A'), 0);
  EXPECT_EQ(GetKernAmount(set, 'V', 'A'), -2);
}

TEST_F(KerningTest, PairsFromTheFakeBackendScaleWithTheHeight) {
  TFakeFontBackend backend;
  TFontDescription d;
  d.Face = "Arial";
  d.Height = -128;
  const auto font = backend.CreateFont(d);
  // The amounts come from the fake backend's own FakeScale, so the test holds for whatever that
  // scaling is.
  Manager.SelectKerningPairs(FormatOf(1), -128, *font);
  EXPECT_EQ(GetKernAmount(Manager.GetCurrentKerningPairs(), 'A', 'V'), FakeScale(-70, 128));
  EXPECT_EQ(GetKernAmount(Manager.GetCurrentKerningPairs(), 'T', 'o'), FakeScale(-80, 128));
}

TEST_F(KerningTest, ReselectingTheCurrentSetIsNotCountedFindingItIs) {
  TPairsFont font({{'A', 'V', -5}});
  Manager.SelectKerningPairs(FormatOf(0), -16, font);
  const TSharedKerningPairs* first = Manager.GetCurrentKerningPairs();
  Manager.SelectKerningPairs(FormatOf(0), -16, font);
  // Selecting the set that is already current does not raise its count.
  EXPECT_EQ(first->UseCount, 1);
  Manager.SelectKerningPairs(FormatOf(0), -17, font);
  EXPECT_NE(Manager.GetCurrentKerningPairs(), first);
  Manager.SelectKerningPairs(FormatOf(0), -16, font);
  EXPECT_EQ(Manager.GetCurrentKerningPairs(), first);
  // Switching to -17 and back finds the cached -16 set again, and that lookup is counted.
  EXPECT_EQ(first->UseCount, 2);
  EXPECT_EQ(Manager.GetSetCount(), 2);
  Manager.SortByUsage();
  // With 2 uses the -16 set ranks ahead of the -17 set.
  EXPECT_EQ(&Manager.GetSet(0), first);
}

TEST_F(KerningTest, AFullCacheDropsTheEarliestLeastUsedSet) {
  TPairsFont font({{'A', 'V', -5}});
  // Sizes -1 through -40 give forty distinct sets; the count staying at 40 after one more select
  // shows that no set is added beyond that.
  for (int i = 0; i < 40; ++i) Manager.SelectKerningPairs(FormatOf(0), -(i + 1), font);
  const int32_t uses[] = {5, 3, 3, 9};
  // Counts become 5, 3, 3, 9 and then 10 for all later positions, so the lowest count, 3, is held
  // by positions 1 and 2.
  for (int i = 0; i < 40; ++i) Manager.GetSet(i).UseCount = i < 4 ? uses[i] : 10;
  Manager.SelectKerningPairs(FormatOf(0), -100, font);
  ASSERT_EQ(Manager.GetSetCount(), 40);
  EXPECT_EQ(Manager.GetSet(0).Key.Size, -1);
  // Later sets shift down one place, so position 1 now holds size -3 while position 0 is
  // untouched.
  EXPECT_EQ(Manager.GetSet(1).Key.Size, -3);  // the set at position 1 (height 2) went
  EXPECT_EQ(Manager.GetSet(39).Key.Size, -100);
  // The new set is appended last, becomes current and starts at one use.
  EXPECT_EQ(Manager.GetCurrentKerningPairs(), &Manager.GetSet(39));
  EXPECT_EQ(Manager.GetCurrentKerningPairs()->UseCount, 1);
}

}  // namespace
