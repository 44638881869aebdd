/*
 * Tests TStyleList on its own, without a document. The areas covered are deleting styles and
 * repointing the BasedOn and NextStyle links, merging an effective format along the parent chain,
 * coping with looped chains, importing from another list, the standard styles, searches,
 * descriptions in words, and the style box's find-or-add path. Lists are built by Fill from rows
 * whose basedOn and next values are indices into the same rows. Each case can therefore state the
 * links before and after as plain index vectors.
 */
#include "document/styles.h"

#include <gtest/gtest.h>

#include "document/document.h"
#include "document/tabs.h"

namespace {

// A list built from (name, basedOn, next) rows.
struct Row {
  const char* name;
  int32_t basedOn;
  int32_t next;
};

// Row indices become list indices; basedOn and next may point forward, backward or out of range,
// which the damaged-chain test relies on.
void Fill(TStyleList& list, std::initializer_list<Row> rows) {
  for (const Row& r : rows) {
    auto* s = new TStyle(&list);
    s->Name = s->DisplayName = r.name;
    s->BasedOn = r.basedOn;
    s->NextStyle = r.next;
    list.AddStyle(s);
  }
}

std::vector<int32_t> BasedOns(const TStyleList& l) {
  std::vector<int32_t> v;
  for (int32_t i = 0; i < l.GetCount(); ++i) v.push_back(l.GetStyle(i)->BasedOn);
  return v;
}
std::vector<int32_t> Nexts(const TStyleList& l) {
  std::vector<int32_t> v;
  for (int32_t i = 0; i < l.GetCount(); ++i) v.push_back(l.GetStyle(i)->NextStyle);
  return v;
}

TEST(Styles, DeleteRepointsParentsAndNextStyles) {
  struct Case {
    const char* what;
    std::initializer_list<Row> rows;
    int32_t remove;
    std::vector<int32_t> basedOn, next;
  };
  // Third case traced: B (2) is deleted and C was based on it, so C takes B's parent E (5). With
  // one style gone before it, E moves to 4, and C, now at 2, ends up based on 4. In the last case,
  // deleting Normal turns each next style of 0 into the style's own new index.
  const Case cases[] = {
      {"children inherit the parent; next becomes Normal",
       {{"N", -1, 0}, {"A", -1, 2}, {"B", 1, 0}, {"C", 2, 2}},
       2,
       {-1, -1, 1},
       {0, 0, 0}},
      {"a parent above the deleted one moves down",
       {{"N", -1, 0}, {"A", 5, -1}, {"B", -1, -1}, {"C", -1, -1}, {"D", -1, -1}, {"E", -1, -1}},
       2,
       {-1, 4, -1, -1, -1},
       {0, -1, -1, -1, -1}},
      {"a re-pointed child follows its new parent's move",
       {{"N", -1, 0}, {"A", -1, -1}, {"B", 5, -1}, {"C", 2, -1}, {"D", -1, -1}, {"E", -1, -1}},
       2,
       {-1, -1, 4, -1, -1},
       {0, -1, -1, -1, -1}},
      {"deleting Normal makes next-style links point to themselves",
       {{"N", -1, 0}, {"A", 0, 0}, {"B", -1, 0}},
       0,
       {-1, -1},
       {0, 1}},
  };
  for (const Case& c : cases) {
    TStyleList list(nullptr, nullptr);
    Fill(list, c.rows);
    list.DeleteStyle(c.remove);
    EXPECT_EQ(BasedOns(list), c.basedOn) << c.what;
    EXPECT_EQ(Nexts(list), c.next) << c.what;
    // Deleting also renumbers each remaining style's own paStyle slot to its new index.
    for (int32_t i = 0; i < list.GetCount(); ++i) EXPECT_EQ(list.GetStyle(i)->ParFormat[paStyle], i) << c.what;
  }
}

TEST(Styles, EffectiveFormatMergesRootFirstAndStopsWhereAsked) {
  TStyleList list(nullptr, nullptr);
  Fill(list, {{"Root", -1, -1}, {"Mid", 0, -1}, {"Leaf", 1, -1}});
  list.GetStyle(0)->CharFormat[caSize] = 20;
  list.GetStyle(0)->CharFormat[caBold] = 1;
  list.GetStyle(1)->CharFormat[caSize] = 28;
  list.GetStyle(2)->CharFormat[caItalic] = 1;
  list.GetStyle(2)->CharFormat[caLanguage] = 1049;
  list.GetStyle(2)->ParFormat[paBullet] = 1;
  TCharFormatAttrs ch;
  TParFormatAttrs par;
  // With -1 the whole chain is merged from Root down, so later styles override: size 20 from Root,
  // then 28 from Mid; bold comes only from Root and italic from Leaf.
  list.GetStyle(2)->GetEffectiveFormat(ch, par, -1);
  EXPECT_EQ(ch[caSize], 28);
  EXPECT_EQ(ch[caBold], 1);
  EXPECT_EQ(ch[caItalic], 1);
  EXPECT_EQ(ch[caLanguage], ValueNotSet);  // styles never impose these
  EXPECT_EQ(ch[caHighlight], ValueNotSet);
  EXPECT_EQ(par[paBullet], ValueNotSet);
  EXPECT_EQ(par[paWidowControl], 0);
  list.GetStyle(2)->GetEffectiveFormat(ch, par, 1);  // stop after Mid: Root's bold is not taken
  EXPECT_EQ(ch[caSize], 28);
  // ch still held Root's bold from the first call, so this check also shows that the call refills
  // ch from the defaults rather than merging into it.
  EXPECT_EQ(ch[caBold], DefaultCharFormat[caBold]);
}

TEST(Styles, DamagedChainsNeverLoop) {
  TStyleList list(nullptr, nullptr);
  // A points to B, B to C and C back to A, a loop of three; C's next style 9 is past the end.
  Fill(list, {{"N", -1, 0}, {"A", 2, -1}, {"B", 3, -1}, {"C", 1, 9}});
  TCharFormatAttrs ch;
  TParFormatAttrs par;
  list.GetStyle(1)->GetEffectiveFormat(ch, par, -1);  // must return
  // The ancestor list stops before it repeats, so a loop of three yields at most three entries.
  EXPECT_LE(list.GetAncestors(1).size(), 3u);
  // True here because links were changed; the second call at the end finds nothing left to repair
  // and returns false.
  EXPECT_TRUE(list.RepairLinks());
  for (int32_t i = 0; i < list.GetCount(); ++i) {
    auto chain = list.GetAncestors(i);
    EXPECT_EQ(std::find(chain.begin(), chain.end(), i), chain.end()) << i;
  }
  EXPECT_EQ(list.GetStyle(3)->NextStyle, -1);  // out of range
  EXPECT_FALSE(list.RepairLinks());
}

TEST(Styles, ImportBringsParentsAndMatchesNamesWithoutCase) {
  TStyleList source(nullptr, nullptr);
  Fill(source, {{"Normal", -1, 0}, {"Base", -1, -1}, {"Quote", 1, 2}, {"heading 1", -1, -1}});
  TStyleList target(nullptr, nullptr);
  Fill(target, {{"Normal", -1, 0}, {"Heading 1", -1, -1}});
  TImportStylesInfo info(&source);
  info.Mode = TStyleImportMode::Replace;
  // Only Quote and heading 1 are requested; Base comes along because Quote is based on it, and
  // Quote's self-pointing next style is remapped to its new index.
  info.ToImport = {2, 3};
  int asked = 0;
  std::function<TReplaceAnswer(const std::string&)> ask = [&](const std::string&) {
    ++asked;
    return TReplaceAnswer::Yes;
  };
  ASSERT_TRUE(target.ImportStyles(info, &ask));
  EXPECT_EQ(asked, 1);  // heading 1 found in any case
  const int32_t quote = target.FindByName("Quote");
  const int32_t base = target.FindByName("Base");
  ASSERT_GE(quote, 0);
  ASSERT_GE(base, 0);
  EXPECT_EQ(target.GetStyle(quote)->BasedOn, base);
  EXPECT_EQ(target.GetStyle(quote)->NextStyle, quote);
  EXPECT_EQ(info.Replaced, std::vector<int32_t>{1});
  EXPECT_EQ(target.GetStyle(1)->StandardIndex, 1);  // mapped to the standard heading
}

TEST(Styles, CancelledImportLeavesTheListAlone) {
  TStyleList source(nullptr, nullptr);
  Fill(source, {{"Normal", -1, 0}, {"Extra", -1, -1}});
  source.GetStyle(0)->CharFormat[caBold] = 1;
  TStyleList target(nullptr, nullptr);
  Fill(target, {{"Normal", -1, 0}});
  TImportStylesInfo info(&source);
  info.Mode = TStyleImportMode::Replace;
  // Extra comes first yet is still not added: cancelling at Normal's name clash undoes the whole
  // import, so the count stays 1 and Normal keeps its unset bold.
  info.ToImport = {1, 0};
  std::function<TReplaceAnswer(const std::string&)> ask = [](const std::string&) { return TReplaceAnswer::Cancel; };
  EXPECT_FALSE(target.ImportStyles(info, &ask));
  EXPECT_EQ(target.GetCount(), 1);
  EXPECT_EQ(target.GetStyle(0)->CharFormat[caBold], ValueNotSet);
}

TEST(Styles, ImportReinternsTabTablesAndDropsStaleIndices) {
  TTabManager sourceTabs, targetTabs;
  TTabTable stops;
  stops.AddStop(MakeTabStop(1440, 0, 0));
  const int32_t real = sourceTabs.InternTable(stops);
  struct Case {
    const char* name;
    int32_t sourceIndex;
    bool keepsStops;
  };
  const Case cases[] = {
      {"a table the source has", real, true},
      {"an index past the source's tables", real + 7, false},
      {"a negative index other than none", -5, false},
  };
  // Fresh lists share the two managers; a source index naming a real table is re-interned into the
  // target manager, and any other index becomes -1.
  for (const Case& c : cases) {
    TStyleList source(nullptr, &sourceTabs);
    Fill(source, {{"Normal", -1, 0}, {"Tabbed", -1, -1}});
    source.GetStyle(1)->ParFormat[paTabTable] = c.sourceIndex;
    TStyleList target(nullptr, &targetTabs);
    Fill(target, {{"Normal", -1, 0}});
    TImportStylesInfo info(&source);
    info.Mode = TStyleImportMode::KeepExisting;
    info.ToImport = {1};
    ASSERT_TRUE(target.ImportStyles(info, nullptr)) << c.name;
    const int32_t t = target.GetStyle(target.FindByName("Tabbed"))->ParFormat[paTabTable];
    if (c.keepsStops) {
      ASSERT_GE(t, 0) << c.name;
      EXPECT_EQ(targetTabs.GetTable(t), stops) << c.name;
    } else {
      EXPECT_EQ(t, -1) << c.name;
    }
  }
}

TEST(Styles, StandardStylesAndNormalInNewDocuments) {
  const TStyleList& std = StyleManager().GetStandardStyles();
  ASSERT_EQ(std.GetCount(), 10);
  EXPECT_EQ(std.GetStyle(0)->Name, "Normal");
  EXPECT_EQ(std.GetStyle(9)->Name, "Heading 9");
  EXPECT_EQ(std.GetStyle(0)->CharFormat[caSize], 20);
  TStyleList list(nullptr, nullptr);
  StyleManager().AddNormalStyle(list);
  // The second call finds Normal already present and adds nothing.
  StyleManager().AddNormalStyle(list);
  ASSERT_EQ(list.GetCount(), 1);
  EXPECT_EQ(list.GetStyle(0)->NextStyle, 0);
  EXPECT_EQ(list.GetStyle(0)->StandardIndex, 0);
}

TEST(Styles, HotKeysAndNamesSearchFromTheEnd) {
  TStyleList list(nullptr, nullptr);
  Fill(list, {{"A", -1, -1}, {"a", -1, -1}});
  list.GetStyle(0)->HotKey = 0x4041;
  // The name search ignores case and starts at the end, so "A" finds "a" at 1 before "A" at 0.
  EXPECT_EQ(list.FindByName("A"), 1);
  EXPECT_EQ(list.FindByHotKey(0x4041), 0);
  EXPECT_TRUE(list.IsHotKeyUsed(0x4041));
  // A hot key of 0 is not reported as used.
  EXPECT_FALSE(list.IsHotKeyUsed(0));
}

}  // namespace

