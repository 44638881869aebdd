/*
 * Reads plain text into document paragraphs. Each block from the load buffer has its byte order
 * mark skipped, is decoded from UTF-16 to UTF-8 when that encoding was detected, and then goes to
 * a line-end probe and a line splitter. Each finished line passes through TTextLetters, which
 * appends encoded text (with font tags when a character needs another font's page) and plain text,
 * and is then set on the current paragraph before a new paragraph starts from the start format.
 * The open last line is set without a paragraph end, and the document records the encoding and
 * first line end.
 */
#include "formats/text_reader.h"

#include <algorithm>

#include "platform/charsets.h"
#include "platform/codepage.h"
#include "foundation/font_manager.h"
#include "document/document.h"
#include "document/paragraph.h"
#include "document/run_buffer.h"
#include "document/tags.h"
#include "formats/codings.h"
#include "formats/document_load.h"
#include "formats/format_detection.h"
#include "formats/load_buffer.h"
#include "formats/rtf_reader_builder.h"

namespace {

// Encodes kind and value as one FormatTagSize-byte attribute tag and appends its raw bytes to the
// encoded text.
void AppendTextTag(std::string& text, uint8_t kind, int32_t value) {
  uint8_t tag[FormatTagSize];
  TFormatTag::Write(tag, kind, value);
  text.append(reinterpret_cast<const char*>(tag), FormatTagSize);
}

// Characters that a text paragraph takes as they are.
bool IsPlainTextByte(uint8_t c) { return c >= 32 && !CharToSpecialChar(c); }

// The start tags with their font replaced.
std::string WithFont(std::string_view tags, int32_t font) {
  // The second byte of each tag is its kind, so every font tag is dropped; a new one is added only
  // when the font differs from the default, since the default needs no tag.
  std::string out;
  for (size_t i = 0; i + FormatTagSize <= tags.size(); i += FormatTagSize)
    if (static_cast<uint8_t>(tags[i + 1]) != caFont) out.append(tags.substr(i, FormatTagSize));
  if (font != DefaultCharFormat[caFont]) AppendTextTag(out, caFont, font);
  return out;
}

// Turns the bytes of a text file's lines into document text in the pages of fonts.
class TTextLetters {
 public:
  // Coding_ is set only for a coding number from 1 to CodingCount()-1. The base font is the value
  // of the last font tag in the start tags, or the default font.
  TTextLetters(const TCodingManager& codings, int format, int encoding, TTextStartFormat& start)
      : Placer_(codings.AnsiCodePage()), Encoding_(encoding) {
    const int coding = TCodingManager::FormatToCoding(format);
    if (coding > 0 && coding < codings.CodingCount()) Coding_ = &codings.GetCoding(coding);
    TCharFormatAttrs f = DefaultCharFormat;
    for (size_t i = 0; i + FormatTagSize <= start.Tags.size(); i += FormatTagSize) {
      const TFormatTag tag = TFormatTag::Read(reinterpret_cast<const uint8_t*>(start.Tags.data() + i));
      if (tag.Kind == caFont) f[caFont] = tag.Value;
    }
    Base_ = f[caFont];
    if (Coding_) {
      // The text keeps the page of its coding: the start font goes into that page's charset.
      const int32_t page = Coding_->SystemPage ? NearestLetterPage(Coding_->CodePage) : Coding_->CodePage;
      // This also rewrites start.Tags, so every paragraph ReadText later starts from these tags
      // opens in the variant font. A negative VariantOf leaves both the font and the tags
      // unchanged.
      if (Placer_.CodePageOfFont(Base_) != page && charsets::CharsetOfCodePage(page) >= 0) {
        const int32_t v = Placer_.VariantOf(Base_, charsets::CharsetOfCodePage(page));
        if (v >= 0) {
          Base_ = v;
          start.Tags = WithFont(start.Tags, v);
        }
      }
      // Raw means the bytes already sit in the base font's page and are appended unchanged,
      // skipping decoding and placement.
      Raw_ = !Coding_->SystemPage && Placer_.CodePageOfFont(Base_) == Coding_->CodePage;
    } else {
      Raw_ = Encoding_ == teCoding;
    }
  }

