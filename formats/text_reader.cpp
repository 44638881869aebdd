#include "formats/text_reader.h"

#include "document/document.h"
#include "document/paragraph.h"
#include "document/run_buffer.h"
#include "document/tags.h"
#include "foundation/font_manager.h"
#include "formats/document_load.h"
#include "formats/load_buffer.h"

namespace {

void AppendTag(std::string& text, uint8_t kind, int32_t value) {
  uint8_t tag[FormatTagSize];
  TFormatTag::Write(tag, kind, value);
  text.append(reinterpret_cast<const char*>(tag), FormatTagSize);
}

// Characters that a text paragraph takes as they are.
bool IsPlainTextByte(uint8_t c) { return c >= 32 && !CharToSpecialChar(c); }

}  // namespace

void TTextLineSplitter::Feed(const char* p, size_t count) {
  size_t i = 0;
  if (pendingPartner_ && count > 0) {
    if (p[0] == pendingPartner_) i = 1;
    pendingPartner_ = 0;
  }
  size_t runStart = i;
  while (i < count) {
    char c = p[i];
    if (c != '\r' && c != '\n') {
      ++i;
      continue;
    }
    current_.append(p + runStart, i - runStart);
    ++ends_;
    if (onParagraph_) onParagraph_(current_);
    current_.clear();
    char partner = c == '\r' ? '\n' : '\r';
    ++i;
    if (i < count) {
      if (p[i] == partner) ++i;
    } else {
      pendingPartner_ = partner;
    }
    runStart = i;
  }
  current_.append(p + runStart, count - runStart);
}

std::vector<std::string> SplitTextIntoParagraphs(std::string_view text) {
  std::vector<std::string> out;
  TTextLineSplitter s([&out](std::string_view par) { out.emplace_back(par); });
  s.Feed(text.data(), text.size());
  out.push_back(s.OpenParagraph());
  return out;
}

bool ReadTextFromBuffer(TLoadBuffer& buffer, TTextLineSplitter& splitter) {
  for (;;) {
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
  if (FontManager && format[caFont] != ValueNotSet)
    format[caFont] = FontManager->GetFontWithCharset(format[caFont], FontManager->SystemCharset);
  const bool hasLanguage = templ->DefaultLanguage != 0;
  if (hasLanguage) {
    format[caLanguage] = templ->DefaultLanguage;
    doc.DefaultLanguage = templ->DefaultLanguage;
  }
  for (int slot = 0; slot < CharAttrCount; ++slot) {
    if (slot == caLanguage && !hasLanguage) continue;
    if (format[slot] != ValueNotSet && format[slot] != DefaultCharFormat[slot])
      AppendTag(start.Tags, static_cast<uint8_t>(slot), format[slot]);
  }
  start.ParFormat = first->Format;
  return start;
}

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
      AppendTag(text, tagSpecialChar, sc);
      plain.push_back(static_cast<char>(sc));
    }
    i = run + 1;
  }
  return static_cast<int>(plain.size() - before);
}

bool ReadText(TDocLoadContext& context) {
  TDocument& doc = context.Doc;
  const TTextStartFormat start = MakeTextStartFormat(context.Template, doc);
  TParagraph* current = context.CurrentParagraph ? context.CurrentParagraph : doc.GetParagraph(0);
  // Built in plain strings and set once per paragraph: appending to a paragraph's own text piece by
  // piece would reallocate on every step.
  std::string text = start.Tags, plain;
  current->Format = start.ParFormat;
  const auto finish = [&](TParagraph* par, bool withEnd) {
    if (withEnd) {
      AppendTag(text, tagSpecialChar, scParagraphEnd);
      plain.push_back(static_cast<char>(scParagraphEnd));
    }
    par->Text.SetBytes(text.data(), static_cast<int32_t>(text.size()));
    par->PlainText.SetBytes(plain.data(), static_cast<int32_t>(plain.size()));
  };
  TTextLineSplitter splitter([&](std::string_view line) {
    AppendPlainText(text, plain, line);
    context.Options.CharCount += static_cast<int>(plain.size());
    finish(current, true);
    current = doc.AddParagraph(current);
    current->Format = start.ParFormat;
    text = start.Tags;
    plain.clear();
    if (context.Services.ProgressStep && !context.Buffer.FromMemory())
      context.Services.ProgressStep(context.Buffer.ReadOffset());
  });
  const bool ok = ReadTextFromBuffer(context.Buffer, splitter);
  AppendPlainText(text, plain, splitter.OpenParagraph());
  finish(current, false);
  context.CurrentParagraph = current;
  return ok;
}
