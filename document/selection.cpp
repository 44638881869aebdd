// The selection and the text around positions: SetSelection with its incremental current
// formats, repainting what changed, word, address and sentence boundaries, the format at a
// position and the insertion formats, and the statistics.
#include "document/selection.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>
#include <vector>

#include "foundation/char_tables.h"
#include "foundation/dialog_services.h"
#include "foundation/font_manager.h"
#include "foundation/messages.h"
#include "foundation/options.h"
#include "foundation/text_utils.h"
#include "document/doc_objects.h"
#include "document/document.h"
#include "document/engine_internal.h"
#include "document/formats.h"
#include "document/pages.h"
#include "document/pagination.h"
#include "document/par_line.h"
#include "document/paragraph.h"
#include "document/tags.h"
#include "document/view.h"

// A single function-local environment is shared by every document. Each of its hooks may be unset,
// and every use below checks a hook before calling it.
TSelectionEnvironment& SelectionEnvironment() {
  static TSelectionEnvironment env;
  return env;
}

namespace selchars {
namespace {

// Each pair is an inclusive range of byte values that is set to 1. Being constexpr, the tables
// below are complete at compile time, as constinit requires.
constexpr TCharTable MakeTable(std::initializer_list<std::pair<int, int>> ranges) {
  TCharTable t{};
  for (const auto& r : ranges)
    for (int c = r.first; c <= r.second; ++c) t[size_t(c)] = 1;
  return t;
}

}  // namespace

constinit const TCharTable UrlChars = MakeTable({{0x23, 0x23}, {0x25, 0x29}, {0x2D, 0x3A}, {0x3D, 0x3D}, {0x3F, 0x5A},
                                                 {0x5C, 0x5C}, {0x5F, 0x5F}, {0x61, 0x7A}, {0x7E, 0x7E}, {0x80, 0xFF}});
constinit const TCharTable UrlPunctChars = MakeTable({{0x23, 0x23}, {0x25, 0x26}, {0x28, 0x29}, {0x2D, 0x2E},
                                                      {0x3A, 0x3A}, {0x3D, 0x3D}, {0x3F, 0x40}});
// CountPart counts a character toward the character statistics only where this table has it.
constinit const TCharTable CountedTextChars = MakeTable({{8, 11}, {0x20, 0xFF}});

}  // namespace selchars

namespace {

using chartables::BlankChars;
using chartables::BreakChars;
using chartables::SentenceEndChars;
using chartables::WordDelimiterChars;
using chartables::WordDelimiterCharsNoSpace;

// Plain length, in which the code treats the last plain character as the paragraph mark: several
// functions below use ParLength - 1 as the mark.
inline int32_t ParLength(const TParagraph& p) { return p.PlainText.GetLength(); }
inline bool IsSeparator(uint8_t c) { return WordDelimiterChars[c] != 0; }

// Fonts of one name under several charsets share a font number and count as one font.
bool SameSlotValue(int slot, int32_t a, int32_t b) {
  if (a == b) return true;
  // Without a font manager, for an unset value, or for an index outside the font list, only exact
  // equality counts as the same.
  if (slot != caFont || a == ValueNotSet || b == ValueNotSet || !FontManager) return false;
  const int32_t n = FontManager->GetFontCount();
  if (a < 0 || b < 0 || a >= n || b >= n) return false;
  return FontManager->GetFont(a).FontNumber == FontManager->GetFont(b).FontNumber;
}

inline int32_t ReadTagValue(const uint8_t* p) { return TFormatTag::Read(p).Value; }

// One pass over a paragraph's encoded text up to character B: OnStart gets the format of
// character A (once), OnChange(char, slot, value) every slot that takes a new value at a character
// in (A, B]. Tags between two characters count only with the value they leave, and tags after
// the last character count not at all, so unnormalised text gives what its normalised form would.
// OnChange returns false to stop the walk.
template <class FStart, class FChange>
void WalkFormats(const TParagraph& p, int32_t a, int32_t b, FStart onStart, FChange onChange) {
  // An empty paragraph reports the default format and no changes.
  const int32_t chars = ParLength(p);
  if (chars <= 0) {
    onStart(DefaultCharFormat);
    return;
  }
  // A and B are clamped into the paragraph's characters, with B never before A, so a B of
  // INT32_MAX walks to the last character, the mark included.
  a = std::clamp(a, 0, chars - 1);
  b = std::clamp(b, a, chars - 1);
  const uint8_t* t = p.Text.Bytes();
  const int32_t len = p.Text.GetLength();
  TCharFormatAttrs cur = DefaultCharFormat, next = cur;
  // The tag's kind is used directly as the slot index and as the bit number in Pending. Pending
  // collects the slots whose tags came since the last character.
  uint32_t pending = 0;
  int32_t c = 0;
  bool started = false, stop = false;
  // Characters C .. C + Count - 1 come; the first of them takes the pending tags.
  auto arrive = [&](int32_t count) {
    if (pending) {
      if (c > a) {
        for (int s = 0; s < CharAttrCount && !stop; ++s)
          if ((pending >> s & 1) && next[s] != cur[s] && !onChange(c, s, next[s])) stop = true;
      }
      cur = next;
      pending = 0;
    }
    if (!started && a < c + count) {
      onStart(cur);
      started = true;
    }
    c += count;
  };
  int32_t off = 0;
  // The walk ends once C passes B, so tags after character B stay pending and are never reported.
  while (off < len && c <= b && !stop) {
    if (t[off] == 0) {
      // A tag cut short by the end of the text ends the walk.
      if (off + FormatTagSize > len) break;
      const uint8_t kind = t[off + 1];
      if (IsAttributeTagKind(kind)) {
        next[kind] = ReadTagValue(t + off);
        pending |= 1u << kind;
      } else if (IsCharacterTagKind(kind)) {
        arrive(1);
      }
      off += FormatTagSize;
    } else {
      // A run is looked at only up to character B: the walk ends there.
      const int32_t end = RunEnd(t, off, int32_t(std::min<int64_t>(len, int64_t(off) + (b - c) + 1)));
      arrive(end - off);
      off = end;
    }
  }
  // If the walk ran out of text before reaching A, OnStart still gets the format reached, exactly
  // once.
  if (!started) onStart(cur);
}

// The format of character K of P.
TCharFormatAttrs FormatOfChar(const TParagraph& p, int32_t k) {
  TCharFormatAttrs f = DefaultCharFormat;
  // Because A equals B, no character after A is ever reached, so the change callback is never
  // called.
  WalkFormats(p, k, k, [&](const TCharFormatAttrs& s) { f = s; }, [](int32_t, int, int32_t) { return true; });
  return f;
}

// The language of each character, made on the first question for a character outside ASCII
// (whose letters do not depend on the language).
class TCharLanguages {
 public:
  explicit TCharLanguages(const TParagraph& p) : P_(p) {}
  // Built on the first At call. Changes_ is in ascending character order because WalkFormats
  // reports in that order. Example: with changes {0, L1} and {5, L2}, At(4) gives L1 and At(5)
  // gives L2.
  int32_t At(int32_t k) {
    if (!Built_) Build();
    auto it = std::upper_bound(Changes_.begin(), Changes_.end(), k,
                               [](int32_t v, const std::pair<int32_t, int32_t>& e) { return v < e.first; });
    // Build always records an entry at character 0, so the default is returned only for a negative
    // K.
    return it == Changes_.begin() ? DefaultCharFormat[caLanguage] : std::prev(it)->second;
  }

