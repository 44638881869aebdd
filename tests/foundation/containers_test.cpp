/*
 * Tests the byte containers. TFlexibleString is checked for capacity rules, edits that read from
 * its own bytes, the inline and heap storage, moves, and arena-backed text. TTextArena must hand
 * out non-overlapping blocks, and the format-tag helpers must produce their byte layout.
 * TQuickList is checked for growth, searching, editing, sorting and freeing of owned items, and
 * QuickSortIndexed for sorting through callbacks. Most checks compare against a std::string or
 * std::vector model. The randomised ones use fixed seeds so a failure repeats, and under
 * AddressSanitizer one death test checks that arena blocks given back are poisoned.
 */
#include <algorithm>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/flexible_string.h"
#include "foundation/quick_list.h"
#include "foundation/text_arena.h"

namespace {

// Per the table, up to 256 the capacity is a power of two of at least 8, and above 256 it is the
// length plus a quarter, rounded down (300 gives 375, 299 gives 373). Shrinking recomputes it, so
// 15 after 17 goes from 32 to 16. Length 0 leaves no buffer. The same length can also end with
// different capacities: 16 keeps 16 after 10 but gets 32 after 0.
TEST(FlexibleString, CapacityFollowsTheLengthBothWays) {
  struct Step {
    int32_t length;
    uint32_t capacity;
  };
  // One buffer through a sequence of lengths: small steps, exact fit, shrinking, the inline and
  // the 256 edges.
  const Step steps[] = {{5, 8},    {8, 8},     {9, 16},    {10, 16},   {16, 16},   {17, 32},  {15, 16},
                        {8, 8},    {0, 0},     {16, 32},   {31, 32},   {32, 32},   {33, 64},  {255, 256},
                        {256, 256}, {257, 321}, {300, 375}, {299, 373}, {373, 373}, {1, 8},   {0, 0}};
  TFlexibleString s;
  for (const Step& st : steps) {
    s.SetLength(st.length);
    EXPECT_EQ(s.GetLength(), st.length);
    EXPECT_EQ(s.GetCapacity(), st.capacity) << "length " << st.length;
    EXPECT_EQ(s.Bytes() == nullptr, st.capacity == 0);
  }
}

// Above 8 bytes SetLengthExact makes the capacity equal the length (300, 100, 9, 17), while 8 or
// less still gets 8. An ordinary SetLength at the same length keeps 300, but the next real change
// applies the usual rule again: 301 gives 376 and 99 gives 128.
TEST(FlexibleString, ExactLengthTakesNoSlackUntilTheNextChange) {
  struct Step {
    bool exact;
    int32_t length;
    uint32_t capacity;
  };
  // Exact blocks above the inline size, the inline size and below kept, and the rule again at the
  // next ordinary change, up or down.
  const Step steps[] = {{true, 300, 300}, {false, 300, 300}, {false, 301, 376}, {true, 100, 100},
                        {false, 99, 128},  {true, 16, 16},    {true, 5, 8},      {true, 8, 8},
                        {true, 9, 9},      {true, 17, 17},    {false, 18, 32},   {true, 0, 0}};
  TFlexibleString s;
  std::string shadow;
  for (const Step& st : steps) {
    // kept is the prefix that must survive the resize. Only bytes past it are freshly written to
    // both the model and the string, so the comparison shows whether the resize preserved the old
    // bytes.
    const size_t kept = std::min(shadow.size(), size_t(st.length));
    shadow.resize(size_t(st.length));
    for (size_t i = kept; i < shadow.size(); ++i) shadow[i] = char('a' + i % 26);
    if (st.exact) s.SetLengthExact(st.length);
    else s.SetLength(st.length);
    if (shadow.size() > kept) std::memcpy(s.Bytes() + kept, shadow.data() + kept, shadow.size() - kept);
    EXPECT_EQ(s.GetCapacity(), st.capacity) << "length " << st.length;
    EXPECT_EQ(s.ToString(), shadow) << "length " << st.length;
  }
}

TEST(FlexibleString, ContentSurvivesGrowingAndShrinking) {
  TFlexibleString s;
  s.SetText("hello");
  for (int i = 0; i < 1000; ++i) s.AppendByte(static_cast<uint8_t>('a' + i % 26));
  // The string grows to 1005 bytes, and deleting 1000 of them takes the capacity back down to 8.
  s.DeleteBytes(5, 1000);
  EXPECT_EQ(s.ToString(), "hello");
  EXPECT_EQ(s.GetCapacity(), 8u);
}

TEST(FlexibleString, EditsGiveTheExpectedBytes) {
  TFlexibleString s;
  s.SetText("abcdef");
  s.InsertBytes("XY", 3, 2);
  EXPECT_EQ(s.ToString(), "abcXYdef");
  s.DeleteBytes(0, 2);
  EXPECT_EQ(s.ToString(), "cXYdef");
  // Both calls append little-endian: 0x4241 adds "AB" and 0x44434241 adds "ABCD".
  s.AppendWord(0x4241);
  s.AppendDWord(0x44434241);
  EXPECT_EQ(s.ToString(), "cXYdefABABCD");
  // Inserting a piece of itself must read the bytes before they move.
  s.SetText("0123456789");
  s.InsertBytes(s.Bytes() + 2, 0, 4);
  // Inserting "2345", read from its own offset 2, at position 0 of "0123456789" gives 14 bytes.
  EXPECT_EQ(s.ToString(), "23450123456789");
  // Appending the whole string to itself doubles it from 14 to 28 bytes while the buffer grows.
  s.AppendBytes(s.Bytes(), s.GetLength());
  EXPECT_EQ(s.ToString(), "2345012345678923450123456789");
  // SetBytes with a source inside its own buffer keeps the 3 bytes from offset 4, "012".
  s.SetBytes(s.Bytes() + 4, 3);
  EXPECT_EQ(s.ToString(), "012");
  char out[3];
  s.GetBytes(out, 0, 3);
  EXPECT_EQ(std::string(out, 3), "012");
}

// ResizeExternal applies the capacity rule to a caller's block and size: 16 bytes asked to hold
// 300 become 375, and the block keeps its first bytes. The string s itself is not touched.
// Resizing to 0 sets both the pointer and the size to zero.
TEST(FlexibleString, ResizeExternalLeavesTheBufferAlone) {
  TFlexibleString s;
  s.SetText("keep");
  uint32_t size = 16;
  auto* block = static_cast<uint8_t*>(std::malloc(size));
  std::memcpy(block, "abc", 3);
  s.ResizeExternal(block, size, 300);
  EXPECT_EQ(size, 375u);
  EXPECT_EQ(std::memcmp(block, "abc", 3), 0);
  EXPECT_EQ(s.ToString(), "keep");
  EXPECT_EQ(s.GetCapacity(), 8u);
  s.ResizeExternal(block, size, 0);
  EXPECT_EQ(block, nullptr);
  EXPECT_EQ(size, 0u);
}

// Edits that keep the length around the inline size, so content keeps moving between the bytes
// inside the object and a heap block, checked against std::string.
TEST(FlexibleString, ContentCrossesTheInlineEdgeIntact) {
  std::mt19937 rng(7);
  TFlexibleString s;
  std::string model;
  for (int step = 0; step < 4000; ++step) {
    const int32_t len = s.GetLength();
    const int op = int(rng() % 5);
    // An empty string always takes the append branch, because the delete and self-append branches
    // take rng() modulo len.
    if (op == 0 || len == 0) {
      const std::string piece(1 + rng() % 12, char('a' + rng() % 26));
      s.AppendBytes(piece.data(), int32_t(piece.size()));
      model += piece;
    } else if (op == 1) {
      const int32_t pos = int32_t(rng() % uint32_t(len + 1));
      const std::string piece(1 + rng() % 9, char('A' + rng() % 26));
      s.InsertBytes(piece.data(), pos, int32_t(piece.size()));
      model.insert(size_t(pos), piece);
    } else if (op == 2) {
      const int32_t pos = int32_t(rng() % uint32_t(len));
      // pos is below len and n runs from 1 to min(len - pos, 14), so a deletion never runs past
      // the end.
      const int32_t n = 1 + int32_t(rng() % uint32_t(std::min(len - pos, 14)));
      s.DeleteBytes(pos, n);
      model.erase(size_t(pos), size_t(n));
    } else if (op == 3) {
      const int32_t n = int32_t(rng() % uint32_t(len + 1));
      s.SetLength(n);
      model.resize(size_t(n));
    } else {
      const int32_t pos = int32_t(rng() % uint32_t(len));
      s.AppendBytes(s.Bytes() + pos, len - pos);  // a piece of itself, across a move of the storage
      model += model.substr(size_t(pos));
      // Self-append can double the length. Cutting back below 20 once past 40 keeps the length
      // moving around the 8-byte inline size.
      if (model.size() > 40) {
        s.SetLength(int32_t(model.size() % 20));
        model.resize(model.size() % 20);
      }
    }
    ASSERT_EQ(s.ToString(), model) << "step " << step;
    // An empty string must hold no storage at all, with a null Bytes().
    ASSERT_EQ(s.Bytes() == nullptr, model.empty()) << "step " << step;
  }
}

// Sources of 0, 5 and 8 bytes (inline) and 16 and 40 bytes (heap) are move-constructed, then
// move-assigned over targets of 0, 7 and 300 bytes. The target must end with the capacity for the
// source's length, not its own old capacity.
TEST(FlexibleString, MovesCarryInlineAndHeapContent) {
  for (const int32_t length : {0, 5, 8, 16, 40}) {
    for (const int32_t targetLength : {0, 7, 300}) {
      const std::string text(size_t(length), 'x');
      TFlexibleString source;
      source.SetText(text);
      TFlexibleString moved(std::move(source));
      EXPECT_EQ(moved.ToString(), text);
      EXPECT_TRUE(source.IsEmpty());
      EXPECT_EQ(source.Bytes(), nullptr);

      TFlexibleString target;
      target.SetText(std::string(size_t(targetLength), 'y'));
      target = std::move(moved);
      EXPECT_EQ(target.ToString(), text) << length << " onto " << targetLength;
      EXPECT_EQ(target.GetCapacity(), TFlexibleString::CapacityFor(length));
      EXPECT_TRUE(moved.IsEmpty());
      // Both stay usable.
      moved.SetText("again");
      target.AppendByte('!');
      EXPECT_EQ(moved.ToString(), "again");
      EXPECT_EQ(target.ToString(), text + "!");
    }
  }
}

// Seven sizes are allocated in each of 40 rounds, and each block is filled with its round number.
// A wrong first or last byte would show one block's writes landing in another. After sorting by
// address, each block must start at or after the previous block's end. Reserved bytes must cover
// the allocated total and exceed it by less than two chunks.
TEST(TextArena, BlocksAreDistinctAndChunksHoldMany) {
  TTextArena arena;
  struct Taken {
    uint8_t* block;
    uint32_t size;
  };
  std::vector<Taken> taken;
  // Small blocks fill one chunk after another; one above a quarter chunk takes a chunk of its own
  // and the ordinary chunk goes on filling after it.
  const uint32_t sizes[] = {17, 300, 1, 40000, uint32_t(TTextArena::ChunkSize / 2), 64, 5000};
  for (int round = 0; round < 40; ++round) {
    for (const uint32_t size : sizes) {
      uint8_t* b = arena.Allocate(size);
      ASSERT_NE(b, nullptr);
      std::memset(b, round, size);
      taken.push_back({b, size});
    }
  }
  size_t total = 0;
  for (size_t i = 0; i < taken.size(); ++i) {
    total += taken[i].size;
    // i / 7 recovers the round that wrote block i, since blocks were pushed seven per round.
    EXPECT_EQ(taken[i].block[0], uint8_t(i / std::size(sizes)));
    EXPECT_EQ(taken[i].block[taken[i].size - 1], uint8_t(i / std::size(sizes)));
  }
  std::sort(taken.begin(), taken.end(), [](const Taken& a, const Taken& b) { return a.block < b.block; });
  for (size_t i = 1; i < taken.size(); ++i)
    EXPECT_GE(taken[i].block, taken[i - 1].block + taken[i - 1].size) << "block " << i << " overlaps";
  EXPECT_EQ(arena.GetAllocatedBytes(), total);
  // The big blocks' own chunks plus whole ordinary chunks, none of them left mostly empty.
  EXPECT_GE(arena.GetReservedBytes(), total);
  EXPECT_LT(arena.GetReservedBytes(), total + 2 * TTextArena::ChunkSize);
}

// Text longer than 8 bytes is copied into the arena, while 8 bytes or fewer stay in the object and
// take nothing from it. Writes through operator[] keep the arena block, a move carries it over,
// and the first change of length moves the text to the heap.
TEST(FlexibleString, ArenaTextMovesToTheHeapAtItsFirstChange) {
  struct Case {
    int32_t length;
    bool inArena;  // at or under the inline size the text stays in the object
  };
  const Case cases[] = {{0, false}, {5, false}, {8, false}, {9, true}, {16, true}, {300, true}};
  for (const Case& c : cases) {
    TTextArena arena;
    std::string text(size_t(c.length), 'a');
    for (size_t i = 0; i < text.size(); ++i) text[i] = char('a' + i % 26);
    TFlexibleString s;
    s.SetText(std::string(40, 'z'));  // a heap block before, freed on the way
    s.SetBytesIn(arena, text.data(), c.length);
    EXPECT_EQ(s.ToString(), text);
    EXPECT_EQ(s.IsInArena(), c.inArena) << c.length;
    // Arena text's capacity equals its length exactly: 9 gives 9 and 300 gives 300.
    EXPECT_EQ(s.GetCapacity(), c.length <= 8 ? TFlexibleString::CapacityFor(c.length) : uint32_t(c.length));
    EXPECT_EQ(arena.GetAllocatedBytes(), c.inArena ? size_t(c.length) : 0u);
    // Bytes written in place keep the block.
    if (c.length > 0) s[0] = 'Q', text[0] = 'Q';
    EXPECT_EQ(s.IsInArena(), c.inArena);
    // A move carries the block; the next change of length leaves the arena.
    TFlexibleString moved(std::move(s));
    EXPECT_EQ(moved.IsInArena(), c.inArena);
    moved.AppendByte('!');
    EXPECT_FALSE(moved.IsInArena());
    EXPECT_EQ(moved.ToString(), text + "!");
    // Shrinking and growing again on the heap block.
    moved.SetLength(c.length / 2);
    moved.AppendBytes("0123456789012345678901234567890123456789", 40);
    EXPECT_EQ(moved.ToString(), text.substr(0, size_t(c.length / 2)) + "0123456789012345678901234567890123456789");
    // From a part of itself into the arena again.
    const std::string before = moved.ToString();
    // The source bytes lie inside moved's own heap block, so they must be copied into the arena
    // before that block is let go. The result is the old text without its first byte.
    moved.SetBytesIn(arena, moved.Bytes() + 1, moved.GetLength() - 1);
    EXPECT_TRUE(moved.IsInArena());
    EXPECT_EQ(moved.ToString(), before.substr(1));
    // Down to the inline size and to nothing.
    moved.SetLength(3);
    EXPECT_FALSE(moved.IsInArena());
    moved.SetLength(0);
    EXPECT_EQ(moved.Bytes(), nullptr);
  }
}

#if defined(__SANITIZE_ADDRESS__)
// A text's block given back to its arena is poisoned as a freed heap block would be: a pointer
// kept past the text's change is caught.
TEST(FlexibleStringDeathTest, ArenaBlockGivenBackIsPoisoned) {
  TTextArena arena;
  TFlexibleString s;
  const std::string text(100, 'x');
  s.SetBytesIn(arena, text.data(), 100);
  // volatile stops the compiler from dropping the write through the stale pointer, so the
  // sanitizer sees it.
  volatile uint8_t* stale = s.Bytes();
  s.AppendByte('y');
  // AppendByte moves the text to the heap and gives the 100-byte arena block back, so writing its
  // byte 10 must abort with a use-after-poison report.
  EXPECT_DEATH(stale[10] = 1, "use-after-poison");
}
#endif

// Per the expected bytes, a tag is 8 bytes: 0, the kind, an auxiliary byte, the value in four
// little-endian bytes, then 1. Inserting at 1 into the 16-byte string gives 24 bytes and pushes
// "bcdefgh" to offset 9.
TEST(FlexibleString, FormatTagLayout) {
  TFlexibleString s;
  s.SetText("abcdefgh");
  AppendFormatTag(s, 7, 0x11223344);
  const uint8_t appended[8] = {0, 7, 0, 0x44, 0x33, 0x22, 0x11, 1};
  EXPECT_EQ(std::memcmp(s.Bytes() + 8, appended, 8), 0);
  // The auxiliary byte after the kind keeps what was there.
  InsertFormatTag(s, 1, 9, 0xA0B0C0D0);
  EXPECT_EQ(s.GetLength(), 24);
  EXPECT_EQ(s[1], 0);
  EXPECT_EQ(s[2], 9);
  EXPECT_EQ(s[3], 'd');  // the byte that stood at that position
  const uint8_t value[4] = {0xD0, 0xC0, 0xB0, 0xA0};
  EXPECT_EQ(std::memcmp(s.Bytes() + 4, value, 4), 0);
  EXPECT_EQ(s[8], 1);
  EXPECT_EQ(s.View().substr(9, 7), "bcdefgh");
}

// Adding 80 values shows capacities of 1, 2, 3, 7, 11, then steps of 16 (27, 43, 59, 75), then 93.
// The values must survive every regrowth, and Clear leaves no capacity.
TEST(QuickList, CapacityGrowsInTheDocumentedSteps) {
  TQuickList l;
  std::vector<int32_t> seen;
  for (int i = 0; i < 80; ++i) {
    l.AddValue(i);
    if (seen.empty() || seen.back() != l.GetCapacity()) seen.push_back(l.GetCapacity());
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{1, 2, 3, 7, 11, 27, 43, 59, 75, 93}));
  for (int i = 0; i < 80; ++i) EXPECT_EQ(l.GetValue(i), i);
  l.Clear();
  EXPECT_EQ(l.GetCapacity(), 0);
  EXPECT_EQ(l.GetCount(), 0);
}

