// Line and page painting.
#include "document/painting.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "foundation/char_tables.h"
#include "foundation/colors.h"
#include "foundation/eighths.h"
#include "foundation/font_manager.h"
#include "foundation/messages.h"
#include "foundation/service_bitmap.h"
#include "foundation/text_utils.h"
#include "document/document.h"
#include "document/engine_internal.h"
#include "document/line_breaking.h"
#include "document/pages.h"
#include "document/par_line.h"
#include "document/paragraph.h"
#include "document/tabs.h"
#include "document/tags.h"
#include "document/view.h"

using chartables::SpecialCharGlyphs;

// Returns one function-local static environment, created on first use and shared by every caller,
// so the hooks set on it stay in place for all later painting.
TPaintEnvironment& PaintEnvironment() {
  static TPaintEnvironment env;
  return env;
}

// The Options hook, when set, replaces the whole result. Otherwise the fields are copied from the
// global options holder, and a default-constructed TPaintOptions comes back when there is no
// holder.
TPaintOptions CurrentPaintOptions() {
  if (PaintEnvironment().Options) return PaintEnvironment().Options();
  TPaintOptions o;
  if (OptionsHolder) {
    const TOptions& op = OptionsHolder->Options;
    o.MarginGuides = op.View.MarginBorders;
    o.MarkStyle = op.View.MarginImgs;
    o.PictDrawing = op.View.PictDrawing;
    o.PageNum = op.PageNum;
    o.DiscreteVerticalScroll = op.Edit.DiscrVerScroll;
  }
  return o;
}

// Without a colour manager nothing is switched, and painting keeps whatever palette is current.
void SelectDocumentPalette(const TDocument& doc) {
  if (!ColorManager) return;
  if (doc.InPreviewMode()) ColorManager->UsePreviewPalette();
  else ColorManager->UseScreenPalette();
}

// Records whether the current palette is anything other than the screen palette before switching,
// so that the destructor can put back the palette that was in force around the scope.
TDocumentPaletteScope::TDocumentPaletteScope(const TDocument& doc)
    : WasPreview_(ColorManager && &ColorManager->GetCurrentPalette() != &ColorManager->GetScreenPalette()) {
  SelectDocumentPalette(doc);
}

// Restores the palette recorded in WasPreview_, not the document's, so scopes nested over
// different documents unwind in order.
TDocumentPaletteScope::~TDocumentPaletteScope() {
  if (!ColorManager) return;
  if (WasPreview_) ColorManager->UsePreviewPalette();
  else ColorManager->UseScreenPalette();
}

// Formats 1 and 3 lower-case the Roman or letter form with an ASCII-only conversion, and formats 2
// and 4 keep it as it is; any other value, including 0, gives decimal digits.
std::string FormatPageNumber(int32_t number, int32_t format) {
  switch (format) {
    case 1: {
      std::string s = FormatRoman(number);
      for (char& c : s) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
      return s;
    }
    case 2: return FormatRoman(number);
    case 3: {
      std::string s = FormatLetters(number);
      for (char& c : s) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
      return s;
    }
    case 4: return FormatLetters(number);
    default: return std::to_string(number);
  }
}

namespace {

// Keeps only the low 24 bits of the colour, so any flag bits in the top byte never reach the
// canvas.
inline TColorRef Ref(TColor c) { return TColorRef(uint32_t(c) & 0x00FFFFFFu); }

// With no colour manager, a palette loaded once from a default-constructed scheme is used, so
// painting still gets colours before the manager exists.
const TColorPalette& Palette() {
  if (ColorManager) return ColorManager->GetCurrentPalette();
  static const TColorPalette fallback = [] {
    TColorPalette p;
    p.LoadScheme(TColorScheme());
    return p;
  }();
  return fallback;
}
TColorRef ElementColor(TColorElement e) { return Ref(Palette()[e]); }

// Index 0 and any index outside the standard table fall back to the automatic text colour.
TColorRef TextColorOf(int32_t index) {
  if (index >= 1 && index < StandardTextColorCount) return Ref(StandardTextColors[index].Color);
  return ElementColor(ceAutoText);
}

// The font a format paints in, at the screen height (the printer's for printing) with the reduced
// size of raised and lowered text, selected into the canvas.
TFormatFont SelectPaintFont(const TDocument& doc, const TCharFormatAttrs& f, ICanvas& dc) {
  return doc.SelectFormatFont(
      f, TFormatFontFlags::ScreenHeight | TFormatFontFlags::ScriptSize | TFormatFontFlags::IntoCanvas, &dc);
}

// The glyphs of the paragraph-property marks, 12 pixels wide: keep with next (a down arrow with a
// bar), keep intact (a bracket), page break before (a page with a fold).
constexpr uint16_t ParMarkGlyphs[3][10] = {
    {0x060, 0x060, 0x060, 0x060, 0x3FC, 0x1F8, 0x0F0, 0x060, 0x000, 0x7FE},
    {0x3FC, 0x204, 0x204, 0x204, 0x204, 0x204, 0x204, 0x204, 0x204, 0x3FC},
    {0x3F0, 0x218, 0x21C, 0x204, 0x3FC, 0x000, 0x7FE, 0x000, 0x3FC, 0x204},
};

// Cached glyph bitmap built on first demand by GetParFormatAttrsDC and dropped by
// FreeParFormatAttrsDC.
std::unique_ptr<ICanvas> ParFormatAttrsCanvas;

// Thread-confined scratch of the line painter: it only grows.
struct TScratch {
  // Per-character advances of the current line, scaled to the zoom; only the first CharCount
  // entries belong to it, and the rest are stale from longer lines.
  std::vector<int32_t> Advances;
  // Boundary x positions; entry k is where character k starts, and entry CharCount is the line's
  // end.
  std::vector<int32_t> Xs;
  // Leader characters for a tab, rebuilt for each tab.
  std::string Glyphs;
  // Bytes of the pending text run; one byte per character, so its size is also the run's character
  // count in Flush.
  std::string Run;
};
// One instance shared by every line painter, so painting must not be re-entered while a line is
// being painted.
TScratch Scratch;

}  // namespace

