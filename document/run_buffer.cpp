// Writing, scanning and building the paragraph run buffer.
#include "document/run_buffer.h"

#include "document/tags.h"

// The 29 is written before any format record so that the record sits directly behind it, which is
// the only place ScanRunBuffer reads one. A paragraph whose format equals the last recorded one
// gets no record. With formats A, A, B, only the first and third paragraphs carry a 30 record, and
// the scanner reports HasFormat false for the second.
void TRunBufferWriter::AddParagraph(std::string_view encoded, const TParFormatAttrs& format) {
  AddUnfinished(encoded);
  Buffer_.AppendByte(RunParagraphEnd);
  // Recorded_ starts false, so the first paragraph is always recorded, even when its format equals
  // the value-initialised LastRecorded_.
  if (Recorded_ && format == LastRecorded_) return;
  uint8_t record[1 + ParFormatBytes];
  record[0] = RunParFormatMark;
  StoreParFormat(format, record + 1);
  Buffer_.AppendBytes(record, sizeof record);
  LastRecorded_ = format;
  Recorded_ = true;
}

void TRunBufferWriter::AddUnfinished(std::string_view encoded) {
  if (!encoded.empty()) Buffer_.AppendBytes(encoded.data(), static_cast<int32_t>(encoded.size()));
}

// Paragraphs are appended to whatever Paragraphs already holds.
bool ScanRunBuffer(const uint8_t* data, int32_t length, std::vector<TRunParagraph>& paragraphs) {
  int32_t p = 0, start = 0;
  while (p < length) {
    const uint8_t b = data[p];
    if (b == RunParagraphEnd) {
      TRunParagraph par{start, p - start, true, false, {}};
      ++p;
      if (p < length && data[p] == RunParFormatMark) {
        // A format record that runs past Length fails the scan, and the paragraph it would belong
        // to is not appended.
        if (p + 1 + ParFormatBytes > length) return false;
        par.HasFormat = true;
        par.Format = LoadParFormat(data + p + 1);
        p += 1 + ParFormatBytes;
      }
      paragraphs.push_back(par);
      start = p;
      continue;
    }
    // Any other byte advances by RunItemSize, so a tag's whole 8 bytes are skipped and a 29 inside
    // a tag's value is never taken for a boundary. A 30 that does not directly follow a 29 is
    // skipped as a whole record.
    const int32_t step = RunItemSize(b);
    if (p + step > length) return false;
    p += step;
  }
  // Text after the last 29 becomes one unfinished paragraph. A buffer that ends with a 29 or its
  // record gives only finished paragraphs.
  if (p > start) paragraphs.push_back(TRunParagraph{start, p - start, false, false, {}});
  return true;
}

uint8_t CharToSpecialChar(uint8_t c) {
  switch (c) {
    case 9: return scTab;
    case 11: return scNoBreakSpace;
    case 12: return scPageBreak;
    case 14: return scNoBreakHyphen;
    case 31: return scOptionalHyphen;
    case 150: return scEnDash;
    case 151: return scEmDash;
    default: return 0;
  }
}

// Each stretch of bytes that are 32 or above and have no special meaning is copied in one append;
// the loop then handles the single byte that stopped the stretch.
int32_t EncodePlainText(std::string_view plain, TFlexibleString& run) {
  int32_t ends = 0;
  size_t i = 0;
  const size_t n = plain.size();
  while (i < n) {
    size_t runEnd = i;
    while (runEnd < n && static_cast<uint8_t>(plain[runEnd]) >= 32 && !CharToSpecialChar(uint8_t(plain[runEnd])))
      ++runEnd;
    if (runEnd > i) run.AppendBytes(plain.data() + i, static_cast<int32_t>(runEnd - i));
    if (runEnd >= n) break;
    const auto c = static_cast<uint8_t>(plain[runEnd]);
    i = runEnd + 1;
    // Example: "a\r\n\r\nb" gives the text a, an end, an empty paragraph, an end, and then b, and
    // returns 2.
    if (c == '\r' || c == '\n') {
      // CR LF and LF CR are one line end; a doubled CR or LF is two.
      if (i < n && (plain[i] == '\r' || plain[i] == '\n') && plain[i] != static_cast<char>(c)) ++i;
      AppendFormatTag(run, tagSpecialChar, scParagraphEnd);
      run.AppendByte(RunParagraphEnd);
      ++ends;
    } else if (uint8_t sc = CharToSpecialChar(c)) {
      AppendFormatTag(run, tagSpecialChar, sc);
    }
  }
  return ends;
}