  void AppendLine(std::string& text, std::string& plain, std::string_view line) {
    // The translation works on a scratch copy, so the splitter's bytes are never modified.
    if (Coding_ && !Coding_->SystemPage) {
      Scratch_.assign(line);
      TranslateBuffer(reinterpret_cast<uint8_t*>(Scratch_.data()), Coding_->ToPage, static_cast<int64_t>(Scratch_.size()));
      line = Scratch_;
    }
    if (Raw_) {
      AppendPlainText(text, plain, line);
      return;
    }
    // UTF-16 input reaches here already turned into UTF-8 by the decoder, so both Unicode
    // encodings decode as UTF-8.
    if (Encoding_ != teCoding)
      Chars_ = codepage::DecodeUtf8(line);
    else
      Chars_ = codepage::ToUnicode(line, Coding_ ? Coding_->CodePage : Placer_.CodePageOfFont(Base_));
    // Every line begins from the base font, because each paragraph's text starts with the start
    // tags.
    Placer_.SetBase(Base_);
    Run_.clear();
    for (char32_t c : Chars_) {
      uint8_t b;
      // Codes below 128 join the run without placement and never switch the font.
      if (c < 128) {
        Run_.push_back(static_cast<char>(c));
        continue;
      }
      // A true result means the shown font changed: the run so far is flushed under the old font,
      // then a font tag switches to the new one before byte b.
      if (Placer_.Place(c, '?', b)) {
        AppendPlainText(text, plain, Run_);
        Run_.clear();
        AppendTextTag(text, caFont, Placer_.Shown());
      }
      Run_.push_back(static_cast<char>(b));
    }
    AppendPlainText(text, plain, Run_);
  }

 private:
  TLetterPlacer Placer_;
  int Encoding_;
  const TCoding* Coding_ = nullptr;
  int32_t Base_ = 0;
  bool Raw_ = true;
  std::string Scratch_, Run_;
  std::u32string Chars_;
};

// The first line end of a text, found as its bytes go by.
class TLineEndProbe {
 public:
  // Stops at the first line end. A CR waits for the next byte, even one from a later block:
  // "a\r\nb" gives CR LF, while "a\rb" gives CR.
  void Feed(const char* p, size_t n) {
    for (size_t i = 0; i < n && !Known_; ++i) {
      if (PendingCr_) {
        End_ = p[i] == '\n' ? tleCrLf : tleCr;
        Known_ = true;
      } else if (p[i] == '\n') {
        End_ = tleLf;
        Known_ = true;
      } else if (p[i] == '\r') {
        PendingCr_ = true;
      }
    }
  }
  // Text with no line end defaults to CR LF; a CR as the very last byte counts as CR.
  uint8_t LineEnd() const { return Known_ ? End_ : uint8_t(PendingCr_ ? tleCr : tleCrLf); }

 private:
  bool Known_ = false;
  bool PendingCr_ = false;
  uint8_t End_ = tleCrLf;
};

}  // namespace

void TUtf16Decoder::Put(char32_t c, std::string& utf8) {
  if (c < 0x80) {
    utf8.push_back(static_cast<char>(c));
    return;
  }
  utf8 += codepage::EncodeUtf8(std::u32string_view(&c, 1));
}

// Bytes pair up across calls through the pending byte. In little-endian order, 0x41 0x00 gives
// U+0041. The pair 0xD83D, 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
void TUtf16Decoder::Feed(const uint8_t* p, size_t count, std::string& utf8) {
  for (size_t i = 0; i < count; ++i) {
    if (PendingByte_ < 0) {
      PendingByte_ = p[i];
      continue;
    }
    const char16_t u = BigEndian_ ? static_cast<char16_t>(PendingByte_ << 8 | p[i]) : static_cast<char16_t>(p[i] << 8 | PendingByte_);
    PendingByte_ = -1;
    if (High_) {
      if (u >= 0xDC00 && u <= 0xDFFF) {
        Put(0x10000 + ((static_cast<char32_t>(High_) - 0xD800) << 10) + (u - 0xDC00), utf8);
        High_ = 0;
        continue;
      }
      // The high surrogate had no low partner, so it becomes U+FFFD, and the current unit is then
      // handled on its own below.
      Put(0xFFFD, utf8);
      High_ = 0;
    }
    if (u >= 0xD800 && u <= 0xDBFF)
      High_ = u;
    else if (u >= 0xDC00 && u <= 0xDFFF)
      Put(0xFFFD, utf8);
    else
      Put(u, utf8);
  }
}

