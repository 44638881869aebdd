/*
 * Builds little-endian id-string tables and menu byte streams by hand and checks that lookup,
 * listing and parsing read them correctly, give empty results on missing or damaged input, and
 * never read past the bytes they are given. The tip tests drive TAdviseManager with injected
 * generators that return fixed sequences, so each pick, each refused repeat and each step through
 * the history can be predicted. Tables are passed as TResourceData views that point into the
 * test's own vectors, so those vectors must outlive every call made through a view.
 */
#include "foundation/resource_tables.h"

#include <algorithm>
#include <set>
#include <string>

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<uint8_t>;

// Writes v least significant byte first, so 0x01020304 appends 04 03 02 01.
void PutU32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Lays out a u32 count, then all ids, then one u32 per text holding its length in the low 8 bits
// and its byte offset from the table start above them, then the texts back to back without
// terminators. With four entries the first text starts at 4 + 8*4 = 36, so "Create a new document"
// (21 bytes) is encoded as 21 | 36 << 8 and the next text starts at 57. Texts must be shorter than
// 256 bytes, or the length would spill into the offset.
Bytes IdStringTable(const std::vector<std::pair<uint32_t, std::string>>& entries) {
  Bytes b;
  PutU32(b, static_cast<uint32_t>(entries.size()));
  for (const auto& e : entries) PutU32(b, e.first);
  uint32_t offset = 4 + 8 * static_cast<uint32_t>(entries.size());
  for (const auto& e : entries) {
    PutU32(b, static_cast<uint32_t>(e.second.size()) | (offset << 8));
    offset += static_cast<uint32_t>(e.second.size());
  }
  for (const auto& e : entries) b.insert(b.end(), e.second.begin(), e.second.end());
  return b;
}

// The view points into b, so b must outlive every lookup made through it.
TResourceData ResourceView(const Bytes& b) { return {b.data(), static_cast<uint32_t>(b.size())}; }

// ---- Id-string tables ----

TEST(IdStrings, FindAtFirstLastAndPastTheLastId) {
  // Ids are given in rising order and one entry has an empty text, so to FindIdString a found
  // empty text and a missing id look the same.
  const Bytes t = IdStringTable({{100, "Create a new document"}, {120, "Open"}, {3340, ""}, {212300, "Font color"}});
  EXPECT_EQ(FindIdString(ResourceView(t), 100), "Create a new document");
  EXPECT_EQ(FindIdString(ResourceView(t), 212300), "Font color");
  EXPECT_EQ(FindIdString(ResourceView(t), 120), "Open");
  EXPECT_EQ(FindIdString(ResourceView(t), 3340), "");
  // Ids past the last, before the first and between two stored ids all give an empty text.
  EXPECT_EQ(FindIdString(ResourceView(t), 212301), "");
  EXPECT_EQ(FindIdString(ResourceView(t), 99), "");
  EXPECT_EQ(FindIdString(ResourceView(t), 121), "");

  // ListIdStrings returns (text, id) pairs in table order.
  const auto all = ListIdStrings(ResourceView(t));
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[0], std::make_pair(std::string("Create a new document"), 100u));
  EXPECT_EQ(all[3], std::make_pair(std::string("Font color"), 212300u));
}

TEST(IdStrings, MissingOrDamagedTablesAreEmpty) {
  EXPECT_EQ(FindIdString(TResourceData{}, 100), "");
  EXPECT_TRUE(ListIdStrings(TResourceData{}).empty());

  // A one-entry table is 13 bytes: the count, one id, one length word and "a".
  Bytes claimsTooMany = IdStringTable({{1, "a"}});
  claimsTooMany[0] = 200;  // 200 entries cannot fit in the bytes there are
  // Both the lookup and the listing reject the whole table rather than read the ids it claims.
  EXPECT_EQ(FindIdString(ResourceView(claimsTooMany), 1), "");
  EXPECT_TRUE(ListIdStrings(ResourceView(claimsTooMany)).empty());

  // The table is 4 + 16 + 5 = 25 bytes, with "de" in bytes 23 and 24; cutting one byte leaves
  // "abc" whole but makes "de" end at 25, past the 24 bytes that remain.
  Bytes textOutside = IdStringTable({{1, "abc"}, {2, "de"}});
  textOutside.resize(textOutside.size() - 1);  // the last text now runs past the end
  // Damage is judged per entry: a text that still fits is found, one that does not gives an empty
  // text.
  EXPECT_EQ(FindIdString(ResourceView(textOutside), 1), "abc");
  EXPECT_EQ(FindIdString(ResourceView(textOutside), 2), "");
}

