// Line breaking: character boundaries from the current font's width table, kerning, letter
// spacing, tab stops, whitespace that hangs past the edge, wrap-back to the last break opportunity,
// alignment and justification, and the single-line re-break of the typing fast path.
#include "document/line_breaking.h"

#include <algorithm>
#include <cmath>

#include "document/document.h"
#include "document/formats.h"
#include "document/layout_units.h"
#include "document/pages.h"
#include "document/paragraph.h"
#include "document/tabs.h"
#include "document/tags.h"
#include "foundation/font_manager.h"
#include "foundation/kerning.h"

using layout::FromEighths;
using layout::ToEighths;

std::function<bool(TDocument&, int32_t, TLayoutObjectSize&)> LayoutObjectSizeHook;
char LayoutDecimalSeparator = '.';

namespace {

// One layout runs at a time on the interface thread; this is its context.
struct TLayoutContext {
  TDocument* Doc = nullptr;
  TCharFormatAttrs Format{};  // caSize in eighths of a half-point
  bool FontDirty = true;
  const TSharedFont* Font = nullptr;
  int32_t Spacing = 0;
  const TSharedKerningPairs* Pairs = nullptr;
  const TTabTable* Stops = nullptr;
};
TLayoutContext Ctx;
TSharedFont FallbackFont;  // zero widths: only without a font manager
const TTabTable NoStops;

inline int32_t Slot(int32_t v) { return v == ValueNotSet ? 0 : v; }

void SelectLayoutFont() {
  Ctx.Doc->SelectFormatFont(Ctx.Format, 2 | 4);
  Ctx.Font = CurrentSharedFont ? CurrentSharedFont : &FallbackFont;
  const int32_t sp = Slot(Ctx.Format[caSpacing]);
  Ctx.Spacing = sp != 0 ? Ctx.Doc->TwipsToLayout(ToEighths(sp)) : 0;
  const int32_t k = Slot(Ctx.Format[caKerning]);
  Ctx.Pairs = (k >= 1 && FromEighths(Ctx.Format[caSize]) >= k) ? CurrentKerningPairs : nullptr;
  Ctx.FontDirty = false;
}

void SetUpContext(TDocument* doc, const TParagraph& par, const TCharFormatAttrs& format) {
  Ctx.Doc = doc;
  Ctx.Format = format;
  Ctx.Stops = &doc->GetTabManager().PrepareEffectiveStops(par);
  SelectLayoutFont();
}

int32_t LineWidthOf(const TDocument& doc, const TParagraph& par) {
  // From the page setup itself: the derived text width is only filled in by SetPageParams.
  const TPageParams& pp = doc.GetPageParams();
  const int64_t tw = int64_t(pp.PaperWidth) - pp.MarginLeft - pp.MarginRight - Slot(par.Format[paRightIndent]);
  return doc.TwipsToLayout(ToEighths(int32_t(std::clamp<int64_t>(tw, -(1 << 26), 1 << 26))));
}

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

bool IsDecimalSeparatorChar(uint8_t c) {
  if (c >= 2 && c <= 11) return true;
  switch (c) {
    case ' ': case '!': case '"': case '#': case '$': case '%': case '&': case '(': case ')': case '*':
    case '+': case ',': case '-': case '.': case '/': case ':': case ';': case '<': case '=': case '>':
    case '?': case '@': case '[': case '\\': case ']': case '^': case '_': case '`': case '{': case '|':
    case '}': case '~': case 132: case 133: case 145: case 146: case 147: case 148: case 171: case 187:
      return true;
    default:
      return c == uint8_t(LayoutDecimalSeparator);
  }
}

struct TSavedState {
  TCharFormatAttrs Format;
  int32_t Ascent, Descent, TextAscent;
  int16_t ScriptAbove, ScriptBelow;
};

void BreakIntoLinesEntry(TParagraph& paragraph) { BreakParagraphIntoLines(paragraph); }

TParLine* NewLine(TParagraph& par) {
  auto line = std::make_unique<TParLine>(&par);
  if (!par.Lines.empty()) {
    const TParLine& last = *par.Lines.back();
    line->TextOffset = last.TextOffset + last.TextLength;
    line->PlainOffset = last.PlainOffset + last.CharCount;
    line->CharX.reserve(size_t(last.CharCount) + 16);
  }
  line->StartFormatOffset = par.AddLineStartFormat(Ctx.Format);
  par.Lines.push_back(std::move(line));
  return par.Lines.back().get();
}

}  // namespace

