// Character-set numbers of font descriptions and the code pages their bytes are in.
#pragma once
#include <cstdint>

namespace charsets {

constexpr int32_t ANSI_CHARSET = 0;
constexpr int32_t DEFAULT_CHARSET = 1;
constexpr int32_t SYMBOL_CHARSET = 2;
constexpr int32_t MAC_CHARSET = 77;
constexpr int32_t SHIFTJIS_CHARSET = 128;
constexpr int32_t HANGUL_CHARSET = 129;
constexpr int32_t GB2312_CHARSET = 134;
constexpr int32_t CHINESEBIG5_CHARSET = 136;
constexpr int32_t GREEK_CHARSET = 161;
constexpr int32_t TURKISH_CHARSET = 162;
constexpr int32_t VIETNAMESE_CHARSET = 163;
constexpr int32_t HEBREW_CHARSET = 177;
constexpr int32_t ARABIC_CHARSET = 178;
constexpr int32_t BALTIC_CHARSET = 186;
constexpr int32_t RUSSIAN_CHARSET = 204;
constexpr int32_t THAI_CHARSET = 222;
constexpr int32_t EASTEUROPE_CHARSET = 238;
constexpr int32_t OEM_CHARSET = 255;

// The symbol "code page": bytes are glyph codes of the face, not characters.
constexpr int32_t CP_SYMBOL = 42;

// The code page of a charset's bytes; an unknown charset (and DEFAULT) is Windows-1252.
constexpr int32_t CodePageOfCharset(int32_t charset) {
  switch (charset) {
    case SYMBOL_CHARSET: return CP_SYMBOL;
    case MAC_CHARSET: return 10000;
    case SHIFTJIS_CHARSET: return 932;
    case HANGUL_CHARSET: return 949;
    case GB2312_CHARSET: return 936;
    case CHINESEBIG5_CHARSET: return 950;
    case GREEK_CHARSET: return 1253;
    case TURKISH_CHARSET: return 1254;
    case VIETNAMESE_CHARSET: return 1258;
    case HEBREW_CHARSET: return 1255;
    case ARABIC_CHARSET: return 1256;
    case BALTIC_CHARSET: return 1257;
    case RUSSIAN_CHARSET: return 1251;
    case THAI_CHARSET: return 874;
    case EASTEUROPE_CHARSET: return 1250;
    case OEM_CHARSET: return 437;
    default: return 1252;
  }
}

// The charset whose bytes are in a code page; -1 for a page no charset stands for.
constexpr int32_t CharsetOfCodePage(int32_t codePage) {
  switch (codePage) {
    case 1252: return ANSI_CHARSET;
    case 1250: return EASTEUROPE_CHARSET;
    case 1251: return RUSSIAN_CHARSET;
    case 1253: return GREEK_CHARSET;
    case 1254: return TURKISH_CHARSET;
    case 1255: return HEBREW_CHARSET;
    case 1256: return ARABIC_CHARSET;
    case 1257: return BALTIC_CHARSET;
    case 1258: return VIETNAMESE_CHARSET;
    case 874: return THAI_CHARSET;
    default: return -1;
  }
}

// The pages a letter outside its font's page is looked for in, in this order: the Western page
// first, then the Latin pages before the other scripts, so a letter two pages hold goes to the
// page of the language that uses it most.
inline constexpr int32_t LetterPages[] = {1252, 1250, 1251, 1253, 1254, 1257, 1255, 1256, 874, 1258};

}  // namespace charsets
