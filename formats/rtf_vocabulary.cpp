/*
 * Holds the table of RTF control words with their kind and action, builds one index per kind over
 * it for lookup, and supplies the scanning and encoding helpers that reading and writing RTF text
 * need. Each TControlWords keeps only the rows of one kind and sorts nothing itself. It relies on
 * the table being in ascending byte order: one-letter words go to a 26-slot array, two-letter
 * words go to a cell keyed by both letters, and longer words go to a contiguous slice of tails
 * that Lookup binary-searches. ScanControlWord splits a control word into its letters, an optional
 * signed numeric parameter and one delimiting space; Lookup, ControlWordValue and
 * ControlWordToggle then read that token. The remaining functions convert between bytes and hex
 * text or \'hh escapes, and measure runs of bytes by their entries in character tables.
 */
#include "formats/rtf_vocabulary.h"

#include <cstring>
#include <limits>

using chartables::HexDigitValues;
using chartables::LowerLetterTable;
using chartables::RtfEscapeChars;

namespace {

// Rows stay in ascending byte order of Text because the TControlWords constructor appends tails in
// row order and Lookup binary-searches them. Words sharing their first two letters must therefore
// be adjacent and ascending, or a word would fall outside its cell's First..Last range or be
// missed by the search. The same word may appear under different kinds, as f does, since each
// index keeps only rows of its own kind. A row's position is the value Lookup returns.
constexpr TRtfWord RtfWordRows[] = {
    {"aftncn", wkDestination, daSkip},
    {"aftnsep", wkDestination, daSkip},
    {"aftnsepc", wkDestination, daSkip},
    {"alt", wkValue, vaAlt},
    {"annotation", wkDestination, daSkip},
    {"ansicpg", wkFormatting, waAnsiCpg},
    {"atnauthor", wkDestination, daSkip},
    {"atnicn", wkDestination, daSkip},
    {"atnid", wkDestination, daSkip},
    {"atnref", wkDestination, daSkip},
    {"atntime", wkDestination, daSkip},
    {"atrfend", wkDestination, daSkip},
    {"atrfstart", wkDestination, daSkip},
    {"author", wkDestination, daAuthor},
    {"autosavedorigfmt", wkDestination, daOrigFormat},
    {"autosavedorigname", wkDestination, daOrigName},
    {"b", wkFormatting, waBold},
    {"bkmkend", wkDestination, daSkip},
    {"bkmkstart", wkDestination, daSkip},
    {"blue", wkValue, vaBlue},
    {"buptim", wkDestination, daSkip},
    {"cell", wkFormatting, waCell},
    {"cellx", wkFormatting, waCellX},
    {"cf", wkFormatting, waColor},
    {"colortbl", wkDestination, daColorTable},
    {"comment", wkDestination, daSkip},
    {"company", wkDestination, daCompany},
    {"cpg", wkValue, vaNone},
    {"creatim", wkDestination, daCreatim},
    {"ctrl", wkValue, vaCtrl},
    {"datafield", wkDestination, daSkip},
    {"deflang", wkFormatting, waDefLang},
    {"deflangcoding", wkFormatting, waDefLangCoding},
    {"deftab", wkFormatting, waDefTab},
    {"deleted", wkFormatting, waDeleted},
    {"dn", wkFormatting, waDown},
    {"do", wkDestination, daSkip},
    {"doccomm", wkDestination, daDocComm},
    {"dptxbxtext", wkDestination, daSkip},
    {"ds", wkValue, vaDs},
    {"dskcharnr", wkValue, vaDskCharNr},
    {"dsklefttopx", wkValue, vaDskLeftTopX},
    {"dsklefttopy", wkValue, vaDskLeftTopY},
    {"dskparnr", wkValue, vaDskParNr},
    {"dy", wkValue, vaDay},
    {"emdash", wkFormatting, waEmDash},
    {"emfblip", wkValue, vaEmf},
    {"endash", wkFormatting, waEnDash},
    {"expnd", wkFormatting, waExpnd},
    {"expndtw", wkFormatting, waExpndTw},
    {"f", wkFormatting, waFont},
    {"f", wkValue, vaFontNumber},
    {"falt", wkDestination, daSkip},
    {"fcharset", wkValue, vaCharset},
    {"fdecor", wkValue, vaFamDecor},
    {"fi", wkFormatting, waFirstIndent},
    {"field", wkDestination, daField},
    {"file", wkDestination, daSkip},
    {"filetbl", wkDestination, daSkip},
    {"fldinst", wkDestination, daSkip},
    {"fldrslt", wkDestination, daFldRslt},
    {"fmodern", wkValue, vaFamModern},
    {"fn", wkValue, vaFn},
    {"fnetwork", wkDestination, daSkip},
    {"fnil", wkValue, vaFamNil},
    {"fontemb", wkDestination, daSkip},
    {"fontfile", wkDestination, daSkip},
    {"fonttbl", wkDestination, daFontTable},
    {"footer", wkDestination, daFooter},
    {"footerf", wkDestination, daSkip},
    {"footerl", wkDestination, daSkip},
    {"footerr", wkDestination, daSkip},
    {"footnote", wkDestination, daFootnote},
    {"fprq", wkValue, vaPitch},
    {"froman", wkValue, vaFamRoman},
    {"fs", wkFormatting, waSize},
    {"fscript", wkValue, vaFamScript},
    {"fswiss", wkValue, vaFamSwiss},
    {"ftncn", wkDestination, daSkip},
    {"ftnsep", wkDestination, daSkip},
    {"ftnsepc", wkDestination, daSkip},
    {"green", wkValue, vaGreen},
    {"header", wkDestination, daHeader},
    {"headerf", wkDestination, daSkip},
    {"headerl", wkDestination, daSkip},
    {"headerr", wkDestination, daSkip},
    {"highlight", wkFormatting, waHighlight},
    {"hr", wkValue, vaHour},
    {"i", wkFormatting, waItalic},
    {"info", wkDestination, daInfo},
    {"intbl", wkFormatting, waNone},
    {"jpegblip", wkValue, vaJpeg},
    {"keep", wkFormatting, waKeep},
    {"keepn", wkFormatting, waKeepNext},
    {"kerning", wkFormatting, waKerning},
    {"keycode", wkValue, vaKeycode},
    {"keywords", wkDestination, daKeywords},
    {"landscape", wkFormatting, waDocLandscape},
    {"lang", wkFormatting, waLang},
    {"ldblquote", wkFormatting, waLdblQuote},
    {"li", wkFormatting, waLeftIndent},
    {"line", wkFormatting, waLine},
    {"listtext", wkDestination, daListText},
    {"lndscpsxn", wkFormatting, waLandscape},
    {"lquote", wkFormatting, waLquote},
    {"margb", wkFormatting, waMargB},
    {"margl", wkFormatting, waMargL},
    {"margr", wkFormatting, waMargR},
    {"margt", wkFormatting, waMargT},
    {"min", wkValue, vaMinute},
    {"mo", wkValue, vaMonth},
    {"nextfile", wkDestination, daSkip},
    {"nofpages", wkValue, vaNone},
    {"nosupersub", wkFormatting, waNoSuperSub},
    {"nowidctlpar", wkFormatting, waNoWidCtlPar},
    {"nowidowctrl", wkFormatting, waNoWidowCtrl},
    {"objalias", wkDestination, daSkip},
    {"objautlink", wkValue, vaNone},
    {"objclass", wkDestination, daObjClass},
    {"objdata", wkDestination, daObjData},
    {"object", wkDestination, daObject},
    {"objemb", wkValue, vaNone},
    {"objh", wkValue, vaNone},
    {"objhtml", wkValue, vaNone},
    {"objicemb", wkValue, vaNone},
    {"objlink", wkValue, vaNone},
    {"objname", wkDestination, daObjName},
    {"objocx", wkValue, vaNone},
    {"objpub", wkValue, vaNone},
    {"objsect", wkDestination, daSkip},
    {"objsub", wkValue, vaNone},
    {"objtime", wkDestination, daSkip},
    {"objw", wkValue, vaNone},
    {"operator", wkDestination, daOperator},
    {"page", wkFormatting, waPage},
    {"pagebb", wkFormatting, waPageBB},
    {"paperh", wkFormatting, waPaperH},
    {"paperw", wkFormatting, waPaperW},
    {"par", wkFormatting, waPar},
    {"pard", wkFormatting, waPard},
    {"pich", wkValue, vaNone},
    {"pichgoal", wkValue, vaNone},
    {"picscalex", wkValue, vaNone},
    {"picscaley", wkValue, vaNone},
    {"pict", wkDestination, daPict},
    {"picw", wkValue, vaNone},
    {"picwgoal", wkValue, vaNone},
    {"plain", wkFormatting, waPlain},
    {"pn", wkDestination, daPn},
    {"pnf", wkFormatting, waNone},
    {"pngblip", wkValue, vaPng},
    {"pnlvlblt", wkFormatting, waBulletLevel},
    {"pnseclvl", wkDestination, daSkip},
    {"pntext", wkDestination, daPnText},
    {"pntxta", wkDestination, daSkip},
    {"pntxtb", wkDestination, daSkip},
    {"preview", wkValue, vaPreview},
    {"printim", wkDestination, daSkip},
    {"private1", wkDestination, daSkip},
    {"qc", wkFormatting, waCentre},
    {"qj", wkFormatting, waJustify},
    {"ql", wkFormatting, waLeft},
    {"qr", wkFormatting, waRight},
    {"rdblquote", wkFormatting, waRdblQuote},
    {"red", wkValue, vaRed},
    {"result", wkDestination, daResult},
    {"revtbl", wkDestination, daSkip},
    {"ri", wkFormatting, waRightIndent},
    {"row", wkFormatting, waRow},
    {"rquote", wkFormatting, waRquote},
    {"rxe", wkDestination, daSkip},
    {"s", wkFormatting, waStyle},
    {"sa", wkFormatting, waSpaceAfter},
    {"sb", wkFormatting, waSpaceBefore},
    {"sbasedon", wkValue, vaBasedOn},
    {"sec", wkValue, vaSecond},
    {"shift", wkValue, vaShift},
    {"sl", wkFormatting, waLineSpacing},
    {"slmult", wkFormatting, waLineMult},
    {"snext", wkValue, vaNext},
    {"strike", wkFormatting, waStrike},
    {"stylesheet", wkDestination, daStyleSheet},
    {"sub", wkFormatting, waSub},
    {"subject", wkDestination, daSubject},
    {"super", wkFormatting, waSuper},
    {"tab", wkFormatting, waTab},
    {"tb", wkFormatting, waBarTab},
    {"tc", wkDestination, daSkip},
    {"template", wkDestination, daSkip},
    {"title", wkDestination, daTitle},
    {"tldot", wkFormatting, waLeaderDot},
    {"tlhyph", wkFormatting, waLeaderHyphen},
    {"tlul", wkFormatting, waLeaderLine},
    {"tqc", wkFormatting, waTabCentre},
    {"tqdec", wkFormatting, waTabDecimal},
    {"tqr", wkFormatting, waTabRight},
    {"trowd", wkFormatting, waRowDefaults},
    {"tx", wkFormatting, waTabStop},
    {"txe", wkDestination, daSkip},
    {"u", wkFormatting, waUnicode},
    {"uc", wkFormatting, waUnicodeCount},
    {"ud", wkDestination, daUd},
    {"ul", wkFormatting, waUnderline},
    {"uld", wkFormatting, waNone},
    {"uldash", wkFormatting, waNone},
    {"uldashd", wkFormatting, waNone},
    {"uldashdd", wkFormatting, waNone},
    {"uldb", wkFormatting, waNone},
    {"ulnone", wkFormatting, waUnderlineNone},
    {"ulth", wkFormatting, waNone},
    {"ulw", wkFormatting, waNone},
    {"ulwave", wkFormatting, waNone},
    {"up", wkFormatting, waUp},
    {"upr", wkDestination, daUpr},
    {"version", wkValue, vaNone},
    {"viewscale", wkFormatting, waViewScale},
    {"viewzk", wkFormatting, waViewZoomKind},
    {"widctlpar", wkFormatting, waWidCtlPar},
    {"widowctrl", wkFormatting, waWidowCtrl},
    {"wmetafile", wkValue, vaWmf},
    {"xe", wkDestination, daSkip},
    {"yr", wkValue, vaYear},
};

}  // namespace