namespace {

TEST(Styles, DescriptionsInWords) {
  TStyleList list(nullptr, nullptr);
  Fill(list, {{"Normal", -1, 0}, {"Quote", 0, -1}});
  TStyle* q = list.GetStyle(1);
  q->DisplayName = "Quote";
  q->CharFormat[caItalic] = 1;
  q->CharFormat[caOffset] = -3;
  q->ParFormat[paFirstIndent] = -360;
  q->ParFormat[paLeftIndent] = 1080;
  q->ParFormat[paSpaceAfter] = 120;
  q->ParFormat[paLineSpacing] = 360;
  q->ParFormat[paLineSpacingMultiple] = 1;
  // Read as twips, the numbers match the text: an outdent of 360 is 0.635 cm, shown as 0.64; the
  // left indent is shown as 1080 - 360 = 720, or 1.27 cm; space after 120 is 6 pt; line spacing
  // 360 with the multiple flag is 360 / 240 = 1.5.
  EXPECT_EQ(q->GetDescription(false),
            "Normal + italic; vertical offset down: 3 pt; first line outdent: 0.64 cm; left indent: 1.27 cm; "
            "1.5 line spacing; space after: 6 pt");

  // A root style with nothing set describes nothing, unless asked for the whole format.
  TStyle* root = list.GetStyle(0);
  EXPECT_EQ(root->GetDescription(false), "");
  const std::string full = root->GetDescription(true);
  EXPECT_NE(full.find("font size: 12 pt"), std::string::npos);
  EXPECT_EQ(full.find("language"), std::string::npos);
  EXPECT_NE(full.find("\r\nHotkey: absent"), std::string::npos);
}

}  // namespace

