// Line breaking: character boundaries from the current font's width table, kerning, letter
// spacing, tab stops, whitespace that hangs past the edge, wrap-back to the last break opportunity,
// alignment and justification, and the single-line re-break of the typing fast path.
#include "document/line_breaking.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

#include "foundation/eighths.h"
#include "foundation/errors.h"
#include "foundation/font_manager.h"
#include "foundation/kerning.h"
#include "document/document.h"
#include "document/engine_internal.h"
#include "document/formats.h"
#include "document/pages.h"
#include "document/paragraph.h"
#include "document/tabs.h"
#include "document/tags.h"


namespace {

// SelectLayoutFont points Font_ here when SelectFormatFont returns no font, so every width and
// metric lookup through Font_ has a table to read.
TSharedFont FallbackFont;  // zero widths: only without a font manager
// TakeTab searches this table when Stops_ is null, so a paragraph without effective stops still
// gets a stop from FindNextStop.
const TTabTable NoStops;


// Paper width minus both page margins and the paragraph's right indent, in layout units; the left
// indent is not taken off here because GetIndent places each line's first boundary.
// RebreakParagraphFrom compares this with the stored width and declines a partial re-break when
// they differ. Example: paper 12240 twips, margins 1440 each, right indent 0 gives 9360 twips,
// 74880 eighths, before TwipsToLayout.
int32_t LineWidthOf(const TDocument& doc, const TParagraph& par) {
  // From the page setup itself: the derived text width is only filled in by SetPageParams.
  const TPageParams& pp = doc.GetPageParams();
  const int64_t tw = int64_t(pp.PaperWidth) - pp.MarginLeft - pp.MarginRight - Slot(par.Format[paRightIndent]);
  // The clamp to plus or minus 2^26 keeps ToEighths within int32: 2^26 times 8 is 2^29.
  return doc.TwipsToLayout(ToEighths(int32_t(std::clamp<int64_t>(tw, -(1 << 26), 1 << 26))));
}

bool IsDigitChar(uint8_t c) { return c >= '0' && c <= '9'; }

// Used by DecimalTabAmount: any of these bytes right after a digit ends the number that a decimal
// tab aligns. The set is the bytes 2 to 11, space and a fixed list of ASCII punctuation, a few
// bytes above 127, and the environment's decimal separator.
bool IsDecimalSeparatorChar(uint8_t c, char decimalSeparator) {
  if (c >= 2 && c <= 11) return true;
  switch (c) {
    case ' ': case '!': case '"': case '#': case '$': case '%': case '&': case '(': case ')': case '*':
    case '+': case ',': case '-': case '.': case '/': case ':': case ';': case '<': case '=': case '>':
    case '?': case '@': case '[': case '\\': case ']': case '^': case '_': case '`': case '{': case '|':
    case '}': case '~': case 132: case 133: case 145: case 146: case 147: case 148: case 171: case 187:
      return true;
    default:
      // The separator is compared as an unsigned byte, so a separator above 127 still matches c.
      return c == uint8_t(decimalSeparator);
  }
}

// The layout format at a line's start, from its group in the line-start buffer (size in eighths).
TCharFormatAttrs LineStartLayoutFormat(const TParagraph& par, int32_t offset) {
  TCharFormatAttrs f;
  // GetLineStartFormat fills f from the group at offset; the size conversion below runs only when
  // offset names a real group.
  par.GetLineStartFormat(f, offset);
  // Without a group every slot equals the default, the size in eighths too: nothing to convert.
  if (offset >= 0 && offset < int32_t(par.LineStartFormats().size())) f[caSize] = ToEighths(f[caSize]);
  return f;
}

// Bytes of the group at Offset with its end byte; 0 for none.
int32_t LineStartGroupSize(const TParagraph& par, int32_t offset) {
  const auto size = int32_t(par.LineStartFormats().size());
  if (offset < 0 || offset >= size) return 0;
  const uint8_t* b = par.LineStartFormats().data();
  // Groups are 5-byte slots closed by a byte 29. Example: slots at 0 and 5 and the end byte at 10
  // give p = 10 and a size of 11. With no end byte, the size runs to the buffer's end.
  int32_t p = offset;
  while (p + 5 <= size && b[p] != 29) p += 5;
  return std::min(size, p + 1) - offset;
}

// Rebuilds the line-start buffer from the groups the lines use. Partial re-breaks leave the groups
// of the lines they replaced behind; once the buffer is twice as long as the lines' groups could be
// (13 slots of 5 bytes and the end byte each), at least half of it is such garbage.
void CompactLineStarts(TParagraph& par) {
  // The +8 lets small paragraphs keep some garbage, so a few re-breaks of a short paragraph do not
  // compact every time. Example: a 10-line paragraph is compacted only once its buffer exceeds 2
  // times LargestGroup times 18 bytes.
  constexpr int64_t LargestGroup = 5 * CharAttrCount + 1;
  if (int64_t(par.LineStartFormats().size()) <= 2 * LargestGroup * (int64_t(par.GetLineCount()) + 8)) return;
  TParLayout& layout = par.Layout();
  TLineStartBuffer packed;
  int32_t oldShared = -1, newShared = -1;  // lines in a row that share a group keep sharing it
  for (auto& line : layout.Lines) {
    const int32_t offset = line->StartFormatOffset;
    // Only lines next to each other that used one group keep sharing it; two lines that shared a
    // group with another in between each get their own copy.
    if (offset >= 0 && offset == oldShared) {
      line->StartFormatOffset = newShared;
      continue;
    }
    const int32_t n = LineStartGroupSize(par, offset);
    // A line without a group keeps its offset and does not change oldShared, so the lines around
    // it can still share.
    if (n == 0) continue;
    const uint8_t* group = layout.LineStartFormats.data() + offset;
    oldShared = offset;
    newShared = line->StartFormatOffset = int32_t(packed.size());
    packed.append(group, group + n);
  }
  // Replacing the buffer makes the old offsets meaningless, which is why the loop above rewrote
  // every line that had a group.
  layout.LineStartFormats = std::move(packed);
}

// Takes a line from the document's pool and places it right after the paragraph's last line, in
// both byte and plain offsets. It then registers the breaker's current format as the line's start
// format. The paragraph's line vector owns the result; the returned pointer stays valid while the
// line is in it.
TParLine* NewLine(TParagraph& par, const TCharFormatAttrs& format) {
  std::unique_ptr<TParLine> line = par.Document->LinePool().Take(par);
  TParLines& lines = par.Layout().Lines;
  if (!lines.empty()) {
    const TParLine& last = *lines.back();
    line->TextOffset = last.TextOffset + last.TextLength;
    line->PlainOffset = last.PlainOffset + last.CharCount;
    // CharX holds one boundary more than the characters (the start, then one per character). A new
    // line is sized from the line before it, with headroom, so appending seldom reallocates.
    if (line->CharX.capacity() < size_t(last.CharCount) + 2) line->CharX.reserve(size_t(last.CharCount) + 16);
  }
  // Most lines start in the format the line before them did: they share its group.
  line->StartFormatOffset = par.AddLineStartFormat(format, lines.empty() ? -1 : lines.back()->StartFormatOffset);
  lines.push_back(std::move(line));
  return lines.back().get();
}

}  // namespace