const std::span<const TRtfWord> RtfWords{RtfWordRows};

// Each index is built from RtfWords, which is defined above it in this file. A word is found only
// through the index of its own kind, so Lookup of f on RtfValueWords yields the vaFontNumber row,
// and on RtfFormattingWords the waFont row.
const TControlWords RtfValueWords(wkValue);
const TControlWords RtfFormattingWords(wkFormatting);
const TControlWords RtfDestinationWords(wkDestination);

// Both counts are 3: the three letters of par, with no parameter and no delimiting space after
// them.
const TRtfToken RtfParToken{"par", 3, 3};

namespace {

// Maps two folded letters to one of 26 × 26 cells; for c and o it gives 2 × 26 + 14 = 66. Callers
// pass only nonzero LowerLetterTable results, which the code uses as the letters a to z.
int CellIndex(uint8_t a, uint8_t b) { return (a - 'a') * 26 + (b - 'a'); }

// Compares the table word's tail with Len folded bytes of the scanned text as signed bytes; the
// table word is equal only when it ends right after them.
int CompareTail(const char* tail, const char* text, int len) {
  for (int i = 0; i < len; ++i) {
    unsigned char raw = static_cast<unsigned char>(text[i]);
    // A text byte with no LowerLetterTable entry is compared as it is, so a digit or other byte in
    // the text just fails to equal a letter in the tail.
    signed char s = static_cast<signed char>(LowerLetterTable[raw] ? LowerLetterTable[raw] : raw);
    signed char t = static_cast<signed char>(tail[i]);
    if (t == 0) return -1;  // table word is shorter, so smaller
    if (t != s) return t < s ? -1 : 1;
  }
  // The text has run out here. The table word matches only if its tail ends too; a longer table
  // word sorts after the text, giving 1.
  return tail[len] == 0 ? 0 : 1;
}

}  // namespace

