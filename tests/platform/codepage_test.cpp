/*
 * Checks single-byte code-page conversion. Bytes from several pages must decode to the expected
 * characters. Every byte of each listed page must survive a trip to UTF-8 and back with the
 * lossless flag set. Characters a page lacks become the replacement byte and clear the flag.
 * Malformed UTF-8 decodes to U+FFFD, while valid sequences decode normally.
 */
#include "platform/codepage.h"

#include <gtest/gtest.h>

namespace {

struct ByteCase {
  int codePage;
  unsigned char byte;
  char32_t expected;
};

TEST(CodePage, BytesMapToTheirCharacters) {
  const ByteCase cases[] = {
      {1252, 0x80, 0x20AC}, {1252, 0x96, 0x2013}, {1252, 0x41, 'A'},   {1251, 0xC0, 0x0410},
      {1250, 0x8A, 0x0160}, {866, 0x80, 0x0410},  {437, 0xB0, 0x2591}, {codepage::CP_KOI8_R, 0xC1, 0x0430},
      {1253, 0xC1, 0x0391}, {874, 0xA1, 0x0E01},  {1252, 0x81, 0x0081},  // undefined in 1252: kept as C1
      // Letters that a following mark may combine with (Hebrew, Vietnamese) decode like any other.
      {1255, 0xE0, 0x05D0}, {1255, 0xF9, 0x05E9}, {1255, 0xD5, 0x05F1}, {1258, 0xC3, 0x0102},
      {1258, 0xD5, 0x01A0}, {1258, 0xE3, 0x0103}, {1258, 0x41, 'A'},
  };
  for (const auto& c : cases)
    EXPECT_EQ(codepage::ByteToUnicode(c.byte, c.codePage), c.expected) << c.codePage << " " << int(c.byte);
}

TEST(CodePage, EveryByteSurvivesARoundTrip) {
  for (int cp : {874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258, 437, 850, 866, 20866, 21866}) {
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    bool lossless = false;
    // FromUtf8 takes the replacement byte and an out flag; the flag must come back true when all
    // 256 bytes map back.
    EXPECT_EQ(codepage::FromUtf8(codepage::ToUtf8(all, cp), cp, '?', &lossless), all) << cp;
    EXPECT_TRUE(lossless) << cp;
  }
}

TEST(CodePage, MissingCharactersAreReplacedAndReported) {
  // lossless starts true so that the test can see FromUtf8 clear it.
  bool lossless = true;
  EXPECT_EQ(codepage::FromUtf8("a\xE4\xB8\xAD" "b", 1252, '?', &lossless), "a?b");
  EXPECT_FALSE(lossless);
}

TEST(CodePage, InvalidUtf8DecodesByteByByte) {
  EXPECT_EQ(codepage::DecodeUtf8("\xC3"), std::u32string(1, 0xFFFD));
  // An overlong two-byte form is refused as a whole, and each of its bytes becomes U+FFFD.
  EXPECT_EQ(codepage::DecodeUtf8("\xC0\x80"), std::u32string(2, 0xFFFD));  // overlong
  // An encoded surrogate also decodes byte by byte, giving three code points.
  EXPECT_EQ(codepage::DecodeUtf8("\xED\xA0\x80").size(), 3u);              // surrogate
  EXPECT_EQ(codepage::DecodeUtf8("\xF0\x9F\x98\x80"), std::u32string(1, 0x1F600));
}

}  // namespace