// Builds the 12 by 30 bitmap once and returns the cached copy afterwards. With no screen device or
// no bitmap factory it returns null and callers skip the marks.
ICanvas* GetParFormatAttrsDC() {
  if (ParFormatAttrsCanvas) return ParFormatAttrsCanvas.get();
  if (!HasScreenDevice() || !GetScreenDC().Bitmaps) return nullptr;
  auto c = GetScreenDC().Bitmaps->CreateBitmap(12, 30);
  // White background first, so only the set bits become black before the inversion.
  c->FillRect({0, 0, 12, 30}, RGBColor(255, 255, 255));
  // Each of the three glyphs takes ten rows, glyph g at rows 10g to 10g+9, which is the source
  // rectangle Marks later copies.
  for (int g = 0; g < 3; ++g)
    for (int row = 0; row < 10; ++row)
      for (int col = 0; col < 12;) {
        // Bit 11 is the leftmost column. A clear bit just moves to the next column.
        if (!((ParMarkGlyphs[g][row] >> (11 - col)) & 1)) {
          ++col;
          continue;
        }
        // Extends across neighbouring set bits so each horizontal run is filled as one rectangle
        // instead of pixel by pixel.
        int end = col;
        while (end < 12 && ((ParMarkGlyphs[g][row] >> (11 - end)) & 1)) ++end;
        c->FillRect({col, g * 10 + row, end, g * 10 + row + 1}, RGBColor(0, 0, 0));
        col = end;
      }
  // Inverted once: white glyphs on black, so that an XOR copy shows them against any background.
  c->InvertRect({0, 0, 12, 30});
  // Cached only after it is complete, so a half-built bitmap is never handed out.
  ParFormatAttrsCanvas = std::move(c);
  return ParFormatAttrsCanvas.get();
}

// Dropping the bitmap makes the next GetParFormatAttrsDC call build it again.
void FreeParFormatAttrsDC() { ParFormatAttrsCanvas.reset(); }

namespace {

// How many plain bytes from I on come before the next tag (a 0 byte), at most Limit.
int32_t PlainRun(const uint8_t* p, int32_t i, int32_t len, int32_t limit) {
  // Searches only the len minus i bytes left, so it never reads past the line's text; it requires
  // i not to exceed len.
  const void* tag = std::memchr(p + i, 0, size_t(len - i));
  // Example: bytes "ab", then a 0, from i = 0 with limit 5 give 2. With no tag in "abcdefg" and
  // limit 3, it gives 3.
  return std::min(tag ? int32_t(static_cast<const uint8_t*>(tag) - p) - i : len - i, limit);
}

// The state of painting one line; its steps are the methods below.
struct TLinePainter {
  // P and D are reached through the line, so the line must belong to a paragraph that belongs to a
  // document.
  TLinePainter(const TParLine& line, ICanvas& dc, int32_t x, int32_t y)
      : L(line), P(*line.Paragraph), D(*line.Paragraph->Document), Dc(dc), X(x), Y(y) {}

  void Paint();

  // Line coordinates (x from the page's left edge, y from the line's top) to the target's.
  int32_t Tx(int32_t x) const { return x + Ox; }
  int32_t Ty(int32_t y) const { return y + Oy; }
  TRect Tr(TRect r) const { return {Tx(r.Left), Ty(r.Top), Tx(r.Right), Ty(r.Bottom)}; }

  // Requires k to be within 0 to CharCount; Paint sizes Xs for that range before any step reads
  // it.
  int32_t XOf(int32_t k) const { return Scratch.Xs[size_t(k)]; }
  void SelectFormat(const TCharFormatAttrs& f);
  int32_t RunY(const TCharFormatAttrs& f, const TFormatFont& font) const;
  void Flush();
  void DrawBullet();
  void Highlights();
  void Walk();
  void SpecialChar(uint8_t code, int32_t k, uint8_t aux);
  void Object(const TFormatTag& tag, int32_t k);
  void BarTabs();
  void Selection();
  void Marks();
  void Guides();
  void TextOf(int32_t x, int32_t y, std::string_view bytes, std::span<const int32_t> advances);

  // The line and its paragraph are only read; drawing goes through T.
  const TParLine& L;
  const TParagraph& P;
  TDocument& D;
  ICanvas& Dc;
  ICanvas* T = nullptr;  // the target: the service bitmap or DC
  const int32_t X, Y;
  // Offsets added by Tx and Ty: the line's window position when drawing straight onto Dc, or the
  // shift into the service bitmap when drawing off-screen.
  int32_t Ox = 0, Oy = 0;
  // Paint height of the line in pixels, used for every full-height fill and inversion.
  int32_t H = 0;
  int32_t PageWidth = 0;
  // Baseline y from the line's top, zoomed; RunY measures each run's top from it.
  int32_t Baseline = 0;
  bool Screen = true;
  bool ShowMarks = false;
  TPaintOptions Options;
  TDocumentView* View = nullptr;
  TRect Visible;  // the part of the line drawn, in line coordinates