// Pool is set only by RebreakParagraphFrom. Without it, the replaced lines are destroyed with the
// vector instead of going back to the document's pool.
TRebreakResult::~TRebreakResult() {
  if (Pool)
    for (auto& line : Replaced) Pool->Give(std::move(line));
}

// No-break space and no-break hyphen are missing on purpose of the rule: a line never breaks after
// them, so they keep their words together.
bool IsLineBreakAfterChar(uint8_t c) {
  return c == ' ' || c == '-' || c == scTab || c == scEmDash || c == scEnDash || c == scOptionalHyphen;
}

// Full layout of a paragraph. Each BreakLine call consumes one line's bytes from the cursor, and
// the loop stops when none remain. Without a document, only an existing layout's lines are
// dropped.
void BreakParagraphIntoLines(TParagraph& par) {
  TDocument* doc = par.Document;
  if (!doc) {
    if (par.GetLayout()) par.Layout().Lines.clear();
    return;
  }
  TParLayout& layout = par.Layout();
  layout.Lines.clear();
  layout.LineWidth = LineWidthOf(*doc, par);
  TCharFormatAttrs f = DefaultCharFormat;
  // The breaker keeps the size slot in eighths (TakeAttributeTag and SelectLayoutFont read it so),
  // while DefaultCharFormat holds it unconverted.
  f[caSize] = ToEighths(f[caSize]);
  TLineBreaker breaker(par, f);
  const int32_t len = par.Text.GetLength();
  // An empty paragraph gets no lines, but its line width is already set above.
  if (len == 0) return;
  // A guess of one line per 64 bytes of text.
  layout.Lines.reserve(size_t(len / 64 + 1));
  TLineCursor cursor{par.Text.Bytes(), len};
  // Boundaries for the characters of a short paragraph, which is one line, and no more.
  NewLine(par, breaker.GetFormat())->CharX.reserve(size_t(std::min(par.PlainText.GetLength(), 128)) + 1);
  for (;;) {
    layout.Lines.back()->BreakLine(breaker, cursor);
    if (cursor.Remaining <= 0) break;
    NewLine(par, breaker.GetFormat());
  }
  // FinishLayout converts metrics out of eighths and aligns. It must run exactly once on each
  // freshly broken line, here from the last line to the first.
  for (auto it = layout.Lines.rbegin(); it != layout.Lines.rend(); ++it) (*it)->FinishLayout();
}

// Partial re-break after an edit described by change. It returns false, touching nothing, when the
// caller must break the whole paragraph: there is no document, no lines yet, or a different line
// width. Otherwise it re-breaks from one line before the line holding change.Start until a new
// line starts where an old line, shifted by the edit, started in the same format. The old lines
// from there on are kept with their offsets moved. The lines it replaced go into result, which
// returns them to the pool when it is destroyed.
bool RebreakParagraphFrom(TParagraph& par, int32_t from, const TTextChange& change, TRebreakResult& result) {
  TDocument* doc = par.Document;
  const int32_t count = par.GetLineCount();
  const int32_t len = par.Text.GetLength();
  if (!doc || count == 0 || par.LineWidth() != LineWidthOf(*doc, par)) return false;
  // The line before the one the change starts in may take text back.
  int32_t lo = 0, hi = count - 1;
  while (lo < hi) {
    const int32_t m = lo + (hi - lo + 1) / 2;
    // The search finds the last line whose TextOffset is at most change.Start. Example: lines at
    // offsets 0, 40 and 80 with change.Start = 50 give lo = 1, so first = min(from, 0) = 0.
    if (par.GetLine(m)->TextOffset <= change.Start) lo = m; else hi = m - 1;
  }
  const int32_t first = std::clamp(std::min(from, lo - 1), 0, count - 1);
  const int32_t startOffset = par.GetLine(first)->TextOffset;
  // The line chosen as first must start at or before the change and inside the text; otherwise the
  // layout does not match the text and the partial path is refused.
  if (startOffset > change.Start || startOffset >= len) return false;

  std::vector<std::unique_ptr<TParLine>> old;
  old.reserve(size_t(count - first));
  TParLines& lines = par.Layout().Lines;
  // From here the lines from first on are owned by old. old[0]'s start group seeds the breaker,
  // since the new first line starts where it did.
  for (int32_t i = first; i < count; ++i) old.push_back(std::move(lines[size_t(i)]));
  lines.truncate(size_t(first));
  TLineBreaker breaker(par, LineStartLayoutFormat(par, old[0]->StartFormatOffset));
  TLineCursor cursor{par.Text.Bytes() + startOffset, len - startOffset};
  // While met equals old.size(), no old line matched and all of them count as replaced.
  size_t met = old.size();  // the old line the new breaks meet, none yet
  // old[0] starts where the first new line does, so the search for a meeting point begins at
  // old[1].
  size_t j = 1;
  NewLine(par, breaker.GetFormat());
  for (;;) {
    lines.back()->BreakLine(breaker, cursor);
    if (cursor.Remaining <= 0) break;
    // The byte offset in the paragraph at which the next line will start.
    const int32_t at = len - cursor.Remaining;
    while (j < old.size() && old[j]->TextOffset + change.ByteDelta < at) ++j;
    // The first two characters decide the indent, so lines that start there never count as met.
    if (j < old.size()) {
      const TParLine& o = *old[j];
      // An old line counts as met only when its whole text lay after the edit, its shifted start
      // equals this break, and it starts in the breaker's current format. From that line on, the
      // old lines are kept as they are.
      if (o.TextOffset >= change.End && o.TextOffset + change.ByteDelta == at && o.PlainOffset >= 2 &&
          o.PlainOffset + change.CharDelta >= 2 && LineStartLayoutFormat(par, o.StartFormatOffset) == breaker.GetFormat()) {
        met = j;
        break;
      }
    }
    NewLine(par, breaker.GetFormat());
  }
  result.First = first;
  result.NewEnd = par.GetLineCount();
  // Only the new lines get FinishLayout; the kept old lines already carry finished metrics and
  // heights.
  for (int32_t i = result.NewEnd; i-- > first;) par.GetLine(i)->FinishLayout();
  // The kept lines move by the edit's byte and character deltas; their boundaries and heights
  // stay.
  for (size_t k = met; k < old.size(); ++k) {
    old[k]->TextOffset += change.ByteDelta;
    old[k]->PlainOffset += change.CharDelta;
    lines.push_back(std::move(old[k]));
  }
  // What remains in old are the replaced lines, old[0] included; they go to the pool when result
  // is destroyed.
  old.resize(met);
  result.Replaced = std::move(old);
  result.Pool = &doc->LinePool();
  // The new lines appended fresh groups, while the replaced lines' groups stay in the buffer until
  // a compaction drops them.
  CompactLineStarts(par);
  return true;
}

