#include "formats/rtf_vocabulary.h"

#include <cstring>
#include <limits>

using chartables::HexDigitValues;
using chartables::LowerLetterTable;
using chartables::RtfEscapeChars;

const char* const RtfFormattingWordTable[RtfFormattingWordCount] = {
    "ansicpg",   "b",         "cell",      "cellx",       "cf",          "deflang",  "deflangcoding", "deftab",
    "deleted",   "dn",        "emdash",    "endash",      "expnd",       "expndtw",  "f",             "fi",
    "fs",        "highlight", "i",         "intbl",       "keep",        "keepn",    "kerning",       "lang",
    "ldblquote", "li",        "line",      "lndscpsxn",   "lquote",      "margb",    "margl",         "margr",
    "margt",     "nosupersub", "nowidctlpar", "nowidowctrl", "page",      "pagebb",   "paperh",        "paperw",
    "par",       "pard",      "plain",     "pnf",         "pnlvlblt",    "qc",       "qj",            "ql",
    "qr",        "rdblquote", "ri",        "row",         "rquote",      "s",        "sa",            "sb",
    "sl",        "slmult",    "strike",    "sub",         "super",       "tab",      "tb",            "tldot",
    "tlhyph",    "tlul",      "tqc",       "tqdec",       "tqr",         "trowd",    "tx",            "u",
    "uc",        "ul",        "uld",       "uldash",      "uldashd",     "uldashdd", "uldb",          "ulnone",
    "ulth",      "ulw",       "ulwave",    "up",          "viewscale",   "viewzk",   "widctlpar",     "widowctrl",
};

const char* const RtfValueWordTable[RtfValueWordCount] = {
    "alt",       "blue",     "cpg",        "ctrl",       "ds",        "dskcharnr", "dsklefttopx", "dsklefttopy",
    "dskparnr",  "dy",       "emfblip",    "f",          "fcharset",  "fdecor",    "fmodern",     "fn",
    "fnil",      "fprq",     "froman",     "fscript",    "fswiss",    "green",     "hr",          "jpegblip",
    "keycode",   "min",      "mo",         "nofpages",   "objautlink", "objemb",   "objh",        "objhtml",
    "objicemb",  "objlink",  "objocx",     "objpub",     "objsub",    "objw",      "pich",        "pichgoal",
    "picscalex", "picscaley", "picw",      "picwgoal",   "pngblip",   "preview",   "red",         "sbasedon",
    "sec",       "shift",    "snext",      "version",    "wmetafile", "yr",
};

const char* const RtfDestinationWordTable[RtfDestinationWordCount] = {
    "aftncn",    "aftnsep",   "aftnsepc",  "annotation", "atnauthor", "atnicn",   "atnid",    "atnref",
    "atntime",   "atrfend",   "atrfstart", "author",     "autosavedorigfmt", "autosavedorigname", "bkmkend",
    "bkmkstart", "buptim",    "colortbl",  "comment",    "company",   "creatim",  "datafield", "do",
    "doccomm",   "dptxbxtext", "falt",     "field",      "file",      "filetbl",  "fldinst",  "fldrslt",
    "fnetwork",  "fontemb",   "fontfile",  "fonttbl",    "footer",    "footerf",  "footerl",  "footerr",
    "footnote",  "ftncn",     "ftnsep",    "ftnsepc",    "header",    "headerf",  "headerl",  "headerr",
    "info",      "keywords",  "listtext",  "nextfile",   "objalias",  "objclass", "objdata",  "object",
    "objname",   "objsect",   "objtime",   "operator",   "pict",      "pn",       "pnseclvl", "pntext",
    "pntxta",    "pntxtb",    "printim",   "private1",   "result",    "revtbl",   "rxe",      "stylesheet",
    "subject",   "tc",        "template",  "title",      "txe",       "ud",       "upr",      "xe",
};

// Created with the highest index, as the tables' users expect.
const TControlWords RtfValueWords(RtfValueWordTable, RtfValueWordCount - 1);
const TControlWords RtfFormattingWords(RtfFormattingWordTable, RtfFormattingWordCount - 1);
const TControlWords RtfDestinationWords(RtfDestinationWordTable, RtfDestinationWordCount - 1);

const TRtfToken RtfParToken{"par", 3, 3};

namespace {

int CellIndex(uint8_t a, uint8_t b) { return (a - 'a') * 26 + (b - 'a'); }

// Compares the table word's tail with Len folded bytes of the scanned text as signed bytes; the
// table word is equal only when it ends right after them.
int CompareTail(const char* tail, const char* text, int len) {
  for (int i = 0; i < len; ++i) {
    unsigned char raw = static_cast<unsigned char>(text[i]);
    signed char s = static_cast<signed char>(LowerLetterTable[raw] ? LowerLetterTable[raw] : raw);
    signed char t = static_cast<signed char>(tail[i]);
    if (t == 0) return -1;  // table word is shorter, so smaller
    if (t != s) return t < s ? -1 : 1;
  }
  return tail[len] == 0 ? 0 : 1;
}

}  // namespace