TEST(IdStrings, EmbeddedTablesOfTheProgramAreSorted) {
  // LoadNamedResource is given the same string for both arguments.
  for (const char* name : {"COMMANDHINTS", "HELPINDEXTABLE", "EVENTNAMES"}) {
    const TResourceData t = LoadNamedResource(name, name);
    if (!t.Size) continue;  // these tables arrive with the parts that use them
    const auto all = ListIdStrings(t);
    ASSERT_FALSE(all.empty()) << name;
    // Ids must rise strictly through each table, with no duplicates.
    for (size_t i = 1; i < all.size(); ++i) EXPECT_LT(all[i - 1].second, all[i].second) << name;
    // Every listed pair must be found again by its id, which ties the listing and the lookup to
    // the same layout.
    for (const auto& [text, id] : all) EXPECT_EQ(FindIdString(t, id), text) << name;
  }
}

// ---- Menus ----

void PutItem(Bytes& b, const std::string& caption, int32_t tag) {
  // A caption is one length byte and its bytes, then the tag as a little-endian u32. Because 254
  // and 255 are read as nesting marks where a length byte is expected, captions must be shorter
  // than 254 bytes.
  b.push_back(static_cast<uint8_t>(caption.size()));
  b.insert(b.end(), caption.begin(), caption.end());
  PutU32(b, static_cast<uint32_t>(tag));
}

TEST(Menus, NestingMarksMakeChildLists) {
  Bytes s;
  PutItem(s, "&File", 0);
  // 254 opens the child list of the item just written; the 255 after "-" closes it, so "&Edit" is
  // back at the top level.
  s.push_back(254);
  PutItem(s, "&New", 100);
  PutItem(s, "-", 0);
  s.push_back(255);
  PutItem(s, "&Edit", 0);

  TMenuItem menu;
  // The return value is the number of bytes consumed, and a well-formed stream is used to its last
  // byte.
  EXPECT_EQ(ParseMenuResource(menu, s.data(), s.size()), s.size());
  ASSERT_EQ(menu.Items.size(), 2u);
  EXPECT_EQ(menu.Items[0].Caption, "&File");
  ASSERT_EQ(menu.Items[0].Items.size(), 2u);
  EXPECT_EQ(menu.Items[0].Items[0].Caption, "&New");
  EXPECT_EQ(menu.Items[0].Items[0].Tag, 100);
  // "-" with tag 0 is expected to count as a separator.
  EXPECT_TRUE(menu.Items[0].Items[1].IsSeparator());
  EXPECT_EQ(menu.Items[1].Caption, "&Edit");
  EXPECT_TRUE(menu.Items[1].Items.empty());
}

TEST(Menus, DeepNestingAndNegativeTags) {
  Bytes s;
  PutItem(s, "a", 0);
  // Two opening marks give three levels, a > b > c, and the two closing marks bring "d" back to
  // the top.
  s.push_back(254);
  PutItem(s, "b", 0);
  s.push_back(254);
  PutItem(s, "c", -5);
  s.push_back(255);
  s.push_back(255);
  PutItem(s, "d", 7);
  TMenuItem menu;
  ParseMenuResource(menu, s.data(), s.size());
  ASSERT_EQ(menu.Items.size(), 2u);
  ASSERT_EQ(menu.Items[0].Items.size(), 1u);
  ASSERT_EQ(menu.Items[0].Items[0].Items.size(), 1u);
  // -5 is written as the u32 0xFFFFFFFB and must read back as a signed tag.
  EXPECT_EQ(menu.Items[0].Items[0].Items[0].Tag, -5);
  EXPECT_EQ(menu.Items[1].Tag, 7);
}