// ---- the line breaker ----

TLineBreaker::TLineBreaker(TParagraph& paragraph, const TCharFormatAttrs& startFormat)
    : Doc_(*paragraph.Document), Par_(paragraph), Format_(startFormat) {
  // The effective stops are prepared once per breaker, for the whole paragraph.
  Stops_ = &Doc_.GetTabManager().PrepareEffectiveStops(paragraph);
  SelectLayoutFont();
}

// Reselects Font_, the letter spacing and the kerning pairs from Format_. Kerning is used only
// when the kerning slot is at least 1 and the size, in whole units from eighths, reaches it.
// Example: kerning slot 12 with size 10 leaves Pairs_ null, so BreakLine may use the fast path.
void TLineBreaker::SelectLayoutFont() {
  const TFormatFont selected = Doc_.SelectFormatFont(Format_, TFormatFontFlags::Kerning | TFormatFontFlags::ScriptSize);
  Font_ = selected.Font ? selected.Font : &FallbackFont;
  const int32_t sp = Slot(Format_[caSpacing]);
  Spacing_ = sp != 0 ? Doc_.TwipsToLayout(ToEighths(sp)) : 0;
  const int32_t k = Slot(Format_[caKerning]);
  Pairs_ = (k >= 1 && FromEighths(Format_[caSize]) >= k) ? selected.Pairs : nullptr;
  FontDirty_ = false;
}

// k counts from the line's first character; positions outside the paragraph's plain text read as
// 0.
uint8_t TLineBreaker::PlainAt(int32_t k) const {
  const int32_t idx = Line_->PlainOffset + k;
  return idx >= 0 && idx < PlainLength_ ? Plain_[idx] : 0;
}

// Moves the cursor past bytes this line took, so the next BreakLine starts after them.
void TLineBreaker::Advance(int32_t n) {
  Cursor_->Text += n;
  Cursor_->Remaining -= n;
}

// Saved_ is cleared at each break opportunity, so this keeps the format and metrics in force at
// the latest break, taken before the first change after it. WrapBack restores them when the line
// is cut back there. An empty line has no break behind it and saves nothing.
void TLineBreaker::SaveState() {
  if (Saved_ || Line_->CharCount == 0) return;
  const TParLine& l = *Line_;
  State_ = {Format_, l.Ascent, l.Descent, l.TextAscent, l.ScriptAbove, l.ScriptBelow};
  Saved_ = true;
}

// The font is reselected because Format_ changes.
void TLineBreaker::RestoreState() {
  TParLine& l = *Line_;
  Format_ = State_.Format;
  l.Ascent = State_.Ascent;
  l.Descent = State_.Descent;
  l.TextAscent = State_.TextAscent;
  l.ScriptAbove = State_.ScriptAbove;
  l.ScriptBelow = State_.ScriptBelow;
  SelectLayoutFont();
}

// AddChar gives an optional hyphen no width. When a line ends on one, its end boundary is widened
// by the font's width for character 45, so the hyphen drawn there has room.
void TLineBreaker::ApplyOptionalHyphenRule() {
  TParLine& l = *Line_;
  if (l.CharCount > 0 && PlainAt(l.CharCount - 1) == scOptionalHyphen) l.ShiftCharX(l.CharCount, Font_->Widths[45]);
}

// Only for bullet paragraphs. Boundary 0 moves right by the largest of 270 twips, the symbol
// font's width for character 183 and the negated first indent when that indent is negative.
// BulletDone_ records that the shift was made. The layout font is selected again after the symbol
// font was chosen.
void TLineBreaker::ApplyBulletRuleAtStart() {
  TParLine& l = *Line_;
  if (Slot(Par_.Format[paBullet]) == 0) return;
  BulletDone_ = true;
  int32_t indent = Doc_.TwipsToLayout(ToEighths(270));
  if (FontManager && FontManager->SymbolFont >= 0) {
    TCharFormatAttrs sym = Format_;
    sym[caFont] = FontManager->SymbolFont;
    const TFormatFont symbol = Doc_.SelectFormatFont(sym, TFormatFontFlags::None);
    if (symbol.Font) indent = std::max(indent, symbol.Font->Widths[183]);
  }
  const int32_t first = Slot(Par_.Format[paFirstIndent]);
  if (first < 0) indent = std::max(indent, Doc_.TwipsToLayout(ToEighths(-first)));
  l.ShiftCharX(0, indent);
  SelectLayoutFont();
}

