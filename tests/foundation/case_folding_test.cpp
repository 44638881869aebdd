// The code pages' own case folding checked against the C library's Unicode case mapping, where
// the system has a UTF-8 locale to ask: every pair of bytes of a page that are the two cases of one
// letter must fold together, and every letter with a case must count as a letter.
#include "foundation/case_folding.h"

#include <cwctype>
#include <locale.h>

#include <gtest/gtest.h>

#include "platform/codepage.h"

namespace {

TEST(CaseFolding, EveryCasePairOfEveryPageFoldsTogether) {
  const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
  if (!utf8) GTEST_SKIP() << "no UTF-8 locale to compare with";
  const int pages[] = {1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258, 874, 437, 850, 866, 20866, 21866};
  for (const int page : pages) {
    const casefolding::TCodePageCase& table = casefolding::CodePageCase(page);
    for (int b = 32; b < 256; ++b) {
      const char32_t u = codepage::ByteToUnicode(uint8_t(b), page);
      for (const wint_t other : {towupper_l(wint_t(u), utf8), towlower_l(wint_t(u), utf8)}) {
        uint8_t pair = 0;
        if (char32_t(other) == u || !codepage::CharToByte(char32_t(other), page, pair)) continue;
        EXPECT_EQ(table.Fold[size_t(b)], table.Fold[pair]) << "page " << page << ", bytes " << b << " and " << int(pair);
        EXPECT_TRUE(table.Letter[size_t(b)]) << "page " << page << ", byte " << b;
      }
    }
  }
  freelocale(utf8);
}

}  // namespace