TEST(Menus, MalformedStreamsStopAtTheirEnd) {
  // Each stream is copied into a buffer of exactly its size, so ASan sees any read past it.
  auto parse = [](const Bytes& stream) {
    std::unique_ptr<uint8_t[]> exact(new uint8_t[stream.size()]);
    std::copy(stream.begin(), stream.end(), exact.get());
    TMenuItem menu;
    const size_t used = ParseMenuResource(menu, exact.get(), stream.size());
    // The parser may stop early but must never report more bytes used than it was given.
    EXPECT_LE(used, stream.size());
    return menu;
  };
  Bytes cut;
  PutItem(cut, "Whole", 1);
  PutItem(cut, "Cut short", 2);
  // Dropping two bytes cuts into the second item's four-byte tag, so only the whole first item
  // survives.
  cut.resize(cut.size() - 2);
  TMenuItem m = parse(cut);
  ASSERT_EQ(m.Items.size(), 1u);
  EXPECT_EQ(m.Items[0].Caption, "Whole");

  Bytes openNoClose;
  PutItem(openNoClose, "Head", 0);
  openNoClose.push_back(254);
  PutItem(openNoClose, "Child", 3);
  // A child list still open at the end of the stream stays attached to its parent.
  m = parse(openNoClose);
  ASSERT_EQ(m.Items.size(), 1u);
  ASSERT_EQ(m.Items[0].Items.size(), 1u);

  m = parse(Bytes{254, 1, 'x', 0, 0, 0, 0});  // a child list with no item before it
  // The item that follows the stray mark is dropped as well, so the whole stream yields nothing.
  EXPECT_TRUE(m.Items.empty());

  m = parse(Bytes{253});  // a length byte with nothing after it
  EXPECT_TRUE(m.Items.empty());

  Bytes closeAtTop;  // a stray 255 ends the top level
  PutItem(closeAtTop, "One", 1);
  closeAtTop.push_back(255);
  PutItem(closeAtTop, "Never", 2);
  m = parse(closeAtTop);
  EXPECT_EQ(m.Items.size(), 1u);

  Bytes deep;  // nesting far past any real menu must not exhaust the stack
  // Each of the 100000 levels is an item with an empty caption followed by an opening mark, so
  // every item is the only child of the one before it.
  for (int i = 0; i < 100000; ++i) {
    PutItem(deep, "", 0);
    deep.push_back(254);
  }
  m = parse(deep);
  // Only the outermost item is at the top level.
  EXPECT_EQ(m.Items.size(), 1u);
  // An empty stream yields no items.
  m = parse(Bytes{});
  EXPECT_TRUE(m.Items.empty());
}

TEST(Menus, RandomStreamsStayInsideTheirBytes) {
  // A fixed seed and a linear congruential step make every run see the same 5000 streams.
  uint32_t seed = 99;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  for (int round = 0; round < 5000; ++round) {
    // Stream lengths range from 0 to 39 bytes.
    const size_t n = next() % 40;
    std::unique_ptr<uint8_t[]> exact(new uint8_t[n ? n : 1]);
    for (size_t i = 0; i < n; ++i) {
      // The upper bits are taken, since the low bits of a generator with a power-of-two modulus
      // repeat with short periods.
      const uint32_t r = next() >> 16;
      // Mostly nesting marks and short lengths, so that records and lists both get cut short.
      exact[i] = static_cast<uint8_t>(r % 4 == 0 ? 254 : r % 4 == 1 ? 255 : r % 7);
    }
    TMenuItem menu;
    // n is passed as the size, so any read at index n or beyond lands outside the allocation.
    ASSERT_LE(ParseMenuResource(menu, exact.get(), n), n);
  }
}