// IndexOf scans from the last item, so with a at 0 and 2 it answers 2. Remove takes that last
// copy, which leaves a, b.
TEST(QuickList, IndexOfSearchesFromTheEnd) {
  int a = 0, b = 0;
  TQuickList l;
  EXPECT_EQ(l.IndexOf(&a), -1);
  l.Add(&a);
  l.Add(&b);
  l.Add(&a);
  EXPECT_EQ(l.IndexOf(&a), 2);
  l.Remove(&a);
  EXPECT_EQ(l.GetCount(), 2);
  EXPECT_EQ(l.GetItem(0), &a);
  EXPECT_EQ(l.GetItem(1), &b);
  l.Remove(&l);  // absent: nothing
  EXPECT_EQ(l.GetCount(), 2);
}

// The values are added in ascending order, which is what IndexOfSorted relies on. Each of the
// seven is found, including INT32_MAX. Values between and beyond them give -1, and so does an
// empty list.
TEST(QuickList, SortedSearchFindsEveryValueAndNoOther) {
  TQuickList l;
  for (int v : {-50, -3, 0, 4, 9, 100, 2147483647}) l.AddValue(v);
  for (int i = 0; i < l.GetCount(); ++i) EXPECT_EQ(l.IndexOfSorted(l.GetValue(i)), i);
  for (int v : {-51, -4, 1, 5, 99, 101}) EXPECT_EQ(l.IndexOfSorted(v), -1);
  TQuickList empty;
  EXPECT_EQ(empty.IndexOfSorted(0), -1);
}

