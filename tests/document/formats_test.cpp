/*
 * Checks the format attribute helpers: merges where only set slots count and a paragraph's two
 * indents stay consistent, the shared default formats and their setup and release, line spacing in
 * pixels, and a paragraph format's byte form.
 */
#include "document/formats.h"

#include <gtest/gtest.h>

namespace {

constexpr int32_t NS = ValueNotSet;

// Every slot but the two indents is cleared, so a merge sees only them.
TParFormatAttrs Indents(int32_t first, int32_t left) {
  TParFormatAttrs f;
  ClearParFormatAttrs(f);
  f[paFirstIndent] = first;
  f[paLeftIndent] = left;
  return f;
}

struct IndentCase {
  int32_t targetFirst, targetLeft, sourceFirst, sourceLeft, first, left;
};

TEST(Formats, IndentPairMergeKeepsAHangingFirstLineInPlace) {
  // Rows are target first/left, source first/left, then the expected pair. In the first row, the
  // lone left indent 720 marks where the hanging first line sits, so the other lines go to
  // 720+360=1080.
  const IndentCase cases[] = {
      {-360, 0, NS, 720, -360, 1080},    // a lone left indent places the hanging first line
      {0, 720, -360, NS, -360, 1080},    // making the first line hang moves the others right
      {-360, 1080, 0, NS, 0, 720},       // and undoing it moves them back
      {-360, NS, NS, 720, -360, 1080},
      {-360, NS, 0, NS, 0, NS},          // no left indent to adjust
      {-360, 1080, 100, 200, 100, 200},  // both given: taken as they are
      {-360, 1080, NS, NS, -360, 1080},  // neither given: nothing changes
      {NS, NS, NS, 720, NS, 720},
      {NS, NS, -360, NS, -360, NS},
      // A partial target (a style's own slots) whose first indent is not set: the marker is no
      // negative indent.
      {NS, 500, NS, 720, NS, 720},
      {NS, 500, -360, NS, -360, 860},
      {NS, 500, 200, NS, 200, 500},
  };
  for (const auto& c : cases) {
    TParFormatAttrs t = Indents(c.targetFirst, c.targetLeft);
    MergeParFormat(t, Indents(c.sourceFirst, c.sourceLeft));
    EXPECT_EQ(t[paFirstIndent], c.first) << c.targetFirst << "/" << c.targetLeft << " <- " << c.sourceFirst << "/" << c.sourceLeft;
    EXPECT_EQ(t[paLeftIndent], c.left) << c.targetFirst << "/" << c.targetLeft << " <- " << c.sourceFirst << "/" << c.sourceLeft;
  }
}

// A left indent that would pass INT32_MAX is held at it, and the result must not land on the unset
// marker.
TEST(Formats, IndentArithmeticOnExtremeValuesStaysInRange) {
  TParFormatAttrs t = Indents(INT32_MIN + 1, 0);
  MergeParFormat(t, Indents(NS, INT32_MAX));
  EXPECT_EQ(t[paLeftIndent], INT32_MAX);
  t = Indents(0, INT32_MIN + 1);
  MergeParFormat(t, Indents(INT32_MAX, NS));
  EXPECT_NE(t[paLeftIndent], NS);
}

TEST(Formats, MergeChangesOnlyTheSetSlots) {
  // Init and Free bracket each use of the default formats.
  InitDocumentDefaults();
  TCharFormatAttrs c = DefaultCharFormat, none;
  ClearCharFormatAttrs(none);
  EXPECT_TRUE(IsCharFormatAttrsEmpty(none));
  MergeCharFormat(c, none);
  EXPECT_EQ(c, DefaultCharFormat);
  TCharFormatAttrs bold = none;
  bold[caBold] = 1;
  MergeCharFormat(c, bold);
  EXPECT_EQ(c[caBold], 1);
  // Slots the delta leaves unset, here the size 24, come through unchanged.
  EXPECT_EQ(c[caSize], 24);

  TParFormatAttrs p = DefaultParFormat, nothing;
  p[paFirstIndent] = -360;
  p[paLeftIndent] = 720;
  const TParFormatAttrs before = p;
  ClearParFormatAttrs(nothing);
  EXPECT_TRUE(IsParFormatAttrsEmpty(nothing));
  MergeParFormat(p, nothing);
  EXPECT_TRUE(SameParFormatAttrs(p, before));
  FreeDocumentDefaults();
}

TEST(Formats, DefaultsFollowTheSystemLanguageAndTheFontManager) {
  // Only the low 16 bits of the language argument reach caLanguage, 0x10419 giving 0x0419.
  InitDocumentDefaults(0x10419);
  // The first font goes to the default and page number formats, the second to the mark and caption
  // formats.
  SetDefaultFormatFonts(3, 5);
  EXPECT_EQ(DefaultCharFormat[caLanguage], 0x0419);
  EXPECT_EQ(DefaultCharFormat[caSize], 24);
  EXPECT_EQ(DefaultCharFormat[caFont], 3);
  EXPECT_EQ(MarkCharFormat[caFont], 5);
  EXPECT_EQ(CaptionCharFormat[caFont], 5);
  EXPECT_EQ(CaptionCharFormat[caBold], 1);
  EXPECT_EQ(PageNumberCharFormat[caSize], 22);
  EXPECT_EQ(PageNumberCharFormat[caFont], 3);
  EXPECT_EQ(DefaultParFormat[paLineSpacing], 240);
  EXPECT_EQ(DefaultParFormat[paTabTable], -1);
  EXPECT_EQ(LinkCharFormat[caColor], 2);
  EXPECT_EQ(LinkCharFormat[caFont], NS);
  ASSERT_NE(TextRunBuffer, nullptr);
  FreeDocumentDefaults();
  // Freeing clears TextRunBuffer, and a second Init/Free pair shows the defaults can be set up
  // again.
  EXPECT_EQ(TextRunBuffer, nullptr);
  InitDocumentDefaults();
  FreeDocumentDefaults();
}

TEST(Formats, LineSpacingFromTheSpacingSlots) {
  struct Case {
    int32_t lineHeight, baseHeight, spacing, multiple, expected;
  };
  // In multiple mode the base height times spacing/240 - 1 is added, rounded, with 1 as the floor:
  // 20 + 16*(480/240-1) = 36. With multiple 0, negative spacing is exact twips (240 at 96 DPI is
  // 16 pixels), positive spacing a minimum.
  const Case cases[] = {
      {20, 16, 480, 1, 36},
      {4, 12, 120, 1, 1},    // 4 - 6 is raised to 1
      {10, 3, 280, 1, 11},   // +0.5 rounds away from zero
      {10, 3, 200, 1, 9},    // -0.5 too
      {20, 16, 240, 1, 20},
      {50, 16, -240, 0, 16},  // exactly 240 twips at 96 DPI, whatever the line holds
      {5, 16, -240, 0, 16},
      {20, 16, 0, 0, 20},     // at least nothing: the line's own height
      {20, 16, 480, 0, 32},
      {40, 16, 480, 0, 40},
      {20, 16, 480, 2, 20},   // neither kind of spacing
      {20, 16, NS, 1, 20},
      {20, 16, INT32_MIN + 1, 1, 1},
  };
  for (const auto& c : cases) {
    // Only the two spacing slots differ from the defaults; the last argument below is the DPI.
    TParFormatAttrs f = DefaultParFormat;
    f[paLineSpacing] = c.spacing;
    f[paLineSpacingMultiple] = c.multiple;
    EXPECT_EQ(ApplyLineSpacing(c.lineHeight, c.baseHeight, f, 96), c.expected) << c.spacing << " " << c.multiple;
  }
}

// paFirstIndent -2 fills bytes 0 to 3 low byte first, FE up to FF, and paBullet fills bytes 56 to
// 59 from 04 up to 01; loading gives the same format back.
TEST(Formats, ParagraphFormatBytesAreLittleEndian) {
  TParFormatAttrs f = DefaultParFormat;
  f[paFirstIndent] = -2;
  f[paBullet] = 0x01020304;
  uint8_t bytes[ParFormatBytes];
  StoreParFormat(f, bytes);
  EXPECT_EQ(bytes[0], 0xFE);
  EXPECT_EQ(bytes[3], 0xFF);
  EXPECT_EQ(bytes[56], 0x04);
  EXPECT_EQ(bytes[59], 0x01);
  EXPECT_EQ(LoadParFormat(bytes), f);
}

}  // namespace