TEST(Menus, FindByCommandSearchesFromTheLastChildInward) {
  TMenuItem menu;
  // Three items carry command 120 at different depths: File > Open, File > Sub > Deep, and the
  // later top-level item.
  menu.Items.push_back({"&File", 0, {{"&Open", 120, {}}, {"Sub", 0, {{"Deep", 120, {}}}}}});
  menu.Items.push_back({"Later", 120, {}});
  // The later top-level item is visited before the first submenu.
  EXPECT_EQ(FindMenuItemByCommand(menu, 120), &menu.Items[1]);
  menu.Items.pop_back();
  // Within File, the last child's subtree comes first.
  EXPECT_EQ(FindMenuItemByCommand(menu, 120), &menu.Items[0].Items[1].Items[0]);
  // A command that no item carries gives nullptr.
  EXPECT_EQ(FindMenuItemByCommand(menu, 999), nullptr);
  const TMenuItem& constMenu = menu;
  // The const overload finds a match in the same tree and returns a pointer into it.
  EXPECT_NE(FindMenuItemByCommand(constMenu, 120), nullptr);
}

TEST(Menus, MissingResourceAddsNothing) {
  TMenuItem menu;
  // An unknown resource name adds no items.
  LoadMenuResource(menu, "NOSUCHMENU");
  EXPECT_TRUE(menu.Items.empty());
}

// ---- Tips ----

std::string Tips(int count) {
  // Each line is "Tip i#" followed by 1000 + i and CR LF, so tip i has the text "Tip i" and help
  // context 1000 + i.
  std::string s;
  for (int i = 0; i < count; ++i) s += "Tip " + std::to_string(i) + "#" + std::to_string(1000 + i) + "\r\n";
  return s;
}

TEST(Tips, SplittingAndHelpContexts) {
  // Tips are split at CR LF, and a '#' followed only by digits at the end of a tip is removed and
  // read as its help context.
  TAdviseManager m("Plain tip\r\nWith help#123\r\n12345\r\nBare #\r\nNo end#7", [](uint32_t) { return 0u; });
  ASSERT_EQ(m.GetCount(), 5);
  EXPECT_EQ(m.GetAdvice(0).Text, "Plain tip");
  EXPECT_EQ(m.GetAdvice(0).HelpContext, 0);
  EXPECT_EQ(m.GetAdvice(1).Text, "With help");
  EXPECT_EQ(m.GetAdvice(1).HelpContext, 123);
  EXPECT_EQ(m.GetAdvice(2).Text, "12345");  // digits filling the whole tip are its text
  EXPECT_EQ(m.GetAdvice(2).HelpContext, 0);
  // A '#' with no digits after it stays part of the text.
  EXPECT_EQ(m.GetAdvice(3).Text, "Bare #");
  EXPECT_EQ(m.GetAdvice(4).Text, "No end");  // the last tip without CR runs to the end
  EXPECT_EQ(m.GetAdvice(4).HelpContext, 7);
  // An index past the last tip or a negative one gives an empty tip.
  EXPECT_EQ(m.GetAdvice(5).Text, "");
  EXPECT_EQ(m.GetAdvice(-1).Text, "");

  // An empty text gives no tips; an empty generator function is passed where no random pick is
  // expected.
  EXPECT_EQ(TAdviseManager("", {}).GetCount(), 0);
  EXPECT_EQ(TAdviseManager(Tips(3), {}).GetCount(), 3);  // a final CR LF starts no further tip
}

TEST(Tips, NoTipsGiveEmptyAdvice) {
  TAdviseManager m("", {});
  // The argument is the run count; with no tips the advice has text "" and help context 0.
  const TAdvice a = m.GetNextAdvice(0);
  EXPECT_EQ(a.Text, "");
  EXPECT_EQ(a.HelpContext, 0);
  EXPECT_FALSE(m.CanGoBack());

  // The default constructor takes its tips from the TIPS resource, so what is checked depends on
  // whether that resource is present.
  TAdviseManager fromResource;
  if (LoadNamedResource("TIPS", "TIPS").Size == 0) {
    EXPECT_EQ(fromResource.GetCount(), 0);
    EXPECT_EQ(fromResource.GetNextAdvice(3).Text, "");
  } else {
    EXPECT_GT(fromResource.GetCount(), 0);
  }
}