TEST(QuickList, MovesInsertsAndRangesAcrossTheInlineEdge) {
  TQuickList l;
  l.AddValue(1);
  l.InsertValue(0, 0);  // inline
  l.InsertValue(2, 3);  // first heap block
  l.InsertValue(2, 2);
  // Trace: 1, insert 0 at 0 gives 0 1, insert 3 at 2 gives 0 1 3, insert 2 at 2 gives 0 1 2 3, and
  // moving index 0 to 3 gives 1 2 3 0.
  l.Move(0, 3);
  EXPECT_EQ((std::vector<TListSlot>{l.GetValue(0), l.GetValue(1), l.GetValue(2), l.GetValue(3)}),
            (std::vector<TListSlot>{1, 2, 3, 0}));
  // Exchange gives 0 2 3 1. InsertSpace opens 3 slots at index 1, pushing 2 to index 4, and
  // DeleteRange(1, 3) removes those slots again.
  l.Exchange(0, 3);
  l.InsertSpace(1, 3);
  EXPECT_EQ(l.GetCount(), 7);
  EXPECT_EQ(l.GetValue(4), 2);
  l.DeleteRange(1, 3);
  EXPECT_EQ((std::vector<TListSlot>{l.GetValue(0), l.GetValue(1), l.GetValue(2), l.GetValue(3)}),
            (std::vector<TListSlot>{0, 2, 3, 1}));
  // A moved list keeps its inline items.
  TQuickList small;
  small.AddValue(42);
  TQuickList moved(std::move(small));
  EXPECT_EQ(moved.GetValue(0), 42);
  EXPECT_EQ(small.GetCount(), 0);
}