 private:
  void Build() {
    Built_ = true;
    // B of INT32_MAX walks the whole paragraph.
    WalkFormats(
        P_, 0, INT32_MAX, [&](const TCharFormatAttrs& f) { Changes_.push_back({0, f[caLanguage]}); },
        [&](int32_t c, int s, int32_t v) {
          if (s == caLanguage) Changes_.push_back({c, v});
          return true;
        });
  }
  const TParagraph& P_;
  bool Built_ = false;
  std::vector<std::pair<int32_t, int32_t>> Changes_;
};

// A letter or digit in the language of its character.
bool IsWordLetter(const TParagraph& p, TCharLanguages& langs, int32_t k) {
  const uint8_t c = p.PlainText[k];
  // ASCII letters and digits are decided without the language, so the language list is built only
  // for bytes of 0x80 and above.
  if (c < 0x80) return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
  const int32_t lang = langs.At(k);
  // An unset language falls back to LOCALE_DEFAULT; otherwise only the low 16 bits of the value
  // are passed.
  return IsLocaleAlphaNumeric(lang == ValueNotSet ? LOCALE_DEFAULT : uint32_t(lang) & 0xFFFF, char(c));
}

// A letter of the ANSI code page.
bool IsAnsiLetter(uint8_t c) {
  if (c < 0x80) return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
  // Outside ASCII the check uses one fixed locale and then rejects six listed bytes regardless of
  // its answer.
  return IsLocaleAlphaNumeric(0x0409, char(c)) && c != 0xB2 && c != 0xB3 && c != 0xB9 && c != 0xBC && c != 0xBD &&
         c != 0xBE;
}

// When there is no options holder, addresses count as words.
bool TreatUrlsAsWords() { return !OptionsHolder || OptionsHolder->Options.Edit.TreatURLsAsWords; }

// The line hint chooses a line where a position falls on a wrap. LineOf below passes ValueNotSet
// for the earlier line and INT32_MAX otherwise.
TTextPosition At(int32_t par, int32_t pos, int32_t lineHint = 0) {
  TTextPosition p;
  p.Par = par;
  p.Pos = pos;
  p.LineHint = lineHint;
  return p;
}

// The ANSI text of a span without the document writer: characters as they are, tabs and breaks
// as the text file has them.
std::string PlainSpanText(const TParagraph& p, int32_t from, int32_t to) {
  std::string s;
  for (int32_t k = from; k < to; ++k) {
    const uint8_t c = p.PlainText[k];
    switch (c) {
      // Both a paragraph end and a line break give CR LF; pictures, OLE objects and optional
      // hyphens give nothing.
      case scParagraphEnd: case scLineBreak: s += "\r\n"; break;
      case scPageBreak: s += '\f'; break;
      case scTab: s += '\t'; break;
      case scPicture: case scOleObject: case scOptionalHyphen: break;
      case scNoBreakSpace: s += char(0xA0); break;
      case scNoBreakHyphen: s += '-'; break;
      case scEmDash: s += char(0x97); break;
      case scEnDash: s += char(0x96); break;
      default: s += char(c);
    }
  }
  return s;
}

}  // namespace

// --- Positions and ranges

void TDocument::ClampPosition(TTextPosition& pos) const {
  // Needs at least one paragraph. A paragraph before the first moves to the document's start, one
  // after the last moves to the document's end, and Pos may end up equal to ParLength, just after
  // the mark.
  const int32_t last = GetParagraphCount() - 1;
  if (pos.Par < 0) {
    pos.Par = 0;
    pos.Pos = 0;
  } else if (pos.Par > last) {
    pos.Par = last;
    pos.Pos = ParLength(*GetParagraph(last));
  }
  pos.Pos = std::clamp(pos.Pos, 0, ParLength(*GetParagraph(pos.Par)));
}

bool TDocument::IsSingleObjectRange(const TTextRange& range) const {
  // True only for one character in one paragraph that is a picture or an OLE object, for example
  // (3,7)-(3,8) over a picture.
  if (range.IsEmpty() || range.Start.Par != range.End.Par || range.End.Pos - range.Start.Pos != 1) return false;
  if (range.Start.Par < 0 || range.Start.Par >= GetParagraphCount()) return false;
  const TParagraph& p = *GetParagraph(range.Start.Par);
  if (range.Start.Pos < 0 || range.Start.Pos >= ParLength(p)) return false;
  const uint8_t c = p.PlainText[range.Start.Pos];
  return c == scPicture || c == scOleObject;
}