// Looks after the pending tab for the character that ends a number: a '.', ',' or the separator
// next to a digit, or a separator-class byte right after a digit. That character is moved onto the
// stop. Example: X0 = 100, Distance = 500 and a '.' at raw x 180 give 500 - 80 = 420. Without such
// a character the text is right-aligned like a right tab.
int32_t TLineBreaker::DecimalTabAmount() const {
  const TParLine& l = *Line_;
  const char separator = DocumentEnvironment().DecimalSeparator;
  for (int32_t k = Tab_.Index + 1; k < l.CharCount; ++k) {
    const uint8_t c = PlainAt(k);
    const bool digitBefore = k - 1 > Tab_.Index && IsDigitChar(PlainAt(k - 1));
    const bool digitAfter = k + 1 < l.CharCount && IsDigitChar(PlainAt(k + 1));
    const bool mark = c == '.' || c == ',' || c == uint8_t(separator);
    if ((mark && (digitBefore || digitAfter)) || (IsDecimalSeparatorChar(c, separator) && digitBefore))
      return Tab_.Distance - (l.GetRawCharX(k) - Tab_.X0);
  }
  const int32_t w = EndX() - Tab_.X0;
  return w < Tab_.Distance ? Tab_.Distance - w : 0;
}

// A tab that a wrapped line ends on moves nothing; before a paragraph end or a break nothing
// follows it (W = 0), so it reaches its stop and its leader runs up to it.
void TLineBreaker::FinishTab(TTabEnd end) {
  if (!Tab_.Active) return;
  Tab_.Active = false;
  TParLine& l = *Line_;
  // A pending tab that is the line's last character while the line goes on has nothing after it to
  // align.
  if (end == TTabEnd::LineGoesOn && Tab_.Index >= l.CharCount - 1) return;
  const int32_t w = EndX() - Tab_.X0;
  const int32_t d = Tab_.Distance;
  int32_t a = 0;
  switch (Tab_.Kind) {
    // A centre tab centres the text after it on the stop. Example: d = 400 and w = 200 give a =
    // 300, so the text spans 300 to 500 around 400.
    case tabCenter: a = w < 2 * d ? (2 * d - w) / 2 : 0; break;
    case tabRight: a = w < d ? d - w : 0; break;
    case tabDecimal: a = DecimalTabAmount(); break;
    default: break;  // no stop: the text goes on where the tab stands
  }
  // The shift starts at the tab's own end boundary, so the tab itself widens and everything after
  // it moves. A negative amount from the decimal rule moves nothing.
  if (a > 0)
    for (int32_t k = Tab_.Index + 1; k <= l.CharCount; ++k) l.ShiftCharX(k, a);
}

// Back to the last break opportunity: what follows it goes to the next line.
void TLineBreaker::WrapBack() {
  // The cursor moves only past the bytes up to the break, so the cut-off characters are read again
  // for the next line.
  TParLine& l = *Line_;
  l.CharCount = BreakAt_;
  l.CharX.resize(size_t(BreakAt_) + 1);
  l.TextLength = BreakTextLength_;
  Advance(BreakTextLength_);
  if (Saved_) RestoreState();
  if (Tab_.Active && Tab_.Index >= l.CharCount) Tab_.Active = false;  // the tab went to the next line
  ApplyOptionalHyphenRule();
}

// Adds one character or refuses it. Past the line width, a space may still hang twice and a tab
// once while nothing else has hung. Otherwise the line ends before this character when it is a
// space or tab, something already hung, a forced break is running, or the line has characters but
// no break point. With a break point the line wraps back to it. A character that fits on no empty
// line is forced in. Example: width 1000, x = 990 and a space of 40 give Overflow_ = 1, and the
// space is kept.
inline bool TLineBreaker::AddChar(uint8_t c, int32_t width, int32_t chAscent, int32_t chTextAscent, int32_t chDescent,
                           int32_t kern, int32_t bytes) {
  TParLine& l = *Line_;
  const int32_t x = EndX();
  if (int64_t(LineWidth_) < int64_t(width) + x + kern) {
    const bool space = c == ' ', tab = c == scTab;
    if ((space && Overflow_ < 2) || (tab && Overflow_ == 0)) {
      ++Overflow_;
    } else if (space || tab || Overflow_ > 0 || Forced_ || (l.CharCount > 0 && BreakAt_ < 0)) {
      l.TextLength = I_;
      Advance(I_);
      return false;
    } else if (BreakAt_ >= 0) {
      WrapBack();
      return false;
    } else {
      Forced_ = true;
    }
  }
  // Kerning moves the current end boundary, the start of this character, before its own boundary
  // is added.
  if (kern != 0) l.ShiftCharX(l.CharCount, kern);
  const int32_t w = (width < 0 || c == scOptionalHyphen) ? 0 : width;
  l.AppendCharX(EndX() + w, Font_->Metrics.Italic);
  // The first character replaces the metrics StartLine took from the font; later ones can only
  // raise them. An object passes its height as chAscent.
  if (l.CharCount == 0) {
    l.Ascent = chAscent;
    l.TextAscent = chTextAscent;
    l.Descent = chDescent;
  } else {
    l.Ascent = std::max(l.Ascent, chAscent);
    l.TextAscent = std::max(l.TextAscent, chTextAscent);
    l.Descent = std::max(l.Descent, chDescent);
  }
  ++l.CharCount;
  I_ += bytes;
  // After a break-opportunity character, the line may later be cut at this point.
  if (IsLineBreakAfterChar(c)) {
    BreakAt_ = l.CharCount;
    Saved_ = false;
    BreakTextLength_ = I_;
  }
  return true;
}