namespace {

TEST(Styles, StyleBoxFindsOrAddsAStyle) {
  TStyleList list(nullptr, nullptr);
  Fill(list, {{"Normal", -1, 0}, {"Body", 0, 1}, {"Lead", 1, 2}});
  int asked = 0, warned = 0;
  bool answer = true;
  std::string askedAbout;
  TStyleQuestions q{[&](const std::string& name) {
                      ++asked;
                      askedAbout = name;
                      return answer;
                    },
                    [&](int32_t message) { warned = message; }};
  TParFormatAttrs par;
  TCharFormatAttrs ch;
  ClearParFormatAttrs(par);
  ClearCharFormatAttrs(ch);

  TFormatStyleListInfo existing;
  // The lookup ignores case, so "body" finds Body and no question is asked.
  EXPECT_TRUE(StyleManager().FindOrCreateStyle(list, "body", existing, par, ch, q));
  EXPECT_EQ(existing.StyleToApply, 1);
  EXPECT_EQ(asked, 0);  // an existing name never asks

  par[paStyle] = 2;  // the selection is in Lead, whose next style is itself
  TFormatStyleListInfo added;
  // A new name is asked about first; a copy of the list then gains the new style, which is based
  // on 1, Lead's own parent, and has itself as next style.
  ASSERT_TRUE(StyleManager().FindOrCreateStyle(list, "Pull quote", added, par, ch, q));
  EXPECT_EQ(askedAbout, "Pull quote");
  ASSERT_TRUE(added.NewStyleList);
  EXPECT_EQ(list.GetCount(), 3);  // the document's list is untouched
  const TStyle* s = added.NewStyleList->GetStyle(added.StyleToApply);
  EXPECT_EQ(s->Name, "Pull quote");
  EXPECT_EQ(s->BasedOn, 1);
  EXPECT_EQ(s->NextStyle, added.StyleToApply);

  answer = false;
  TFormatStyleListInfo refused;
  // A refused question returns false and leaves NewStyleList empty.
  EXPECT_FALSE(StyleManager().FindOrCreateStyle(list, "Other", refused, par, ch, q));
  EXPECT_FALSE(refused.NewStyleList);

  TFormatStyleListInfo blank;
  blank.StyleToApply = 1;
  EXPECT_FALSE(StyleManager().FindOrCreateStyle(list, "", blank, par, ch, q));
  EXPECT_EQ(warned, 2060);
}

}  // namespace
