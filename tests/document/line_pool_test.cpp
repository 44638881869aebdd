// Lines are made in their document's pool and given back to it; the pool is what a layout of a
// large file allocates from, so that its growth follows the lines held, not the layouts made.
#include "document/line_pool.h"

#include <string>

#include <gtest/gtest.h>

#include "foundation/bulk_memory.h"
#include "tests/document/layout_fixture.h"

namespace {

// Twelve characters to a line: 600 lines, more than the first chunk holds.
std::string LongParagraph() { return std::string(12 * 600 - 1, 'a') + "{P}"; }

TEST(LinePool, LayingOutAgainReusesTheBlocksOfTheLinesItReplaces) {
  LayoutFixture f;
  TParagraph& p = f.Layout(LongParagraph());
  ASSERT_EQ(p.GetLineCount(), 600);
  const size_t chunks = f.Doc->LinePool().GetChunkCount();
  EXPECT_EQ(chunks, 2u);  // the first, and a huge page
  for (int i = 0; i < 5; ++i) p.Reformat(TReformatMode::LayOut);
  EXPECT_EQ(p.GetLineCount(), 600);
  EXPECT_EQ(f.Doc->LinePool().GetChunkCount(), chunks);
}

// A laid-out file holds a line object per line: a huge page takes as many lines as their objects
// and the pool pointer before each fill it, with no room for a table pointer or padding.
TEST(LinePool, AHugePageHoldsALineForItsObjectAndItsPoolPointer) {
  LayoutFixture f;
  const size_t perHugePage = bulkmem::HugePageSize / (sizeof(TParLine) + sizeof(void*));
  const auto lines = int32_t(TLinePool::LinesPerChunk + perHugePage);
  TParagraph& p = f.Layout(std::string(size_t(12 * lines - 1), 'a') + "{P}");
  ASSERT_EQ(p.GetLineCount(), lines);
  EXPECT_EQ(f.Doc->LinePool().GetChunkCount(), 2u);
}

TEST(LinePool, EachDocumentKeepsItsOwnLines) {
  LayoutFixture f;
  TParagraph& kept = f.Layout("aaaa bbbb cccc dddd{P}");
  auto other = std::make_unique<TDocument>(TDocumentKind::Headless);
  other->SetPageParams(f.Doc->GetPageParams(), TPageLinesMode::KeepLines);
  TParagraph& gone = *other->GetParagraph(0);
  gone.SetEncodedText(test_text::Encode(LongParagraph()));
  gone.Reformat(TReformatMode::LayOut);
  ASSERT_EQ(gone.GetLineCount(), 600);
  // The other document goes with its pool; these lines stay whole and are laid out again.
  FreePages(*other);
  other.reset();
  EXPECT_EQ(LayoutFixture::Lines(kept), "aaaa bbbb |cccc dddd#");
  kept.Reformat(TReformatMode::LayOut);
  EXPECT_EQ(LayoutFixture::Lines(kept), "aaaa bbbb |cccc dddd#");
  EXPECT_EQ(f.Doc->LinePool().GetChunkCount(), 1u);
}

TEST(LinePool, KeptLinesComeBackEmptyWithTheirBuffersAndTheKeptAreBounded) {
  LayoutFixture f;
  TParagraph& p = f.Layout("aaaa bbbb cccc dddd{P}");
  TLinePool& pool = f.Doc->LinePool();
  std::unique_ptr<TParLine> line = std::move(p.Layout().Lines[0]);
  const size_t capacity = line->CharX.capacity();
  ASSERT_GT(capacity, 0u);
  const TParLine* storage = line.get();
  pool.Give(std::move(line));
  EXPECT_EQ(pool.GetKeptCount(), 1u);
  std::unique_ptr<TParLine> again = pool.Take(p);
  EXPECT_EQ(again.get(), storage);
  EXPECT_EQ(again->Paragraph, &p);
  EXPECT_EQ(again->CharCount, 0);
  EXPECT_EQ(again->Page, nullptr);
  EXPECT_TRUE(again->CharX.empty());
  EXPECT_EQ(again->CharX.capacity(), capacity);

  // A line with a large boundary buffer is freed, not kept.
  again->CharX.reserve(TLinePool::MaxKeptBoundaries + 1);
  pool.Give(std::move(again));
  EXPECT_EQ(pool.GetKeptCount(), 0u);
  p.Reformat(TReformatMode::LayOut);
}

}  // namespace