TDocObject* TDocument::GetObjectAt(int32_t par, int32_t pos) const {
  if (par < 0 || par >= GetParagraphCount()) return nullptr;
  const TParagraph& p = *GetParagraph(par);
  if (pos < 0 || pos >= ParLength(p)) return nullptr;
  const int32_t off = p.CharToTextOffset(pos);
  // The object must be a tag that sits exactly at the character's text offset; its tag value is
  // the key passed to the object manager.
  if (off + FormatTagSize > p.Text.GetLength() || p.Text[off] != 0) return nullptr;
  const TFormatTag tag = TFormatTag::Read(p.Text.Bytes() + off);
  if (tag.Kind != tagPicture && tag.Kind != tagOleObject) return nullptr;
  return ObjectManager_ ? ObjectManager_->Find(tag.Value) : nullptr;
}

bool TDocument::IsWholeWordRange(const TTextRange& range) const {
  if (range.IsEmpty() || IsSingleObjectRange(range)) return false;
  // Each end must lie at a paragraph's start or end, or touch a separator on either side. In "foo
  // bar", 0..3 qualifies because character 3 is a separator; 1..3 fails at its start.
  for (const TTextPosition* end : {&range.Start, &range.End}) {
    TTextPosition e = *end;
    ClampPosition(e);
    const TParagraph& p = *GetParagraph(e.Par);
    if (e.Pos > 0 && e.Pos < ParLength(p) && !IsSeparator(p.PlainText[e.Pos - 1]) && !IsSeparator(p.PlainText[e.Pos]))
      return false;
  }
  return true;
}

// Takes the later start and the earlier end. Ranges that only touch still count: [0,5) and [5,9)
// give the empty [5,5) and return true.
bool TDocument::IntersectRanges(TTextRange& out, const TTextRange& a, const TTextRange& b) {
  out.Start = ComparePositions(a.Start, b.Start) >= 0 ? a.Start : b.Start;
  out.End = ComparePositions(a.End, b.End) <= 0 ? a.End : b.End;
  return ComparePositions(out.Start, out.End) <= 0;
}

// Only the Par fields are filled; Pos is left as the caller had it.
void TDocument::GetSelectedParagraphs(TTextRange& range) const {
  if (HasSelection()) {
    range.Start.Par = Selection.Start.Par;
    range.End.Par = Selection.End.Par;
  } else {
    range.Start.Par = range.End.Par = std::clamp(Caret.Par, 0, GetParagraphCount() - 1);
  }
}

void TDocument::GetWholeDocumentRange(TTextRange& range) const {
  const int32_t last = GetParagraphCount() - 1;
  range.Start = At(0, 0);
  range.End = At(last, ParLength(*GetParagraph(last)));
}

// --- The selection

void TDocument::SetSelection(int32_t startPar, int32_t startPos, int32_t endPar, int32_t endPos, TSelectionFlags flags) {
  TTextPosition a = At(startPar, startPos), b = At(endPar, endPos);
  ClampPosition(a);
  ClampPosition(b);
  // Extending from the anchor keeps it; anything else starts a new selection there.
  if (!HasSelection() || (!SamePlace(a, SelectionAnchor) && !SamePlace(b, SelectionAnchor))) SelectionAnchor = At(a.Par, a.Pos);
  if (ComparePositions(b, a) < 0) std::swap(a, b);
  // With selFromNothing the old selection counts as empty, so all of the new one is repainted and
  // its formats are read in full.
  const TTextRange old = (flags & selFromNothing) ? TTextRange{} : Selection;

  // The start prefers the later line at a wrap and the end the earlier one, matching the hints
  // RepaintRange passes to FindLine.
  TTextRange n{At(a.Par, a.Pos, INT32_MAX), At(b.Par, b.Pos, ValueNotSet)};
  const int32_t last = GetParagraphCount() - 1;
  // A start at or after its paragraph's mark moves to the next paragraph's start, and an end at a
  // paragraph's start moves back to the end of the previous paragraph. Example: (2, end) to (3, 0)
  // becomes (3, 0) to (2, end), crossed, and is then collapsed to (3, 0).
  if (n.Start.Pos >= ParLength(*GetParagraph(n.Start.Par)) && n.Start.Par < last) n.Start = At(n.Start.Par + 1, 0, INT32_MAX);
  if (n.End.Pos == 0 && n.End.Par > 0) n.End = At(n.End.Par - 1, ParLength(*GetParagraph(n.End.Par - 1)), ValueNotSet);
  if (ComparePositions(n.End, n.Start) < 0) {
    n.End.Par = n.Start.Par;
    n.End.Pos = n.Start.Pos;
  }
  Selection = n;

  if (!HasState(dsNoObjectSelect)) {
    // An object's selection is painted with handles: growing it repaints all of it.
    if (IsSingleObjectRange(old) && HasSelection() && ComparePositions(Selection.Start, old.Start) <= 0 &&
        ComparePositions(old.End, Selection.End) <= 0)
      RepaintRange(Selection);
    else
      RepaintSelectionChange(old);
  }

  // The current formats are kept up to date incrementally. They are left alone when neither end
  // moved, read in full when the selection is new or both ends moved, intersected with the added
  // part when one end moved outward, and reread only when needed when one end moved inward.
  if (HasSelection()) {
    const bool startSame = SamePlace(old.Start, Selection.Start), endSame = SamePlace(old.End, Selection.End);
    if (!old.IsEmpty() && startSame && endSame) {
      // unchanged
    } else if (old.IsEmpty() || (!startSame && !endSame)) {
      GetCommonParFormat(Selection, CurrentParFormat, false);
      GetCommonCharFormat(Selection, CurrentCharFormat, false);
    } else {
      const bool startMoved = !startSame;
      // Example: old (0,2)-(0,8) and new (0,2)-(0,12): the end moved outward, so (0,8)-(0,12) is
      // intersected into the current formats.
      const bool outward = startMoved ? ComparePositions(Selection.Start, old.Start) < 0
                                      : ComparePositions(Selection.End, old.End) > 0;
      if (outward) {
        const TTextRange added = startMoved ? TTextRange{Selection.Start, old.Start} : TTextRange{old.End, Selection.End};
        GetCommonParFormat(added, CurrentParFormat, true);
        GetCommonCharFormat(added, CurrentCharFormat, true);
      } else {
        const TTextRange givenUp = startMoved ? TTextRange{old.Start, Selection.Start} : TTextRange{Selection.End, old.End};
        // The common paragraph format depends only on which paragraphs are selected.
        if (Selection.Start.Par != old.Start.Par || Selection.End.Par != old.End.Par)
          GetCommonParFormat(Selection, CurrentParFormat, false);
        // Giving up characters can make a slot common again only if they held a value that differs
        // from the current format; otherwise the current format still holds for what remains.
        if (RangeChangesCharFormat(givenUp, CurrentCharFormat)) GetCommonCharFormat(Selection, CurrentCharFormat, false);
      }
    }
  } else {
    // With no selection, the formats come from the caret. dsKeepCaretFormat leaves the current
    // character format as it is.
    TTextPosition caret = Caret;
    ClampPosition(caret);
    CurrentParFormat = GetParagraph(caret.Par)->Format;
    if (!HasState(dsKeepCaretFormat)) GetCharFormatAt(caret, CurrentCharFormat);
  }

  TSelectionEnvironment& env = SelectionEnvironment();
  // selNoRefresh skips only the UI invalidation; the mouse move is resent whenever its hook is
  // set.
  if (!(flags & selNoRefresh) && env.InvalidateUI) env.InvalidateUI();
  if (env.ResendMouseMove) env.ResendMouseMove();
}