// Fast path for runs of plain characters without kerning. It applies the same fit test and widths
// as AddChar. It stops at a tag's zero byte, at the first character that does not fit (left to
// AddChar for hanging and wrap-back), or at the end. It returns false when it took nothing.
bool TLineBreaker::TakeFittingChars(const uint8_t* p) {
  TParLine& l = *Line_;
  const TSharedFont& f = *Font_;
  int32_t x = EndX();
  // Boundaries from 0 up to the line width need no sign in their encoding; lines that start left
  // of the margin go the general way.
  if (x < 0 || LineWidth_ >= 0x40000000) return false;
  // The flag bits of the encoding, ORed onto each non-negative x below.
  const uint32_t flag = EncodeCharX(0, f.Metrics.Italic);
  const int32_t* widths = f.Widths;
  const int32_t spacing = Spacing_, limit = LineWidth_, end = Remaining_;
  TBoundaryArray& charX = l.CharX;
  // Filled on the stack and appended in blocks: the loop then keeps everything in registers.
  constexpr int32_t Block = 256;
  uint32_t block[Block];
  int32_t n = 0, i = I_, count = l.CharCount;
  int32_t breakAt = -1, breakLength = 0;
  while (i < end) {
    const uint8_t c = p[i];
    if (c == 0) break;
    const int32_t width = widths[c] + spacing;
    if (int64_t(limit) < int64_t(width) + x) break;
    if (width > 0 && c != scOptionalHyphen) x += width;
    block[n++] = uint32_t(x) | flag;
    ++i;
    if (IsLineBreakAfterChar(c)) {
      breakAt = count + n;
      breakLength = i;
    }
    if (n == Block) {
      charX.append(block, block + n);
      count += n;
      n = 0;
    }
  }
  charX.append(block, block + n);
  count += n;
  // Nothing fitted. Appending zero entries above changed nothing.
  if (i == I_) return false;
  if (l.CharCount == 0) {
    l.Ascent = l.TextAscent = f.Ascent;
    l.Descent = f.Descent;
  } else {
    l.Ascent = std::max(l.Ascent, f.Ascent);
    l.TextAscent = std::max(l.TextAscent, f.Ascent);
    l.Descent = std::max(l.Descent, f.Descent);
  }
  l.CharCount = count;
  I_ = i;
  if (breakAt >= 0) {
    BreakAt_ = breakAt;
    Saved_ = false;
    BreakTextLength_ = breakLength;
  }
  return true;
}

// Saves state first so a wrap-back restores the format in force at the break. Offsets raise the
// line's script extents above or below, clamped to int16. A size goes in as eighths. Colour and
// language need no new font; the other kinds do.
void TLineBreaker::TakeAttributeTag(uint8_t kind, int32_t value) {
  SaveState();
  TParLine& l = *Line_;
  switch (kind) {
    case tagSize: Format_[caSize] = ToEighths(value); FontDirty_ = true; break;
    case tagColor: Format_[caColor] = value; break;
    case tagOffset:
      Format_[caOffset] = value;
      if (value > l.ScriptAbove) l.ScriptAbove = int16_t(std::clamp(value, -32768, 32767));
      else if (-int64_t(value) > l.ScriptBelow) l.ScriptBelow = int16_t(std::clamp(-int64_t(value), int64_t(0), int64_t(32767)));
      break;
    case tagLanguage: break;
    default: Format_[kind] = value; FontDirty_ = true; break;
  }
  I_ += FormatTagSize;
}

// The paragraph end and the two breaks: appended without a width test.
void TLineBreaker::TakeMark(uint8_t s) {
  TParLine& l = *Line_;
  FinishTab(TTabEnd::AtMark);
  SelectIfDirty();
  const TSharedFont& f = *Font_;
  if (s == scParagraphEnd) {
    // The paragraph mark's width is the font's width for character 182. It does not end the line
    // here; BreakLine keeps reading.
    l.AppendCharX(EndX() + f.Widths[182], f.Metrics.Italic);
  } else {
    ApplyOptionalHyphenRule();
    int32_t w = s == scLineBreak ? 88 : 120;
    const int32_t align = Slot(Par_.Format[paAlignment]);
    // For alignment 0 or 3 (Align does nothing for 0 and justifies for 3), a page break fills the
    // rest of the line, at least 120.
    if (s == scPageBreak && (align == 0 || align == 3)) w = std::max(120, LineWidth_ - EndX());
    l.AppendCharX(EndX() + w, f.Metrics.Italic);
  }
  if (l.CharCount == 0) {
    l.Ascent = l.TextAscent = f.Ascent;
    l.Descent = f.Descent;
  }
  ++l.CharCount;
  I_ += FormatTagSize;
  // A line or page break ends the line: the line takes the bytes so far and the cursor moves past
  // them.
  if (s != scParagraphEnd) {
    l.TextLength = I_;
    Advance(I_);
  }
}

// Closes any earlier pending tab, then looks up the next stop after the current x in twips.
// inclusive is false at the line's start and right after another tab. A left tab gets the distance
// to its stop as its width. The other kinds get no width and become pending, aligned later by
// FinishTab.
bool TLineBreaker::TakeTab() {
  TParLine& l = *Line_;
  FinishTab(TTabEnd::LineGoesOn);
  SelectIfDirty();
  const TSharedFont& f = *Font_;
  const int32_t x = EndX();
  const int32_t twips = FromEighths(Doc_.LayoutToTwips(x + 1));
  const bool inclusive = l.CharCount > 0 && PlainAt(l.CharCount - 1) != scTab;
  const TTabStop stop = (Stops_ ? Stops_ : &NoStops)->FindNextStop(twips, inclusive);
  const uint8_t kind = TabStopKind(stop), leader = TabStopLeader(stop);
  // Written for painting; a tab that goes to the next line keeps what that line wrote.
  uint8_t& aux = Bytes_[I_ + 2];
  const uint8_t oldAux = aux;
  aux = uint8_t(kind + 16 * leader);
  const int32_t d = Doc_.TwipsToLayout(ToEighths(TabStopPosition(stop))) - x;
  int32_t width = 0;
  if (kind == tabLeft)
    width = d;
  else
    Tab_ = {true, kind, l.CharCount, x, d};
  const int32_t at = I_;
  if (AddChar(scTab, width, f.Ascent, f.Ascent, f.Descent, 0, FormatTagSize)) return true;
  // When the tab was not taken into this line, its byte returns to what it was, so the next line
  // writes it.
  if (l.TextLength <= at) aux = oldAux;
  return false;
}