  // Character format in force at the walk's current position, updated as format tags are met.
  TCharFormatAttrs Format{};
  TFormatFont Font;
  // Set by the first character after a flush and reset to -1 when the run is drawn, so a value
  // below zero means no text is waiting.
  int32_t RunStart = -1;  // first character of the pending run
  bool AnyRun = false;
  // Set in Paint for a bulleted paragraph's first line; the first glyph drawn, or the end of the
  // walk, draws the bullet and clears it.
  bool BulletPending = false;
};

// Skips drawing when the current format has no font, and the run is lost, not deferred.
void TLinePainter::TextOf(int32_t x, int32_t y, std::string_view bytes, std::span<const int32_t> advances) {
  if (!Font.Font || bytes.empty()) return;
  T->TextRun(Tx(x), Ty(y), bytes, advances);
}

// The font is selected into the target itself, so every later text call uses it until another
// format is selected.
void TLinePainter::SelectFormat(const TCharFormatAttrs& f) { Font = SelectPaintFont(D, f, *T); }

// Superscript (1) lifts the top by the ascent scaled by 100/65, and subscript (2) drops it the
// same way using the descent. Example: with ascent 13, superscript puts the top at Baseline minus
// 20 instead of Baseline minus 13.
int32_t TLinePainter::RunY(const TCharFormatAttrs& f, const TFormatFont& font) const {
  int32_t y = Baseline - font.Ascent;
  const int32_t script = Slot(f[caScript]);
  if (script == 1) y = Baseline - font.Ascent * 100 / 65;
  else if (script == 2) y = Baseline + font.Descent * 100 / 65 - font.Ascent - font.Descent;
  // The line's script allowance minus the run's own offset, times 20 and clamped to plus or minus
  // 2^24 before conversion, so extreme offsets cannot overflow the multiplication.
  const int64_t points = int64_t(L.ScriptAbove) - Slot(f[caOffset]);
  return y + D.TwipsToScreenY(int32_t(std::clamp<int64_t>(points * 20, -(1 << 24), 1 << 24)));
}

void TLinePainter::Flush() {
  if (RunStart < 0) return;
  const int32_t first = RunStart;
  RunStart = -1;
  // Run length is taken before drawing because the advances slice must match the bytes one for
  // one, starting at the run's first character.
  const int32_t n = int32_t(Scratch.Run.size());
  // The bullet goes out before the first text of the line, and DrawBullet reselects the run's font
  // afterwards.
  if (BulletPending) DrawBullet();
  AnyRun = true;
  TextOf(XOf(first), RunY(Format, Font), Scratch.Run, std::span(Scratch.Advances).subspan(size_t(first), size_t(n)));
  Scratch.Run.clear();
}

void TLinePainter::DrawBullet() {
  BulletPending = false;
  if (!FontManager || FontManager->SymbolFont < 0) return;
  // The bullet takes the size and colour of the paragraph's last character, only its font being
  // replaced by the symbol font.
  const int32_t count = P.PlainText.GetLength();
  TCharFormatAttrs bf = CharFormatAtChar(P, count > 0 ? count - 1 : 0);
  const int32_t color = Slot(bf[caColor]);
  bf[caFont] = FontManager->SymbolFont;
  const TFormatFont font = SelectPaintFont(D, bf, *T);
  // When the symbol font cannot be selected, no bullet is drawn but the line's format is still
  // reselected below.
  if (font.Font) {
    const int32_t w = font.Font->Widths[183];
    // The bullet stands at least 270 twips, or its own width if wider, to the left of the text's
    // first boundary. A negative first indent widens that gap to the indent's size.
    int32_t b = std::max(D.TwipsToScreenY(270), w);
    const int32_t fi = Slot(P.Format[paFirstIndent]);
    if (fi < 0) b = std::max(b, D.TwipsToScreenY(-fi));
    T->SetTextColor(TextColorOf(color));
    const char bullet = char(183);
    const int32_t adv[1] = {w};
    T->TextRun(Tx(XOf(0) - b), Ty(RunY(bf, font)), std::string_view(&bullet, 1), adv);
  }
  // Selecting the symbol font replaced the line's font and colour in the target, so both are
  // restored before text continues.
  SelectFormat(Format);
  T->SetTextColor(TextColorOf(Slot(Format[caColor])));
}

void TLinePainter::Highlights() {
  const uint8_t* p = P.Text.Bytes() + L.TextOffset;
  const int32_t len = L.TextLength;
  // Covers the space before the line plus its text height, so highlights of adjacent lines meet
  // with no gap.
  const int32_t fillHeight = D.ZoomY(L.GetSpaceBefore() + L.Ascent + L.Descent);
  int32_t color = Slot(Format[caHighlight]);
  int32_t start = 0, k = 0;
  // Only standard text colours from 1 up paint; colour 0, an out-of-range index or an empty span
  // leaves the background.
  auto fill = [&](int32_t endChar) {
    if (color >= 1 && color < StandardTextColorCount && endChar > start)
      T->FillRect(Tr({XOf(start), 0, XOf(endChar), fillHeight}), Ref(StandardTextColors[color].Color));
  };
  for (int32_t i = 0; i < len && k < L.CharCount;) {
    if (p[i] != 0) {
      // Plain bytes up to the next tag are characters without a highlight change.
      const int32_t run = PlainRun(p, i, len, L.CharCount - k);
      k += run;
      i += run;
      continue;
    }
    // A tag cut off by the line's end stops the walk instead of reading past it.
    if (i + FormatTagSize > len) break;
    const TFormatTag tag = TFormatTag::Read(p + i);
    i += FormatTagSize;
    if (tag.Kind == tagHighlight) {
      fill(k);
      color = tag.Value;
      start = k;
    } else if (tag.Kind == tagSpecialChar) {
      const uint8_t s = uint8_t(tag.Value);
      // These break characters are excluded from the highlight: the fill stops before them and
      // resumes on the next character.
      if (s == scParagraphEnd || s == scLineBreak || s == scPageBreak) {
        fill(k);
        start = k + 1;
      }
      ++k;
    } else if (IsCharacterTagKind(tag.Kind)) {
      ++k;
    }
  }
  // Closes the last span at the line's end, clamped because k never passes CharCount in the loop
  // but the final span must not either.
  fill(std::min(k, L.CharCount));
}

void TLinePainter::Walk() {
  const uint8_t* p = P.Text.Bytes() + L.TextOffset;
  const int32_t len = L.TextLength;
  // Set but not read by the walk, which takes characters from the tagged text only.
  const uint8_t* plain = P.PlainText.Bytes() + L.PlainOffset;
  int32_t k = 0;
  for (int32_t i = 0; i < len && k < L.CharCount;) {
    const uint8_t c = p[i];
    if (c != 0) {
      if (RunStart < 0) RunStart = k;
      if (ShowMarks) {
        Scratch.Run.push_back(char(SpecialCharGlyphs[c] ? SpecialCharGlyphs[c] : c));
        ++k;
        ++i;
        continue;
      }
      // Plain bytes up to the next tag or the line's last character go in at once.
      const int32_t run = PlainRun(p, i, len, L.CharCount - k);
      Scratch.Run.append(reinterpret_cast<const char*>(p + i), size_t(run));
      k += run;
      i += run;
      continue;
    }
    // A truncated tag at the end of the line ends the walk, as in Highlights.
    if (i + FormatTagSize > len) break;
    const TFormatTag tag = TFormatTag::Read(p + i);
    i += FormatTagSize;
    switch (tag.Kind) {
      // Each of these changes the font or its metrics, so the text so far is drawn in the old
      // format before the new one is selected.
      case tagFont: case tagSize: case tagBold: case tagItalic: case tagStrike: case tagUnderline:
      case tagScript: case tagOffset:
        Flush();
        Format[tag.Kind] = tag.Value;
        SelectFormat(Format);
        break;
      case tagColor:
        // The characters before the tag keep the colour they were typed in.
        Flush();
        Format[caColor] = tag.Value;
        T->SetTextColor(TextColorOf(Slot(tag.Value)));
        break;
      // These are recorded without flushing: they do not change the glyphs drawn here, and
      // highlights were already painted in Highlights.
      case tagHighlight: case tagSpacing: case tagKerning: case tagLanguage:
        Format[tag.Kind] = tag.Value;
        break;
      case tagSpecialChar:
        Flush();
        // The byte at offset 2 of the tag carries the tab's leader and alignment, which
        // SpecialChar reads for tabs only.
        SpecialChar(uint8_t(tag.Value), k, p[i - FormatTagSize + 2]);
        ++k;
        break;
      case tagPicture: case tagOleObject:
        Flush();
        Object(tag, k);
        ++k;
        break;
      default: break;
    }
  }
  (void)plain;
  Flush();
  // A line whose characters all draw nothing still gets its bullet here.
  if (BulletPending) DrawBullet();
}

void TLinePainter::SpecialChar(uint8_t code, int32_t k, uint8_t aux) {
  // The character's width comes from the boundaries on each side; a zero width means it took no
  // space in this line.
  const int32_t x0 = XOf(k), x1 = XOf(k + 1), w = x1 - x0;
  const std::span<const int32_t> adv = std::span(Scratch.Advances).subspan(size_t(k), 1);
  // Draws one byte as a one-character run at the character's start, drawing a pending bullet first
  // as Flush does.
  auto one = [&](uint8_t byte) {
    if (BulletPending) DrawBullet();
    AnyRun = true;
    const char ch = char(byte);
    TextOf(x0, RunY(Format, Font), std::string_view(&ch, 1), adv);
  };
  const TColorRef mark = ElementColor(ceSpecialSymbol);
  const int32_t textTop = RunY(Format, Font);
  const int32_t textMid = textTop + (Font.Ascent + Font.Descent) / 2;
  switch (code) {
    case scParagraphEnd:
      if (ShowMarks) one(SpecialCharGlyphs[scParagraphEnd] ? SpecialCharGlyphs[scParagraphEnd] : 182);
      break;
    case scLineBreak:
      if (ShowMarks) {
        // The mark is centred in an 11-pixel box scaled by the zoom, and its strokes are offsets
        // in unscaled pixels from that box's corner.
        const int32_t box = D.ZoomX(11);
        const int32_t ax = x0 + (box - LineBreakMarkWidth) / 2, ay = textMid - LineBreakMarkHeight / 2;
        T->Line({Tx(ax + 10), Ty(ay)}, {Tx(ax + 10), Ty(ay + 3)}, mark);
        T->Line({Tx(ax + 10), Ty(ay + 3)}, {Tx(ax - 1), Ty(ay + 3)}, mark);
        T->Line({Tx(ax + 3), Ty(ay)}, {Tx(ax), Ty(ay + 3)}, mark);
        T->Line({Tx(ax + 3), Ty(ay + 6)}, {Tx(ax), Ty(ay + 3)}, mark);
      }
      break;
    case scPageBreak:
      if (ShowMarks) {
        TCharFormatAttrs mf = MarkCharFormat;
        mf[caSize] = 16;
        const TFormatFont font = SelectPaintFont(D, mf, *T);
        if (font.Font) {
          // The label is drawn centred across the break character's width, with a rule on each
          // side only when there is room beyond a small gap.
          const std::string text = LoadMsg(msgRequiredPageBreak);
          std::vector<int32_t> a(text.size());
          int32_t tw = 0;
          for (size_t n = 0; n < text.size(); ++n) tw += a[n] = font.Font->Widths[uint8_t(text[n])];
          const int32_t tx = x0 + (w - tw) / 2;
          const int32_t ty = Baseline - font.Ascent;
          const int32_t mid = ty + (font.Ascent + font.Descent) / 2;
          const int32_t gap = D.ZoomX(4);
          T->SetTextColor(mark);
          T->TextRun(Tx(tx), Ty(ty), text, a);
          const int32_t thick = std::max(1, D.ZoomY(1));
          if (tx - gap > x0) T->FillRect(Tr({x0, mid, tx - gap, mid + thick}), mark);
          if (tx + tw + gap < x1) T->FillRect(Tr({tx + tw + gap, mid, x1, mid + thick}), mark);
        }
        // The mark's font and colour replaced the line's in the target, so both are put back for
        // the text after the break.
        SelectFormat(Format);
        T->SetTextColor(TextColorOf(Slot(Format[caColor])));
      }
      break;
    case scTab: {
      // Leader in the high four bits, alignment kind in the low four.
      const uint8_t leader = uint8_t(aux >> 4), kind = uint8_t(aux & 15);
      if (leader >= tldDot && leader <= tldUnderline && Font.Font) {
        const uint8_t ch = leader == tldDot ? '.' : leader == tldHyphen ? '-' : '_';
        const int32_t cw = Font.Font->Widths[ch];
        if (cw > 0 && w >= cw) {
          // At most 4096 leader glyphs. The leftover pixels go before the leaders, or half of them
          // for a centred tab. Example: width 50 and glyph width 6 give 8 leaders and 2 spare
          // pixels, so they start at x0 + 2, or x0 + 1 when centred.
          const int32_t n = std::min(w / cw, 4096);
          const int32_t rest = w - n * cw;
          const int32_t start = x0 + (kind == tabCenter ? rest / 2 : rest);
          Scratch.Glyphs.assign(size_t(n), char(ch));
          std::vector<int32_t> a(size_t(n), cw);
          TextOf(start, RunY(Format, Font), Scratch.Glyphs, a);
        }
      }
      if (ShowMarks) {
        const int32_t ax = x0 + (w - TabMarkWidth) / 2, ay = textMid - TabMarkHeight / 2;
        T->Line({Tx(ax), Ty(ay + 2)}, {Tx(ax + 10), Ty(ay + 2)}, mark);
        T->Line({Tx(ax + 6), Ty(ay)}, {Tx(ax + 9), Ty(ay + 3)}, mark);
        T->Line({Tx(ax + 6), Ty(ay + 4)}, {Tx(ax + 9), Ty(ay + 1)}, mark);
      }
      break;
    }
    case scNoBreakSpace: case scNoBreakHyphen: case scEmDash: case scEnDash: {
      // Indexed by code minus scNoBreakSpace, so these four codes must stay consecutive and in
      // this order.
      static constexpr uint8_t plainGlyph[] = {' ', '-', 151, 150};
      const uint8_t g = ShowMarks && SpecialCharGlyphs[code] ? SpecialCharGlyphs[code] : plainGlyph[code - scNoBreakSpace];
      one(g);
      break;
    }
    case scOptionalHyphen: {
      // A zero-width optional hyphen did not break the line and draws nothing; one given width is
      // where the line broke, and it is drawn as a plain hyphen.
      const bool atEnd = k == L.CharCount - 1 || w > 0;
      if (ShowMarks) {
        // A hook: a short bar with a tick down at its right end.
        const int32_t hw = std::max(3, D.ZoomX(4));
        // A zero-width hyphen's mark is centred on the boundary itself so it stays visible between
        // its neighbours.
        const int32_t hx = w > 0 ? x0 + (w - hw) / 2 : x0 - hw / 2;
        T->Line({Tx(hx), Ty(textMid)}, {Tx(hx + hw), Ty(textMid)}, mark);
        T->Line({Tx(hx + hw - 1), Ty(textMid)}, {Tx(hx + hw - 1), Ty(textMid + std::max(2, D.ZoomY(3)))}, mark);
      } else if (atEnd && w > 0) {
        one('-');
      }
      break;
    }
    default: break;
  }
}

void TLinePainter::Object(const TFormatTag& tag, int32_t k) {
  TLayoutObjectSize size;
  const auto& objectSize = DocumentEnvironment().LayoutObjectSize;
  // With no size hook, or when the hook cannot size the object, nothing is drawn and the character
  // stays blank.
  if (!objectSize || !objectSize(D, tag.Value, size)) return;
  const int32_t w = D.ScaledTwipsToScreenX(size.Width, size.ScaleX);
  const int32_t h = D.ScaledTwipsToScreenY(size.Height, size.ScaleY);
  const int32_t layoutH = D.ScaledTwipsToLayout(size.Height, size.ScaleY);
  const int64_t offsetPoints = int64_t(L.ScriptAbove) - Slot(Format[caOffset]);
  // The object sits on the baseline: its layout height is subtracted before zooming, then the same
  // raise or lower as text in RunY is applied.
  const int32_t top = D.ZoomY(L.GetSpaceBefore() + L.Ascent - layoutH) +
                      D.TwipsToScreenY(int32_t(std::clamp<int64_t>(offsetPoints * 20, -(1 << 24), 1 << 24)));
  const TRect r{XOf(k), top, XOf(k) + w, top + h};
  if (!PaintEnvironment().PaintObject) return;
  TObjectPaintRequest req;
  req.ObjectId = tag.Value;
  req.Rect = Tr(r);
  // Rect is in the target's coordinates (possibly the service bitmap), and WindowRect is the same
  // box in the window's, from the line's window position.
  req.WindowRect = {r.Left + X, r.Top + Y, r.Right + X, r.Bottom + Y};
  req.Printing = !Screen;
  req.Page = L.Page ? L.Page->Index : 0;
  req.Paragraph = P.Index;
  req.Line = L.GetIndex();
  if (Screen && View && D.HasSelection()) {
    req.InSelection = D.IsPositionInSelection(TTextPosition{P.Index, L.PlainOffset + k});
    // The selection is this object alone: it shows its handles.
    req.Selected = D.IsObjectSelected() && D.Selection.Start.Par == P.Index && D.Selection.Start.Pos == L.PlainOffset + k;
  }
  // Deferred drawing is requested on screen only when picture drawing option 1 is set and the
  // document is not asking for pictures at once.
  req.Deferred = Screen && Options.PictDrawing == 1 && !D.HasState(dsPicturesAtOnce);
  // Objects drawn now but lying wholly outside the visible part of the line are skipped; deferred
  // ones are always passed on.
  if (!req.Deferred && Screen && IntersectRects(r, Visible).IsEmpty()) return;
  PaintEnvironment().PaintObject(D, *T, req);
  // A placeholder writes its caption in a font and colour of its own: the text after the object
  // goes on in the line's.
  SelectFormat(Format);
  T->SetTextColor(TextColorOf(Slot(Format[caColor])));
}

void TLinePainter::BarTabs() {
  const int32_t table = Slot(P.Format[paTabTable]);
  TTabManager& tabs = D.GetTabManager();
  // An unset tab table or an index outside the manager's tables paints no bars.
  if (P.Format[paTabTable] == ValueNotSet || table < 0 || table >= tabs.GetCount()) return;
  const TTabTable& t = tabs.GetTable(table);
  const int32_t margin = D.GetPageParams().ZoomedMarginLeft;
  // Bars are at least one pixel wide at any zoom, and each inverts the full line height at its
  // stop's position from the left margin.
  const int32_t bw = std::max(1, D.TwipsToScreenX(20));
  for (int32_t i = 0; i < t.GetCount(); ++i) {
    const TTabStop s = t.GetStop(i);
    if (TabStopKind(s) != tabBar) continue;
    const int32_t bx = margin + D.TwipsToScreenX(TabStopPosition(s));
    T->InvertRect(Tr({bx, 0, bx + bw, H}));
  }
}

void TLinePainter::Selection() {
  // Selections are painted only for a document shown in a view.
  if (!View) return;
  const int32_t lineFirst = L.PlainOffset, lineEnd = L.PlainOffset + L.CharCount;
  if (D.HasSelection()) {
    const TTextRange& s = D.Selection;
    // Positions in other paragraphs map past the line's ends. An end before this paragraph becomes
    // lineFirst minus 1, making the range empty, and a start after it becomes lineEnd plus 1.
    auto offsetIn = [&](const TTextPosition& pos, bool isEnd) {
      if (pos.Par < P.Index) return isEnd ? lineFirst - 1 : lineFirst;
      if (pos.Par > P.Index) return isEnd ? lineEnd : lineEnd + 1;
      return pos.Pos;
    };
    const int32_t a = std::max(lineFirst, offsetIn(s.Start, false));
    const int32_t b = std::min(lineEnd, offsetIn(s.End, true));
    if (a >= b) return;
    const int32_t ka = a - lineFirst, kb = b - lineFirst;
    int32_t xa = XOf(ka), xb = XOf(kb);
    // A selection narrower than 3 pixels, such as one over a zero-width character, is widened so
    // it stays visible.
    if (xb - xa < 3) xb = xa + 3;
    // Boundary i + 1 carries the italic flag of character i.
    if (L.GetCharFlag(ka + 1) || L.GetCharFlag(kb)) {
      // Leaning like the italic text: a quarter of the part above the baseline at the top, a
      // quarter of the part below at the bottom.
      const int32_t top = D.ZoomY(L.GetSpaceBefore());
      // Example: baseline 16 pixels below the top and line height 20 make the shape lean 4 pixels
      // right at the top and 1 left at the bottom.
      const int32_t up = (Baseline - top) / 4, down = (H - Baseline) / 4;
      const TPoint pts[4] = {{Tx(xa + up), Ty(top)}, {Tx(xb + up), Ty(top)}, {Tx(xb - down), Ty(H)},
                             {Tx(xa - down), Ty(H)}};
      T->InvertPolygon(pts);
    } else {
      T->InvertRect(Tr({xa, 0, xb, H}));
    }
    return;
  }
  if (!View->BlockSelection) return;
  // The line's place in view coordinates: window to view.
  const TPoint origin = View->TextAreaOrigin();
  // The line's top and left are turned into view coordinates, since the block rectangle is kept in
  // them.
  const TBlockLineSpan span = BlockSpanOnLine(L, *View->BlockSelection, View->BlockWholeChars,
                                              Y - origin.Y + View->ScrollPos.Y, X - origin.X + View->ScrollPos.X, H);
  if (span.IsEmpty()) return;
  // In whole-character mode the span holds character boundaries; otherwise it holds pixel columns
  // relative to the page.
  if (View->BlockWholeChars) T->InvertRect(Tr({XOf(span.From), 0, XOf(span.To), H}));
  else T->InvertRect(Tr({span.From, 0, span.To, H}));
}

void TLinePainter::Marks() {
  const TParFormatAttrs& f = P.Format;
  // Order matters: index g picks the glyph at rows 10g in the mark bitmap.
  const bool props[3] = {Slot(f[paKeepWithNext]) != 0, Slot(f[paKeepIntact]) != 0, Slot(f[paPageBreakBefore]) != 0};
  if (!props[0] && !props[1] && !props[2]) return;
  const int32_t margin = D.GetPageParams().ZoomedMarginLeft;
  const int32_t top = D.ZoomY(L.GetSpaceBefore()), textH = D.ZoomY(L.Ascent + L.Descent);
  // Style 0 marks any of the properties with one small inverted square left of the margin, without
  // telling which.
  if (Options.MarkStyle == 0) {
    const int32_t s = D.ZoomX(6), left = margin - D.ZoomX(12) - s;
    const int32_t y = top + (textH - s) / 2;
    T->InvertRect(Tr({left, y, left + s, y + s}));
    return;
  }
  ICanvas* glyphs = GetParFormatAttrsDC();
  if (!glyphs) return;
  // The 12 by 10 source glyph is stretched to the zoomed size; successive glyphs go leftwards with
  // one zoomed pixel between them.
  const int32_t gw = D.ZoomX(12), gh = D.ZoomY(10), step = D.ZoomX(12 + 1);
  const int32_t y = top + (textH - gh) / 2;
  int32_t right = margin - D.ZoomX(24) + gw;
  for (int g = 0; g < 3; ++g) {
    if (!props[g]) continue;
    // An XOR copy of the white-on-black glyph inverts only the glyph's pixels over whatever is
    // already drawn.
    T->Blit(Tr({right - gw, y, right, y + gh}), *glyphs, {0, 10 * g, 12, 10 * g + 10}, TRasterOp::Xor);
    right -= step;
  }
}

void TLinePainter::Guides() {
  const TPageParams& pp = D.GetPageParams();
  const TColorRef c = ElementColor(cePageMarginBorder);
  const TPoint origin = View ? View->TextAreaOrigin() : TPoint{};
  const TPoint scroll = View ? View->ScrollPos : TPoint{};
  // The dot phase comes from view coordinates, so dots line up between lines and after scrolling
  // instead of restarting at each line's top.
  const int32_t phaseY = Y - origin.Y + scroll.Y, phaseX = X - origin.X + scroll.X;
  const int32_t left = pp.ZoomedMarginLeft - 1, right = PageWidth - pp.ZoomedMarginRight;
  const TDotPattern vertical{5, 1, phaseY};
  T->DottedLine({Tx(left), Ty(0)}, {Tx(left), Ty(H - 1)}, vertical, c);
  T->DottedLine({Tx(right), Ty(0)}, {Tx(right), Ty(H - 1)}, vertical, c);
  const TDotPattern horizontal{5, 1, phaseX + left};
  const int32_t lineTop = D.ZoomY(L.Top);
  // The top and bottom margin lines are drawn only in the line that crosses them, at their offset
  // from this line's top.
  for (const int32_t pageY : {pp.ZoomedMarginTop - 1, D.GetPageParams().ZoomedPaperHeight - pp.ZoomedMarginBottom}) {
    const int32_t y = pageY - lineTop;
    if (y >= 0 && y < H) T->DottedLine({Tx(left), Ty(y)}, {Tx(right), Ty(y)}, horizontal, c);
  }
}

void TLinePainter::Paint() {
  // Nothing is drawn for an empty line or one whose boundary array lacks the CharCount + 1 entries
  // needed.
  if (L.CharCount <= 0 || L.CharX.size() < size_t(L.CharCount) + 1) return;
  // Printing and sample drawing count as off-screen: no background fill, selection, guides, marks
  // or bitmap.
  Screen = !D.HasState(dsPrinting) && !D.HasState(dsSampleDrawing);
  ShowMarks = Screen && D.HasState(dsShowSpecialSymbols);
  Options = CurrentPaintOptions();
  View = ViewOf(D);
  const TPageParams& pp = D.GetPageParams();
  PageWidth = pp.ZoomedPaperWidth;
  H = L.GetPaintHeight();
  Baseline = D.ZoomY(L.GetSpaceBefore() + L.Ascent);

  // Step 1: the target.
  T = &Dc;
  Ox = X;
  Oy = Y;
  Visible = {0, 0, PageWidth, H};
  int32_t bitmapLeft = X, bitmapWidth = PageWidth;
  TRect area{0, 0, Dc.Width(), Dc.Height()};
  if (Screen) {
    if (View) area = View->TextArea();
    // On screen the drawn part is clipped horizontally to the text area, and a line wholly outside
    // it vertically is skipped.
    bitmapLeft = std::max(X, area.Left);
    bitmapWidth = std::min(X + PageWidth, area.Right) - bitmapLeft;
    if (bitmapWidth <= 0 || Y >= area.Bottom || Y + H <= area.Top) return;
    Visible = {bitmapLeft - X, 0, bitmapLeft - X + bitmapWidth, H};
    if (ServiceBitmap) {
      // The shared bitmap only grows, to the widest and tallest lines painted so far.
      if (ServiceBitmap->Width < bitmapWidth || ServiceBitmap->Height < H || !ServiceBitmap->HasBitmap())
        ResizeServiceBitmap(std::max(ServiceBitmap->Width, bitmapWidth), std::max(ServiceBitmap->Height, H));
      ICanvas& sb = ServiceBitmap->Canvas();
      // If the bitmap still cannot hold the line, drawing falls back to the window directly.
      if (ServiceBitmap->HasBitmap() && sb.Width() >= bitmapWidth && sb.Height() >= H) {
        T = &sb;
        // The bitmap's column 0 is the first visible pixel of the line, so the line's x shifts
        // left by that amount.
        Ox = X - bitmapLeft;
        Oy = 0;
        T->SetClip(nullptr);
      }
    }
    // Only the visible part is filled, in line coordinates shifted to the target.
    T->FillRect(Tr(Visible), ElementColor(cePageBackground));
  }

  // Step 2: paragraph-property marks.
  if (ShowMarks && L.PlainOffset == 0) Marks();

  // Step 3: advances, and each boundary's x from boundary 0 plus the advances before it, so that
  // the runs abut exactly.
  const int32_t n = L.CharCount;
  if (Scratch.Advances.size() < size_t(n)) Scratch.Advances.resize(size_t(n));
  if (Scratch.Xs.size() < size_t(n) + 1) Scratch.Xs.resize(size_t(n) + 1);
  // Advances are scaled first; boundaries are then built by adding them up, so no rounding gap
  // opens between adjacent runs.
  ScaleCharAdvances(L.CharX.data(), Scratch.Advances.data(), n, D.GetMarginZoom());
  const int64_t raw0 = int64_t(DecodeCharX(L.CharX[0])) * D.GetMarginZoom();
  // Rounds to the nearest whole unit with halves going up: a raw value of 1200 gives 2, and -1200
  // gives -1.
  int64_t x = pp.ZoomedMarginLeft + (raw0 >= 0 ? (raw0 + 400) / 800 : -((-raw0 + 399) / 800));
  for (int32_t k = 0; k <= n; ++k) {
    // Clamped to half the int32 range so later additions of widths and offsets cannot overflow.
    Scratch.Xs[size_t(k)] = int32_t(std::clamp<int64_t>(x, INT32_MIN / 2, INT32_MAX / 2));
    if (k < n) x += Scratch.Advances[size_t(k)];
  }

  // Step 4: highlights, from the line's start format.
  P.GetLineStartFormat(Format, L.StartFormatOffset);
  Highlights();

  // Steps 5 to 9: the text.
  SelectFormat(Format);
  T->SetTextColor(TextColorOf(Slot(Format[caColor])));
  Scratch.Run.clear();
  // Only the paragraph's first line gets a bullet. No bullet is drawn when the text opens with a
  // tab, or with an optional hyphen that takes no width.
  if (L.PlainOffset == 0 && Slot(P.Format[paBullet]) != 0) {
    const uint8_t first = P.PlainText.GetLength() > 0 ? P.PlainText[0] : 0;
    BulletPending = !(first == scTab || (first == scOptionalHyphen && XOf(1) == XOf(0)));
  }
  Walk();

  // Step 10: bar tabs.
  BarTabs();
  if (Screen) {
    // Steps 11 and 12: selection and margin guides.
    Selection();
    if (Options.MarginGuides) Guides();
    // Step 13: the bitmap to the window, within the page and the text area.
    if (T != &Dc) {
      // Copies only what lies in both the text area and the page, from the matching place in the
      // bitmap.
      TRect dst = IntersectRects({bitmapLeft, Y, bitmapLeft + bitmapWidth, Y + H}, area);
      dst = IntersectRects(dst, {X, Y, X + PageWidth, Y + H});
      if (!dst.IsEmpty())
        Dc.Blit(dst, *T, {dst.Left - bitmapLeft, dst.Top - Y, dst.Right - bitmapLeft, dst.Bottom - Y}, TRasterOp::Copy);
    }
  }
}

}  // namespace