void TDocument::SelectAll() {
  const int32_t last = GetParagraphCount() - 1;
  SetSelection(0, 0, last, ParLength(*GetParagraph(last)), selRefreshUI);
}

void TDocument::ClearSelection(TSelectionFlags flags) {
  // Collapses to an empty selection at the document's start. It does nothing when nothing is
  // selected, so there is no repaint and no format rereading.
  if (HasSelection()) SetSelection(0, 0, 0, 0, flags);
}

// --- Repainting

void TDocument::RepaintSelectionChange(const TTextRange& old) { RepaintHighlightChange(old, Selection); }

// Repaints only the parts that are in one range but not the other. Example: old (0,2)-(0,8) and
// new (0,5)-(0,10) repaint [2,5) and [8,10); empty pieces are dropped by RepaintRange.
void TDocument::RepaintHighlightChange(const TTextRange& old, const TTextRange& cur) {
  if (old.IsEmpty() || cur.IsEmpty()) {
    RepaintRange(old.IsEmpty() ? cur : old);
    return;
  }
  const TTextRange& first = ComparePositions(old.Start, cur.Start) <= 0 ? old : cur;
  const TTextRange& second = &first == &old ? cur : old;
  if (ComparePositions(first.End, second.Start) <= 0) {
    // Apart: each was selected and is not any more, or the other way round.
    RepaintRange(first);
    RepaintRange(second);
    return;
  }
  RepaintRange({first.Start, second.Start});
  if (ComparePositions(first.End, second.End) <= 0)
    RepaintRange({first.End, second.End});
  else
    RepaintRange({second.End, first.End});
}

void TDocument::RepaintRange(const TTextRange& range) {
  TDocumentView* view = ViewOf(*this);
  // Needs a view with a host. Only lines on the visible pages are repainted; paragraphs that are
  // not laid out are skipped.
  if (!view || !view->Host()) return;
  TTextRange r = range;
  ClampPosition(r.Start);
  ClampPosition(r.End);
  // A start after its paragraph's mark moves to the next paragraph, so the line holding that mark
  // is not repainted.
  if (r.Start.Pos >= ParLength(*GetParagraph(r.Start.Par)) && r.Start.Par < GetParagraphCount() - 1) r.Start = At(r.Start.Par + 1, 0);
  if (ComparePositions(r.Start, r.End) >= 0) return;
  const int32_t firstPage = view->GetFirstVisiblePage(), lastPage = view->GetLastVisiblePage();
  for (int32_t i = r.Start.Par; i <= r.End.Par; ++i) {
    const TParagraph& p = *GetParagraph(i);
    if (!p.IsLaidOut() || p.GetLineCount() == 0) continue;
    const TParLine& lastLine = *p.GetLine(p.GetLineCount() - 1);
    // The last line's page tells whether the whole paragraph lies before the visible pages.
    if (lastLine.Page && lastLine.Page->Index < firstPage) continue;
    const int32_t from = i == r.Start.Par ? std::max(0, p.FindLine(r.Start.Pos, INT32_MAX, 0)) : 0;
    const int32_t to = i == r.End.Par ? p.FindLine(r.End.Pos, ValueNotSet, 0) : p.GetLineCount() - 1;
    for (int32_t k = from; k <= to; ++k) {
      const TParLine& line = *p.GetLine(k);
      if (!line.Page) continue;
      // The repaint returns at the first line past the last visible page, which takes later lines
      // to be on later pages.
      if (line.Page->Index > lastPage) return;
      if (line.Page->Index < firstPage) continue;
      TTextPosition at = At(i, line.PlainOffset);
      at.Line = k;
      view->RepaintLine(at);
    }
  }
}

// --- Formats

void TDocument::GetParagraphCharFormatAt(const TParagraph& paragraph, int32_t pos, TCharFormatAttrs& format) const {
  // Reads the character before Pos, or character 0 at a paragraph's start: the character whose
  // format typing continues.
  format = FormatOfChar(paragraph, std::max(0, pos - 1));
}

void TDocument::GetCharFormatAt(const TTextPosition& pos, TCharFormatAttrs& format) const {
  TTextPosition p = pos;
  ClampPosition(p);
  GetParagraphCharFormatAt(*GetParagraph(p.Par), p.Pos, format);
}

// Any slot on which the paragraphs disagree becomes ValueNotSet and stays so. With Accumulate, the
// given format is intersected further instead of starting from the first paragraph.
void TDocument::GetCommonParFormat(const TTextRange& range, TParFormatAttrs& format, bool accumulate) const {
  TTextPosition s = range.Start, e = range.End;
  ClampPosition(s);
  ClampPosition(e);
  if (!accumulate) format = GetParagraph(s.Par)->Format;
  for (int32_t i = s.Par; i <= e.Par; ++i) {
    const TParFormatAttrs& f = GetParagraph(i)->Format;
    for (int slot = 0; slot < ParAttrCount; ++slot)
      if (format[slot] != f[slot]) format[slot] = ValueNotSet;
  }
}

