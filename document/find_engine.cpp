/*
 * Compiles find and replace texts into byte patterns and searches the paragraphs' plain text for
 * them, either within one paragraph or across paragraph marks. SearchText clamps the start point.
 * It then picks SearchWithinParagraphs when the pattern has no segments and SearchAcrossParagraphs
 * otherwise. Both compare characters through one TMatcher, built from the search flags and the
 * pattern's code page. A pattern with bytes beyond ASCII is also checked against the fonts of the
 * matched characters. ReplaceAllMatches repeats SearchText and ReplaceRange inside one compound
 * operation, and each search starts where the last replacement left off.
 */
#include "document/find_engine.h"

#include "platform/charsets.h"
#include "platform/codepage.h"
#include "foundation/case_folding.h"
#include "foundation/char_tables.h"
#include "foundation/font_manager.h"
#include "foundation/languages.h"
#include "document/document.h"
#include "document/edit_ops.h"
#include "document/par_point.h"
#include "document/paragraph.h"
#include "document/reformat_queue.h"
#include "document/tags.h"
#include "document/update_info.h"

// Each entry holds the letter after "^", the byte it compiles to, the message number of its
// caption, and whether the replace text keeps it. The "^^" entry compiles to a literal "^", so a
// caret itself can be searched for.
const std::array<TSpecialSearchCode, 15> SpecialSearchCodes = {{
    {'P', scParagraphEnd, 6500, true},
    {'L', scLineBreak, 6501, false},
    {'M', scPageBreak, 6502, true},
    {'T', scTab, 6503, true},
    {'G', scPicture, 6504, false},
    {'O', scOleObject, 6505, false},
    {'S', scNoBreakSpace, 6506, true},
    {'~', scNoBreakHyphen, 6507, true},
    {'-', scOptionalHyphen, 6508, true},
    {'+', scEmDash, 6509, true},
    {'=', scEnDash, 6510, true},
    {'^', '^', 6511, true},
    {'?', swAnyChar, 6512, false},
    {'#', swAnyDigit, 6513, false},
    {'$', swAnyLetter, 6514, false},
}};

namespace {

// Only a..z are raised, so "^p" and "^P" pick the same code in any locale.
char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; }

// Matches pattern pieces against a paragraph's plain text.
class TMatcher {
 public:
  // The code page's own folding (the system's unless the pattern names one), whatever locale the
  // program runs in.
  TMatcher(uint8_t flags, int codePage = 0)
      : Classes_(casefolding::CodePageCase(codePage ? codePage : SystemCodePage)), CaseSensitive_(flags & sfCaseSensitive) {}

  // Wildcards are only looked for in the pattern byte P. Every other pattern byte falls through to
  // the literal comparison.
  bool Same(uint8_t p, uint8_t t) const {
    switch (p) {
      // Any character but an optional hyphen, which a word may hold without its reader seeing it;
      // a paragraph mark is a character of the paragraph too.
      case swAnyChar: return t != scOptionalHyphen;
      case swAnyDigit: return t >= '0' && t <= '9';
      case swAnyLetter: return Classes_.Letter[t] != 0;
      default: break;
    }
    return SameLiteral(p, t);
  }

  // Two characters of typed texts: no wildcards.
  bool SameLiteral(uint8_t a, uint8_t b) const {
    if (a == b) return true;
    // Bytes below 32 are the special codes and are never folded. So without case sensitivity a tab
    // code still matches only itself.
    if (CaseSensitive_ || a < 32 || b < 32) return false;
    return Classes_.Fold[a] == Classes_.Fold[b];
  }

  // Characters of Text consumed by matching P forward from At, -1 when it does not match. An
  // optional hyphen inside the match is passed over.
  int32_t Forward(const uint8_t* text, int32_t length, int32_t at, const uint8_t* p, int32_t m) const {
    int32_t i = at;
    for (int32_t j = 0; j < m;) {
      if (i >= length) return -1;
      if (Same(p[j], text[i])) {
        ++i;
        ++j;
      } else if (text[i] == scOptionalHyphen && i > at) {
        // An optional hyphen is skipped only after the first matched character (i > at), so a
        // match never starts with one. Skipped bytes count in the result: pattern "ab" over a,
        // hyphen, b returns 3.
        ++i;
      } else {
        return -1;
      }
    }
    return i - at;
  }

