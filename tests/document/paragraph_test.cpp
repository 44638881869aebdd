#include "document/paragraph.h"

#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "document/document.h"
#include "tests/document/encoded_text.h"

using test_text::Encode;

namespace {

class ParagraphTest : public ::testing::Test {
 protected:
  void SetUp() override { InitDocumentDefaults(0x0409); }
  void TearDown() override { FreeDocumentDefaults(); }
};

// An independent reading of encoded text: the plain text and the character format of every character.
struct Reading {
  std::string plain;
  std::vector<TCharFormatAttrs> formats;
};

Reading Read(std::string_view text) {
  Reading r;
  TCharFormatAttrs f = DefaultCharFormat;
  for (size_t p = 0; p < text.size();) {
    auto b = static_cast<uint8_t>(text[p]);
    if (b != 0) {
      r.plain.push_back(static_cast<char>(b));
      r.formats.push_back(f);
      ++p;
      continue;
    }
    TFormatTag t = TFormatTag::Read(reinterpret_cast<const uint8_t*>(text.data() + p));
    if (t.Kind <= tagLanguage) {
      f[t.Kind] = t.Value;
    } else {
      r.plain.push_back(static_cast<char>(t.Kind == tagSpecialChar ? (t.Value & 0xFF) : t.Kind == tagPicture ? 6 : 7));
      r.formats.push_back(f);
    }
    p += 8;
  }
  return r;
}

// The normalisation written the direct way: tags deleted in place, pending offsets moved down.
std::string NormalizeInPlace(std::string t) {
  TCharFormatAttrs committed = DefaultCharFormat, current = committed;
  int pending[13];
  std::fill(std::begin(pending), std::end(pending), -1);
  auto erase = [&](size_t at) {
    t.erase(at, 8);
    for (int& q : pending)
      if (q > static_cast<int>(at)) q -= 8;
  };
  size_t p = 0;
  while (p < t.size()) {
    if (t[p] != 0) {
      committed = current;
      std::fill(std::begin(pending), std::end(pending), -1);
      while (p < t.size() && t[p] != 0) ++p;
      continue;
    }
    TFormatTag tag = TFormatTag::Read(reinterpret_cast<const uint8_t*>(t.data() + p));
    if (tag.Kind > tagLanguage) {
      committed = current;
      std::fill(std::begin(pending), std::end(pending), -1);
      p += 8;
      continue;
    }
    const int k = tag.Kind;
    if (tag.Value == current[k]) {
      erase(p);
      continue;
    }
    current[k] = tag.Value;
    if (pending[k] >= 0) {
      erase(pending[k]);
      p -= 8;
      if (tag.Value == committed[k]) {
        pending[k] = -1;
        erase(p);
        continue;
      }
    }
    pending[k] = static_cast<int>(p);
    p += 8;
  }
  while (t.size() > 15 && t.back() == 1 && static_cast<uint8_t>(t[t.size() - 7]) <= tagLanguage) t.resize(t.size() - 8);
  return t;
}

struct NormalizeCase {
  const char* in;
  const char* out;
};

TEST_F(ParagraphTest, NormalizeTagsGivesTheCompactForm) {
  const NormalizeCase cases[] = {
      {"{b1}{b0}a{P}", "a{P}"},                      // a change undone before any character
      {"{b1}{i1}{b0}a{P}", "{i1}a{P}"},              // only the surviving change stays
      {"{s24}a{P}", "a{P}"},                         // repeats the default in effect
      {"a{b1}b{b1}c{P}", "a{b1}bc{P}"},              // repeats the value in effect
      {"{b1}{b2}{b3}a", "{b3}a"},                    // one tag per slot between characters
      {"{b1}a{b0}{b1}b", "{b1}ab"},                  // back to the committed value
      {"{b1}{i1}{u1}{b0}{u0}x", "{i1}x"},            // offsets of later pending tags move down
      {"{b1}{T}{b0}{b1}a{P}", "{b1}{T}a{P}"},        // a tab is a character
      {"{b1}{X7}{b0}a", "{b1}{X7}{b0}a"},            // so is a picture
      {"a{P}{b1}", "a{P}"},                          // nothing after the paragraph end
      {"a{P}{b1}{i1}{u1}", "a{P}"},
      {"{P}{b1}", "{P}"},
      {"{b1}{i1}", "{b1}"},                          // never shorter than one tag
      {"{b1}", "{b1}"},
      {"", ""},
      {"{f1}a{f256}b{o-3}c{o0}{P}", "{f1}a{f256}b{o-3}c{o0}{P}"},  // values with 0 and 1 bytes
  };
  for (const auto& c : cases) {
    TParagraph p(nullptr);
    p.SetEncodedText(Encode(c.in));
    p.NormalizeTags();
    EXPECT_EQ(p.Text.ToString(), Encode(c.out)) << c.in;
    EXPECT_TRUE(p.IsTagsNormalized());
  }
}

TEST_F(ParagraphTest, NormalizeTagsKeepsTheAuxiliaryByteOfATab) {
  TParagraph p(nullptr);
  p.SetEncodedText(test_text::Tag(tagSpecialChar, scTab, 0x12) + Encode("{b1}{b0}{P}"));
  p.NormalizeTags();
  EXPECT_EQ(p.Text.ToString(), test_text::Tag(tagSpecialChar, scTab, 0x12) + Encode("{P}"));
}

// Random edits through the paragraph's own text operations: the plain text always matches the encoded
// text, offsets point at their characters, and normalising keeps every character's format while
// giving the same bytes as deleting tags in place.
TEST_F(ParagraphTest, TextStaysConsistentThroughRandomEdits) {
  std::mt19937 rng(20261215);
  const char* pieces[] = {"a", "xyz", "{b1}", "{b0}", "{i1}", "{s30}", "{s24}", "{T}", "{L}", "{X3}",
                          "{u1}", "{u0}", "{f29}", "{c30}", "{N}", "{o-2}", "{P}"};
  for (int round = 0; round < 60; ++round) {
    TParagraph p(nullptr);
    p.SetEncodedText(Encode("{P}"));
    for (int step = 0; step < 80; ++step) {
      const int len = p.Text.GetLength();
      switch (rng() % 4) {
        case 0:
        case 1: {
          std::string piece = Encode(pieces[rng() % std::size(pieces)]);
          p.InsertEncoded(static_cast<int32_t>(rng() % (len + 1)), piece);  // may fall inside a tag
          break;
        }
        case 2:
          p.DeleteEncoded(static_cast<int32_t>(rng() % (len + 1)), static_cast<int32_t>(rng() % 20));
          break;
        case 3: {
          const Reading before = Read(p.Text.View());
          const std::string expected = NormalizeInPlace(p.Text.ToString());
          p.NormalizeTags();
          ASSERT_EQ(p.Text.ToString(), expected);
          const Reading after = Read(p.Text.View());
          ASSERT_EQ(after.plain, before.plain);
          ASSERT_TRUE(after.formats == before.formats);
          break;
        }
      }
      const Reading r = Read(p.Text.View());
      ASSERT_EQ(p.PlainText.ToString(), r.plain) << "round " << round << " step " << step;
      for (int32_t i = 0; i < p.PlainText.GetLength(); ++i) {
        const int32_t off = p.CharToTextOffset(i);
        ASSERT_EQ(p.TextOffsetToChar(off), i);
        ASSERT_TRUE(p.Text[off] != 0 || p.Text[off + 1] > tagLanguage);
      }
    }
  }
}

// Text that breaks the rules (tags cut short, unknown kinds, stray bytes) is read without going
// outside it, and what normalisation leaves still derives the same plain text.
TEST_F(ParagraphTest, MalformedTextIsReadSafely) {
  std::mt19937 rng(7);
  for (int round = 0; round < 500; ++round) {
    std::string bytes(rng() % 40, '\0');
    for (char& b : bytes) b = static_cast<char>(rng() % 4 == 0 ? 0 : rng() % 256);
    if (round == 0) bytes = "abcdefghA\x05" "BCDEF\x01";  // ends like an attribute tag but holds no 0
    TParagraph p(nullptr);
    p.SetEncodedText(bytes);
    const std::string plain = p.PlainText.ToString();
    p.NormalizeTags();
    p.UpdatePlainText();
    EXPECT_EQ(p.PlainText.ToString(), plain);
    for (int32_t i = -1; i <= p.PlainText.GetLength(); ++i) {
      const int32_t off = p.CharToTextOffset(i);
      EXPECT_GE(off, 0);
      EXPECT_LE(off, p.Text.GetLength());
    }
    TCharFormatAttrs f;
    p.GetStartFormat(f);
  }
}

TEST_F(ParagraphTest, CharToTextOffsetClampsAndSkipsAttributeTags) {
  TParagraph p(nullptr);
    p.SetEncodedText(Encode("{b1}a{i1}b{T}{u1}c{P}"));
  const std::pair<int32_t, int32_t> cases[] = {{-5, 8}, {0, 8}, {1, 17}, {2, 18}, {3, 34}, {4, 35}, {5, 35}, {99, 35}};
  for (auto [index, offset] : cases) EXPECT_EQ(p.CharToTextOffset(index), offset) << index;

  TParagraph endOnly(nullptr);
    endOnly.SetEncodedText(Encode("{P}"));
  for (int32_t i : {-1, 0, 1, 7}) EXPECT_EQ(endOnly.CharToTextOffset(i), 0);
  TParagraph empty(nullptr);  // a new document's first paragraph before it is filled
  EXPECT_EQ(empty.CharToTextOffset(0), 0);
  EXPECT_EQ(empty.CharToTextOffset(-3), 0);
}

TEST_F(ParagraphTest, StartFormatAppliesOnlyTagsBeforeTheFirstCharacter) {
  TParagraph p(nullptr);
    p.SetEncodedText(Encode("{b1}{s30}a{i1}b{P}"));
  TCharFormatAttrs f;
  p.GetStartFormat(f);
  TCharFormatAttrs expected = DefaultCharFormat;
  expected[caBold] = 1;
  expected[caSize] = 30;
  EXPECT_EQ(f, expected);
}

TEST_F(ParagraphTest, LineStartFormatsRoundTrip) {
  TParagraph p(nullptr);
  TCharFormatAttrs layout = DefaultCharFormat;
  layout[caSize] = 24 * 8;  // held in eighths during layout
  layout[caBold] = 1;
  layout[caFont] = 29;        // values holding the group end byte
  layout[caColor] = 0x1D1D;
  layout[caOffset] = -3;
  const int32_t first = p.AddLineStartFormat(layout);
  TCharFormatAttrs second = DefaultCharFormat;
  second[caSize] = 30 * 8 + 4;  // 30.5 half-points round up
  const int32_t next = p.AddLineStartFormat(second);
  EXPECT_EQ(first, 0);
  EXPECT_GT(next, first);

  TCharFormatAttrs read;
  p.GetLineStartFormat(read, first);
  TCharFormatAttrs expected = layout;
  expected[caSize] = 24;
  EXPECT_EQ(read, expected);
  p.GetLineStartFormat(read, next);
  expected = DefaultCharFormat;
  expected[caSize] = 31;
  EXPECT_EQ(read, expected);

  TCharFormatAttrs sameAsDefault = DefaultCharFormat;  // size 24 as eighths is 3 half-points: differs
  sameAsDefault[caSize] = DefaultCharFormat[caSize];
  EXPECT_EQ(p.AddLineStartFormat(sameAsDefault), -1);
  p.GetLineStartFormat(read, -1);
  EXPECT_EQ(read, DefaultCharFormat);
  p.GetLineStartFormat(read, 100000);  // outside the buffer: nothing applied
  EXPECT_EQ(read, DefaultCharFormat);

  p.Reformat(TReformatMode::DropLines);
  EXPECT_TRUE(p.LineStartFormats().empty());
  EXPECT_EQ(p.LineStartFormats().capacity(), 0u);
}

class LinesFixture : public ParagraphTest {
 protected:
  // "abc " wraps onto "def" + line break, then "ghi" + paragraph end.
  void SetUp() override {
    ParagraphTest::SetUp();
    p.SetEncodedText(Encode("abc def{L}ghi{P}"));
    const int ranges[][2] = {{0, 4}, {4, 4}, {8, 4}};
    for (auto [offset, count] : ranges) {
      auto line = std::make_unique<TParLine>(&p);
      line->PlainOffset = offset;
      line->CharCount = count;
      p.Layout().Lines.push_back(std::move(line));
    }
    p.SetLaidOut(true);
  }
  TParagraph p{nullptr};
};

TEST_F(LinesFixture, FindLinePlacesWrapPointsOnTheUpperLine) {
  struct Case {
    int32_t charIndex, hint;
    uint32_t flags;
    int32_t line;
  };
  const Case cases[] = {
      {4, ValueNotSet, 0, 0},  // first character of a wrapped line: shown at the end of the upper one
      {4, 1, 0, 1},            // unless the caller says it is on the lower line
      {4, 0, 0, 0},
      {8, ValueNotSet, 0, 2},  // the upper line ends with a break: the lower line
      {8, ValueNotSet, 1, 1},  // flag bit 0 asks for the upper one anyway
      {0, ValueNotSet, 0, 0}, {2, 5, 0, 0}, {7, ValueNotSet, 0, 1}, {11, ValueNotSet, 0, 2},
      {50, ValueNotSet, 0, 2},  // outside every line: the last middle examined
  };
  for (const auto& c : cases) EXPECT_EQ(p.FindLine(c.charIndex, c.hint, c.flags), c.line) << c.charIndex;
}

TEST_F(LinesFixture, ReformatDropsLinesAndNormalisesBeforeLayout) {
  EXPECT_FALSE(p.HasPlacedLines());
  p.Reformat(TReformatMode::DropLines);
  EXPECT_EQ(p.GetLineCount(), 0);
  EXPECT_FALSE(p.IsLaidOut());
  EXPECT_EQ(p.FindLine(3, ValueNotSet, 0), -1);

  p.InsertEncoded(0, Encode("{b1}{b0}"));
  p.Reformat(TReformatMode::LayOut);
  EXPECT_TRUE(p.IsTagsNormalized());
  EXPECT_TRUE(p.IsLaidOut());
  EXPECT_EQ(p.GetLineCount(), 0);  // a paragraph of no document has no page to lay out on
  EXPECT_EQ(p.Text.ToString(), Encode("abc def{L}ghi{P}"));
}

TEST_F(ParagraphTest, EditsNeverCutATag) {
  TParagraph p(nullptr);
    p.SetEncodedText(Encode("a{b1}b{P}"));
  p.InsertEncoded(4, "x");  // inside the bold tag
  EXPECT_EQ(p.Text.ToString(), Encode("ax{b1}b{P}"));
  p.DeleteEncoded(3, 7);  // from inside the bold tag to "b": the whole tag goes
  EXPECT_EQ(p.Text.ToString(), Encode("axb{P}"));
  p.DeleteEncoded(1, 5);  // ends inside the paragraph-end tag, which stays
  EXPECT_EQ(p.Text.ToString(), Encode("a{P}"));
  EXPECT_EQ(p.PlainText.ToString(), "a\x02");
  p.InsertEncoded(1, std::string("bc\0\x0d\x02", 5));  // a tag cut short stays out
  EXPECT_EQ(p.Text.ToString(), Encode("abc{P}"));
  EXPECT_EQ(p.PlainText.ToString(), "abc\x02");
}

}  // namespace