// Each paragraph is walked from its first covered character to its last. Example: (0,3)-(0,6)
// reads character 3 as the start and merges the changes at 4 and 5; a paragraph wholly inside the
// range is walked to its mark.
void TDocument::GetCommonCharFormat(const TTextRange& range, TCharFormatAttrs& format, bool accumulate) const {
  TTextPosition s = range.Start, e = range.End;
  ClampPosition(s);
  ClampPosition(e);
  auto merge = [&](int32_t, int slot, int32_t v) {
    if (!SameSlotValue(slot, format[slot], v)) format[slot] = ValueNotSet;
    return true;
  };
  bool first = true;
  // A range that holds characters starts with its first one: a format that begins with the range
  // is its own, not a change inside it.
  const bool holdsCharacters = s.Par < e.Par || s.Pos < e.Pos;
  for (int32_t i = s.Par; i <= e.Par; ++i) {
    const TParagraph& p = *GetParagraph(i);
    // An empty range reads the character before it, the same one GetCharFormatAt reads.
    const int32_t a = i == s.Par ? (holdsCharacters ? s.Pos : std::max(0, s.Pos - 1)) : 0;
    const int32_t b = i == e.Par ? std::max(0, e.Pos - 1) : INT32_MAX;
    WalkFormats(
        p, a, b,
        [&](const TCharFormatAttrs& f) {
          if (first && !accumulate)
            format = f;
          else
            IntersectCharFormat(format, f);
          first = false;
        },
        merge);
  }
}

// Stops at the first difference, because the change callback returns false once one is found. An
// empty range has A equal to B and its start is not compared, so it never changes the format.
bool TDocument::RangeChangesCharFormat(const TTextRange& range, const TCharFormatAttrs& format) const {
  TTextPosition s = range.Start, e = range.End;
  ClampPosition(s);
  ClampPosition(e);
  bool changes = false;
  // The same characters as the common format reads: from the range's first one.
  const bool holdsCharacters = s.Par < e.Par || s.Pos < e.Pos;
  for (int32_t i = s.Par; i <= e.Par && !changes; ++i) {
    const TParagraph& p = *GetParagraph(i);
    const int32_t a = i == s.Par ? (holdsCharacters ? s.Pos : std::max(0, s.Pos - 1)) : 0;
    const int32_t b = i == e.Par ? std::max(0, e.Pos - 1) : INT32_MAX;
    WalkFormats(
        p, a, b,
        [&](const TCharFormatAttrs& f) {
          if ((i != s.Par || holdsCharacters) && !CharFormatsEqual(f, format)) changes = true;
        },
        [&](int32_t, int slot, int32_t v) {
          if (!SameSlotValue(slot, format[slot], v)) changes = true;
          return !changes;
        });
  }
  return changes;
}

// Charset variants of one font compare equal, through SameSlotValue.
bool TDocument::CharFormatsEqual(const TCharFormatAttrs& a, const TCharFormatAttrs& b) {
  for (int slot = 0; slot < CharAttrCount; ++slot)
    if (!SameSlotValue(slot, a[slot], b[slot])) return false;
  return true;
}

void TDocument::IntersectCharFormat(TCharFormatAttrs& target, const TCharFormatAttrs& source) {
  for (int slot = 0; slot < CharAttrCount; ++slot)
    if (!SameSlotValue(slot, target[slot], source[slot])) target[slot] = ValueNotSet;
}

// Clears the delta slots that already hold the current value, so that only real changes remain
// set.
void TDocument::RemoveUnchangedCharAttrs(TCharFormatAttrs& delta, const TCharFormatAttrs& current) {
  for (int slot = 0; slot < CharAttrCount; ++slot)
    if (delta[slot] != ValueNotSet && SameSlotValue(slot, delta[slot], current[slot])) delta[slot] = ValueNotSet;
}

void TDocument::RemoveUnchangedParAttrs(TParFormatAttrs& delta, const TParFormatAttrs& current) {
  for (int slot = 0; slot < ParAttrCount; ++slot)
    if (delta[slot] != ValueNotSet && delta[slot] == current[slot]) delta[slot] = ValueNotSet;
}

int32_t TDocument::ApplyLineSpacing(int32_t lineHeight, int32_t baseHeight, const TParFormatAttrs& format) const {
  // Uses the document's layout DPI.
  return ::ApplyLineSpacing(lineHeight, baseHeight, format, LayoutDpi_);
}

namespace {

// The format of the character at Pos: the first of the next paragraph after a paragraph mark,
// the last character's at the document's end.
TCharFormatAttrs FormatOfCharAt(const TDocument& doc, TTextPosition pos) {
  // Used for the formats on each side of an insertion or deletion point.
  doc.ClampPosition(pos);
  const TParagraph* p = doc.GetParagraph(pos.Par);
  if (pos.Pos >= ParLength(*p) && pos.Par + 1 < doc.GetParagraphCount()) return FormatOfChar(*doc.GetParagraph(pos.Par + 1), 0);
  return FormatOfChar(*p, pos.Pos);
}

}  // namespace

// Fills InsertionFormats 0 to 2. When typing over a selection: slot 2 is the format before the
// selection, slot 0 is that same format or the default at a paragraph's start, and slot 1 is the
// format at the selection's end. Slot 1's highlight replaces slot 2's after slot 0 has been
// copied, so slot 0 keeps its own.
void TDocument::PrepareInsertionFormats(const TTextPosition& pos, bool forTyping) {
  TTextPosition p = pos;
  ClampPosition(p);
  TCharFormatAttrs* f = InsertionFormats;
  if (forTyping && HasSelection()) {
    GetCharFormatAt(Selection.Start, f[2]);
    f[0] = Selection.Start.Pos == 0 ? DefaultCharFormat : f[2];
    f[1] = FormatOfCharAt(*this, Selection.End);
    f[2][caHighlight] = f[1][caHighlight];
  } else if (forTyping && SamePlace(pos, Caret)) {
    f[2] = CurrentCharFormat;
    if (SelectionEnvironment().SetInsertionLanguage) SelectionEnvironment().SetInsertionLanguage(*this, f[2]);
    GetCharFormatAt(p, f[1]);
    f[0] = HasState(dsTypingFormatPending) ? f[1] : CurrentCharFormat;
    const int32_t h = f[2][caHighlight];
    // On the paragraph's last character or later the highlight is dropped; otherwise it follows
    // the character at the caret. Example: with highlighting on characters 0 to 4 and the caret at
    // 5, typed text keeps a highlight only if character 5 has one.
    if (h != ValueNotSet && h != 0) {
      // Typing never carries a highlight past its end.
      const TParagraph& par = *GetParagraph(p.Par);
      f[2][caHighlight] = p.Pos >= ParLength(par) - 1 ? 0 : FormatOfChar(par, p.Pos)[caHighlight];
    }
  } else {
    GetCharFormatAt(p, f[0]);
    f[1] = f[2] = f[0];
  }
  // Text inserted at a paragraph's start goes before the paragraph's leading tags, where the
  // default format is in effect: the tags written before it must start from there.
  if (p.Pos == 0 && !(forTyping && HasSelection())) f[0] = DefaultCharFormat;
}

