// A readable notation for encoded paragraph text in tests: plain characters stand for themselves,
// "{b1}" is a bold tag of value 1 (letters below), "{P}" the paragraph end, "{T}" a tab, "{L}" a line
// break, "{G}" a page break, "{N}" a no-break space, "{H}" an optional hyphen, "{-}" an en dash,
// "{X7}" a picture with id 7, "|" the run-buffer paragraph boundary 29.
#pragma once
#include <stdexcept>
#include <string>
#include <string_view>

#include "document/tags.h"

namespace test_text {

inline int KindOfLetter(char c) {
  switch (c) {
    case 'f': return tagFont;
    case 's': return tagSize;
    case 'b': return tagBold;
    case 'i': return tagItalic;
    case 'k': return tagStrike;
    case 'u': return tagUnderline;
    case 'c': return tagColor;
    case 'h': return tagHighlight;
    case 'o': return tagOffset;
    case 'l': return tagLanguage;
    default: throw std::invalid_argument(std::string("unknown tag letter ") + c);
  }
}

inline std::string Tag(int kind, int32_t value, uint8_t aux = 0) {
  std::string s(FormatTagSize, '\0');
  TFormatTag::Write(reinterpret_cast<uint8_t*>(s.data()), static_cast<uint8_t>(kind), value, aux);
  return s;
}

inline std::string Encode(std::string_view notation) {
  std::string out;
  for (size_t i = 0; i < notation.size(); ++i) {
    char c = notation[i];
    if (c == '|') {
      out.push_back(29);
      continue;
    }
    if (c != '{') {
      out.push_back(c);
      continue;
    }
    size_t close = notation.find('}', i);
    std::string body(notation.substr(i + 1, close - i - 1));
    i = close;
    if (body == "P") out += Tag(tagSpecialChar, scParagraphEnd);
    else if (body == "T") out += Tag(tagSpecialChar, scTab);
    else if (body == "L") out += Tag(tagSpecialChar, scLineBreak);
    else if (body == "G") out += Tag(tagSpecialChar, scPageBreak);
    else if (body == "N") out += Tag(tagSpecialChar, scNoBreakSpace);
    else if (body == "-") out += Tag(tagSpecialChar, scEnDash);
    else if (body == "H") out += Tag(tagSpecialChar, scOptionalHyphen);
    else if (body[0] == 'X') out += Tag(tagPicture, std::stoi(body.substr(1)));
    else out += Tag(KindOfLetter(body[0]), std::stoi(body.substr(1)));
  }
  return out;
}

}  // namespace test_text
