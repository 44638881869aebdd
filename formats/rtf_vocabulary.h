// The RTF syntax shared by the reader and the writer: character classes, the table of control
// words with their lookup, and the small scanning, number and hex routines.
//
// Every scanning routine takes the end of the bytes it may read and never writes to its input,
// so it is safe on read-only memory (resources, clipboard data) and on blocks with no zero byte
// after them.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "foundation/char_tables.h"

// ---- Character classes ------------------------------------------------------------------------
// The letter, digit, escape and special-character tables are the shared ones in chartables::.

namespace rtf_detail {
constexpr std::array<uint8_t, 256> MakeCharClasses() {
  std::array<uint8_t, 256> t{};
  for (int c = 0; c < 256; ++c) t[c] = c < 32 ? 0 : c < 128 ? 1 : 3;
  t['\\'] = t['{'] = t['}'] = 2;
  return t;
}
}  // namespace rtf_detail

// 0: codes 0-31; 1: plain 32-127; 2: backslash and braces; 3: 128-255 (written as hex escapes).
inline constexpr std::array<uint8_t, 256> RtfCharClasses = rtf_detail::MakeCharClasses();

// ---- Control words -----------------------------------------------------------------------------

// One scanned control word. Text is the first letter (just after the backslash); EndIndex is one
// past the last consumed character (a delimiting space included), relative to Text.
struct TRtfToken {
  const char* Text = nullptr;
  int EndIndex = 0;
  int LetterCount = 0;
};

// The reader's three kinds of word: formatting words act on the text or its format wherever
// they stand, value words mean something only inside the destination that reads them, and
// destinations name the group they begin. A word may be of more than one kind ("f").
enum TRtfWordKind : uint8_t { wkFormatting, wkValue, wkDestination };

// What each word does, by kind. Action 0 of a kind (waNone, vaNone, daSkip) is a word known to
// have none of its own: a formatting word with no effect, a value word no destination reads, a
// destination skipped whole.
enum TWordAction : uint8_t {
  waNone,
  // formatting words
  waAnsiCpg, waBold, waCell, waCellX, waColor, waDefLang, waDefLangCoding, waDefTab, waDeleted, waDown,
  waEmDash, waEnDash, waExpnd, waExpndTw, waFont, waFirstIndent, waSize, waHighlight, waItalic, waKeep,
  waKeepNext, waKerning, waLang, waLdblQuote, waLeftIndent, waLine, waLandscape, waLquote, waMargB, waMargL,
  waMargR, waMargT, waNoSuperSub, waNoWidCtlPar, waNoWidowCtrl, waPage, waPageBB, waPaperH, waPaperW, waPar,
  waPard, waPlain, waBulletLevel, waCentre, waJustify, waLeft, waRight, waRdblQuote, waRightIndent, waRow,
  waRquote, waStyle, waSpaceAfter, waSpaceBefore, waLineSpacing, waLineMult, waStrike, waSub, waSuper, waTab,
  waBarTab, waLeaderDot, waLeaderHyphen, waLeaderLine, waTabCentre, waTabDecimal, waTabRight, waRowDefaults,
  waTabStop, waUnicode, waUnicodeCount, waUnderline, waUnderlineNone, waUp, waViewScale, waViewZoomKind,
  waWidCtlPar, waWidowCtrl, waDocLandscape,
  waCount,  // not an action: one past the last
};

enum TValueAction : uint8_t {
  vaNone, vaAlt, vaBlue, vaCtrl, vaDs, vaDskCharNr, vaDskLeftTopX, vaDskLeftTopY, vaDskParNr, vaDay, vaEmf,
  vaFontNumber, vaCharset, vaFamDecor, vaFamModern, vaFn, vaFamNil, vaPitch, vaFamRoman, vaFamScript,
  vaFamSwiss, vaGreen, vaHour, vaJpeg, vaKeycode, vaMinute, vaMonth, vaPng, vaPreview, vaRed, vaBasedOn,
  vaSecond, vaShift, vaNext, vaWmf, vaYear,
  vaCount,
};

enum TDestAction : uint8_t {
  daSkip, daAuthor, daOrigFormat, daOrigName, daColorTable, daCompany, daCreatim, daDocComm, daField, daFldRslt,
  daFontTable, daFooter, daFootnote, daHeader, daInfo, daKeywords, daListText, daObjClass, daObjData, daObject,
  daObjName, daOperator, daPict, daPn, daPnText, daResult, daStyleSheet, daSubject, daTitle, daUd, daUpr,
  daCount,
};