bool IsLineBreakAfterChar(uint8_t c) {
  return c == ' ' || c == '-' || c == scTab || c == scEmDash || c == scEnDash || c == scOptionalHyphen;
}

void InstallLineBreaking() { BreakIntoLinesHook = &BreakIntoLinesEntry; }

namespace {
// Every program with paragraphs links this file (their lines are destroyed here), so line
// breaking is in place before the first layout.
const bool LineBreakingInstalled = (InstallLineBreaking(), true);
}  // namespace

void BreakParagraphIntoLines(TParagraph& par) {
  TDocument* doc = par.Document;
  par.Lines.clear();
  if (!doc) return;
  par.LineWidth = LineWidthOf(*doc, par);
  TCharFormatAttrs f = DefaultCharFormat;
  f[caSize] = ToEighths(f[caSize]);
  SetUpContext(doc, par, f);
  const int32_t len = par.Text.GetLength();
  if (len == 0) return;
  par.Lines.reserve(size_t(len / 64 + 1));
  TLineCursor cursor{par.Text.Bytes(), len};
  NewLine(par)->CharX.reserve(size_t(std::min(len, 128)) + 1);
  for (;;) {
    par.Lines.back()->BreakLine(cursor);
    if (cursor.Remaining <= 0) break;
    NewLine(par);
  }
  for (auto it = par.Lines.rbegin(); it != par.Lines.rend(); ++it) (*it)->FinishLayout();
}

TParLine::~TParLine() {
  if (!Page) return;
  for (TParLine*& l : Page->Lines)
    if (l == this) l = nullptr;
}

int32_t TParLine::GetCharX(int32_t i) const { return FromEighths(DecodeCharX(CharX[i])); }
int32_t TParLine::GetRawCharX(int32_t i) const { return DecodeCharX(CharX[i]); }
void TParLine::SetRawCharX(int32_t i, int32_t x) { CharX[i] = EncodeCharX(x, GetCharFlag(i)); }
void TParLine::ShiftCharX(int32_t i, int32_t delta) { SetRawCharX(i, DecodeCharX(CharX[i]) + delta); }
void TParLine::SetCharFlag(int32_t i, bool flag) {
  CharX[i] = flag ? CharX[i] | 0x80000000u : CharX[i] & 0x7FFFFFFFu;
}
void TParLine::AppendCharX(int32_t x, bool flag) { CharX.push_back(EncodeCharX(x, flag)); }

int32_t TParLine::GetIndent() const {
  const TParFormatAttrs& f = Paragraph->Format;
  int32_t i = Slot(f[paLeftIndent]);
  const uint8_t* plain = Paragraph->PlainText.Bytes();
  if (PlainOffset == 0 || (PlainOffset == 1 && Paragraph->PlainText.GetLength() > 0 && plain[0] == scPageBreak))
    i += Slot(f[paFirstIndent]);
  return Paragraph->Document->TwipsToLayout(ToEighths(i));
}