  // The same leftward: P's last character against the character before End, not going below Low.
  int32_t Backward(const uint8_t* text, int32_t low, int32_t end, const uint8_t* p, int32_t m) const {
    // Unlike Forward, this skips an optional hyphen at any place, even right before End. Low
    // bounds where the match may begin.
    int32_t i = end - 1;
    for (int32_t j = m - 1; j >= 0;) {
      if (i < low) return -1;
      if (Same(p[j], text[i])) {
        --i;
        --j;
      } else if (text[i] == scOptionalHyphen) {
        --i;
      } else {
        return -1;
      }
    }
    // This is the number of bytes consumed leftward, so the match starts at End minus the result.
    return end - 1 - i;
  }

  // Which text bytes can start a match of P: a quick filter for the scan.
  void FirstChars(uint8_t p, std::array<uint8_t, 256>& table) const {
    // Forward never skips a leading optional hyphen. So a byte that fails Same against P's first
    // character can never start a match.
    for (int t = 0; t < 256; ++t) table[size_t(t)] = Same(p, uint8_t(t));
  }

 private:
  const casefolding::TCodePageCase& Classes_;
  bool CaseSensitive_;
};

bool IsSeparator(uint8_t c) { return chartables::WordDelimiterChars[c] != 0; }

int PageOfFont(int32_t font) {
  // A missing font manager or a font index out of range gives the system page.
  if (!FontManager || font < 0 || font >= FontManager->GetFontCount()) return SystemCodePage;
  const int32_t charset = FontManager->GetFont(font).Charset;
  // The default charset also means the system page. A page the platform cannot handle falls back
  // to 1252.
  const int page = charset == charsets::DEFAULT_CHARSET ? SystemCodePage : charsets::CodePageOfCharset(charset);
  return codepage::IsSupported(page) ? page : 1252;
}

// Whether the characters From..To of a paragraph that are no ASCII are in fonts of Page: bytes of
// another page are other letters, whatever their values.
bool InPage(const TDocument& doc, int32_t par, int32_t from, int32_t to, int page) {
  const TParagraph& p = *doc.GetParagraph(par);
  const uint8_t* plain = p.PlainText.Bytes();
  for (int32_t i = from; i < to && i < p.PlainText.GetLength(); ++i) {
    // ASCII bytes read the same in every page and need no font lookup.
    if (plain[i] < 128) continue;
    TCharFormatAttrs f;
    doc.GetParagraphCharFormatAt(p, i + 1, f);  // the format of character i
    if (PageOfFont(f[caFont]) != page) return false;
  }
  return true;
}

// The page whose fonts a pattern's matches must be in: only a pattern with letters beyond ASCII
// belongs to one page (wildcards and ASCII read the same in every page).
int PageToCheck(const TSearchPattern& pattern) {
  // The pattern's CodePage is returned at its first byte of 128 or more. A pattern whose CodePage
  // is 0 is therefore never font-checked either.
  for (const char c : pattern.Compiled)
    if (uint8_t(c) >= 128) return pattern.CodePage;
  return 0;
}

const uint8_t* ParText(const TDocument& doc, int32_t par, int32_t& length) {
  const TFlexibleString& plain = doc.GetParagraph(par)->PlainText;
  length = plain.GetLength();
  return plain.Bytes();
}

