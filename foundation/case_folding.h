// Case folding and letter classes of the characters our code pages hold, from the program's own
// tables: the result never depends on which locales the system has installed or selected.
#pragma once
#include <array>
#include <cstdint>

namespace casefolding {

// The character as case-insensitive comparison sees it: capitals become small letters, and the
// variants that have no capital of their own (final sigma, long s, the micro sign) become the
// letter they are written for. Dotted capital I and dotless small i fold with I and i, so that
// neither a Turkish nor any other text needs to know which rule its writer had in mind.
// Characters without case come back unchanged.
char32_t FoldCase(char32_t c);

// Whether the character is a letter of one of the scripts our code pages hold (Latin, Greek,
// Cyrillic, Hebrew, Arabic, Thai), modifier letters included.
bool IsLetter(char32_t c);

// One code page's bytes: Fold[b] is the smallest byte of the page whose character folds as b's
// does, so that two bytes are equal without regard to case when their Fold entries are; Letter[b]
// is 1 for a letter. Bytes below 32 (the special characters of document text) fold only to
// themselves and are no letters.
struct TCodePageCase {
  std::array<uint8_t, 256> Fold{};
  std::array<uint8_t, 256> Letter{};
};

// Made once per page at first use, through the page's conversion to Unicode; safe from any thread.
const TCodePageCase& CodePageCase(int codePage);

}  // namespace casefolding