void TDocument::SaveDeletionFormats(const TTextRange& range) {
  // Slots 3 and 4 receive the formats at the range's two ends, with the paragraph-mark rule of
  // FormatOfCharAt.
  InsertionFormats[3] = FormatOfCharAt(*this, range.Start);
  InsertionFormats[4] = FormatOfCharAt(*this, range.End);
}

// --- Words, addresses and sentences

void TDocument::FindPrevWordStart(const TTextPosition& from, TTextPosition& result) const {
  TTextPosition r = from;
  ClampPosition(r);
  r = At(r.Par, r.Pos);
  int32_t moved = 0;
  // At a paragraph's start the search moves onto the previous paragraph's mark, which counts as
  // one step.
  if (r.Pos == 0) {
    if (r.Par == 0) {
      result = r;
      return;
    }
    --r.Par;
    r.Pos = std::max(0, ParLength(*GetParagraph(r.Par)) - 1);
    moved = 1;
  }
  const TParagraph& p = *GetParagraph(r.Par);
  const uint8_t* t = p.PlainText.Bytes();
  TCharLanguages langs(p);
  // Example: in "ab cd" with the caret at 5, the search steps to 4, passes back over the letter at
  // 3, stops because 2 is no word letter, and returns 3.
  if (r.Pos > 0) {
    --r.Pos;
    ++moved;
  }
  while (r.Pos >= 1 && t[r.Pos] == ' ') {
    --r.Pos;
    ++moved;
  }
  bool delimitersPassed = false;
  // A run of two or more delimiters is passed together, but a break character is passed on its own
  // and ends the run.
  while (r.Pos > 0 && WordDelimiterCharsNoSpace[t[r.Pos]] && WordDelimiterCharsNoSpace[t[r.Pos - 1]]) {
    const bool lineEnd = BreakChars[t[r.Pos]] != 0;
    --r.Pos;
    ++moved;
    delimitersPassed = true;
    if (lineEnd) break;
  }
  if (!delimitersPassed)
    while (r.Pos > 0 && !IsSeparator(t[r.Pos]) && IsWordLetter(p, langs, r.Pos - 1)) {
      --r.Pos;
      ++moved;
    }
  // After more than one step, landing on a separator just before a word moves forward onto the
  // word's first character.
  if (moved > 1 && r.Pos + 1 < ParLength(p) && IsSeparator(t[r.Pos]) && !IsSeparator(t[r.Pos + 1])) ++r.Pos;
  if (TreatUrlsAsWords()) {
    TTextSpan url;
    FindUrlAt(r, url);
    // If an address starts before the result, the result moves back to the address's start, so an
    // address counts as one word.
    if (url.Length > 0 && url.Start.Pos < r.Pos) r.Pos = url.Start.Pos;
  }
  result = r;
}

namespace {

void NextWordStart(const TDocument& doc, const TTextPosition& from, TTextPosition& result, bool urls) {
  TTextPosition r = from;
  doc.ClampPosition(r);
  r = At(r.Par, r.Pos);
  const int32_t last = doc.GetParagraphCount() - 1;
  const TParagraph& p = *doc.GetParagraph(r.Par);
  const int32_t len = ParLength(p);
  // At a paragraph's last character or later, the next word starts the next paragraph; in the last
  // paragraph it is the position after the mark.
  if (r.Pos >= len - 1) {
    // On or after the paragraph mark: the next paragraph's start, or after the last mark.
    if (r.Par < last)
      r = At(r.Par + 1, 0);
    else
      r.Pos = len;
    result = r;
    return;
  }
  const uint8_t* t = p.PlainText.Bytes();
  TCharLanguages langs(p);
  const int32_t mark = len - 1;
  int32_t passed = 0;
  // Passes word characters, and a character that is no word letter is passed alone.
  while (r.Pos < mark && !IsSeparator(t[r.Pos])) {
    const bool letter = IsWordLetter(p, langs, r.Pos);
    ++r.Pos;
    ++passed;
    if (!letter) break;
  }
  // When no word character was passed, delimiters other than spaces are passed. A break character
  // is stepped over only when it comes first; otherwise the search stops before it.
  if (passed == 0) {
    bool first = true;
    while (r.Pos < mark && WordDelimiterCharsNoSpace[t[r.Pos]]) {
      if (BreakChars[t[r.Pos]]) {
        if (first) ++r.Pos;
        break;
      }
      ++r.Pos;
      first = false;
    }
  }
  while (r.Pos < mark && t[r.Pos] == ' ') ++r.Pos;
  if (urls) {
    TTextSpan url;
    doc.FindUrlAt(from, url);
    // If the result falls inside the address at From, the search restarts from the address's last
    // character with addresses off, so the jump clears the whole address.
    if (url.Length > 0 && url.Start.Par == r.Par && url.Start.Pos < r.Pos && r.Pos < url.Start.Pos + url.Length) {
      NextWordStart(doc, At(r.Par, url.Start.Pos + url.Length - 1), result, false);
      return;
    }
  }
  result = r;
}

}  // namespace

void TDocument::FindNextWordStart(const TTextPosition& from, TTextPosition& result) const {
  NextWordStart(*this, from, result, TreatUrlsAsWords());
}

