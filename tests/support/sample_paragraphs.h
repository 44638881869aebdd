// Encoded paragraph text that the layout and painting benchmarks both generate: words with a
// random mix of font, size, bold and tab tags (and colour tags when asked), ending in a paragraph end.
#pragma once
#include <cstdint>
#include <random>
#include <string>

#include "document/tags.h"

namespace samples {

inline std::string TagBytes(uint8_t kind, int32_t value) {
  std::string s(FormatTagSize, '\0');
  TFormatTag::Write(reinterpret_cast<uint8_t*>(s.data()), kind, value);
  return s;
}

// At least LENGTH bytes of words and tags, then the paragraph end. FONTS holds two font slots.
inline std::string RandomEncodedParagraph(std::mt19937& rng, const int32_t (&fonts)[2], int64_t length,
                                          bool colors) {
  static const int32_t sizes[] = {20, 24, 28};
  std::string t;
  while (int64_t(t.size()) < length) {
    switch (rng() % 40) {
      case 0: t += TagBytes(tagFont, fonts[rng() % 2]); break;
      case 1: t += TagBytes(tagSize, sizes[rng() % 3]); break;
      case 2: t += TagBytes(tagBold, int32_t(rng() % 2)); break;
      case 3: t += TagBytes(tagSpecialChar, scTab); break;
      case 4:
        if (colors) t += TagBytes(tagColor, int32_t(rng() % 4));
        break;
      default: break;
    }
    const int n = 1 + int(rng() % 10);
    for (int k = 0; k < n; ++k) t += char('a' + rng() % 26);
    t += ' ';
  }
  return t + TagBytes(tagSpecialChar, scParagraphEnd);
}

}  // namespace samples
