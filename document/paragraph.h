// A paragraph: its encoded text of characters and format tags, the derived plain text (one byte per
// character), its paragraph format, its laid-out lines and the line-start format buffer.
#pragma once
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "document/formats.h"
#include "document/par_line.h"
#include "document/tags.h"
#include "foundation/flexible_string.h"

class TDocument;

class TParagraph {
 public:
  explicit TParagraph(TDocument* document) : Document(document) {}
  ~TParagraph();
  TParagraph(const TParagraph&) = delete;
  TParagraph& operator=(const TParagraph&) = delete;

  std::vector<std::unique_ptr<TParLine>> Lines;  // valid only while LaidOut
  bool TagsNormalized = false;
  bool LaidOut = false;
  TDocument* Document;  // not owned
  int32_t Index = 0;
  TParFormatAttrs Format = DefaultParFormat;
  TFlexibleString Text;       // encoded text
  int32_t LineWidth = 0;      // eighths of a layout pixel
  TFlexibleString PlainText;  // derived from Text
  std::vector<uint8_t> LineStartFormats;

  bool IsTagsNormalized() const { return TagsNormalized; }
  void SetTagsNormalized(bool value) { TagsNormalized = value; }
  bool IsLaidOut() const { return LaidOut; }
  void SetLaidOut(bool value) { LaidOut = value; }

  // Drops the lines and the line-start buffer; with Layout, normalises and breaks into lines again.
  void Reformat(bool layout);
  void BreakIntoLines();

  int32_t GetLineCount() const { return static_cast<int32_t>(Lines.size()); }
  TParLine* GetLine(int32_t i) const { return Lines[i].get(); }
  // The line holding CharIndex; at a wrap point the upper line unless LineHint or Flags bit 0 says
  // otherwise. -1 when there are no lines.
  int32_t FindLine(int32_t charIndex, int32_t lineHint, uint32_t flags) const;
  bool HasPlacedLines() const;

  // Rewrites Text so that between two characters at most one tag per slot stands, none repeats the
  // value in effect, and no attribute tag follows the last character. The plain text is unchanged.
  void NormalizeTags();

  // Byte offset in Text of character CharIndex (clamped to the paragraph), after the attribute tags
  // that precede it. 0 for a paragraph without characters.
  int32_t CharToTextOffset(int32_t charIndex) const;
  // Number of characters in Text before byte Offset.
  int32_t TextOffsetToChar(int32_t offset) const;

  // DefaultCharFormat with the attribute tags before the first character applied.
  void GetStartFormat(TCharFormatAttrs& format) const;

  // The line-start buffer: one group per line of the slots that differ from DefaultCharFormat (the
  // size slot in eighths). Returns the group's offset, -1 when nothing differs.
  int32_t AddLineStartFormat(const TCharFormatAttrs& format);
  // Offset -1 (or one outside the buffer) gives exactly DefaultCharFormat; otherwise the size slot
  // comes back in half-points.
  void GetLineStartFormat(TCharFormatAttrs& format, int32_t offset) const;

  // Text changes that keep PlainText in line. Offsets are byte offsets at character or tag
  // boundaries; the bytes are encoded text.
  void SetEncodedText(std::string_view encoded);
  void InsertEncoded(int32_t offset, std::string_view encoded);
  void DeleteEncoded(int32_t offset, int32_t count);
  // Derives PlainText from Text again.
  void UpdatePlainText();
};

// The plain text of encoded text: characters as themselves, character tags as their codes,
// attribute tags as nothing. A tag cut short at the end gives nothing.
void DerivePlainText(const uint8_t* text, int32_t length, TFlexibleString& plain);
int32_t CountPlainChars(const uint8_t* text, int32_t length);
