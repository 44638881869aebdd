// Paragraph formats are shared records: paragraphs of one format hold one record, a change gives
// the changed paragraph a record of its own and leaves the others as they were, and records go
// with their last paragraph. The table behind them is checked against a plain model as formats come
// and go in numbers.
#include "document/shared_par_format.h"

#include <map>
#include <memory>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/bulk_memory.h"
#include "document/document.h"
#include "document/paragraph.h"
#include "document/paragraph_pool.h"

namespace {

class SharedParFormatTest : public ::testing::Test {
 protected:
  void SetUp() override { InitDocumentDefaults(0x0409); }
  void TearDown() override { FreeDocumentDefaults(); }
};

TEST_F(SharedParFormatTest, ParagraphsOfOneFormatShareItAndAChangeTouchesOnlyTheChangedOne) {
  const TSharedParFormat standard;  // the default's record stays while the table holds it
  const int32_t records = TSharedParFormat::GetRecordCount();
  auto owner = std::make_unique<TDocument>(TDocumentKind::Headless);
  TDocument& doc = *owner;
  TParagraph* a = doc.GetParagraph(0);
  TParagraph* b = doc.AddParagraph(a);
  TParagraph* c = doc.AddParagraph(b);
  TParFormatAttrs indented = DefaultParFormat;
  indented[paLeftIndent] = 720;
  b->Format = indented;
  c->Format = indented;
  EXPECT_TRUE(b->Format == c->Format);
  EXPECT_GE(b->Format.GetReferenceCount(), 2u);

  // A slot written through the paragraph changes that paragraph alone.
  c->Format[paAlignment] = 2;
  EXPECT_EQ(c->Format[paAlignment], 2);
  EXPECT_EQ(b->Format[paAlignment], DefaultParFormat[paAlignment]);
  EXPECT_EQ(b->Format, indented);
  EXPECT_FALSE(b->Format == c->Format);

  // Changed back, it finds the record it shared before.
  c->Format[paAlignment] = DefaultParFormat[paAlignment];
  EXPECT_TRUE(b->Format == c->Format);

  // A format assigned from another paragraph's record, whichever goes first.
  a->Format = c->Format.Get();
  EXPECT_TRUE(a->Format == b->Format);
  doc.ParagraphList().FreeAndDelete<TParagraph>(2);
  doc.ParagraphList().FreeAndDelete<TParagraph>(1);
  EXPECT_EQ(a->Format, indented);
  // The records go with the last paragraphs holding them.
  owner.reset();
  EXPECT_EQ(TSharedParFormat::GetRecordCount(), records);
}

TEST_F(SharedParFormatTest, ManyFormatsComeAndGoAndEachIsFoundByItsValue) {
  const int32_t records = TSharedParFormat::GetRecordCount();
  std::mt19937 rng(5);
  // Formats that differ in one slot or two: neighbours in the table's index as often as not.
  auto formatOf = [](int key) {
    TParFormatAttrs f = DefaultParFormat;
    f[paLeftIndent] = key % 97;
    f[paSpaceAfter] = key / 97;
    f[paSpaceBefore] = 7777;  // none of them the default
    return f;
  };
  std::vector<std::pair<int, std::unique_ptr<TSharedParFormat>>> held;
  std::map<int, int> count;  // references held per key
  for (int step = 0; step < 20000; ++step) {
    if (held.empty() || rng() % 3 != 0) {
      const int key = int(rng() % 3000);
      held.emplace_back(key, std::make_unique<TSharedParFormat>(formatOf(key)));
      ++count[key];
    } else {
      const size_t i = rng() % held.size();
      if (--count[held[i].first] == 0) count.erase(held[i].first);
      held[i] = std::move(held.back());
      held.pop_back();
    }
    if (step % 1000 == 999) {
      for (const auto& [key, f] : held) {
        ASSERT_EQ(f->Get(), formatOf(key)) << "step " << step;
        ASSERT_EQ(f->GetReferenceCount(), uint32_t(count[key]));
        // Interning the value again finds the same record.
        ASSERT_TRUE(TSharedParFormat(formatOf(key)) == *f);
      }
      ASSERT_EQ(TSharedParFormat::GetRecordCount() - records, int32_t(count.size()));
    }
  }
  held.clear();
  EXPECT_EQ(TSharedParFormat::GetRecordCount(), records);
}

TEST_F(SharedParFormatTest, ParagraphsAndTheirLayoutReuseTheirDocumentsPool) {
  TDocument doc(TDocumentKind::Headless);
  TParagraph* last = doc.GetParagraph(0);
  const int count = 2 * int(bulkmem::FirstChunkSize / TParagraphPool::BlockSize);
  for (int i = 1; i < count; ++i) last = doc.AddParagraph(last);
  for (int i = 0; i < count; ++i) doc.GetParagraph(i)->SetEncodedText(std::string("\0\x0d\0\2\0\0\0\1", 8));
  for (int i = 0; i < count; ++i) doc.GetParagraph(i)->Reformat(TReformatMode::LayOut);
  const size_t chunks = doc.ParagraphPool().GetChunkCount();
  // Made again, paragraphs and layouts take the blocks given back.
  for (int round = 0; round < 3; ++round) {
    doc.ParagraphList().FreeSameClassRange<TParagraph>(1, count - 1);
    last = doc.GetParagraph(0);
    for (int i = 1; i < count; ++i) {
      last = doc.AddParagraph(last);
      last->SetEncodedText(std::string("\0\x0d\0\2\0\0\0\1", 8));
      last->Reformat(TReformatMode::LayOut);
    }
  }
  EXPECT_EQ(doc.ParagraphPool().GetChunkCount(), chunks);
  EXPECT_EQ(doc.GetParagraph(count - 1)->GetLineCount(), 1);
  // One made apart from the document's list goes back to the pool as well as one of the list.
  std::unique_ptr<TParagraph> apart(TParagraph::Create(&doc));
  apart->SetEncodedText(std::string("\0\x0d\0\2\0\0\0\1", 8));
  apart->Reformat(TReformatMode::LayOut);
  apart.reset();
  EXPECT_EQ(doc.ParagraphPool().GetChunkCount(), chunks);
}

}  // namespace