void TParLine::BreakLine(TLineCursor& cursor) {
  TParagraph& par = *Paragraph;
  TDocument& doc = *Ctx.Doc;
  const uint8_t* plain = par.PlainText.Bytes();
  const int32_t plainLength = par.PlainText.GetLength();
  uint8_t* p = cursor.Text;
  const int32_t remaining = cursor.Remaining;
  const int32_t lineWidth = par.LineWidth;
  if (Ctx.FontDirty) SelectLayoutFont();

  CharCount = 0;
  TextLength = 0;
  int32_t bo = -1, boTextLength = 0;
  int overflow = 0;
  bool forced = false;
  CharX.clear();
  AppendCharX(GetIndent(), Ctx.Font->Metrics.Italic);
  Ascent = TextAscent = Ctx.Font->Ascent;
  Descent = Ctx.Font->Descent;
  const int32_t offset = Slot(Ctx.Format[caOffset]);
  ScriptAbove = int16_t(offset >= 0 ? offset : 0);
  ScriptBelow = int16_t(offset >= 0 ? 0 : -offset);
  bool saved = false;
  TSavedState state{};
  bool pending = false;
  int32_t tabKind = 0, tabIndex = 0, tabX0 = 0, tabD = 0;
  bool bulletDone = false;
  int32_t i = 0;

  auto endX = [&] { return DecodeCharX(CharX[CharCount]); };
  auto plainAt = [&](int32_t k) -> uint8_t {
    const int32_t idx = PlainOffset + k;
    return idx >= 0 && idx < plainLength ? plain[idx] : 0;
  };
  auto advance = [&](int32_t n) {
    cursor.Text += n;
    cursor.Remaining -= n;
  };
  auto saveState = [&] {
    if (saved || CharCount == 0) return;
    state = {Ctx.Format, Ascent, Descent, TextAscent, ScriptAbove, ScriptBelow};
    saved = true;
  };
  auto optionalHyphenRule = [&] {
    if (CharCount > 0 && plainAt(CharCount - 1) == scOptionalHyphen) ShiftCharX(CharCount, Ctx.Font->Widths[45]);
  };
  auto finishTab = [&] {
    if (!pending) return;
    pending = false;
    if (tabIndex >= CharCount - 1) return;  // nothing follows the tab on this line
    const int32_t w = endX() - tabX0;
    int32_t a = 0;
    switch (tabKind) {
      case tabCenter: a = w < 2 * tabD ? (2 * tabD - w) / 2 : 0; break;
      case tabRight: a = w < tabD ? tabD - w : 0; break;
      case tabDecimal: {
        int32_t at = -1;
        for (int32_t k = tabIndex + 1; k < CharCount && at < 0; ++k) {
          const uint8_t c = plainAt(k);
          const bool digitBefore = k - 1 > tabIndex && IsDigit(plainAt(k - 1));
          const bool digitAfter = k + 1 < CharCount && IsDigit(plainAt(k + 1));
          const bool mark = c == '.' || c == ',' || c == uint8_t(LayoutDecimalSeparator);
          if ((mark && (digitBefore || digitAfter)) || (IsDecimalSeparatorChar(c) && digitBefore)) at = k;
        }
        if (at >= 0)
          a = tabD - (GetRawCharX(at) - tabX0);
        else
          a = w < tabD ? tabD - w : 0;
        break;
      }
      default: break;  // no stop: the text goes on where the tab stands
    }
    if (a > 0)
      for (int32_t k = tabIndex + 1; k <= CharCount; ++k) ShiftCharX(k, a);
  };
  auto bulletRule = [&] {
    if (bulletDone || CharCount != 0 || PlainOffset != 0 || Slot(par.Format[paBullet]) == 0) return;
    bulletDone = true;
    int32_t indent = doc.TwipsToLayout(ToEighths(270));
    if (FontManager && FontManager->SymbolFont >= 0) {
      TCharFormatAttrs sym = Ctx.Format;
      sym[caFont] = FontManager->SymbolFont;
      doc.SelectFormatFont(sym, 0);
      if (CurrentSharedFont) indent = std::max(indent, CurrentSharedFont->Widths[183]);
    }
    const int32_t first = Slot(par.Format[paFirstIndent]);
    if (first < 0) indent = std::max(indent, doc.TwipsToLayout(ToEighths(-first)));
    ShiftCharX(0, indent);
    SelectLayoutFont();
  };
  // Returns false when the line ends before this character.
  auto addChar = [&](uint8_t c, int32_t width, int32_t chAscent, int32_t chTextAscent, int32_t chDescent, int32_t k,
                     int32_t bytes) -> bool {
    const int32_t x = endX();
    if (int64_t(lineWidth) < int64_t(width) + x + k) {
      const bool space = c == ' ', tab = c == scTab;
      if ((space && overflow < 2) || (tab && overflow == 0)) {
        ++overflow;
      } else if (space || tab || overflow > 0 || forced || (CharCount > 0 && bo < 0)) {
        TextLength = i;
        advance(i);
        return false;
      } else if (bo >= 0) {
        CharCount = bo;
        CharX.resize(size_t(bo) + 1);
        TextLength = boTextLength;
        advance(boTextLength);
        if (saved) {
          Ctx.Format = state.Format;
          Ascent = state.Ascent;
          Descent = state.Descent;
          TextAscent = state.TextAscent;
          ScriptAbove = state.ScriptAbove;
          ScriptBelow = state.ScriptBelow;
          SelectLayoutFont();
        }
        if (pending && tabIndex >= CharCount) pending = false;  // the tab went to the next line
        optionalHyphenRule();
        return false;
      } else {
        forced = true;
      }
    }
    if (k != 0) ShiftCharX(CharCount, k);
    const int32_t w = (width < 0 || c == scOptionalHyphen) ? 0 : width;
    AppendCharX(endX() + w, Ctx.Font->Metrics.Italic);
    if (CharCount == 0) {
      Ascent = chAscent;
      TextAscent = chTextAscent;
      Descent = chDescent;
    } else {
      Ascent = std::max(Ascent, chAscent);
      TextAscent = std::max(TextAscent, chTextAscent);
      Descent = std::max(Descent, chDescent);
    }
    ++CharCount;
    i += bytes;
    if (IsLineBreakAfterChar(c)) {
      bo = CharCount;
      saved = false;
      boTextLength = i;
    }
    return true;
  };
  auto stopLine = [&] {
    if (pending && tabIndex < CharCount - 1) finishTab();
    pending = false;
  };

  while (i < remaining) {
    const uint8_t c = p[i];
    if (c != 0) {
      bulletRule();
      if (Ctx.FontDirty) SelectLayoutFont();
      const int32_t k = (CharCount >= 1 && Ctx.Pairs) ? GetKernAmount(Ctx.Pairs, plainAt(CharCount - 1), c) : 0;
      const TSharedFont& f = *Ctx.Font;
      if (!addChar(c, f.Widths[c] + Ctx.Spacing, f.Ascent, f.Ascent, f.Descent, k, 1)) return stopLine();
      continue;
    }
    if (i + FormatTagSize > remaining) break;  // a tag cut short ends the text
    const TFormatTag tag = TFormatTag::Read(p + i);
    if (tag.Kind <= tagLanguage) {
      saveState();
      switch (tag.Kind) {
        case tagSize: Ctx.Format[caSize] = ToEighths(tag.Value); Ctx.FontDirty = true; break;
        case tagColor: Ctx.Format[caColor] = tag.Value; break;
        case tagOffset:
          Ctx.Format[caOffset] = tag.Value;
          if (tag.Value > ScriptAbove) ScriptAbove = int16_t(std::clamp(tag.Value, -32768, 32767));
          else if (-int64_t(tag.Value) > ScriptBelow) ScriptBelow = int16_t(std::clamp(-int64_t(tag.Value), int64_t(0), int64_t(32767)));
          break;
        case tagLanguage: break;
        default: Ctx.Format[tag.Kind] = tag.Value; Ctx.FontDirty = true; break;
      }
      i += FormatTagSize;
      continue;
    }
    if (tag.Kind == tagSpecialChar) {
      const uint8_t s = uint8_t(tag.Value & 0xFF);
      bulletRule();
      const TSharedFont* f = Ctx.Font;
      switch (s) {
        case scParagraphEnd: {
          finishTab();
          if (Ctx.FontDirty) SelectLayoutFont();
          f = Ctx.Font;
          AppendCharX(endX() + f->Widths[182], f->Metrics.Italic);
          if (CharCount == 0) {
            Ascent = TextAscent = f->Ascent;
            Descent = f->Descent;
          }
          ++CharCount;
          i += FormatTagSize;
          continue;
        }
        case scLineBreak:
        case scPageBreak: {
          finishTab();
          if (Ctx.FontDirty) SelectLayoutFont();
          f = Ctx.Font;
          optionalHyphenRule();
          int32_t w = s == scLineBreak ? 88 : 120;
          const int32_t align = Slot(par.Format[paAlignment]);
          if (s == scPageBreak && (align == 0 || align == 3)) w = std::max(120, lineWidth - endX());
          AppendCharX(endX() + w, f->Metrics.Italic);
          if (CharCount == 0) {
            Ascent = TextAscent = f->Ascent;
            Descent = f->Descent;
          }
          ++CharCount;
          TextLength = i + FormatTagSize;
          advance(TextLength);
          return;
        }
        case scTab: {
          finishTab();
          if (Ctx.FontDirty) SelectLayoutFont();
          f = Ctx.Font;
          const int32_t x = endX();
          const int32_t twips = FromEighths(doc.LayoutToTwips(x + 1));
          const bool inclusive = CharCount > 0 && plainAt(CharCount - 1) != scTab;
          const TTabStop stop = (Ctx.Stops ? Ctx.Stops : &NoStops)->FindNextStop(twips, inclusive);
          const uint8_t kind = TabStopKind(stop), leader = TabStopLeader(stop);
          // Written for painting; a tab that goes to the next line keeps what that line wrote.
          const uint8_t oldAux = p[i + 2];
          p[i + 2] = uint8_t(kind + 16 * leader);
          const int32_t d = doc.TwipsToLayout(ToEighths(TabStopPosition(stop))) - x;
          int32_t width = 0;
          if (kind == tabLeft) {
            width = d;
          } else {
            pending = true;
            tabKind = kind;
            tabIndex = CharCount;
            tabX0 = x;
            tabD = d;
          }
          if (!addChar(scTab, width, f->Ascent, f->Ascent, f->Descent, 0, FormatTagSize)) {
            if (TextLength <= i) p[i + 2] = oldAux;
            return stopLine();
          }
          continue;
        }
        default: {
          if (Ctx.FontDirty) SelectLayoutFont();
          f = Ctx.Font;
          int32_t w = 0;
          switch (s) {
            case scNoBreakSpace: w = f->Widths[32] + Ctx.Spacing; break;
            case scNoBreakHyphen: w = f->Widths[45] + Ctx.Spacing; break;
            case scEmDash: w = f->Widths[151] + Ctx.Spacing; break;
            case scEnDash: w = f->Widths[150] + Ctx.Spacing; break;
            default: break;
          }
          if (!addChar(s, w, f->Ascent, f->Ascent, f->Descent, 0, FormatTagSize)) return stopLine();
          continue;
        }
      }
    }
    if (tag.Kind == tagPicture || tag.Kind == tagOleObject) {
      if (Ctx.FontDirty) SelectLayoutFont();
      saveState();
      bulletRule();
      const TSharedFont* f = Ctx.Font;
      TLayoutObjectSize size;
      int32_t w = 0, h = 0;
      if (LayoutObjectSizeHook && LayoutObjectSizeHook(doc, tag.Value, size)) {
        w = doc.ScaledTwipsToLayout(ToEighths(size.Width), size.ScaleX);
        h = doc.ScaledTwipsToLayout(ToEighths(size.Height), size.ScaleY);
      }
      if (!addChar(scOleObject, w, h, f->Ascent, f->Descent, 0, FormatTagSize)) return stopLine();
      continue;
    }
    i += FormatTagSize;  // a kind that does not occur
  }
  finishTab();
  optionalHyphenRule();
  TextLength = remaining;
  advance(remaining);
}