// Separators may be replaced by a caller's table. Addresses are tried first when they count as
// words. The span is empty at or after the mark, or on a separator.
void TDocument::GetWordAt(const TTextPosition& pos, TTextSpan& word, const uint8_t* separators) const {
  const uint8_t* sep = separators ? separators : WordDelimiterChars.data();
  TTextPosition q = pos;
  ClampPosition(q);
  q = At(q.Par, q.Pos);
  if (TreatUrlsAsWords()) {
    FindUrlAt(q, word);
    if (word.Length > 0) return;
  }
  word = {q, 0};
  const TParagraph& p = *GetParagraph(q.Par);
  const int32_t mark = ParLength(p) - 1;
  if (q.Pos >= mark) return;
  const uint8_t* t = p.PlainText.Bytes();
  if (sep[t[q.Pos]]) return;
  int32_t s = q.Pos, e = q.Pos;
  while (e < mark && !sep[t[e]]) ++e;
  while (s > 0 && !sep[t[s - 1]]) --s;
  TCharLanguages langs(p);
  while (s < e && !IsWordLetter(p, langs, s)) ++s;
  if (q.Pos < s) return;
  word = {At(q.Par, s), e - s};
}

// Gives an empty span at Pos unless Pos lies inside an address of at least two characters.
void TDocument::FindUrlAt(const TTextPosition& pos, TTextSpan& url) const {
  using selchars::UrlChars;
  using selchars::UrlPunctChars;
  TTextPosition q = pos;
  ClampPosition(q);
  q = At(q.Par, q.Pos);
  url = {q, 0};
  const TParagraph& p = *GetParagraph(q.Par);
  const int32_t mark = ParLength(p) - 1;
  if (q.Pos >= mark) return;
  const uint8_t* t = p.PlainText.Bytes();
  // Trailing and doubled punctuation is no part of an address; punctuation between two different
  // marks stays in.
  int32_t e = q.Pos;
  while (e < mark && UrlChars[t[e]]) {
    const uint8_t c = t[e];
    // Punctuation stops the growth when it is followed by the mark, by a byte that is no address
    // character, or by a repeat of itself.
    if (UrlPunctChars[c] && (e + 1 >= mark || !UrlChars[t[e + 1]] || t[e + 1] == c)) break;
    ++e;
  }
  int32_t s = q.Pos;
  while (s > 0 && UrlChars[t[s - 1]]) {
    const uint8_t c = t[s - 1];
    if (UrlPunctChars[c] && (s - 1 == 0 || !UrlChars[t[s - 2]] || t[s - 2] == c)) break;
    --s;
  }
  while (s < e && UrlPunctChars[t[s]]) ++s;
  while (e > s && UrlPunctChars[t[e - 1]]) --e;
  // Punctuation is trimmed from both ends before Pos and the length are checked.
  if (q.Pos < s || q.Pos >= e || e - s < 2) return;
  bool dotted = false;
  // A dot followed by two ANSI letters must lie inside: "ab.cd" passes, "ab.c" does not.
  for (int32_t k = s; k + 2 < e && !dotted; ++k) dotted = t[k] == '.' && IsAnsiLetter(t[k + 1]) && IsAnsiLetter(t[k + 2]);
  if (!dotted) return;
  url = {At(q.Par, s), e - s};
}

// Finds the sentence within Pos's paragraph only. The start goes back over sentence-end characters
// just before Pos, then back to a sentence end followed by a blank, then forward over blanks. The
// end includes the closing sentence-end character.
void TDocument::GetSentenceAt(const TTextPosition& pos, TTextRange& sentence) const {
  TTextPosition q = pos;
  ClampPosition(q);
  const TParagraph& p = *GetParagraph(q.Par);
  const int32_t len = ParLength(p), mark = len - 1;
  const uint8_t* t = p.PlainText.Bytes();
  int32_t s = q.Pos;
  if (s < len) {
    while (s > 0 && SentenceEndChars[t[s - 1]]) --s;
    while (s > 0 && !(SentenceEndChars[t[s - 1]] && BlankChars[t[s]])) --s;
    if (s > 0 && SentenceEndChars[t[s - 1]])
      while (s < mark && BlankChars[t[s]]) ++s;
  } else {
    // At or after the paragraph's end, the start is the mark, and the result is the empty range
    // there; CountPart relies on that emptiness to stop.
    s = std::max(0, len - 1);
  }
  int32_t e = s;
  while (e < mark) {
    const uint8_t c = t[e++];
    if (SentenceEndChars[c] && (e >= mark || BlankChars[t[e]])) break;
  }
  sentence.Start = At(q.Par, s);
  sentence.End = At(q.Par, e);
}

void TDocument::GetSpanText(const TTextSpan& span, std::string& text) const {
  text.clear();
  // A span outside the paragraphs, or one of zero length, yields empty text. Otherwise it is
  // clipped to its paragraph, and the SpanText hook is preferred when set.
  if (span.Length <= 0 || span.Start.Par < 0 || span.Start.Par >= GetParagraphCount()) return;
  const TParagraph& p = *GetParagraph(span.Start.Par);
  const int32_t from = std::clamp(span.Start.Pos, 0, ParLength(p));
  const int32_t to = int32_t(std::min<int64_t>(int64_t(from) + span.Length, ParLength(p)));
  if (SelectionEnvironment().SpanText) {
    text = SelectionEnvironment().SpanText(*this, {At(span.Start.Par, from), to - from});
    return;
  }
  text = PlainSpanText(p, from, to);
}

// --- Statistics