void TParLine::Paint(ICanvas& dc, int32_t x, int32_t y) const { TLinePainter(*this, dc, x, y).Paint(); }

TBlockLineSpan BlockSpanOnLine(const TParLine& line, const TRect& block, bool wholeChars, int32_t lineTop,
                               int32_t pageLeft, int32_t height) {
  // A block that misses the line vertically gives an empty span.
  if (block.Bottom <= lineTop || block.Top >= lineTop + height) return {};
  // The block's limits relative to the page's left edge.
  const int32_t left = block.Left - pageLeft, right = block.Right - pageLeft;
  // Pixel mode keeps any positive width as is; a reversed or empty block gives nothing.
  if (!wholeChars) return right > left ? TBlockLineSpan{left, right} : TBlockLineSpan{};
  TBlockLineSpan span;
  line.GetBlockCharRange(left, right, span.From, span.To);
  return span.IsEmpty() ? TBlockLineSpan{} : span;
}

// --- Pages

namespace {

// Each rectangle of the region within R.
std::vector<TRect> ClipRects(const TRegion& region, const TRect& r) {
  // Each clipped piece is kept separately, and empty intersections are dropped.
  std::vector<TRect> out;
  for (const TRect& own : region.Rects()) {
    const TRect i = IntersectRects(own, r);
    if (!i.IsEmpty()) out.push_back(i);
  }
  return out;
}

}  // namespace