namespace {

// Text read from a file is stored in exact blocks, in a document's from its text arena: it must
// read, and then edit, exactly as text set the ordinary way, whatever its length against the
// inline and the small capacities.
TEST_F(ParagraphTest, ReadTextReadsAndEditsAsSetText) {
  const std::string cases[] = {
      "",
      Encode("{P}"),
      Encode("ab{b1}c{T}d{P}"),                    // attribute and character tags
      std::string(7, 'x') + Encode("{P}"),         // a text over the inline size, its plain text not
      std::string(300, 'y') + Encode("{i1}z{i0}{L}w{P}"),
  };
  TDocument doc(TDocumentKind::Headless);
  for (TDocument* owner : {static_cast<TDocument*>(nullptr), &doc}) {
    for (const std::string& text : cases) {
      TParagraph read(owner), set(nullptr);
      set.SetEncodedText(text);
      const size_t arenaBefore = doc.TextArena().GetAllocatedBytes();
      read.SetReadText(text, Read(text).plain);
      // Only texts over the inline size take a block, and only a document's from its arena.
      EXPECT_EQ(read.Text.IsInArena(), owner && text.size() > 8);
      const auto blockOf = [](size_t n) { return n > 8 ? n : 0; };
      const size_t taken = owner ? blockOf(text.size()) + blockOf(size_t(read.PlainText.GetLength())) : 0;
      EXPECT_EQ(read.PlainText.IsInArena(), owner && read.PlainText.GetLength() > 8);
      EXPECT_EQ(doc.TextArena().GetAllocatedBytes() - arenaBefore, taken);
      EXPECT_EQ(read.Text.ToString(), set.Text.ToString());
      EXPECT_EQ(read.PlainText.ToString(), set.PlainText.ToString());
      EXPECT_FALSE(read.IsTagsNormalized());
      EXPECT_FALSE(read.IsLaidOut());
      // Typing at the start and deleting it again, past the exact block's end and back.
      for (TParagraph* p : {&read, &set}) {
        p->InsertEncoded(0, "0123456789");
        p->DeleteEncoded(0, 3);
      }
      EXPECT_EQ(read.Text.ToString(), set.Text.ToString());
      EXPECT_EQ(read.PlainText.ToString(), set.PlainText.ToString());
    }
  }
}

}  // namespace