namespace {

// The line of Pos in its laid-out paragraph (the earlier one at a wrap when PreferEarlier).
int32_t LineOf(TParagraph& p, int32_t pos, bool preferEarlier) {
  // Lays the paragraph out first when it has no lines, so computing statistics can change layout
  // state.
  if (!p.IsLaidOut()) p.Reformat(TReformatMode::LayOut);
  return std::max(0, p.FindLine(pos, preferEarlier ? ValueNotSet : INT32_MAX, 0));
}

int32_t PageOf(TDocument& doc, const TTextPosition& pos, bool preferEarlier) {
  TParagraph& p = *doc.GetParagraph(pos.Par);
  const int32_t line = LineOf(p, pos.Pos, preferEarlier);
  // The line's own page is used when it has one; otherwise the view is asked, and without a view
  // the page is 0.
  if (line < p.GetLineCount() && p.GetLine(line)->Page) return p.GetLine(line)->Page->Index;
  if (TDocumentView* view = ViewOf(doc)) return std::max(0, view->FindPageOfLine(pos.Par, line));
  return 0;
}

// Each call counts one paragraph. Its lines run from From's later line to To's earlier one,
// inclusive.
void CountPart(const TDocument& doc, TParagraph& p, int32_t par, int32_t from, int32_t to, TDocStatistics& st) {
  const uint8_t* t = p.PlainText.Bytes();
  const int32_t len = ParLength(p);
  ++st.ParagraphCount;
  st.LineCount += LineOf(p, to, true) - LineOf(p, from, false) + 1;
  for (int32_t k = from; k < to; ++k) {
    const uint8_t c = t[k];
    // A word ends at a separator; one that ends where the part does counts when a separator
    // follows it outside the part too (a selected word), not when the part cuts it.
    if (!IsSeparator(c) && k + 1 < len && IsSeparator(t[k + 1])) ++st.WordCount;
    if (selchars::CountedTextChars[c]) {
      ++st.CharsWithSpaces;
      if (c != ' ' && c != scNoBreakSpace && c != 0xA0) ++st.CharsWithoutSpaces;
    }
    if (c == scPicture) ++st.PictureCount;
  }
  // A part that starts on the mark counts no sentences.
  if (from >= len - 1) return;
  int32_t at = from + 1;
  while (at <= len) {
    TTextRange s;
    doc.GetSentenceAt(At(par, at), s);
    if (s.IsEmpty() || s.Start.Pos >= to) break;
    ++st.SentenceCount;
    // Advancing at least one position past each sentence's end counts each sentence once.
    at = std::max(at + 1, s.End.Pos + 1);
  }
}

}  // namespace

// Paginates to the end first unless that is done or suspended, so that page numbers are known.
void TDocument::GetStatistics(TDocStatistics& stats) {
  stats = {};
  if (!HasState(dsPaginatedToEnd) && !HasState(dsPaginationSuspended)) PaginateAll(*this);
  TTextRange r;
  if (HasSelection()) {
    r = Selection;
    ClampPosition(r.Start);
    ClampPosition(r.End);
    // The start takes the later line and the end the earlier one at a wrap; a start on page 2 and
    // an end on page 4 give 3.
    stats.PageCount = PageOf(*this, r.End, true) - PageOf(*this, r.Start, false) + 1;
  } else {
    GetWholeDocumentRange(r);
    stats.PageCount = GetPageCount();
  }
  for (int32_t i = r.Start.Par; i <= r.End.Par; ++i) {
    TParagraph& p = *GetParagraph(i);
    const int32_t from = i == r.Start.Par ? r.Start.Pos : 0;
    const int32_t to = i == r.End.Par ? r.End.Pos : ParLength(p);
    CountPart(*this, p, i, from, to, stats);
  }
  TSelectionEnvironment& env = SelectionEnvironment();
  stats.FileSize = env.FileSize ? env.FileSize(*this) : 0;
  stats.Format = Format;
  stats.WordVersion = WordVersion;
}

// Builds the texts in a fixed order: pages, words, sentences, characters without and with spaces,
// paragraphs, lines, pictures, size and format. FormatStatistics passes them on in that order.
// Format 1 gets a suffix chosen by WordVersion.
std::vector<std::string> StatisticsArgs(const TDocStatistics& st, const std::string& formatName) {
  auto g = [](int32_t v) { return FormatSpaceGrouped(double(v)); };
  std::string format = formatName;
  if (st.Format == 1) format += std::string(" (") + (st.WordVersion == 0 ? "6.0/95" : "97/2000") + ")";
  return {g(st.PageCount),       g(st.WordCount),      g(st.SentenceCount), g(st.CharsWithoutSpaces),
          g(st.CharsWithSpaces), g(st.ParagraphCount), g(st.LineCount),     g(st.PictureCount),
          FormatMsg(msgBytes, {g(st.FileSize)}), format};
}

std::string FormatStatistics(const TDocStatistics& st, const std::string& formatName) {
  const std::vector<std::string> texts = StatisticsArgs(st, formatName);
  const std::vector<TFormatArg> args(texts.begin(), texts.end());
  return FormatMsgLines(MsgStatistics, args);
}

// --- Mouse tracking

bool TDocument::IsMouseTracking() const {
  // Without the hook, the mouse never counts as tracking.
  const auto& f = SelectionEnvironment().MouseTracking;
  return f && f(*this) != mtrNone;
}

bool TDocument::IsMouseTrackingNotSelecting() const {
  const auto& f = SelectionEnvironment().MouseTracking;
  // Counts only when some tracking bit other than drag-select is set.
  return f && (f(*this) & ~uint32_t(mtrDragSelect)) != 0;
}

// --- Addresses to open

std::string UrlToOpen(std::string_view found) {
  std::string lower(found);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
  auto starts = [&](std::string_view prefix) { return lower.compare(0, prefix.size(), prefix) == 0; };
  auto alnum = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'); };
  for (std::string_view scheme : {"http://", "https://", "ftp://"})
    if (starts(scheme)) return lower.size() > scheme.size() && alnum(lower[scheme.size()]) ? std::string(found) : std::string();
  if (starts("mailto:")) {
    const size_t at = lower.find('@');
    // At least one character must lie between the 7-character prefix and the '@', and one after
    // it.
    return at != std::string::npos && at > 7 && at + 1 < lower.size() ? std::string(found) : std::string();
  }
  // Without a scheme: no other scheme, drive, path or option.
  if (lower.empty() || !alnum(lower[0]) || lower.find(':') != std::string::npos || lower.find('\\') != std::string::npos)
    return {};
  if (starts("www.") && lower.size() > 4) return "http://" + std::string(found);
  if (starts("ftp.") && lower.size() > 4) return "ftp://" + std::string(found);
  const size_t at = lower.find('@');
  if (at != std::string::npos && lower.find('/') == std::string::npos && lower.find('.', at) != std::string::npos &&
      at + 1 < lower.size() && alnum(lower[at + 1]))
    return "mailto:" + std::string(found);
  return {};
}