TEST(Tips, EarlyRunsShowTipRunCountThenRandomWithoutRepeats) {
  // A generator that keeps proposing tips already shown, to show that repeats are refused.
  uint32_t state = 0;
  // Each value is proposed three times in a row (0, 0, 0, 1, 1, 1, ...) modulo n, so the manager
  // keeps being offered tips it has just shown.
  TAdviseManager m(Tips(171), [&state](uint32_t n) { return (state++ / 3) % n; });
  // In an early run the first tip is the one whose index equals the run count.
  EXPECT_EQ(m.GetNextAdvice(3).Text, "Tip 3");
  std::set<std::string> seen{"Tip 3"};
  for (int i = 1; i < 171; ++i) {
    const TAdvice a = m.GetNextAdvice(3);
    // Each of the 171 tips must appear once before any of them repeats.
    EXPECT_TRUE(seen.insert(a.Text).second) << "repeated " << a.Text;
  }
  EXPECT_EQ(seen.size(), 171u);
  // All shown: the next round starts afresh.
  EXPECT_FALSE(m.GetNextAdvice(3).Text.empty());

  // The generator always proposes 11, so run count 10 already takes its tip from the generator
  // rather than from the run count.
  TAdviseManager late(Tips(20), [](uint32_t) { return 11u; });
  EXPECT_EQ(late.GetNextAdvice(10).Text, "Tip 11");  // past the tenth run tips are random
}

TEST(Tips, StepsBackAndForwardThroughTheHistory) {
  uint32_t next = 20;
  // The generator proposes 20, 21, 22, ... modulo 30.
  TAdviseManager m(Tips(30), [&next](uint32_t n) { return next++ % n; });
  EXPECT_FALSE(m.CanGoBack());
  // With run count 0 the first tip is Tip 0, and a single tip leaves nothing to go back to.
  EXPECT_EQ(m.GetNextAdvice(0).Text, "Tip 0");
  EXPECT_FALSE(m.CanGoBack());
  EXPECT_EQ(m.GetNextAdvice(0).Text, "Tip 20");
  EXPECT_EQ(m.GetNextAdvice(0).Text, "Tip 21");
  ASSERT_TRUE(m.CanGoBack());
  EXPECT_EQ(m.GetPrevAdvice().Text, "Tip 20");
  EXPECT_EQ(m.GetPrevAdvice().Text, "Tip 0");
  EXPECT_FALSE(m.CanGoBack());
  EXPECT_EQ(m.GetNextAdvice(0).Text, "Tip 20");  // forward again through tips already seen
  EXPECT_EQ(m.GetNextAdvice(0).Text, "Tip 21");
  // Replaying from the history draws nothing, so the generator still stands at 22.
  EXPECT_EQ(m.GetNextAdvice(0).Text, "Tip 22");  // then new ones
  // The history holds tips 0, 20, 21 and 22.
  EXPECT_EQ(m.GetHistory().size(), 4u);
}

TEST(Tips, HistoryKeepsTheLatestThousand) {
  uint32_t next = 0;
  // With next++ % 171 the picks run 0, 1, 2, ..., so no pick is ever refused as a repeat within a
  // round.
  TAdviseManager m(Tips(171), [&next](uint32_t n) { return next++ % n; });
  // 1005 picks pass the cap by five, so the oldest entries are dropped.
  for (int i = 0; i < 1005; ++i) m.GetNextAdvice(50);
  const std::vector<int> history = m.GetHistory();
  ASSERT_EQ(history.size(), TAdviseManager::MaxHistory);
  int steps = 0;
  TAdvice last;
  while (m.CanGoBack()) {
    last = m.GetPrevAdvice();
    ++steps;
  }
  EXPECT_EQ(steps, 999);  // back from the current tip to the oldest one kept
  // History entries are tip indexes and tip i reads "Tip i", so the last tip reached going back is
  // the oldest one kept.
  EXPECT_EQ(last.Text, "Tip " + std::to_string(history.front()));
}

}  // namespace