void TUtf16Decoder::Finish(std::string& utf8) {
  // A leftover odd byte or a lone high surrogate yields a single U+FFFD.
  if (High_ || PendingByte_ >= 0) Put(0xFFFD, utf8);
  High_ = 0;
  PendingByte_ = -1;
}

void TTextLineSplitter::Feed(const char* p, size_t count) {
  size_t i = 0;
  // The partner byte left over from the previous block is skipped only when it is the first byte
  // here. "a\r" followed by "\nb" ends one paragraph; "\r\r" ends two, since the partner of CR is
  // LF.
  if (PendingPartner_ && count > 0) {
    if (p[0] == PendingPartner_) i = 1;
    PendingPartner_ = 0;
  }
  size_t runStart = i;
  while (i < count) {
    char c = p[i];
    if (c != '\r' && c != '\n') {
      ++i;
      continue;
    }
    Current_.append(p + runStart, i - runStart);
    ++Ends_;
    if (OnParagraph_) OnParagraph_(Current_);
    Current_.clear();
    char partner = c == '\r' ? '\n' : '\r';
    ++i;
    if (i < count) {
      if (p[i] == partner) ++i;
    } else {
      PendingPartner_ = partner;
    }
    runStart = i;
  }
  // The bytes after the last line end stay in the open paragraph, carried over to the next Feed.
  Current_.append(p + runStart, count - runStart);
}

// For example, "a\nb\n" gives {"a", "b", ""}.
std::vector<std::string> SplitTextIntoParagraphs(std::string_view text) {
  std::vector<std::string> out;
  TTextLineSplitter s([&out](std::string_view par) { out.emplace_back(par); });
  s.Feed(text.data(), text.size());
  out.push_back(s.OpenParagraph());
  return out;
}

bool ReadTextFromBuffer(TLoadBuffer& buffer, TTextLineSplitter& splitter) {
  for (;;) {
    // FillInputBuffer returning false is a failed read; a Left() of zero or less is the end of the
    // data.
    if (!buffer.FillInputBuffer()) return false;
    int left = buffer.Left();
    if (left <= 0) return true;
    splitter.Feed(buffer.Chars() + buffer.Position(), static_cast<size_t>(left));
    buffer.Advance(left);
  }
}

TTextStartFormat MakeTextStartFormat(const TDocument* templ, TDocument& doc) {
  TTextStartFormat start;
  if (!templ || templ->GetParagraphCount() == 0) return start;
  const TParagraph* first = templ->GetParagraph(0);
  TCharFormatAttrs format;
  first->GetStartFormat(format);
  // The manager looks the font up by its number, which the charset variants of a family share.
  if (FontManager && format[caFont] >= 0 && format[caFont] < FontManager->GetFontCount()) {
    const int32_t font = FontManager->GetFontWithCharset(FontManager->GetFont(format[caFont]).FontNumber,
                                                         FontManager->SystemCharset);
    if (font >= 0) format[caFont] = font;
  }
  // Only the low 16 bits of the default language coding are used as the language slot.
  const bool hasLanguage = templ->DefaultLanguageCoding != 0;
  if (hasLanguage) {
    format[caLanguage] = templ->DefaultLanguageCoding & 0xFFFF;
    doc.DefaultLanguageCoding = templ->DefaultLanguageCoding;
  }
  for (int slot = 0; slot < CharAttrCount; ++slot) {
    if (slot == caLanguage && !hasLanguage) continue;
    // Only slots that are set and differ from the default become tags, so the default format gives
    // empty tags.
    if (format[slot] != ValueNotSet && format[slot] != DefaultCharFormat[slot])
      AppendTextTag(start.Tags, static_cast<uint8_t>(slot), format[slot]);
  }
  start.ParFormat = first->Format;
  return start;
}

// Bytes of 32 or more with a special-character mapping become tags too. Each tag adds one byte to
// plain, so the returned count includes tags, while dropped codes add nothing.
int AppendPlainText(std::string& text, std::string& plain, std::string_view bytes) {
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  const size_t n = bytes.size();
  size_t before = plain.size();
  size_t i = 0;
  while (i < n) {
    size_t run = i;
    while (run < n && IsPlainTextByte(p[run])) ++run;
    if (run > i) {
      text.append(bytes.data() + i, run - i);
      plain.append(bytes.data() + i, run - i);
    }
    if (run >= n) break;
    if (uint8_t sc = CharToSpecialChar(p[run])) {
      AppendTextTag(text, tagSpecialChar, sc);
      plain.push_back(static_cast<char>(sc));
    }
    i = run + 1;
  }
  return static_cast<int>(plain.size() - before);
}

