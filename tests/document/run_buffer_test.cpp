/*
 * Writes paragraphs with and without format records into a run buffer, scans them back and checks
 * each paragraph's text slice, format and finished flag, and checks that a buffer cut short fails
 * the scan but keeps the complete paragraphs before the cut. Also checks the scanner's step size
 * for some lead bytes, and how plain text becomes encoded runs plus a count of paragraph ends.
 */
#include "document/run_buffer.h"

#include <gtest/gtest.h>

#include "tests/document/encoded_text.h"

using test_text::Encode;

namespace {

TEST(RunBuffer, FormatRecordsAndTagValuesHoldingBoundaryBytes) {
  // Format values and tag values whose bytes are 0, 29 and 30 must not end a paragraph.
  TParFormatAttrs a = DefaultParFormat, b = DefaultParFormat;
  a[paSpaceBefore] = 29;
  a[paSpaceAfter] = 30;
  a[paStyle] = 0x1E1D00;
  b[paLeftIndent] = 0x1D1E1D1E;
  const std::string texts[] = {Encode("{f29}ab{c30}c{P}"), Encode("d{P}"), Encode("{s7453}e{P}"), Encode("tail{b1}")};

  TFlexibleString buffer;
  TRunBufferWriter writer(buffer);
  writer.AddParagraph(texts[0], a);
  writer.AddParagraph(texts[1], a);  // same format: no record
  writer.AddParagraph(texts[2], b);
  writer.AddUnfinished(texts[3]);

  std::vector<TRunParagraph> pars;
  ASSERT_TRUE(ScanRunBuffer(buffer.Bytes(), buffer.GetLength(), pars));
  ASSERT_EQ(pars.size(), 4u);
  // The unfinished tail was added without a format, so like paragraph 1 it carries no record.
  const bool hasFormat[] = {true, false, true, false};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(buffer.View().substr(pars[i].TextOffset, pars[i].TextLength), texts[i]) << i;
    EXPECT_EQ(pars[i].HasFormat, hasFormat[i]) << i;
    EXPECT_EQ(pars[i].Finished, i < 3) << i;
  }
  EXPECT_EQ(pars[0].Format, a);
  EXPECT_EQ(pars[2].Format, b);

  // Cut inside the last format record or inside a tag: reported, the complete paragraphs kept.
  const int32_t recordEnd = pars[2].TextOffset + pars[2].TextLength + 1 + 1 + ParFormatBytes;
  pars.clear();
  EXPECT_FALSE(ScanRunBuffer(buffer.Bytes(), recordEnd - 1, pars));
  EXPECT_EQ(pars.size(), 2u);
  pars.clear();
  // Three bytes short falls inside the tail's closing tag, so the three finished paragraphs
  // survive.
  EXPECT_FALSE(ScanRunBuffer(buffer.Bytes(), buffer.GetLength() - 3, pars));
  EXPECT_EQ(pars.size(), 3u);
}

TEST(RunBuffer, ScannerStepsOverTagsAndRecords) {
  EXPECT_EQ(RunItemSize(0), 8);
  EXPECT_EQ(RunItemSize(30), 61);
  EXPECT_EQ(RunItemSize(29), 1);
  EXPECT_EQ(RunItemSize('a'), 1);
}

TEST(PlainTextEncoding, ControlCharactersAndLineEnds) {
  struct Case {
    const char* in;
    const char* out;
    int ends;
  };
  const Case cases[] = {
      {"a\tb", "a{T}b", 0},
      {"a\x0b" "b", "a{N}b", 0},
      {"a\x01\x1f\x0c\x96" "b", "a{H}{G}{-}b", 0},
      {"a\x02\x1b\x7f" "b", "a\x7f" "b", 0},
      {"a\r\nb", "a{P}|b", 1},
      {"a\n\rb", "a{P}|b", 1},
      {"a\r\rb", "a{P}|{P}|b", 2},
      {"a\n\nb", "a{P}|{P}|b", 2},
      {"a\r\n\r\n", "a{P}|{P}|", 2},
      {"a\nb\rc", "a{P}|b{P}|c", 2},
  };
  // A CR LF or LF CR pair ends one paragraph, while a doubled CR or LF ends two; some control
  // characters become tags and others are dropped.
  for (const auto& c : cases) {
    TFlexibleString run;
    EXPECT_EQ(EncodePlainText(c.in, run), c.ends) << c.in;
    EXPECT_EQ(run.ToString(), Encode(c.out)) << c.in;
  }
}

}  // namespace