// Builds the index in one pass over RtfWords, keeping only rows of this kind. A row whose first
// letter, or for longer words whose second letter, has no LowerLetterTable entry is left out and
// can never be found. A later row of the same kind with the same one- or two-letter text would
// overwrite the earlier slot.
TControlWords::TControlWords(TRtfWordKind kind) : Kind_(kind) {
  // -1 marks a letter with no one-letter word, and Lookup returns that value directly.
  Single_.fill(-1);
  for (int i = 0; i < std::ssize(RtfWords); ++i) {
    if (RtfWords[i].Kind != kind) continue;
    const char* w = RtfWords[i].Text;
    int len = static_cast<int>(std::strlen(w));
    uint8_t a = LowerLetterTable[static_cast<unsigned char>(w[0])];
    if (len == 0 || a == 0) continue;
    if (len == 1) {
      Single_[a - 'a'] = i;
      continue;
    }
    uint8_t b = LowerLetterTable[static_cast<unsigned char>(w[1])];
    if (b == 0) continue;
    Cell& cell = Cells_[CellIndex(a, b)];
    if (len == 2) {
      cell.Exact = i;
      continue;
    }
    // Last moves to each new entry while First is set only once, so the cell covers First..Last
    // inclusive. That range holds only this cell's words because the sorted table keeps them
    // adjacent. First must start negative for an empty cell, and Lookup tests for that too.
    cell.Last = static_cast<int32_t>(Entries_.size());
    if (cell.First < 0) cell.First = cell.Last;
    // The tail points into the row's string literal, past the two letters the cell already
    // encodes. Literals have static storage, so the pointer stays valid.
    Entries_.push_back({w + 2, i});
  }
}