bool TParLine::IsLastLine() const {
  return CharCount > 0 && PlainOffset + CharCount - 1 < Paragraph->PlainText.GetLength() &&
         Paragraph->PlainText[PlainOffset + CharCount - 1] == scParagraphEnd;
}

void TParLine::Align() {
  if (CharCount <= 0) return;
  const uint8_t* plain = Paragraph->PlainText.Bytes() + PlainOffset;
  int32_t r = CharCount;
  const uint8_t last = plain[CharCount - 1];
  if (last == scParagraphEnd || last == scLineBreak || last == scPageBreak) --r;
  for (int n = 0; n < 2 && r > 0 && plain[r - 1] == ' '; ++n) --r;
  const int32_t f = std::max(0, Paragraph->LineWidth - GetRawCharX(r));
  switch (Slot(Paragraph->Format[paAlignment])) {
    case 1:
    case 2: {
      const int32_t shift = Slot(Paragraph->Format[paAlignment]) == 1 ? f / 2 : f;
      if (shift != 0)
        for (int32_t k = 0; k <= CharCount; ++k) ShiftCharX(k, shift);
      break;
    }
    case 3: {
      if (IsLastLine() || EndsWithBreak() || f == 0) break;
      int32_t j = 0;
      while (j < CharCount && plain[j] == ' ') ++j;
      for (int32_t k = CharCount - 1; k >= j; --k)
        if (plain[k] == scTab) {
          j = k + 1;
          break;
        }
      // Only spaces inside the visible text widen, so its last character meets the margin.
      const int32_t visibleEnd = std::min(r, CharCount - 1);
      int32_t s = 0;
      for (int32_t k = j; k < visibleEnd; ++k) s += plain[k] == ' ';
      if (s == 0) break;
      const int32_t lastWidth = GetRawCharX(CharCount) - GetRawCharX(CharCount - 1);
      int32_t n = 0, e = 0;
      for (int32_t h = j + 1; h <= CharCount - 1; ++h) {
        if (h - 1 < visibleEnd && plain[h - 1] == ' ') {
          ++n;
          e = int32_t(std::nearbyint(double(f) / s * n));
        }
        ShiftCharX(h, e);
      }
      SetRawCharX(CharCount, GetRawCharX(CharCount - 1) + lastWidth);
      break;
    }
    default: break;
  }
}