void TPage::PaintPageNumber(ICanvas& dc, int32_t x, int32_t y) const {
  const TPaintOptions o = CurrentPaintOptions();
  const TPageNumDefaults& pn = o.PageNum;
  // 64 bits: both settings reach 2147483647.
  if (!pn.ProvideNum || int64_t(Index) < int64_t(pn.StartFrom) + pn.HideNums - 1) return;
  const int64_t number = int64_t(Index) - pn.StartFrom + 2;
  // Numbers outside 1 to INT32_MAX are not drawn, which keeps the narrowing conversion below in
  // range.
  if (number < 1 || number > INT32_MAX) return;
  TDocument& doc = *Document;
  const std::string text = FormatPageNumber(int32_t(number), pn.PageNumFmt);
  if (text.empty()) return;
  const TFormatFont font = SelectPaintFont(doc, PageNumberCharFormat, dc);
  if (!font.Font) return;
  std::vector<int32_t> adv(text.size());
  int32_t w = 0;
  for (size_t k = 0; k < text.size(); ++k) w += adv[k] = font.Font->Widths[uint8_t(text[k])];
  const TPageParams& pp = doc.GetPageParams();
  const int32_t h = font.Ascent + font.Descent;
  // Position 0 centres the number vertically in the top margin; any other value centres it in the
  // bottom margin.
  const int32_t band = pn.PageNumPos == 0 ? pp.ZoomedMarginTop : pp.ZoomedMarginBottom;
  const int32_t bandTop = pn.PageNumPos == 0 ? 0 : pp.ZoomedPaperHeight - pp.ZoomedMarginBottom;
  const int32_t ty = y + bandTop + (band - h) / 2;
  const int32_t left = x + pp.ZoomedMarginLeft, right = x + pp.ZoomedPaperWidth - pp.ZoomedMarginRight;
  int32_t tx = left;
  switch (pn.PageNumAlign) {
    case 1: tx = left + (right - left - w) / 2; break;
    case 2: tx = right - w; break;
    // Alignments 3 and 4 alternate sides by page index parity: with 3, odd indexes go right and
    // even ones left, and 4 does the opposite.
    case 3: tx = (Index % 2 == 1) ? right - w : left; break;
    case 4: tx = (Index % 2 == 1) ? left : right - w; break;
    default: break;
  }
  const bool screen = !doc.HasState(dsPrinting) && !doc.HasState(dsSampleDrawing);
  if (screen) {
    const TDocumentView* view = ViewOf(doc);
    // On screen, a number outside the area being repainted is not drawn again.
    if (view && !view->UpdateRegion.Intersects({tx, ty, tx + w, ty + h})) return;
  }
  dc.SetTextColor(ElementColor(ceSpecialSymbol));
  dc.TextRun(tx, ty, text, adv);
}