// Returns the row index in RtfWords of the word text[0..len), or -1 for empty or null input, a
// non-letter in the first two bytes, or no match. For colortbl in RtfDestinationWords, the c,o
// cell holds the tails lortbl, mment and mpany. The middle one compares greater, so high drops,
// and the next probe matches lortbl.
int TControlWords::Lookup(const char* text, int len) const {
  if (len <= 0 || text == nullptr) return -1;
  uint8_t a = LowerLetterTable[static_cast<unsigned char>(text[0])];
  if (a == 0) return -1;
  if (len == 1) return Single_[a - 'a'];
  uint8_t b = LowerLetterTable[static_cast<unsigned char>(text[1])];
  if (b == 0) return -1;
  const Cell& cell = Cells_[CellIndex(a, b)];
  // A two-letter word needs no search: the cell's Exact slot is the answer.
  if (len == 2) return cell.Exact;
  int low = cell.First, high = cell.Last;
  if (low < 0) return -1;
  while (low <= high) {
    int mid = (low + high) / 2;
    int c = CompareTail(Entries_[mid].Tail, text + 2, len - 2);
    if (c == 0) return Entries_[mid].Row;
    // c < 0 means the table tail is smaller than the text, so any match lies above mid.
    if (c < 0)
      low = mid + 1;
    else
      high = mid - 1;
  }
  return -1;
}