// The no-break characters and the dashes take their widths from the font's space, hyphen and
// characters 151 and 150; other special characters have no width. All of them go through AddChar's
// fit test.
bool TLineBreaker::TakeSpecialChar(uint8_t s) {
  SelectIfDirty();
  const TSharedFont& f = *Font_;
  int32_t w = 0;
  switch (s) {
    case scNoBreakSpace: w = f.Widths[32] + Spacing_; break;
    case scNoBreakHyphen: w = f.Widths[45] + Spacing_; break;
    case scEmDash: w = f.Widths[151] + Spacing_; break;
    case scEnDash: w = f.Widths[150] + Spacing_; break;
    default: break;
  }
  return AddChar(s, w, f.Ascent, f.Ascent, f.Descent, 0, FormatTagSize);
}

// The object's width and height come from the environment's LayoutObjectSize, scaled. With no
// callback, or when it fails, the object takes no room.
bool TLineBreaker::TakeObject(int32_t objectId) {
  SelectIfDirty();
  SaveState();
  ApplyBulletRule();
  const TSharedFont& f = *Font_;
  TLayoutObjectSize size;
  int32_t w = 0, h = 0;
  const auto& objectSize = DocumentEnvironment().LayoutObjectSize;
  if (objectSize && objectSize(Doc_, objectId, size)) {
    w = Doc_.ScaledTwipsToLayout(ToEighths(size.Width), size.ScaleX);
    h = Doc_.ScaledTwipsToLayout(ToEighths(size.Height), size.ScaleY);
  }
  return AddChar(scOleObject, w, h, f.Ascent, f.Descent, 0, FormatTagSize);
}

// Resets the per-line state, but Format_ and the font carry over from the line before, which is
// why most lines start in the format their predecessor ended in. The first boundary is the indent,
// and the metrics start from the current font.
void TLineBreaker::StartLine(TParLine& line, TLineCursor& cursor) {
  Line_ = &line;
  Cursor_ = &cursor;
  Bytes_ = cursor.Text;
  Remaining_ = cursor.Remaining;
  LineWidth_ = Par_.LineWidth();
  Plain_ = Par_.PlainText.Bytes();
  PlainLength_ = Par_.PlainText.GetLength();
  I_ = 0;
  BreakAt_ = -1;
  BreakTextLength_ = 0;
  Overflow_ = 0;
  Forced_ = false;
  Saved_ = false;
  BulletDone_ = false;
  Tab_ = {};
  SelectIfDirty();
  line.CharCount = 0;
  line.TextLength = 0;
  line.CharX.clear();
  line.AppendCharX(line.GetIndent(), Font_->Metrics.Italic);
  line.Ascent = line.TextAscent = Font_->Ascent;
  line.Descent = Font_->Descent;
  const int32_t offset = Slot(Format_[caOffset]);
  line.ScriptAbove = int16_t(offset >= 0 ? offset : 0);
  line.ScriptBelow = int16_t(offset >= 0 ? 0 : -offset);
}

// A nonzero byte is a character; a zero byte starts a FormatTagSize-byte tag. With kerning pairs
// every character goes through AddChar, since the fast path does not kern. A refused character
// ends the line, as does a line or page break.
void TLineBreaker::BreakLine(TParLine& line, TLineCursor& cursor) {
  StartLine(line, cursor);
  const uint8_t* p = Bytes_;
  // A character that does not fit ends the line; a tab still pending then moves nothing when
  // the line ends on it.
  while (I_ < Remaining_) {
    const uint8_t c = p[I_];
    if (c != 0) {
      ApplyBulletRule();
      SelectIfDirty();
      // Most text is runs of plain characters in one font: they go in at once.
      if (!Pairs_ && TakeFittingChars(p)) continue;
      const int32_t k = (line.CharCount >= 1 && Pairs_) ? GetKernAmount(Pairs_, PlainAt(line.CharCount - 1), c) : 0;
      const TSharedFont& f = *Font_;
      if (!AddChar(c, f.Widths[c] + Spacing_, f.Ascent, f.Ascent, f.Descent, k, 1)) return FinishTab(TTabEnd::LineGoesOn);
      continue;
    }
    if (I_ + FormatTagSize > Remaining_) break;  // a tag cut short ends the text
    const TFormatTag tag = TFormatTag::Read(p + I_);
    if (tag.Kind <= tagLanguage) {
      TakeAttributeTag(tag.Kind, tag.Value);
      continue;
    }
    if (tag.Kind == tagSpecialChar) {
      // The special character's code is in the tag value's low byte.
      const uint8_t s = uint8_t(tag.Value & 0xFF);
      ApplyBulletRule();
      switch (s) {
        case scParagraphEnd: TakeMark(s); continue;
        case scLineBreak:
        case scPageBreak: TakeMark(s); return;
        case scTab:
          if (!TakeTab()) return FinishTab(TTabEnd::LineGoesOn);
          continue;
        default:
          if (!TakeSpecialChar(s)) return FinishTab(TTabEnd::LineGoesOn);
          continue;
      }
    }
    if (tag.Kind == tagPicture || tag.Kind == tagOleObject) {
      if (!TakeObject(tag.Value)) return FinishTab(TTabEnd::LineGoesOn);
      continue;
    }
    I_ += FormatTagSize;  // a kind that does not occur
  }
  FinishTab(TTabEnd::LineGoesOn);
  ApplyOptionalHyphenRule();
  // Reached when all bytes fitted: the line takes everything the cursor had left.
  line.TextLength = Remaining_;
  Advance(Remaining_);
}

// A destroyed line first removes itself from its page's line list.
TParLine::~TParLine() { Unplace(); }

// ---- the boundary array ----

TBoundaryArray::TBoundaryArray(TBoundaryArray&& other) noexcept : Size_(other.Size_), Capacity_(other.Capacity_) {
  std::memcpy(Inline_, other.Inline_, sizeof Inline_);  // the block's address or the boundaries themselves
  // The source is left empty and inline, so its destructor frees nothing.
  other.Size_ = 0;
  other.Capacity_ = InlineCount;
}

