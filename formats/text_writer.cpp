#include "formats/text_writer.h"

#include <algorithm>

#include "document/document.h"
#include "document/paragraph.h"
#include "document/tags.h"
#include "foundation/errors.h"
#include "foundation/flexible_string.h"

namespace {

// The one output buffer of the program, kept between writes.
TFlexibleString& ProgramOutputBuffer() {
  static TFlexibleString buffer;
  return buffer;
}

char HexDigit(unsigned v) { return "0123456789abcdef"[v & 15]; }

}  // namespace

TWriteOutput::TWriteOutput(int32_t format, int32_t minSize) : Format(format) {
  TFlexibleString& buffer = ProgramOutputBuffer();
  if (buffer.GetLength() < minSize) buffer.SetLength(minSize);
  Block = buffer.Bytes();
  Capacity = static_cast<size_t>(buffer.GetLength());
}

void TWriteOutput::MakeRoom(size_t count) {
  Flush();
  if (count <= Capacity) return;
  if (count > static_cast<size_t>(INT32_MAX - 1)) throw EOutOfMemory();
  TFlexibleString& buffer = ProgramOutputBuffer();
  buffer.SetLength(static_cast<int32_t>((count + 1) & ~size_t(1)));
  Block = buffer.Bytes();
  Capacity = static_cast<size_t>(buffer.GetLength());
}

void TWriteOutput::PutHex(const uint8_t* src, size_t count) {
  while (count > 0) {
    size_t room = (Capacity - Used) / 2;
    if (room == 0) {
      Flush();
      room = Capacity / 2;
    }
    const size_t n = std::min(room, count);
    char* d = reinterpret_cast<char*>(Block + Used);
    for (size_t i = 0; i < n; ++i) {
      d[2 * i] = HexDigit(src[i] >> 4);
      d[2 * i + 1] = HexDigit(src[i]);
    }
    Used += 2 * n;
    src += n;
    count -= n;
  }
}

void TWriteOutput::Flush() {
  if (Used == 0) return;
  if (Format > dfAnsiText) {
    const int coding = TCodingManager::FormatToCoding(Format);
    if (!CodingManager || coding >= CodingManager->CodingCount()) throw EQuillmarError("unknown coding");
    CodingManager->ConvertBuffer(Block, static_cast<int64_t>(Used), coding, 0);
  } else if (Format == dfEncrypted) {
    const int64_t skip = std::max<int64_t>(0, EncryptedHeaderSize - Flushed);
    if (static_cast<int64_t>(Used) > skip) {
      auto& encrypt = WriterEnvironment().EncryptBuffer;
      if (!encrypt) throw EQuillmarError("no encryption");
      encrypt(Block + skip, static_cast<int64_t>(Used) - skip);
    }
  }
  File.append(reinterpret_cast<const char*>(Block), Used);
  Flushed += static_cast<int64_t>(Used);
  Used = 0;
}

bool EndsWithParagraphEnd(const TParagraph& par) {
  const int32_t n = par.Text.GetLength();
  if (n < FormatTagSize) return false;
  const uint8_t* t = par.Text.Bytes() + n - FormatTagSize;
  if (t[0] != 0 || t[FormatTagSize - 1] != 1) return false;
  const TFormatTag tag = TFormatTag::Read(t);
  return tag.Kind == tagSpecialChar && (tag.Value & 0xFF) == scParagraphEnd;
}

void WriteText(TWriteOutput& out, const TDocument& doc, const TSaveRange& range, bool toFile, int32_t flags) {
  const bool flatten = (flags & dsoFlattenBreaks) != 0;
  // What each special character becomes; 0 writes nothing.
  const char* specials[16] = {};
  specials[scParagraphEnd] = flatten ? " " : "\r\n";
  specials[scLineBreak] = flatten ? " " : "\r\n";
  specials[scPageBreak] = flatten ? " " : "\f";
  specials[scTab] = flatten ? " " : "\t";
  specials[scPicture] = " ";
  specials[scOleObject] = " ";
  specials[scNoBreakSpace] = " ";
  specials[scNoBreakHyphen] = "-";
  specials[scEmDash] = flatten ? "-" : "\x97";
  specials[scEnDash] = flatten ? "-" : "\x96";
  specials[scOptionalHyphen] = flatten ? "-" : nullptr;

  const int32_t lastPar = range.EndPos.Par;
  for (int32_t pi = range.StartPos.Par; pi <= lastPar; ++pi) {
    const TParagraph& par = *doc.GetParagraph(pi);
    const int32_t first = pi == range.StartPos.Par ? range.StartPos.Pos : 0;
    const int32_t last = pi == lastPar ? range.EndPos.Pos : INT32_MAX;
    const uint8_t* p = par.Text.Bytes();
    const uint8_t* end = p + par.Text.GetLength();
    int32_t ch = 0;
    while (p < end && ch < last) {
      if (*p == 0) {
        if (end - p < FormatTagSize) break;
        const TFormatTag tag = TFormatTag::Read(p);
        p += FormatTagSize;
        if (!IsCharacterTagKind(tag.Kind)) continue;
        if (ch++ < first) continue;
        const uint8_t code = PlainCodeOfTag(tag.Kind, tag.Value);
        // No line break at the end of a file.
        if (code == scParagraphEnd && toFile && pi == lastPar) continue;
        if (code < 16 && specials[code]) out.PutText(specials[code]);
        continue;
      }
      // A run of characters; control codes other than the specials are skipped.
      const uint8_t* run = p;
      while (p < end && *p != 0 && ch < last) {
        ++p;
        ++ch;
      }
      const uint8_t* from = run + std::max<int64_t>(0, first - (ch - (p - run)));
      while (from < p) {
        const uint8_t* clean = from;
        while (clean < p && *clean >= 32) ++clean;
        out.Put(from, static_cast<size_t>(clean - from));
        from = clean;
        while (from < p && *from < 32) ++from;
      }
    }
    // A paragraph in the middle of the range always ends its line, even one whose text lost its end.
    if (pi < lastPar && !EndsWithParagraphEnd(par)) out.PutText(specials[scParagraphEnd]);
  }
}