// One row per word and kind; the table is sorted by word in byte order, then by kind.
struct TRtfWord {
  const char* Text;
  TRtfWordKind Kind;
  uint8_t Action;
};
extern const std::span<const TRtfWord> RtfWords;

// Lookup among the words of one kind: constant time for words of one and two letters, a binary
// search among the words that share the first two letters otherwise.
class TControlWords {
 public:
  explicit TControlWords(TRtfWordKind kind);
  TControlWords(const TControlWords&) = delete;
  TControlWords& operator=(const TControlWords&) = delete;

  // Index of the word's row in RtfWords, -1 when the word is not of this kind. Letters compare
  // without regard to case.
  int Lookup(const TRtfToken& token) const;
  // The same for a word given as text (any case), for callers that hold a name.
  int Lookup(const char* word, int length) const;
  // The word's action, -1 when the word is not of this kind.
  int Action(const TRtfToken& token) const {
    const int i = Lookup(token);
    return i < 0 ? -1 : int{RtfWords[i].Action};
  }
  TRtfWordKind Kind() const { return Kind_; }

 private:
  struct Cell {
    int32_t Exact = -1, First = -1, Last = -1;  // First and Last index Entries_
  };
  struct Entry {
    const char* Tail = nullptr;  // the word from its third letter
    int32_t Row = 0;             // in RtfWords
  };
  TRtfWordKind Kind_;
  std::array<int32_t, 26> Single_;
  std::array<Cell, 26 * 26> Cells_;
  std::vector<Entry> Entries_;  // the words of three letters or more, in table order
};

// Built during static initialisation from the constant table, read-only afterwards.
extern const TControlWords RtfValueWords;
extern const TControlWords RtfFormattingWords;
extern const TControlWords RtfDestinationWords;

// The formatting word "par" as a scanned token.
extern const TRtfToken RtfParToken;

// ---- Scanning ----------------------------------------------------------------------------------

// Text points at the first letter after a backslash; End bounds the bytes that may be read.
// Counts the letters, then the parameter characters, and consumes one space directly after them.
TRtfToken ScanControlWord(const char* text, const char* end);
// The parameter's characters: end index minus a consumed space minus the letters.
int ControlWordParamLength(const TRtfToken& token);
// The parameter as a signed decimal number, 0 when there is none; saturates at the int32 limits.
int32_t ControlWordValue(const TRtfToken& token);
// 1 when there is no parameter, else the parameter.
int32_t ControlWordToggle(const TRtfToken& token);

// The lower-case letter after a backslash at P, 0 if P is not a backslash or no letter follows.
uint8_t IsControlWordStart(const char* p, const char* end);
// The two characters after the '{' at P are a backslash and '*'.
bool IsIgnorableGroup(const char* p, const char* end);

// Decodes pairs of hex digits until MaxBytes bytes, the end, or a pair that is not two hex digits;
// Src is advanced past the pairs taken. Returns the number of bytes.
int HexToBytes(const char*& src, const char* end, uint8_t* dest, int maxBytes);
// Two lower-case hex digits per byte, high nibble first; Dest gets 2 * Count characters.
void BytesToHex(const uint8_t* src, char* dest, int count);

struct TEscapeScan {
  int Bytes = 0;     // bytes written to Dest
  int Consumed = 0;  // characters of the input taken
};
// Decodes consecutive escapes (backslash, apostrophe, two hex digits) at P into Dest, which has
// room for Count / 4 + 1 bytes. A malformed escape at the start is consumed as its backslash and
// apostrophe with no byte, so a caller looping on this always moves on; an escape cut by the end
// of the input is left for the caller to refill.
TEscapeScan EscapesToBytes(const char* p, int count, uint8_t* dest);
// Backslash, apostrophe and two lower-case hex digits per byte; Dest gets 4 * Count characters.
void BytesToEscapes(const uint8_t* src, char* dest, int count);

// Number of leading characters the RTF reader takes as plain text.
int CountPlainRun(const char* p, int count);
// Number of leading characters of class 1 and of class 3 (used by the writer).
int CountClassRun(const char* p, int count);
int CountHighRun(const char* p, int count);