TBoundaryArray& TBoundaryArray::operator=(TBoundaryArray&& other) noexcept {
  if (this != &other) {
    // A heap block of this array is freed before the other's contents are taken over.
    if (Capacity_ > InlineCount) std::free(Heap_);
    std::memcpy(Inline_, other.Inline_, sizeof Inline_);
    Size_ = std::exchange(other.Size_, 0);
    Capacity_ = std::exchange(other.Capacity_, InlineCount);
  }
  return *this;
}

// Moves the boundaries to a new heap block of the given capacity and frees the previous block only
// when it was on the heap, not inline.
void TBoundaryArray::Grow(size_t capacity) {
  auto* block = static_cast<uint32_t*>(std::malloc(capacity * sizeof(uint32_t)));
  if (!block) OutOfMemoryError();
  if (Size_) std::memcpy(block, data(), Size_ * sizeof(uint32_t));
  if (Capacity_ > InlineCount) std::free(Heap_);
  Heap_ = block;
  Capacity_ = static_cast<uint32_t>(capacity);
}

void TBoundaryArray::append(const uint32_t* first, const uint32_t* last) {
  const auto n = static_cast<size_t>(last - first);
  // Capacity at least doubles. Example: a full capacity of 16 plus 3 new entries grows to 32.
  if (Size_ + n > Capacity_) Grow(std::max(Size_ + n, size_t(Capacity_) * 2));
  if (n) std::memcpy(data() + Size_, first, n * sizeof(uint32_t));
  Size_ += static_cast<uint32_t>(n);
}

void TBoundaryArray::resize(size_t n) {
  reserve(n);
  // New entries are zero.
  if (n > Size_) std::memset(data() + Size_, 0, (n - Size_) * sizeof(uint32_t));
  Size_ = static_cast<uint32_t>(n);
}

// The page slot becomes null instead of being erased, so the other lines keep their indices on the
// page; readers such as GetPaintHeight check for null.
void TParLine::Unplace() {
  if (!Page) return;
  for (TParLine*& l : Page->Lines)
    if (l == this) l = nullptr;
  Page = nullptr;
}

void TParLine::BreakLine(TLineBreaker& breaker, TLineCursor& cursor) { breaker.BreakLine(*this, cursor); }

// Raw boundaries are in eighths with the top bit as a flag; GetCharX returns them converted back
// from eighths.
int32_t TParLine::GetCharX(int32_t i) const { return FromEighths(DecodeCharX(CharX[i])); }
int32_t TParLine::GetRawCharX(int32_t i) const { return DecodeCharX(CharX[i]); }
// The flag of entry i is kept when its position changes.
void TParLine::SetRawCharX(int32_t i, int32_t x) { CharX[i] = EncodeCharX(x, GetCharFlag(i)); }
void TParLine::ShiftCharX(int32_t i, int32_t delta) { SetRawCharX(i, DecodeCharX(CharX[i]) + delta); }
void TParLine::SetCharFlag(int32_t i, bool flag) {
  CharX[i] = flag ? CharX[i] | 0x80000000u : CharX[i] & 0x7FFFFFFFu;
}

// The first indent applies to the paragraph's first line, and also to the line at plain offset 1
// when the paragraph opens with a page break, since that break ends a line of its own.
int32_t TParLine::GetIndent() const {
  const TParFormatAttrs& f = Paragraph->Format;
  int32_t i = Slot(f[paLeftIndent]);
  const uint8_t* plain = Paragraph->PlainText.Bytes();
  if (PlainOffset == 0 || (PlainOffset == 1 && Paragraph->PlainText.GetLength() > 0 && plain[0] == scPageBreak))
    i += Slot(f[paFirstIndent]);
  return Paragraph->Document->TwipsToLayout(ToEighths(i));
}

// A line is the paragraph's last when its final character is the paragraph mark.
bool TParLine::IsLastLine() const {
  return CharCount > 0 && PlainOffset + CharCount - 1 < Paragraph->PlainText.GetLength() &&
         Paragraph->PlainText[PlainOffset + CharCount - 1] == scParagraphEnd;
}

// Free space f is measured before a closing mark and up to two trailing spaces, the spaces that
// may hang. Centre (1) and right (2) shift every boundary, start included. Justify (3) skips last
// lines, lines ending in a break, and full lines. It widens only the spaces after leading spaces
// and after the line's last tab.
void TParLine::Align() {
  if (CharCount <= 0) return;
  const uint8_t* plain = Paragraph->PlainText.Bytes() + PlainOffset;
  int32_t r = CharCount;
  const uint8_t last = plain[CharCount - 1];
  if (last == scParagraphEnd || last == scLineBreak || last == scPageBreak) --r;
  for (int n = 0; n < 2 && r > 0 && plain[r - 1] == ' '; ++n) --r;
  const int32_t f = std::max(0, Paragraph->LineWidth() - GetRawCharX(r));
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
          // Each boundary gets the rounded share for the spaces before it, so the last space gets
          // exactly f. Example: f = 30 and s = 4 give 8, 15, 22 and 30 under the default rounding,
          // which goes to even on halves.
          e = int32_t(std::nearbyint(double(f) / s * n));
        }
        ShiftCharX(h, e);
      }
      // The last boundary is reset so the final character keeps its width.
      SetRawCharX(CharCount, GetRawCharX(CharCount - 1) + lastWidth);
      break;
    }
    default: break;
  }
}

// Must run once after each break, since it converts Ascent, Descent and TextAscent out of eighths.
// Boundary 0 takes boundary 1's flag. Height comes from the paragraph's line spacing, then grows
// by the script extents (twenty times their sum, in twips) when spacing is a multiple or positive.
// It also takes space before on the first line and space after on the last.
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

