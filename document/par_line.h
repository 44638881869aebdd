// One laid-out line of a paragraph: which part of the paragraph's text it holds, its metrics and
// the x position of every character boundary. Line breaking fills it; these are its data only.
#pragma once
#include <cstdint>
#include <vector>

class TParagraph;
class TPage;

class TParLine {
 public:
  explicit TParLine(TParagraph* paragraph) : Paragraph(paragraph) {}

  std::vector<uint32_t> CharX;  // boundary positions 0..CharCount, eighths; bit 31 the italic flag
  int32_t TextAscent = 0;
  TParagraph* Paragraph;
  int32_t StartFormatOffset = -1;  // group in the paragraph's line-start buffer, -1 none
  int32_t Ascent = 0;
  int32_t Descent = 0;
  int32_t TextOffset = 0;  // bytes into the paragraph's encoded text
  int32_t TextLength = 0;
  int32_t Height = 0;
  int32_t Top = 0;
  int32_t PlainOffset = 0;  // index of the first character
  int32_t CharCount = 0;
  int16_t ScriptAbove = 0, ScriptBelow = 0;
  TPage* Page = nullptr;  // nil while not placed
};