// Only LetterCount is passed, so the token's parameter and delimiter never take part in the match.
int TControlWords::Lookup(const TRtfToken& token) const { return Lookup(token.Text, token.LetterCount); }

// Reads letters from text onward, bounded by end. EndIndex counts the letters, the parameter and
// one optional space, so text + EndIndex is where the following content starts. For fs24 Hello it
// gives LetterCount 2 and EndIndex 5. For li-x the '-' has no digit after it, so EndIndex stays 2.
// With no letters, any digits are still scanned.
TRtfToken ScanControlWord(const char* text, const char* end) {
  TRtfToken t;
  t.Text = text;
  const char* p = text;
  while (p < end && LowerLetterTable[static_cast<unsigned char>(*p)]) ++p;
  t.LetterCount = static_cast<int>(p - text);
  // The parameter: an optional '-', then digits. A '-' after the digits is not part of it.
  if (end - p >= 2 && *p == '-' && p[1] >= '0' && p[1] <= '9') ++p;
  while (p < end && *p >= '0' && *p <= '9') ++p;
  // Only one space is taken, as the delimiter; a second space belongs to the text that follows.
  if (p < end && *p == ' ') ++p;
  t.EndIndex = static_cast<int>(p - text);
  return t;
}

// Counts the parameter's bytes by removing the letters and, if present, the trailing space; for
// fs24 Hello that is 5 - 2 - 1 = 2. The n > 0 test stops a token with no parameter and no space
// from checking its last letter.
int ControlWordParamLength(const TRtfToken& token) {
  int n = token.EndIndex - token.LetterCount;
  if (n > 0 && token.Text[token.EndIndex - 1] == ' ') --n;
  return n;
}

