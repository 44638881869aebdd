/*
 * Writes a document range as plain text into a reusable output buffer. Each run of bytes is
 * converted from its font's code page to the target coding or Unicode encoding, and the buffer's
 * blocks are turned into collected output, encrypted for the encrypted format. WriteText walks the
 * range's paragraphs and reads the inline format tags. These switch fonts and map special
 * characters, and the character runs go to a TTextEncoder. The encoder writes a byte-order mark
 * first, then converts each run through the ANSI page, a coding's page or Unicode. TWriteOutput is
 * a view of one static buffer: Put calls fill it, MakeRoom and Flush move full blocks into the
 * collected string, and the last Flush must come before Collected is read.
 */
#include "formats/text_writer.h"

#include <algorithm>

#include "platform/codepage.h"
#include "foundation/errors.h"
#include "foundation/flexible_string.h"
#include "document/document.h"
#include "document/paragraph.h"
#include "document/tags.h"
#include "formats/rtf_reader_builder.h"

namespace {

// The one output buffer of the program, kept between writes.
TFlexibleString& ProgramOutputBuffer() {
  // Static, so every TWriteOutput shares these same bytes, and two outputs alive at once would
  // write over each other's blocks. Its length only ever grows.
  static TFlexibleString buffer;
  return buffer;
}

// Only the low four bits count, so HexDigit(0x3C) gives 'c'.
char HexDigit(unsigned v) { return "0123456789abcdef"[v & 15]; }

// Puts runs of document bytes, each in the page of its font, out in the file's coding: the
// format's coding, or the Unicode encoding of the text file the document was read from.
class TTextEncoder {
 public:
  // The byte-order mark is written here, so the encoder has to be made before any text goes to the
  // output. Without a coding manager the ANSI page is 1252.
  TTextEncoder(TWriteOutput& out, const TDocument& doc, int32_t format, bool toFile, bool utf8)
      : Out_(out), Placer_(CodingManager ? CodingManager->AnsiCodePage() : 1252) {
    Ansi_ = CodingManager ? CodingManager->AnsiCodePage() : 1252;
    const int coding = TCodingManager::FormatToCoding(format);
    // Only formats above dfAnsiText have a coding. An index past the manager's count leaves
    // Coding_ null, and the bytes then go out in the ANSI page.
    if (format > dfAnsiText && CodingManager && coding < CodingManager->CodingCount())
      Coding_ = &CodingManager->GetCoding(coding);
    // A Unicode encoding applies only when ANSI text is written to a file for a document that was
    // itself read as ANSI text. The UTF-8 flag overrides either case.
    if (format == dfAnsiText && toFile && doc.Format == dfAnsiText) Encoding_ = doc.TextEncoding;
    if (utf8) Encoding_ = teUtf8;
    if (Encoding_ == teUtf8Bom) Out_.PutText("\xEF\xBB\xBF");
    if (Encoding_ == teUtf16LE) Out_.PutText("\xFF\xFE");
    if (Encoding_ == teUtf16BE) Out_.PutText("\xFE\xFF");
  }

  // Every later PutRun converts from this page until the next font tag.
  void SetFont(int32_t font) { Page_ = Placer_.CodePageOfFont(font); }
  void PutRun(const uint8_t* p, size_t n) { Put(p, n, Page_); }
  // Line ends, tabs and the other specials: bytes of the ANSI page.
  void PutSpecial(const char* s) { Put(reinterpret_cast<const uint8_t*>(s), std::strlen(s), Ansi_); }