void TParLine::FinishLayout() {
  if (CharCount >= 1) SetCharFlag(0, GetCharFlag(1));
  Align();
  Ascent = FromEighths(Ascent);
  Descent = FromEighths(Descent);
  TextAscent = FromEighths(TextAscent);
  const TParFormatAttrs& f = Paragraph->Format;
  TDocument& doc = *Paragraph->Document;
  Height = ApplyLineSpacing(Ascent + Descent, TextAscent + Descent, f, doc.GetLayoutDpi());
  if (Slot(f[paLineSpacingMultiple]) == 1 || Slot(f[paLineSpacing]) > 0)
    Height += doc.TwipsToLayout(20 * (ScriptAbove + ScriptBelow));
  if (PlainOffset == 0) Height += doc.TwipsToLayout(Slot(f[paSpaceBefore]));
  if (IsLastLine()) Height += doc.TwipsToLayout(Slot(f[paSpaceAfter]));
}

bool TParLine::RebreakInPlace() {
  TParagraph& par = *Paragraph;
  TDocument* doc = par.Document;
  const int32_t len = par.Text.GetLength();
  if (!doc || TextOffset < 0 || TextLength <= 0 || TextOffset + TextLength > len) return false;
  const int32_t index = GetIndex();
  if (index < 0) return false;
  const TParLine* next = index + 1 < par.GetLineCount() ? par.GetLine(index + 1) : nullptr;
  const int32_t nextLength = next ? std::min(next->TextLength, len - TextOffset - TextLength) : 0;
  auto startFormat = [&](const TParLine& l) {
    TCharFormatAttrs f;
    par.GetLineStartFormat(f, l.StartFormatOffset);
    f[caSize] = ToEighths(f[caSize]);
    return f;
  };
  par.LineWidth = LineWidthOf(*doc, par);
  // The line above must not be able to take the start of this one (a typed space in its first word).
  if (index > 0) {
    const TParLine& prev = *par.GetLine(index - 1);
    if (!prev.EndsWithBreak()) {
      SetUpContext(doc, par, startFormat(prev));
      TParLine scratch(&par);
      scratch.TextOffset = prev.TextOffset;
      scratch.PlainOffset = prev.PlainOffset;
      TLineCursor c{par.Text.Bytes() + prev.TextOffset, std::min(prev.TextLength + TextLength, len - prev.TextOffset)};
      scratch.BreakLine(c);
      if (scratch.TextLength != prev.TextLength) return false;
    }
  }
  SetUpContext(doc, par, startFormat(*this));
  struct {
    std::vector<uint32_t> CharX;
    int32_t TextAscent, Ascent, Descent, TextLength, Height, CharCount;
    int16_t ScriptAbove, ScriptBelow;
  } old{CharX, TextAscent, Ascent, Descent, TextLength, Height, CharCount, ScriptAbove, ScriptBelow};
  // Breaking with the next line's bytes in reach shows whether text would now join from below.
  TLineCursor c{par.Text.Bytes() + TextOffset, TextLength + nextLength};
  BreakLine(c);
  if (CharCount > 0 && TextLength == old.TextLength && (next != nullptr || c.Remaining == 0)) {
    FinishLayout();
    return true;
  }
  CharX = std::move(old.CharX);
  TextAscent = old.TextAscent;
  Ascent = old.Ascent;
  Descent = old.Descent;
  TextLength = old.TextLength;
  Height = old.Height;
  CharCount = old.CharCount;
  ScriptAbove = old.ScriptAbove;
  ScriptBelow = old.ScriptBelow;
  return false;
}