bool ReadText(TDocLoadContext& context) {
  TDocument& doc = context.Doc;
  TLoadBuffer& buffer = context.Buffer;
  const int format = context.Options.Format;
  // Only the start of a file can tell a Unicode text; text in memory is the program's own bytes.
  int encoding = teCoding;
  // Detection runs only at the very start of a file. The last argument tells the detector whether
  // the buffer holds the whole file.
  if (format == dfAnsiText && !buffer.FromMemory() && buffer.FileOffset() == 0 && buffer.Position() == 0)
    encoding = DetectTextEncoding(buffer.Data(), buffer.Count(), buffer.Count() >= buffer.DataSize());
  TTextStartFormat start = MakeTextStartFormat(context.Template, doc);
  TTextLetters letters(context.Codings, format, encoding, start);
  // A load that already has a current paragraph continues in it rather than in the first one.
  TParagraph* current = context.CurrentParagraph ? context.CurrentParagraph : doc.GetParagraph(0);
  // Built in plain strings and set once per paragraph: appending to a paragraph's own text piece by
  // piece would reallocate on every step. Set as read text, both take exact blocks from the
  // document's arena: a list of short lines would otherwise spend more on heap rounding than on
  // its letters.
  std::string text = start.Tags, plain;
  current->Format = start.ParFormat;
  const auto finish = [&](TParagraph* par, bool withEnd) {
    if (withEnd) {
      AppendTextTag(text, tagSpecialChar, scParagraphEnd);
      plain.push_back(static_cast<char>(scParagraphEnd));
    }
    par->SetReadText(text, plain);
  };
  TTextLineSplitter splitter([&](std::string_view line) {
    letters.AppendLine(text, plain, line);
    // The count is added before the paragraph end is appended, so paragraph ends are not counted.
    context.Options.CharCount += static_cast<int>(plain.size());
    finish(current, true);
    current = doc.AddParagraph(current);
    current->Format = start.ParFormat;
    text = start.Tags;
    plain.clear();
    if (context.Services.ProgressStep && !context.Buffer.FromMemory())
      context.Services.ProgressStep(context.Buffer.ReadOffset());
  });
  TLineEndProbe lineEnd;
  TUtf16Decoder utf16(encoding == teUtf16BE);
  std::string decoded;
  // The byte order mark is counted down across blocks, and it is skipped before UTF-16 decoding so
  // that byte pairs stay aligned.
  int bomLeft = ByteOrderMarkLength(encoding);
  const auto feed = [&](const char* p, size_t n) {
    if (encoding == teUtf16LE || encoding == teUtf16BE) {
      decoded.clear();
      utf16.Feed(reinterpret_cast<const uint8_t*>(p), n, decoded);
      p = decoded.data();
      n = decoded.size();
    }
    lineEnd.Feed(p, n);
    splitter.Feed(p, n);
  };
  bool ok = true;
  for (;;) {
    if (!buffer.FillInputBuffer()) {
      ok = false;
      break;
    }
    int left = buffer.Left();
    if (left <= 0) break;
    const int skip = std::min(bomLeft, left);
    bomLeft -= skip;
    feed(buffer.Chars() + buffer.Position() + skip, static_cast<size_t>(left - skip));
    // Advance covers the skipped mark bytes as well.
    buffer.Advance(left);
  }
  if (encoding == teUtf16LE || encoding == teUtf16BE) {
    decoded.clear();
    utf16.Finish(decoded);
    // The decoder's leftover goes straight to the splitter and bypasses the line-end probe.
    splitter.Feed(decoded.data(), decoded.size());
  }
  // The open last line is appended without a paragraph end and left as the current paragraph for
  // loading to complete.
  letters.AppendLine(text, plain, splitter.OpenParagraph());
  finish(current, false);
  context.CurrentParagraph = current;
  doc.TextEncoding = static_cast<uint8_t>(encoding);
  doc.TextLineEnd = lineEnd.LineEnd();
  // On a failed read this returns false, but the paragraphs read so far and the recorded encoding
  // and line end are kept.
  return ok;
}