 private:
  // An empty run returns before any conversion or output.
  void Put(const uint8_t* p, size_t n, int32_t page) {
    if (n == 0) return;
    const std::string_view bytes(reinterpret_cast<const char*>(p), n);
    if (Encoding_ == teUtf8 || Encoding_ == teUtf8Bom) {
      Out_.PutText(codepage::ToUtf8(bytes, page));
    } else if (Encoding_ == teUtf16LE || Encoding_ == teUtf16BE) {
      for (char32_t c : codepage::ToUnicode(bytes, page)) {
        // A character above the Basic Multilingual Plane becomes a surrogate pair: 0x1F600 gives
        // 0xD83D, then 0xDE00.
        if (c >= 0x10000) {
          PutUnit(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
          c = 0xDC00 + ((c - 0x10000) & 0x3FF);
        }
        PutUnit(static_cast<char16_t>(c));
      }
    } else if (!Coding_) {
      // Bytes already in the ANSI page are copied as they are. Runs in other pages go through
      // Unicode into the ANSI page.
      if (page == Ansi_)
        Out_.Put(p, n);
      else
        Out_.PutText(codepage::FromUnicode(codepage::ToUnicode(bytes, page), Ansi_));
    } else {
      // Bytes go through Unicode into the coding's page unless the coding is not a system page and
      // the run is already in that page. A coding that is not a system page then gets a byte
      // translation through its FromPage table.
      std::string s = Coding_->SystemPage || page != Coding_->CodePage
                          ? codepage::FromUnicode(codepage::ToUnicode(bytes, page), Coding_->CodePage)
                          : std::string(bytes);
      if (!Coding_->SystemPage) TranslateBuffer(reinterpret_cast<uint8_t*>(s.data()), Coding_->FromPage, static_cast<int64_t>(s.size()));
      Out_.PutText(s);
    }
  }
  void PutUnit(char16_t u) {
    const uint8_t hi = static_cast<uint8_t>(u >> 8), lo = static_cast<uint8_t>(u);
    // Big-endian puts the high byte first; the other encoding puts the low byte first.
    Out_.PutByte(Encoding_ == teUtf16BE ? hi : lo);
    Out_.PutByte(Encoding_ == teUtf16BE ? lo : hi);
  }

  TWriteOutput& Out_;
  TLetterPlacer Placer_;
  int32_t Ansi_ = 1252;
  int32_t Page_ = 1252;
  int Encoding_ = teCoding;
  const TCoding* Coding_ = nullptr;
};

}  // namespace

// The shared buffer is only enlarged here, never shrunk. Block_ points into it and Capacity_ is
// its whole length, not the minimum asked for.
TWriteOutput::TWriteOutput(int32_t format, int32_t minSize) : Format_(format) {
  TFlexibleString& buffer = ProgramOutputBuffer();
  if (buffer.GetLength() < minSize) buffer.SetLength(minSize);
  Block_ = buffer.Bytes();
  Capacity_ = static_cast<size_t>(buffer.GetLength());
}

// Flushing first frees the whole block, so after MakeRoom any count up to Capacity_ fits from
// offset 0. A larger count grows the buffer to that count rounded up to an even length, so 7
// becomes 8. The INT32_MAX bound keeps the length within SetLength's 32-bit range.
void TWriteOutput::MakeRoom(size_t count) {
  Flush();
  if (count <= Capacity_) return;
  if (count > static_cast<size_t>(INT32_MAX - 1)) throw EOutOfMemory();
  TFlexibleString& buffer = ProgramOutputBuffer();
  buffer.SetLength(static_cast<int32_t>((count + 1) & ~size_t(1)));
  Block_ = buffer.Bytes();
  Capacity_ = static_cast<size_t>(buffer.GetLength());
}

// Each byte takes two digits, so the room counted in input bytes is half the free space. When that
// is zero the block is flushed before the next piece. With 5 bytes free, two input bytes go in and
// the fifth byte is left unused.
void TWriteOutput::PutHex(const uint8_t* src, size_t count) {
  while (count > 0) {
    size_t room = (Capacity_ - Used_) / 2;
    if (room == 0) {
      Flush();
      room = Capacity_ / 2;
    }
    const size_t n = std::min(room, count);
    char* d = reinterpret_cast<char*>(Block_ + Used_);
    for (size_t i = 0; i < n; ++i) {
      d[2 * i] = HexDigit(src[i] >> 4);
      d[2 * i + 1] = HexDigit(src[i]);
    }
    Used_ += 2 * n;
    src += n;
    count -= n;
  }
}

// For coded formats the encoder has already converted the bytes, so the flush only checks that the
// coding exists before copying the block.
void TWriteOutput::Flush() {
  if (Used_ == 0) return;
  if (Format_ > dfAnsiText) {
    // The text writer puts out bytes of the coding already (each run from its font's page).
    const int coding = TCodingManager::FormatToCoding(Format_);
    if (!CodingManager || coding >= CodingManager->CodingCount()) throw EQuillmarError("unknown coding");
  } else if (Format_ == dfEncrypted) {
    // The first EncryptedHeaderSize bytes of the whole output stay plain. With a 16-byte header,
    // nothing flushed yet and 100 bytes used, the 84 bytes from offset 16 are encrypted. Once
    // Flushed_ passes the header, skip is 0 and whole blocks are encrypted.
    const int64_t skip = std::max<int64_t>(0, EncryptedHeaderSize - Flushed_);
    if (static_cast<int64_t>(Used_) > skip) {
      auto& encrypt = WriterEnvironment().EncryptBuffer;
      if (!encrypt) throw EQuillmarError("no encryption");
      encrypt(Block_ + skip, static_cast<int64_t>(Used_) - skip);
    }
  }
  // Flushed_ counts what has moved to File_, so Written stays the total of collected and pending
  // bytes.
  File_.append(reinterpret_cast<const char*>(Block_), Used_);
  Flushed_ += static_cast<int64_t>(Used_);
  Used_ = 0;
}

// A tag's first byte is 0 and its last is 1. Both are tested before the tag is decoded, and text
// shorter than one tag returns false.
bool EndsWithParagraphEnd(const TParagraph& par) {
  const int32_t n = par.Text.GetLength();
  if (n < FormatTagSize) return false;
  const uint8_t* t = par.Text.Bytes() + n - FormatTagSize;
  if (t[0] != 0 || t[FormatTagSize - 1] != 1) return false;
  const TFormatTag tag = TFormatTag::Read(t);
  return tag.Kind == tagSpecialChar && (tag.Value & 0xFF) == scParagraphEnd;
}

void WriteText(TWriteOutput& out, const TDocument& doc, const TSaveRange& range, bool toFile, int32_t flags) {
  TTextEncoder encoder(out, doc, out.OutputFormat(), toFile, (flags & dsoUtf8) != 0);
  const bool flatten = (flags & dsoFlattenBreaks) != 0;
  // A file keeps the line end it was read with.
  const char* lineEnd = !toFile || doc.TextLineEnd == tleCrLf ? "\r\n" : doc.TextLineEnd == tleLf ? "\n" : "\r";
  // What each special character becomes; 0 writes nothing.
  const char* specials[16] = {};
  // Flattening turns every break and tab into a space, and dashes and optional hyphens into '-',
  // so the range comes out as one line. Without flattening an optional hyphen writes nothing.
  specials[scParagraphEnd] = flatten ? " " : lineEnd;
  specials[scLineBreak] = flatten ? " " : lineEnd;
  specials[scPageBreak] = flatten ? " " : "\f";
  specials[scTab] = flatten ? " " : "\t";
  specials[scPicture] = " ";
  specials[scOleObject] = " ";
  specials[scNoBreakSpace] = " ";
  specials[scNoBreakHyphen] = "-";
  specials[scEmDash] = flatten ? "-" : "\x97";
  specials[scEnDash] = flatten ? "-" : "\x96";
  specials[scOptionalHyphen] = flatten ? "-" : nullptr;

  // Only the first paragraph starts at StartPos.Pos and only the last stops at EndPos.Pos. ch
  // counts positions from the paragraph's start: one for each character byte and one for each
  // character tag.
  const int32_t lastPar = range.EndPos.Par;
  for (int32_t pi = range.StartPos.Par; pi <= lastPar; ++pi) {
    const TParagraph& par = *doc.GetParagraph(pi);
    const int32_t first = pi == range.StartPos.Par ? range.StartPos.Pos : 0;
    const int32_t last = pi == lastPar ? range.EndPos.Pos : INT32_MAX;
    const uint8_t* p = par.Text.Bytes();
    const uint8_t* end = p + par.Text.GetLength();
    int32_t ch = 0;
    // Each paragraph starts in the default font, so a font tag from the previous paragraph does
    // not carry over.
    encoder.SetFont(DefaultCharFormat[caFont]);
    while (p < end && ch < last) {
      if (*p == 0) {
        // A tag cut off by the end of the text ends the paragraph.
        if (end - p < FormatTagSize) break;
        const TFormatTag tag = TFormatTag::Read(p);
        p += FormatTagSize;
        if (tag.Kind == caFont) encoder.SetFont(tag.Value);
        // Format tags that are not characters take no position and write nothing, but a font tag
        // has already switched the encoder's page.
        if (!IsCharacterTagKind(tag.Kind)) continue;
        // Characters before first are counted but not written.
        if (ch++ < first) continue;
        const uint8_t code = PlainCodeOfTag(tag.Kind, tag.Value);
        // No line break at the end of a file.
        if (code == scParagraphEnd && toFile && pi == lastPar) continue;
        if (code < 16 && specials[code]) encoder.PutSpecial(specials[code]);
        continue;
      }
      // A run of characters; control codes other than the specials are skipped.
      const uint8_t* run = p;
      while (p < end && *p != 0 && ch < last) {
        ++p;
        ++ch;
      }
      // The run's first position is ch minus its length, and bytes before first are skipped. A
      // 4-byte run ending at ch 7 starts at 3, so with first at 5, output starts at its third
      // byte.
      const uint8_t* from = run + std::max<int64_t>(0, first - (ch - (p - run)));
      // Bytes below 32 inside a run are dropped, and the clean pieces between them go to the
      // encoder one at a time.
      while (from < p) {
        const uint8_t* clean = from;
        while (clean < p && *clean >= 32) ++clean;
        encoder.PutRun(from, static_cast<size_t>(clean - from));
        from = clean;
        while (from < p && *from < 32) ++from;
      }
    }
    // A paragraph in the middle of the range always ends its line, even one whose text lost its end.
    if (pi < lastPar && !EndsWithParagraphEnd(par)) encoder.PutSpecial(specials[scParagraphEnd]);
    // The callback gets the number of paragraphs written so far, counted from the range's first
    // paragraph.
    if (toFile && WriterEnvironment().ProgressStep) WriterEnvironment().ProgressStep(pi - range.StartPos.Par + 1);
  }
}