int32_t TParLine::GetIndex() const {
  const auto& lines = Paragraph->Lines;
  int32_t lo = 0, hi = int32_t(lines.size()) - 1;
  while (lo <= hi) {
    const int32_t m = lo + (hi - lo) / 2;
    const TParLine* l = lines[size_t(m)].get();
    if (l == this) return m;
    if (l->PlainOffset < PlainOffset || (l->PlainOffset == PlainOffset && l->TextOffset < TextOffset))
      lo = m + 1;
    else
      hi = m - 1;
  }
  for (size_t k = 0; k < lines.size(); ++k)
    if (lines[k].get() == this) return int32_t(k);
  return -1;
}

int32_t TParLine::GetIndexOnPage() const {
  if (!Page) return -1;
  const auto& lines = Page->Lines;
  for (size_t k = 0; k < lines.size(); ++k)
    if (lines[k] == this) return int32_t(k);
  return -1;
}

int32_t TParLine::GetSpaceBefore() const {
  return PlainOffset == 0 ? Paragraph->Document->TwipsToLayout(Slot(Paragraph->Format[paSpaceBefore])) : 0;
}

int32_t TParLine::GetFullHeight() const {
  return Paragraph->Document->TwipsToLayout(20 * (ScriptAbove + ScriptBelow)) + GetSpaceBefore() + Ascent + Descent;
}