// The bytes are read as little-endian 32-bit values. Nine bytes give two values and the trailing 9
// is ignored. FF FF FF FF comes back as -1, and Assign keeps that sign.
TEST(QuickList, AssignFromBufferSignExtends) {
  const uint8_t buf[] = {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 9};
  TQuickList l;
  l.AssignFromBuffer(buf, sizeof buf);
  ASSERT_EQ(l.GetCount(), 2);
  EXPECT_EQ(l.GetValue(0), 1);
  EXPECT_EQ(l.GetValue(1), -1);
  TQuickList copy;
  copy.Assign(l);
  EXPECT_EQ(copy.GetValue(1), -1);
}

// Lists of 0 and 1 items never call the comparer, and two items call it once. After that, random
// values in -25..24 with many repeats are checked against std::sort.
TEST(QuickList, SortCallsAndOrder) {
  int calls = 0;
  auto counting = [&](const TQuickList& list, int32_t a, int32_t b) {
    ++calls;
    // The values are small, so their difference cannot overflow int.
    return static_cast<int>(list.GetValue(a) - list.GetValue(b));
  };
  TQuickList l;
  l.SortWith(counting);
  l.AddValue(5);
  l.SortWith(counting);
  EXPECT_EQ(calls, 0);
  l.AddValue(2);
  l.SortWith(counting);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(l.GetValue(0), 2);

  std::mt19937 rng(7);
  for (int n : {3, 10, 100, 1000}) {
    TQuickList r;
    std::vector<TListSlot> ref;
    for (int i = 0; i < n; ++i) {
      const TListSlot v = static_cast<int>(rng() % 50) - 25;  // many duplicates
      r.AddValue(v);
      ref.push_back(v);
    }
    r.SortByValue();
    std::sort(ref.begin(), ref.end());
    for (int i = 0; i < n; ++i) ASSERT_EQ(r.GetValue(i), ref[i]) << n;
  }
}