void TPage::Paint(ICanvas& dc, int32_t x, int32_t fromParIndex, int32_t y) const {
  TDocument& doc = *Document;
  const TPageParams& pp = doc.GetPageParams();
  const int32_t pw = pp.ZoomedPaperWidth, ph = pp.ZoomedPaperHeight;
  const TRect page{x, y, x + pw, y + ph};
  const bool screen = !doc.HasState(dsPrinting) && !doc.HasState(dsSampleDrawing);
  TDocumentView* view = ViewOf(doc);
  // Only screen painting in a view clips to the update region; printing draws everything.
  const TRegion* update = screen && view ? &view->UpdateRegion : nullptr;
  if (update) {
    TRegion clip;
    // The clip is the update region limited to this page, so nothing drawn here spills onto
    // neighbouring pages.
    for (const TRect& r : ClipRects(*update, page)) clip.Add(r);
    dc.SetClip(&clip);
  }
  const TPaintOptions o = CurrentPaintOptions();
  const bool guides = screen && o.MarginGuides;
  const TColorRef background = ElementColor(cePageBackground), guide = ElementColor(cePageMarginBorder);
  const int32_t gl = x + pp.ZoomedMarginLeft - 1, gr = x + pw - pp.ZoomedMarginRight;
  const TPoint scroll = view ? view->ScrollPos : TPoint{};
  const TPoint origin = view ? view->TextAreaOrigin() : TPoint{};
  // A band across the page, with the guides continued through it.
  auto band = [&](int32_t top, int32_t bottom) {
    // A band with no height, such as an empty top margin, paints nothing.
    if (bottom <= top) return;
    if (!guides) {
      dc.FillRect({x, top, x + pw, bottom}, background);
      return;
    }
    // The three fills skip the two guide columns, which the dotted lines below draw in full.
    dc.FillRect({x, top, gl, bottom}, background);
    dc.FillRect({gl + 1, top, gr, bottom}, background);
    dc.FillRect({gr + 1, top, x + pw, bottom}, background);
    // The fills leave the guides' columns alone: their gaps take the page's colour here, or a
    // scroll would leave the old dots standing between the new ones.
    const int32_t phase = top - origin.Y + scroll.Y;
    const TDotPattern vertical{5, 1, phase}, gaps{5, 0x1E, phase};
    for (const int32_t at : {gl, gr}) {
      dc.DottedLine({at, top}, {at, bottom - 1}, gaps, background);
      dc.DottedLine({at, top}, {at, bottom - 1}, vertical, guide);
    }
    for (const int32_t across : {y + pp.ZoomedMarginTop - 1, y + ph - pp.ZoomedMarginBottom})
      if (across >= top && across < bottom)
        dc.DottedLine({gl, across}, {gr, across}, {5, 1, gl - origin.X + scroll.X}, guide);
  };
  const int32_t topBand = y + pp.ZoomedMarginTop;
  band(y, topBand);
  if (o.PageNum.PageNumPos == 0) PaintPageNumber(dc, x, y);

  int32_t first = 0;
  // Painting from a paragraph starts one line before its first line on the page. If the paragraph
  // has no line here, first stays at the line count and no lines are painted.
  if (fromParIndex != ValueNotSet) {
    first = GetLineCount();
    for (int32_t i = 0; i < GetLineCount(); ++i)
      if (Lines[size_t(i)] && Lines[size_t(i)]->Paragraph->Index == fromParIndex) {
        first = std::max(0, i - 1);
        break;
      }
  }
  // Off-screen the area is a huge rectangle, so no line is ever culled against it.
  const TRect area = screen && view ? view->TextArea() : TRect{INT32_MIN / 2, INT32_MIN / 2, INT32_MAX / 2, INT32_MAX / 2};
  int32_t below = topBand;
  for (int32_t i = first; i < GetLineCount(); ++i) {
    const TParLine* l = Lines[size_t(i)];
    if (!l) continue;
    const int32_t ly = y + doc.ZoomY(l->Top);
    const int32_t lh = l->GetPaintHeight();
    // Tracks the lowest line bottom reached, so the closing band starts just below the text
    // instead of repainting it.
    below = std::max(below, ly + lh);
    if (!screen) {
      l->Paint(dc, x, ly);
      continue;
    }
    // On screen, lines above the text area are skipped, and the loop stops at the first line below
    // it, since lines run top to bottom.
    if (ly + lh <= area.Top) continue;
    if (ly >= area.Bottom) break;
    // Lines outside the update region are not repainted, but they still count toward the bottom
    // tracked above.
    if (!update || update->Intersects({x, ly, x + pw, ly + lh})) l->Paint(dc, x, ly);
  }
  // The blank band below the text is painted on screen only when its top is within the text area.
  if (screen && below < area.Bottom) band(below, y + ph);
  if (!screen) band(below, y + ph);
  if (o.PageNum.PageNumPos == 1) PaintPageNumber(dc, x, y);
  // The clip is cleared only when this call set one.
  if (update) dc.SetClip(nullptr);
}