TFoundText SearchWithinParagraphs(const TDocument& doc, const TSearchPattern& pattern, TParPoint start,
                                  uint8_t flags, const TMatcher& matcher) {
  const auto* p = reinterpret_cast<const uint8_t*>(pattern.Compiled.data());
  const int32_t m = int32_t(pattern.Compiled.size());
  const bool backward = flags & sfBackward;
  const bool wholeWords = flags & sfWholeWords;
  std::array<uint8_t, 256> first{};
  matcher.FirstChars(p[0], first);
  const int32_t count = doc.GetParagraphCount();

  const int page = PageToCheck(pattern);
  int32_t par = start.Par;
  // Checks one start position in this order: the first-byte table, the full match, the page of the
  // matched span's fonts, then the whole-word borders. At each border the neighbouring character
  // must be a separator, or the border must be the paragraph's edge.
  auto tryAt = [&](const uint8_t* text, int32_t length, int32_t pos) -> int32_t {
    if (!first[text[pos]]) return -1;
    const int32_t n = matcher.Forward(text, length, pos, p, m);
    if (n < 0) return -1;
    if (page && !InPage(doc, par, pos, pos + n, page)) return -1;
    if (wholeWords) {
      if (pos > 0 && !IsSeparator(text[pos - 1])) return -1;
      if (pos + n < length && !IsSeparator(text[pos + n])) return -1;
    }
    return n;
  };

  int32_t from = start.Pos;
  while (par >= 0 && par < count) {
    int32_t length = 0;
    const uint8_t* text = ParText(doc, par, length);
    if (!backward) {
      // The loop stops once fewer than M characters remain from pos, as a match needs at least M.
      for (int32_t pos = std::max(from, 0); length - pos >= m; ++pos)
        if (const int32_t n = tryAt(text, length, pos); n >= 0) return {true, {par, pos}, {par, pos + n}};
      // Paragraphs after the first are searched from their start.
      ++par;
      from = 0;
    } else {
      // Start positions are tried from From downward, so a match may begin at From and run past
      // it. A From of -1 skips the paragraph entirely.
      for (int32_t pos = std::min(from, length - 1); pos >= 0; --pos)
        if (const int32_t n = tryAt(text, length, pos); n >= 0) return {true, {par, pos}, {par, pos + n}};
      // The previous paragraph is searched downward from its ParLength minus 2.
      if (--par >= 0) from = ParLength(doc, par) - 2;
    }
  }
  return {};
}

TFoundText SearchAcrossParagraphs(const TDocument& doc, const TSearchPattern& pattern, TParPoint start,
                                  uint8_t flags, const TMatcher& matcher) {
  const auto* p = reinterpret_cast<const uint8_t*>(pattern.Compiled.data());
  const auto& segs = pattern.Segments;
  const int32_t k = int32_t(segs.size());
  const bool backward = flags & sfBackward;
  const bool wholeWords = flags & sfWholeWords;
  const int32_t count = doc.GetParagraphCount();
  const int page = PageToCheck(pattern);

  // A is the candidate paragraph whose end the first segment must match. Backward begins one
  // paragraph above Start, so the start paragraph itself is never a candidate.
  int32_t a = backward ? start.Par - 1 : start.Par;
  int32_t from = backward ? 0 : std::max(start.Pos, 0);
  for (;;) {
    // Forward stops when fewer than K paragraphs remain from A, since a match spans K paragraphs.
    if (backward ? a < 0 : count - a < k) return {};
    int32_t length = 0;
    const uint8_t* text = ParText(doc, a, length);
    const int32_t firstLen = segs[0].Length;
    int32_t n0 = -1;
    // The first segment must end exactly at the paragraph's end and must begin at or after From.
    // N0 is the number of text bytes it covers.
    if (length >= firstLen + from) {
      n0 = matcher.Backward(text, from, length, p + segs[0].Offset, firstLen);
      // With whole words, the character just before the match must be a separator.
      if (n0 >= 0 && wholeWords && length - n0 > 0 && !IsSeparator(text[length - n0 - 1])) n0 = -1;
    }
    bool ok = n0 >= 0;
    // Every middle segment must consume its whole paragraph, mark included.
    for (int32_t s = 1; ok && s < k - 1; ++s) {
      int32_t len = 0;
      const uint8_t* t = ParText(doc, a + s, len);
      ok = matcher.Forward(t, len, 0, p + segs[size_t(s)].Offset, segs[size_t(s)].Length) == len;
    }
    int32_t nLast = 0;
    // The last segment is matched from the start of paragraph A+K-1. NLast is where the match ends
    // there.
    if (ok && k >= 2) {
      int32_t len = 0;
      const uint8_t* t = ParText(doc, a + k - 1, len);
      nLast = matcher.Forward(t, len, 0, p + segs[size_t(k - 1)].Offset, segs[size_t(k - 1)].Length);
      ok = nLast >= 0 && (!wholeWords || nLast == len || IsSeparator(t[nLast]));
    }
    // The fonts are checked over the last N0 bytes of A, the whole of each middle paragraph and
    // the first NLast bytes of the last one.
    if (ok && page) {
      ok = InPage(doc, a, length - n0, length, page);
      for (int32_t s = 1; ok && s < k; ++s) ok = InPage(doc, a + s, 0, s == k - 1 ? nLast : ParLength(doc, a + s), page);
    }
    if (ok) {
      // K is 1 when the pattern ends in its only paragraph mark. For example, "end^P" forms one
      // segment and matches a paragraph that ends in "end".
      if (k == 1) return {true, {a, length - n0}, {a, length}};
      return {true, {a, length - n0}, {a + k - 1, nLast}};
    }
    // After a failed candidate the search moves one paragraph on; only the first candidate is
    // bound by From.
    a += backward ? -1 : 1;
    from = 0;
  }
}

}  // namespace