// Each destruction records its id. The destructor is virtual, so deleting through Counted* reaches
// Derived, which records 100 + id before the base records id.
struct Counted {
  static inline std::vector<int> destroyed;
  explicit Counted(int id) : id(id) {}
  virtual ~Counted() { destroyed.push_back(id); }
  int id;
};
struct Derived : Counted {
  using Counted::Counted;
  ~Derived() override { destroyed.push_back(100 + id); }
};

// Items 0..4 are added, with item 1 a Derived. A count of 0 frees nothing, while (2, 2) destroys
// items 3 then 2 and takes them out, leaving 0 1 4. FreeAndDelete(0) leaves 1 4, and FreeItems
// then destroys 4 and then the Derived 1.
TEST(QuickList, FreeOperationsDestroyLastToFirst) {
  Counted::destroyed.clear();
  TQuickList l;
  for (int i = 0; i < 5; ++i) l.Add(i == 1 ? new Derived(i) : new Counted(i));
  l.FreeSameClassRange<Counted>(2, 0);
  EXPECT_EQ(l.GetCount(), 5);
  l.FreeSameClassRange<Counted>(2, 2);
  EXPECT_EQ(Counted::destroyed, (std::vector<int>{3, 2}));
  l.FreeAndDelete<Counted>(0);
  EXPECT_EQ(l.GetCount(), 2);
  Counted::destroyed.clear();
  l.FreeItems<Counted>();  // the derived one goes through its own destructor
  EXPECT_EQ(Counted::destroyed, (std::vector<int>{4, 101, 1}));
  EXPECT_EQ(l.GetCount(), 0);

  auto* owned = new TQuickList;
  owned->Add(std::malloc(10));
  owned->Add(std::malloc(20));
  // The owned pointer itself becomes null, so the call changes the caller's variable as well as
  // releasing the two allocations and the list.
  TQuickList::FreeMemItemsAndSelf(owned);
  EXPECT_EQ(owned, nullptr);
}

// Only positions 2 through 7 inclusive are sorted, through the compare and swap callbacks, so 9, 8
// and 1, 0 at the ends stay put.
TEST(QuickSortIndexed, SortsAnyIndexableRangeOnly) {
  std::vector<int> v = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
  QuickSortIndexed(
      2, 7, [&](int a, int b) { return v[a] - v[b]; }, [&](int a, int b) { std::swap(v[a], v[b]); });
  EXPECT_EQ(v, (std::vector<int>{9, 8, 2, 3, 4, 5, 6, 7, 1, 0}));
}

}  // namespace
