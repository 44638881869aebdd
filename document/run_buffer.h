// The paragraph run buffer: how a sequence of paragraphs' text leaves the document and comes back
// (undo text, text built for insertion). Per paragraph: its encoded text, the byte 29, and directly
// behind the 29 optionally the byte 30 with the paragraph's 60-byte format.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "foundation/flexible_string.h"
#include "document/formats.h"

inline constexpr uint8_t RunParagraphEnd = 29;
inline constexpr uint8_t RunParFormatMark = 30;

// Steps of a scanner: a whole tag at 0, a whole format record at 30, one byte otherwise.
inline int32_t RunItemSize(uint8_t b) {
  return b == 0 ? 8 : b == RunParFormatMark ? 1 + ParFormatBytes : 1;
}

class TRunBufferWriter {
 public:
  explicit TRunBufferWriter(TFlexibleString& buffer) : Buffer_(buffer) {}
  // Appends a paragraph's encoded text and its 29; the format record follows when the format differs
  // from the one recorded last (always for the first paragraph).
  void AddParagraph(std::string_view encoded, const TParFormatAttrs& format);
  // Encoded text without a boundary (the last, unfinished paragraph).
  void AddUnfinished(std::string_view encoded);

 private:
  TFlexibleString& Buffer_;
  TParFormatAttrs LastRecorded_{};
  bool Recorded_ = false;
};

struct TRunParagraph {
  int32_t TextOffset;  // in the buffer
  int32_t TextLength;
  bool Finished;   // ended by a 29
  bool HasFormat;  // a 30 record followed; otherwise the caller chooses the format
  TParFormatAttrs Format;
};

// Splits a run buffer into its paragraphs. False, with Paragraphs holding those read so far, when a
// tag or a format record is cut short.
bool ScanRunBuffer(const uint8_t* data, int32_t length, std::vector<TRunParagraph>& paragraphs);

// Plain characters as encoded run text: TAB, form feed, 11, 14, 31, 150 and 151 become their
// special-character tags; a line end (CR LF, LF CR, or CR or LF alone) ends the paragraph with the
// paragraph-end tag and a 29; other bytes below 32 are dropped. Returns the paragraph ends written.
int32_t EncodePlainText(std::string_view plain, TFlexibleString& run);

// The start-up table of characters that stand for special characters (0 = none).
uint8_t CharToSpecialChar(uint8_t c);