TControlWords::TControlWords(const char* const* words, int highIndex) : words_(words), highIndex_(highIndex) {
  single_.fill(-1);
  entries_.resize(static_cast<size_t>(highIndex < 0 ? 0 : highIndex + 1));
  for (int i = 0; i <= highIndex; ++i) {
    const char* w = words[i];
    int len = static_cast<int>(std::strlen(w));
    uint8_t a = LowerLetterTable[static_cast<unsigned char>(w[0])];
    if (len == 0 || a == 0) continue;
    if (len == 1) {
      single_[a - 'a'] = i;
      continue;
    }
    uint8_t b = LowerLetterTable[static_cast<unsigned char>(w[1])];
    if (b == 0) continue;
    Cell& cell = cells_[CellIndex(a, b)];
    if (len == 2) {
      cell.Exact = i;
      continue;
    }
    cell.Last = i;
    if (cell.First < 0) cell.First = i;
    entries_[i] = {w + 2, len};
  }
}

int TControlWords::Lookup(const char* text, int len) const {
  if (len <= 0 || text == nullptr) return -1;
  uint8_t a = LowerLetterTable[static_cast<unsigned char>(text[0])];
  if (a == 0) return -1;
  if (len == 1) return single_[a - 'a'];
  uint8_t b = LowerLetterTable[static_cast<unsigned char>(text[1])];
  if (b == 0) return -1;
  const Cell& cell = cells_[CellIndex(a, b)];
  if (len == 2) return cell.Exact;
  int low = cell.First, high = cell.Last;
  if (low < 0) return -1;
  while (low <= high) {
    int mid = (low + high) / 2;
    int c = CompareTail(entries_[mid].Tail, text + 2, len - 2);
    if (c == 0) return mid;
    if (c < 0)
      low = mid + 1;
    else
      high = mid - 1;
  }
  return -1;
}

int TControlWords::Lookup(const TRtfToken& token) const { return Lookup(token.Text, token.LetterCount); }

TRtfToken ScanControlWord(const char* text, const char* end) {
  TRtfToken t;
  t.Text = text;
  const char* p = text;
  while (p < end && LowerLetterTable[static_cast<unsigned char>(*p)]) ++p;
  t.LetterCount = static_cast<int>(p - text);
  // The parameter: an optional '-', then digits. A '-' after the digits is not part of it.
  if (end - p >= 2 && *p == '-' && p[1] >= '0' && p[1] <= '9') ++p;
  while (p < end && *p >= '0' && *p <= '9') ++p;
  if (p < end && *p == ' ') ++p;
  t.EndIndex = static_cast<int>(p - text);
  return t;
}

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
  bool negative = start > first && token.Text[start - 1] == '-';
  int64_t value = 0;
  for (int i = start; i < last; ++i) {
    value = value * 10 + (token.Text[i] - '0');
    if (value > int64_t{1} << 32) break;  // far enough past the int32 range to saturate
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

int32_t ControlWordToggle(const TRtfToken& token) {
  return ControlWordParamLength(token) == 0 ? 1 : ControlWordValue(token);
}

uint8_t IsControlWordStart(const char* p, const char* end) {
  if (end - p < 2 || p[0] != '\\') return 0;
  return LowerLetterTable[static_cast<unsigned char>(p[1])];
}

bool IsIgnorableGroup(const char* p, const char* end) { return end - p >= 3 && p[1] == '\\' && p[2] == '*'; }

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

void BytesToHex(const uint8_t* src, char* dest, int count) {
  static const char digits[] = "0123456789abcdef";
  for (int i = 0; i < count; ++i) {
    *dest++ = digits[src[i] >> 4];
    *dest++ = digits[src[i] & 15];
  }
}

TEscapeScan EscapesToBytes(const char* p, int count, uint8_t* dest) {
  TEscapeScan r;
  while (count - r.Consumed >= 4) {
    const char* e = p + r.Consumed;
    if (e[0] != '\\' || e[1] != '\'') break;
    uint8_t hi = HexDigitValues[static_cast<unsigned char>(e[2])];
    uint8_t lo = HexDigitValues[static_cast<unsigned char>(e[3])];
    if (hi > 15 || lo > 15) {
      if (r.Consumed == 0) r.Consumed = 2;
      break;
    }
    dest[r.Bytes++] = static_cast<uint8_t>(hi << 4 | lo);
    r.Consumed += 4;
  }
  return r;
}

void BytesToEscapes(const uint8_t* src, char* dest, int count) {
  for (int i = 0; i < count; ++i) {
    *dest++ = '\\';
    *dest++ = '\'';
    BytesToHex(src + i, dest, 1);
    dest += 2;
  }
}

int CountPlainRun(const char* p, int count) {
  int n = 0;
  while (n < count && !RtfEscapeChars[static_cast<unsigned char>(p[n])]) ++n;
  return n;
}

int CountClassRun(const char* p, int count) {
  int n = 0;
  while (n < count && RtfCharClasses[static_cast<unsigned char>(p[n])] == 1) ++n;
  return n;
}

int CountHighRun(const char* p, int count) {
  int n = 0;
  while (n < count && RtfCharClasses[static_cast<unsigned char>(p[n])] == 3) ++n;
  return n;
}