// Whether the line's text before Pos holds its first word, a space and the start of a second
// word. Breaking the line above reads this line's text only until its first word overflows, so a
// change past that point cannot let the line above take more.
static bool ChangeIsPastFirstWord(const TParagraph& par, int32_t lineStart, int32_t pos) {
  const uint8_t* plain = par.PlainText.Bytes();
  const int32_t end = std::min(pos, par.PlainText.GetLength());
  int32_t i = lineStart;
  while (i < end && plain[i] == ' ') ++i;
  while (i < end && plain[i] != ' ') ++i;
  while (i < end && plain[i] == ' ') ++i;
  // Example: line text "ab cd" starting at 0: pos 4 gives true, pos 3 gives false.
  return i < end;
}

// Typing fast path: re-breaks only this line and keeps it if nothing else moves. It fails when the
// previous line could now take text, the break point or height changes, or, for the last line, not
// all of its text fits. On failure the line's boundaries and metrics are restored as they were,
// and false is returned.
bool TParLine::RebreakInPlace(int32_t changedPos) {
  TParagraph& par = *Paragraph;
  TDocument* doc = par.Document;
  const int32_t len = par.Text.GetLength();
  if (!doc || TextOffset < 0 || TextLength <= 0 || TextOffset + TextLength > len) return false;
  const int32_t index = GetIndex();
  if (index < 0) return false;
  const TParLine* next = index + 1 < par.GetLineCount() ? par.GetLine(index + 1) : nullptr;
  // The next line's bytes are clamped to the text's end.
  const int32_t nextLength = next ? std::min(next->TextLength, len - TextOffset - TextLength) : 0;
  auto startFormat = [&](const TParLine& l) { return LineStartLayoutFormat(par, l.StartFormatOffset); };
  par.Layout().LineWidth = LineWidthOf(*doc, par);
  // The line above must not be able to take the start of this one (a typed space in its first word).
  if (index > 0 && !ChangeIsPastFirstWord(par, PlainOffset, changedPos)) {
    const TParLine& prev = *par.GetLine(index - 1);
    if (!prev.EndsWithBreak()) {
      // A scratch line stands in for the line above, given both lines' text, so the real line
      // above is not changed.
      TLineBreaker above(par, startFormat(prev));
      TParLine scratch(&par);
      scratch.TextOffset = prev.TextOffset;
      scratch.PlainOffset = prev.PlainOffset;
      TLineCursor c{par.Text.Bytes() + prev.TextOffset, std::min(prev.TextLength + TextLength, len - prev.TextOffset)};
      scratch.BreakLine(above, c);
      if (scratch.TextLength != prev.TextLength) return false;
    }
  }
  TLineBreaker breaker(par, startFormat(*this));
  // The boundaries as they were go to a buffer kept between calls: typing must not allocate.
  static thread_local std::vector<uint32_t> oldCharX;
  oldCharX.assign(CharX.begin(), CharX.end());
  struct {
    int32_t TextAscent, Ascent, Descent, TextLength, Height, CharCount;
    int16_t ScriptAbove, ScriptBelow;
  } old{TextAscent, Ascent, Descent, TextLength, Height, CharCount, ScriptAbove, ScriptBelow};
  // Breaking with the next line's bytes in reach shows whether text would now join from below.
  TLineCursor c{par.Text.Bytes() + TextOffset, TextLength + nextLength};
  BreakLine(breaker, c);
  // With no next line, c.Remaining is 0 only when the whole rest of the text fitted on this line.
  if (CharCount > 0 && TextLength == old.TextLength && (next != nullptr || c.Remaining == 0)) {
    FinishLayout();
    // A line of another height moves every line below it: that takes the paragraph's re-layout.
    if (Height == old.Height) return true;
  }
  CharX.assign(oldCharX.begin(), oldCharX.end());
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

// Lines are ordered by plain offset, then byte offset, so a binary search usually finds this line.
// The linear pass covers lines with equal keys; -1 means the line is not in its paragraph.
int32_t TParLine::GetIndex() const {
  const auto& lines = Paragraph->Lines();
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

// Only a paragraph's first line has space before.
int32_t TParLine::GetSpaceBefore() const {
  return PlainOffset == 0 ? Paragraph->Document->TwipsToLayout(Slot(Paragraph->Format[paSpaceBefore])) : 0;
}

// Unlike Height, this ignores line spacing and space after.
int32_t TParLine::GetFullHeight() const {
  return Paragraph->Document->TwipsToLayout(20 * (ScriptAbove + ScriptBelow)) + GetSpaceBefore() + Ascent + Descent;
}

// The zoomed height stretches to reach the next line's top on the same page when that slot holds a
// line; it is at least 1.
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

// Returns the index of the boundary nearest x, ties going to the later one. Example: boundaries 0,
// 10, 20 and x = 15 give 2. Past every boundary it gives CharCount, except on the last line, where
// the caret stays before the paragraph mark.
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

// Character range covered by a block selection, in zoomed x relative to the left margin, with
// boundaries zoomed by ZoomY. A limit moves past character k when it lies beyond the character's
// end or past its middle. The last line's paragraph mark is never included. Example: boundaries 0,
// 10, 20 and lo = 14 give first = 1.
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

// Each advance is a boundary difference times factor over 800, cut to an integer. Whenever the
// summed remainders reach one whole unit, the character among the last eight with the largest
// remainder (the smallest when negative) gets the unit, so the sum of advances keeps close to the
// scaled total. charX needs count + 1 entries. Example: factor 100 and two differences of 12 give
// 1 and 2.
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
    head = (head + 1) & (Window - 1);
    if (filled < Window) ++filled;
    sum += r;
    while (sum >= 800 || sum <= -800) {
      const bool up = sum >= 800;
      // Newest first, so ties go to the newest; the window is a power of two, so & wraps it.
      static_assert((Window & (Window - 1)) == 0);
      int best = (head - 1) & (Window - 1);
      if (up) {
        for (int k = 1; k < filled; ++k)
          if (const int slot = (head - 1 - k) & (Window - 1); rem[slot] > rem[best]) best = slot;
      } else {
        for (int k = 1; k < filled; ++k)
          if (const int slot = (head - 1 - k) & (Window - 1); rem[slot] < rem[best]) best = slot;
      }
      advances[idx[best]] += up ? 1 : -1;
      rem[best] -= up ? 800 : -800;
      sum -= up ? 800 : -800;
    }
  }
}