// For example, "a^pb" compiles to a, the paragraph code and b, with segments {0,2} and {2,1}.
// "x^Zy" drops the unknown pair and gives "xy".
void CompilePattern(std::string_view text, TSearchPattern& pattern) {
  pattern.Compiled.clear();
  pattern.Segments.clear();
  int32_t segStart = 0;
  const size_t n = text.size();
  size_t i = 0;
  // The loop stops one byte short, so every "^" it sees has a following letter. A single leftover
  // byte is appended below as it stands.
  while (i + 1 < n) {
    if (text[i] != '^') {
      pattern.Compiled += text[i++];
      continue;
    }
    const char letter = UpperAscii(text[i + 1]);
    for (const TSpecialSearchCode& code : SpecialSearchCodes) {
      if (code.Letter != letter) continue;
      pattern.Compiled += char(code.Compiled);
      // Each paragraph mark closes a segment, and that segment includes the mark.
      if (code.Compiled == scParagraphEnd) {
        const int32_t length = int32_t(pattern.Compiled.size());
        pattern.Segments.push_back({segStart, length - segStart});
        segStart = length;
      }
      break;
    }
    i += 2;
  }
  if (i + 1 == n) pattern.Compiled += text[i];
  // The tail after the last mark becomes a segment only when a mark came before it. A pattern that
  // ends in a mark gets no empty last segment.
  if (!pattern.Segments.empty() && int32_t(pattern.Compiled.size()) > segStart)
    pattern.Segments.push_back({segStart, int32_t(pattern.Compiled.size()) - segStart});
}

// The text is compiled like a find text, then each code becomes the bytes that insertion reads
// back: "a^tb" becomes a, byte 9, b. A literal "^^" stays as one "^".
std::string CompileReplacement(std::string_view text) {
  TSearchPattern compiled;
  CompilePattern(text, compiled);
  std::string plain;
  plain.reserve(compiled.Compiled.size());
  for (const char ch : compiled.Compiled) {
    switch (uint8_t(ch)) {
      case scParagraphEnd: plain += "\r\n"; break;
      case scPageBreak: plain += char(12); break;
      case scTab: plain += char(9); break;
      case scNoBreakSpace: plain += char(11); break;
      case scNoBreakHyphen: plain += char(14); break;
      case scEmDash: plain += char(151); break;
      case scEnDash: plain += char(150); break;
      case scOptionalHyphen: plain += char(31); break;
      case scLineBreak:
      case scPicture:
      case scOleObject:
      case swAnyChar:
      case swAnyDigit:
      case swAnyLetter: break;
      default: plain += ch; break;
    }
  }
  return plain;
}

