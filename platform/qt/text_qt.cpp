/*
 * Converts between 8-bit text and QString. Code-page text passes through UTF-8 via the codepage
 * helpers, and FromProgramText chooses between UTF-8 and the resource page by checking the bytes
 * with IsValidUtf8.
 */
#include "platform/qt/text_qt.h"

#include <cstdint>

QString FromAnsi(std::string_view text, int codePage) {
  return QString::fromStdString(codepage::ToUtf8(text, codePage));
}

std::string ToAnsi(const QString& text, int codePage) { return codepage::FromUtf8(text.toStdString(), codePage); }

bool IsValidUtf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto c = uint8_t(text[i]);
    size_t more = 0;
    uint32_t code = 0;
    if (c < 0x80) {
      ++i;
      continue;
    }
    // Lead bytes 0xC0, 0xC1 and anything above 0xF4 fall to the final else, since they could only
    // begin overlong forms or codes past U+10FFFF.
    if (c >= 0xC2 && c <= 0xDF) more = 1, code = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF) more = 2, code = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF4) more = 3, code = c & 0x07;
    else return false;
    // The sequence's last byte sits at i + more, so that index must be below the size; a sequence
    // cut off at the end of the text fails.
    if (i + more >= text.size()) return false;
    for (size_t k = 1; k <= more; ++k) {
      const auto t = uint8_t(text[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      code = (code << 6) | (t & 0x3F);
    }
    // Overlong forms, surrogates and codes past the last one are not UTF-8.
    if ((more == 2 && code < 0x800) || (more == 3 && (code < 0x10000 || code > 0x10FFFF)) ||
        (code >= 0xD800 && code <= 0xDFFF))
      return false;
    i += more + 1;
  }
  return true;
}

QString FromProgramText(std::string_view text) {
  if (IsValidUtf8(text)) return QString::fromUtf8(text.data(), qsizetype(text.size()));
  return FromAnsi(text, ResourceCodePage);
}