int32_t TParLine::GetPaintHeight() const {
  TDocument& doc = *Paragraph->Document;
  int32_t h = doc.ZoomY(Height);
  if (Page) {
    const int32_t k = GetIndexOnPage();
    if (k >= 0 && size_t(k) + 1 < Page->Lines.size() && Page->Lines[size_t(k) + 1])
      h = std::max(h, doc.ZoomY(Page->Lines[size_t(k) + 1]->Top) - doc.ZoomY(Top));
  }
  return std::max(h, 1);
}

bool TParLine::EndsWithPageBreak() const {
  return CharCount > 0 && Paragraph->PlainText[PlainOffset + CharCount - 1] == scPageBreak;
}

bool TParLine::EndsWithBreak() const {
  if (CharCount <= 0) return false;
  const uint8_t c = Paragraph->PlainText[PlainOffset + CharCount - 1];
  return c == scLineBreak || c == scPageBreak;
}

bool TParLine::IsPageBreakOnly() const { return CharCount == 1 && EndsWithPageBreak(); }

int32_t TParLine::CharAtX(int32_t x) const {
  int32_t result = CharCount;
  for (int32_t i = 0; i < CharCount; ++i) {
    const int32_t xi = GetCharX(i);
    if (xi >= x) {
      result = (i == 0 || x - GetCharX(i - 1) >= xi - x) ? i : i - 1;
      break;
    }
  }
  if (result == CharCount && IsLastLine() && CharCount > 0) result = CharCount - 1;
  return result;
}

void TParLine::GetBlockCharRange(int32_t blockLeft, int32_t blockRight, int32_t& first, int32_t& last) const {
  first = last = 0;
  if (blockLeft == blockRight) return;
  TDocument& doc = *Paragraph->Document;
  const int32_t margin = doc.GetPageParams().ZoomedMarginLeft;
  const int32_t lo = std::min(blockLeft, blockRight) - margin, hi = std::max(blockLeft, blockRight) - margin;
  const int32_t n = IsLastLine() ? CharCount - 1 : CharCount;
  auto bx = [&](int32_t i) { return doc.ZoomY(GetCharX(i)); };
  auto moves = [&](int32_t limit, int32_t k) {
    const int32_t a = bx(k), b = bx(k + 1);
    return limit > b || (limit > a && limit - a > b - limit);
  };
  while (first < n && moves(lo, first)) ++first;
  last = first;
  while (last < n && moves(hi, last)) ++last;
}

void ScaleCharAdvances(const uint32_t* charX, int32_t* advances, int32_t count, int32_t factor) {
  // The running sum of remainders stays within one pixel; the window only chooses who gets it.
  constexpr int Window = 8;
  int32_t rem[Window] = {};
  int32_t idx[Window] = {};
  int filled = 0, head = 0;  // ring of the last eight characters
  int64_t sum = 0;
  for (int32_t i = 0; i < count; ++i) {
    const int64_t d = int64_t(DecodeCharX(charX[i + 1]) - DecodeCharX(charX[i])) * factor;
    advances[i] = int32_t(d / 800);
    const int32_t r = int32_t(d % 800);
    rem[head] = r;
    idx[head] = i;
    head = (head + 1) % Window;
    if (filled < Window) ++filled;
    sum += r;
    while (sum >= 800 || sum <= -800) {
      const bool up = sum >= 800;
      int best = -1;
      for (int k = 0; k < filled; ++k) {  // newest first, so ties go to the newest
        const int slot = (head - 1 - k + Window) % Window;
        if (best < 0 || (up ? rem[slot] > rem[best] : rem[slot] < rem[best])) best = slot;
      }
      advances[idx[best]] += up ? 1 : -1;
      rem[best] -= up ? 800 : -800;
      sum -= up ? 800 : -800;
    }
  }
}