bool SameSearchText(std::string_view a, std::string_view b, bool caseSensitive) {
  if (a.size() != b.size()) return false;
  // Built with the system code page, since two typed texts carry no pattern page.
  const TMatcher matcher(caseSensitive ? sfCaseSensitive : 0);
  for (size_t i = 0; i < a.size(); ++i)
    if (!matcher.SameLiteral(uint8_t(a[i]), uint8_t(b[i]))) return false;
  return true;
}

TFoundText SearchText(const TDocument& doc, const TSearchPattern& pattern, TParPoint start, uint8_t flags) {
  const int32_t count = doc.GetParagraphCount();
  if (pattern.Compiled.empty() || count == 0) return {};
  // A start beyond the document moves to the last paragraph's end, and a negative paragraph moves
  // to the document's start.
  if (start.Par >= count) start = {count - 1, ParLength(doc, count - 1)};
  if (start.Par < 0) start = {0, 0};
  const TMatcher matcher(flags, pattern.CodePage);
  return pattern.Segments.empty() ? SearchWithinParagraphs(doc, pattern, start, flags, matcher)
                                  : SearchAcrossParagraphs(doc, pattern, start, flags, matcher);
}


int32_t ReplaceAllMatches(TDocument& doc, const TSearchPattern& pattern, std::string_view replacement,
                          uint8_t flags) {
  if (pattern.Compiled.empty() || doc.GetParagraphCount() == 0) return 0;
  const bool backward = flags & sfBackward;
  // A selection collapses to its start for a forward run and to its end for a backward run, so the
  // selected text itself is searched.
  if (doc.HasSelection()) {
    const TTextPosition to = backward ? doc.Selection.End : doc.Selection.Start;
    doc.ClearSelection();
    doc.Caret.Par = to.Par;
    doc.Caret.Pos = to.Pos;
  }
  int32_t replaced = 0;
  TParPoint lastStart{doc.Caret.Par, doc.Caret.Pos};
  ExecuteCompoundOperation(doc, 380, [&](TDocUpdateInfo& update, TOperation* op) {
    // Each changed paragraph is laid out once, after its last replacement.
    const TLayoutBatch batch(doc.ReformatingManager(), update);
    TParPoint from = lastStart;
    for (;;) {
      const TFoundText found = SearchText(doc, pattern, from, flags);
      if (!found.Found) break;
      const int32_t last = doc.GetParagraphCount() - 1;
      // A match at or after the final paragraph's mark would replace that mark, so the run ends
      // there.
      if (found.Start.Par == last && found.Start.Pos >= ParLength(doc, last) - 1) break;
      TDocUpdateInfo u = EmptyDocUpdateInfo;
      // BeginUpdate and EndUpdate stay paired even when ReplaceRange throws, and the exception is
      // passed on.
      doc.BeginUpdate();
      try {
        ReplaceRange(doc, found.Start, found.End, TEditFlags::None, replacement, u, op);
      } catch (...) {
        doc.EndUpdate();
        throw;
      }
      doc.EndUpdate();
      MergeUpdateInfo(update, u);
      ++replaced;
      lastStart = found.Start;
      // Forward goes on after the inserted text, so a replacement that matches again is not
      // searched; backward goes on before the match.
      from = backward ? PointBefore(found.Start) : TParPoint{u.CaretPar, u.CaretPos};
    }
    // After a backward run the caret goes to the last match replaced, which is the leftmost one,
    // and the selection start is left unset.
    if (replaced > 0 && backward) {
      update.SelStartPar = ValueNotSet;
      update.CaretPar = lastStart.Par;
      update.CaretPos = lastStart.Pos;
    }
  });
  // When nothing matched, any selection is cleared and nothing else changes.
  if (replaced == 0) doc.ClearSelection();
  return replaced;
}