int32_t ControlWordValue(const TRtfToken& token) {
  // The number is the run of digits that ends the parameter; a '-' just before it negates it.
  int first = token.LetterCount;
  int last = first + ControlWordParamLength(token);  // one past the parameter
  int start = last;
  while (start > first && token.Text[start - 1] >= '0' && token.Text[start - 1] <= '9') --start;
  // For fs-24 the digits 24 start at index 3 and Text[2] is '-', giving -24. With no digits, start
  // equals last and the value is 0.
  bool negative = start > first && token.Text[start - 1] == '-';
  int64_t value = 0;
  for (int i = start; i < last; ++i) {
    value = value * 10 + (token.Text[i] - '0');
    if (value > int64_t{1} << 32) break;  // far enough past the int32 range to saturate
  }
  if (negative) value = -value;
  // Saturates rather than wraps. For 99999999999, accumulation stops at 9999999999 and INT32_MAX
  // is returned, while -2147483648 fits exactly and is returned as is.
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

// A word with no parameter counts as 1, so b alone gives 1 and b0 gives 0. Any other parameter is
// returned through ControlWordValue.
int32_t ControlWordToggle(const TRtfToken& token) {
  return ControlWordParamLength(token) == 0 ? 1 : ControlWordValue(token);
}

// Returns the folded letter after a backslash. It returns 0 when fewer than two bytes remain, p[0]
// is not a backslash, or p[1] has no LowerLetterTable entry.
uint8_t IsControlWordStart(const char* p, const char* end) {
  if (end - p < 2 || p[0] != '\\') return 0;
  return LowerLetterTable[static_cast<unsigned char>(p[1])];
}

// Checks only p[1] and p[2] for the backslash-star pair and never examines p[0]; at least three
// bytes must remain.
bool IsIgnorableGroup(const char* p, const char* end) { return end - p >= 3 && p[1] == '\\' && p[2] == '*'; }

// Decodes hex digit pairs into dest until maxBytes are written, fewer than two bytes remain, or
// either byte of a pair has a HexDigitValues entry above 15. src moves past decoded pairs only:
// for 4a7g it writes 0x4a, returns 1 and leaves src on 7g. An odd final digit is likewise left
// unread.
int HexToBytes(const char*& src, const char* end, uint8_t* dest, int maxBytes) {
  int n = 0;
  while (n < maxBytes && end - src >= 2) {
    uint8_t hi = HexDigitValues[static_cast<unsigned char>(src[0])];
    uint8_t lo = HexDigitValues[static_cast<unsigned char>(src[1])];
    if (hi > 15 || lo > 15) break;
    dest[n++] = static_cast<uint8_t>(hi << 4 | lo);
    src += 2;
  }
  return n;
}

// Writes exactly 2 * count lowercase hex characters, high nibble first, with no terminator; 0x4A
// becomes 4a.
void BytesToHex(const uint8_t* src, char* dest, int count) {
  static const char digits[] = "0123456789abcdef";
  for (int i = 0; i < count; ++i) {
    *dest++ = digits[src[i] >> 4];
    *dest++ = digits[src[i] & 15];
  }
}

// Decodes a run of \'hh escapes from the first count bytes at p into dest, which needs room for
// count / 4 bytes. Consumed counts input bytes used and Bytes counts bytes written. The run ends
// at a pair that is not backslash-quote, or when fewer than four bytes remain.
TEscapeScan EscapesToBytes(const char* p, int count, uint8_t* dest) {
  TEscapeScan r;
  while (count - r.Consumed >= 4) {
    const char* e = p + r.Consumed;
    if (e[0] != '\\' || e[1] != '\'') break;
    uint8_t hi = HexDigitValues[static_cast<unsigned char>(e[2])];
    uint8_t lo = HexDigitValues[static_cast<unsigned char>(e[3])];
    // A bad first escape still reports 2 consumed, so the caller can step over the backslash-quote
    // and make progress. After good escapes, the bad one is left unconsumed: for \'e9\'zz the
    // result is Bytes 1, Consumed 4.
    if (hi > 15 || lo > 15) {
      if (r.Consumed == 0) r.Consumed = 2;
      break;
    }
    dest[r.Bytes++] = static_cast<uint8_t>(hi << 4 | lo);
    r.Consumed += 4;
  }
  return r;
}

// Writes 4 * count characters, one lowercase \'hh escape per byte, with no terminator.
void BytesToEscapes(const uint8_t* src, char* dest, int count) {
  for (int i = 0; i < count; ++i) {
    *dest++ = '\\';
    *dest++ = '\'';
    // BytesToHex writes two characters here, so dest then steps past them.
    BytesToHex(src + i, dest, 1);
    dest += 2;
  }
}

// Returns the length of the leading run, at most count, of bytes whose RtfEscapeChars entry is
// zero.
int CountPlainRun(const char* p, int count) {
  int n = 0;
  while (n < count && !RtfEscapeChars[static_cast<unsigned char>(p[n])]) ++n;
  return n;
}

// Has the same count bound as CountPlainRun, counting leading bytes whose RtfCharClasses entry is
// 1.
int CountClassRun(const char* p, int count) {
  int n = 0;
  while (n < count && RtfCharClasses[static_cast<unsigned char>(p[n])] == 1) ++n;
  return n;
}

// Has the same count bound as CountPlainRun, counting leading bytes whose RtfCharClasses entry is
// 3.
int CountHighRun(const char* p, int count) {
  int n = 0;
  while (n < count && RtfCharClasses[static_cast<unsigned char>(p[n])] == 3) ++n;
  return n;
}
