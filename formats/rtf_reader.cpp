#include "formats/rtf_reader.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <unordered_map>
#include <vector>

#include "document/document.h"
#include "document/paragraph.h"
#include "document/styles.h"
#include "document/tags.h"
#include "foundation/colors.h"
#include "foundation/errors.h"
#include "foundation/font_manager.h"
#include "foundation/messages.h"
#include "formats/codings.h"
#include "formats/document_loading.h"
#include "formats/load_buffer.h"
#include "formats/rtf_reader_builder.h"
#include "formats/rtf_vocabulary.h"
#include "platform/charsets.h"
#include "platform/codepage.h"
#include "foundation/char_tables.h"

using chartables::HexDigitValues;
using chartables::LowerLetterTable;
using chartables::NumberChars;

namespace {

// ---- What each known word does, by name (so the tables' order is never assumed here) -----------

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
  waWidCtlPar, waWidowCtrl,
};

struct TNamedAction {
  const char* Word;
  uint8_t Action;
};

constexpr TNamedAction FormattingActions[] = {
    {"ansicpg", waAnsiCpg}, {"b", waBold}, {"cell", waCell}, {"cellx", waCellX}, {"cf", waColor},
    {"deflang", waDefLang}, {"deflangcoding", waDefLangCoding}, {"deftab", waDefTab}, {"deleted", waDeleted},
    {"dn", waDown}, {"emdash", waEmDash}, {"endash", waEnDash}, {"expnd", waExpnd}, {"expndtw", waExpndTw},
    {"f", waFont}, {"fi", waFirstIndent}, {"fs", waSize}, {"highlight", waHighlight}, {"i", waItalic},
    {"keep", waKeep}, {"keepn", waKeepNext}, {"kerning", waKerning}, {"lang", waLang}, {"ldblquote", waLdblQuote},
    {"li", waLeftIndent}, {"line", waLine}, {"lndscpsxn", waLandscape}, {"lquote", waLquote}, {"margb", waMargB},
    {"margl", waMargL}, {"margr", waMargR}, {"margt", waMargT}, {"nosupersub", waNoSuperSub},
    {"nowidctlpar", waNoWidCtlPar}, {"nowidowctrl", waNoWidowCtrl}, {"page", waPage}, {"pagebb", waPageBB},
    {"paperh", waPaperH}, {"paperw", waPaperW}, {"par", waPar}, {"pard", waPard}, {"plain", waPlain},
    {"pnlvlblt", waBulletLevel}, {"qc", waCentre}, {"qj", waJustify}, {"ql", waLeft}, {"qr", waRight},
    {"rdblquote", waRdblQuote}, {"ri", waRightIndent}, {"row", waRow}, {"rquote", waRquote}, {"s", waStyle},
    {"sa", waSpaceAfter}, {"sb", waSpaceBefore}, {"sl", waLineSpacing}, {"slmult", waLineMult},
    {"strike", waStrike}, {"sub", waSub}, {"super", waSuper}, {"tab", waTab}, {"tb", waBarTab},
    {"tldot", waLeaderDot}, {"tlhyph", waLeaderHyphen}, {"tlul", waLeaderLine}, {"tqc", waTabCentre},
    {"tqdec", waTabDecimal}, {"tqr", waTabRight}, {"trowd", waRowDefaults}, {"tx", waTabStop}, {"u", waUnicode},
    {"uc", waUnicodeCount}, {"ul", waUnderline}, {"ulnone", waUnderlineNone}, {"up", waUp},
    {"viewscale", waViewScale}, {"viewzk", waViewZoomKind}, {"widctlpar", waWidCtlPar}, {"widowctrl", waWidowCtrl},
};

enum TValueAction : uint8_t {
  vaNone, vaAlt, vaBlue, vaCtrl, vaDs, vaDskCharNr, vaDskLeftTopX, vaDskLeftTopY, vaDskParNr, vaDay, vaEmf,
  vaFontNumber, vaCharset, vaFamDecor, vaFamModern, vaFn, vaFamNil, vaPitch, vaFamRoman, vaFamScript,
  vaFamSwiss, vaGreen, vaHour, vaJpeg, vaKeycode, vaMinute, vaMonth, vaPng, vaPreview, vaRed, vaBasedOn,
  vaSecond, vaShift, vaNext, vaWmf, vaYear,
};

constexpr TNamedAction ValueActions[] = {
    {"alt", vaAlt}, {"blue", vaBlue}, {"ctrl", vaCtrl}, {"ds", vaDs}, {"dskcharnr", vaDskCharNr},
    {"dsklefttopx", vaDskLeftTopX}, {"dsklefttopy", vaDskLeftTopY}, {"dskparnr", vaDskParNr}, {"dy", vaDay},
    {"emfblip", vaEmf}, {"f", vaFontNumber}, {"fcharset", vaCharset}, {"fdecor", vaFamDecor},
    {"fmodern", vaFamModern}, {"fn", vaFn}, {"fnil", vaFamNil}, {"fprq", vaPitch}, {"froman", vaFamRoman},
    {"fscript", vaFamScript}, {"fswiss", vaFamSwiss}, {"green", vaGreen}, {"hr", vaHour}, {"jpegblip", vaJpeg},
    {"keycode", vaKeycode}, {"min", vaMinute}, {"mo", vaMonth}, {"pngblip", vaPng}, {"preview", vaPreview},
    {"red", vaRed}, {"sbasedon", vaBasedOn}, {"sec", vaSecond}, {"shift", vaShift}, {"snext", vaNext},
    {"wmetafile", vaWmf}, {"yr", vaYear},
};

enum TDestAction : uint8_t {
  daSkip, daAuthor, daOrigFormat, daOrigName, daColorTable, daCompany, daCreatim, daDocComm, daField, daFldRslt,
  daFontTable, daFooter, daFootnote, daHeader, daInfo, daKeywords, daListText, daObjClass, daObjData, daObject,
  daObjName, daOperator, daPict, daPn, daPnText, daResult, daStyleSheet, daSubject, daTitle, daUd, daUpr,
};

constexpr TNamedAction DestinationActions[] = {
    {"author", daAuthor}, {"autosavedorigfmt", daOrigFormat}, {"autosavedorigname", daOrigName},
    {"colortbl", daColorTable}, {"company", daCompany}, {"creatim", daCreatim}, {"doccomm", daDocComm},
    {"field", daField}, {"fldrslt", daFldRslt}, {"fonttbl", daFontTable}, {"footer", daFooter},
    {"footnote", daFootnote}, {"header", daHeader}, {"info", daInfo}, {"keywords", daKeywords},
    {"listtext", daListText}, {"objclass", daObjClass}, {"objdata", daObjData}, {"object", daObject},
    {"objname", daObjName}, {"operator", daOperator}, {"pict", daPict}, {"pn", daPn}, {"pntext", daPnText},
    {"result", daResult}, {"stylesheet", daStyleSheet}, {"subject", daSubject}, {"title", daTitle}, {"ud", daUd},
    {"upr", daUpr},
};

template <size_t N, size_t M>
std::array<uint8_t, N> MakeActionTable(const TControlWords& words, const TNamedAction (&named)[M]) {
  std::array<uint8_t, N> t{};
  for (const TNamedAction& a : named) {
    int i = words.Lookup(a.Word, static_cast<int>(std::strlen(a.Word)));
    if (i >= 0 && static_cast<size_t>(i) < N) t[static_cast<size_t>(i)] = a.Action;
  }
  return t;
}

const std::array<uint8_t, RtfFormattingWordCount>& FormattingActionTable() {
  static const auto t = MakeActionTable<RtfFormattingWordCount>(RtfFormattingWords, FormattingActions);
  return t;
}
const std::array<uint8_t, RtfValueWordCount>& ValueActionTable() {
  static const auto t = MakeActionTable<RtfValueWordCount>(RtfValueWords, ValueActions);
  return t;
}
const std::array<uint8_t, RtfDestinationWordCount>& DestinationActionTable() {
  static const auto t = MakeActionTable<RtfDestinationWordCount>(RtfDestinationWords, DestinationActions);
  return t;
}

// What a value word means to the sub-destination readers; vaNone for a word not in the table.
uint8_t ValueActionOf(const TRtfToken& t) {
  const int vi = RtfValueWords.Lookup(t);
  return vi >= 0 ? ValueActionTable()[static_cast<size_t>(vi)] : uint8_t{vaNone};
}

bool IsWord(const TRtfToken& t, const char* word) {
  const size_t n = std::strlen(word);
  return static_cast<size_t>(t.LetterCount) == n && std::memcmp(t.Text, word, n) == 0;
}

bool IsLetter(char c) { return LowerLetterTable[static_cast<unsigned char>(c)] != 0; }
bool IsHex(char c) { return HexDigitValues[static_cast<unsigned char>(c)] <= 15; }

// Longest letters and parameter kept of one control word; longer ones are consumed and cut, which
// changes nothing, as no known word comes near these lengths and values saturate anyway.
constexpr int MaxWordLetters = 40;
constexpr int MaxWordParam = 12;
// Bounds on what one file can make the reader keep.
constexpr size_t MaxInfoText = 32768;
constexpr size_t MaxFontEntries = 4096;
constexpr size_t MaxColorEntries = 4096;
constexpr int MaxStyles = 4096;
constexpr int MaxUnicodeFallback = 64;

struct TFontEntry {
  int32_t Number = ValueNotSet;
  int32_t Registered = 0;
  int32_t Pitch = 0;
  int32_t Family = 0;
  std::string Name;
  int32_t Charset = ValueNotSet;
};

// Raised for what ends the read early: a failed picture or object in memory data.
class ERtfError : public EQuillmarError {
 public:
  using EQuillmarError::EQuillmarError;
};

class TRtfReader {
 public:
  TRtfReader(TDocument& doc, TRtfSource& source, TDocOpeningOptions& options)
      : doc_(doc), src_(source), opt_(options), buf_(*source.Buffer), b_(doc) {
    memory_ = buf_.FromMemory();
    cur_ = DefaultCharFormat;
    for (int s = 0; s < CharAttrCount; ++s) cur_[s] = ClampChar(s, cur_[s]);
    ansiCp_ = source.AnsiCodePage;
    TFontEntry def;
    def.Number = INT32_MAX;
    def.Registered = cur_[caFont];
    def.Name = "Times New Roman";
    def.Charset = charsets::ANSI_CHARSET;
    fonts_.push_back(def);
    frames_.reserve(32);
  }

  void Run();
  void Finish();
  const std::string& Damage() const { return damage_; }

 private:
  struct TFrame {
    TCharFormatAttrs Char;
    TParFormatAttrs Par;
    int32_t Uc;
    int32_t Charset;
    uint8_t IgnoreText;
  };
  // Where formatting words go: the text being read, or a style-sheet entry.
  struct TStyleTarget {
    TCharFormatAttrs* Char = nullptr;
    TParFormatAttrs* Par = nullptr;
    int32_t* FileNumber = nullptr;
  };

  // ---- input ----
  void Load() {
    p_ = buf_.Chars() + buf_.Position();
    e_ = buf_.Chars() + buf_.Count();
  }
  void Refill() {
    if (memory_ || e_ - p_ >= LoadRefillThreshold) return;
    buf_.SetPosition(static_cast<int>(p_ - buf_.Chars()));
    if (!buf_.FillInputBuffer()) throw EAbort();
    Load();
  }
  bool More() {
    Refill();
    return p_ < e_;
  }
  void Step(int n) { p_ = e_ - p_ > n ? p_ + n : e_; }
  void NoteDamage(const char* reason) {
    if (damage_.empty()) damage_ = reason;
  }
  TRtfToken ScanWord();
  void SkipBytes(int64_t n);
  void SkipGroup();      // at '{'
  void SkipGroupBody();  // inside a group: to after its '}'
  bool ReadEscape(uint8_t& byte);
  bool FindNestedDestination(int& action);
  template <class OnGroup, class OnWord, class OnText>
  void ScanGroup(OnGroup onGroup, OnWord onWord, OnText onText);

  // ---- text ----
  void MainLoop();
  void OpenGroup();
  void ReadBackslash();
  void PushFrame(uint8_t ignoreText);
  void PopFrame();
  bool IgnoringText() const { return !frames_.empty() && frames_.back().IgnoreText; }
  void ApplyWord(const TRtfToken& tok, TStyleTarget* style);
  void SetChar(int slot, int32_t value, TStyleTarget* style);
  void SetPar(int slot, int32_t value, TStyleTarget* style);
  int32_t ClampChar(int slot, int32_t v) const { return b_.Char(slot, v); }
  void ParagraphEnd();
  void ResetCharFormat(TStyleTarget* style);
  void SelectFont(int32_t number, TStyleTarget* style);
  int32_t MapColor(int32_t entry) const;
  uint8_t ReadUnicodeChar(int32_t value);
  bool UnicodeToByte(uint32_t code, uint8_t& out);
  int32_t FindStyleByFileNumber(int32_t number) const;
  void IndexStyleNumbers();

  // ---- destinations ----
  void HandleDestination(int action);
  void ReadGroupText(std::string* out);
  void ReadFontTable();
  void ReadColorTable();
  void ReadStyleSheet();
  void ReadStyleEntry();
  uint16_t ReadKeycode();
  void ReadInfo();
  void ReadCreatim();
  bool ReadPicture();
  void ReadObject();
  bool ReadResult();

  TDocument& doc_;
  TRtfSource& src_;
  TDocOpeningOptions& opt_;
  TLoadBuffer& buf_;
  TDocumentBuilder b_;
  bool memory_ = false;
  const char* p_ = nullptr;
  const char* e_ = nullptr;
  char word_[MaxWordLetters + MaxWordParam + 2];

  TCharFormatAttrs cur_;
  int32_t uc_ = 1;
  int32_t charset_ = charsets::ANSI_CHARSET;  // of the current font, for Unicode characters
  int32_t ansiCp_ = 1252;
  std::vector<TFrame> frames_;
  std::vector<TFontEntry> fonts_;  // sorted by number
  std::vector<int32_t> colors_;    // mapped colour indexes
  int32_t tabAlign_ = 0, tabLeader_ = 0;
  int32_t cellDefs_ = 0, cellNo_ = 0;
  bool styleSheet_ = false;
  int64_t charCount_ = 0;
  std::string damage_;
  std::unordered_map<int, std::unordered_map<uint32_t, uint8_t>> reverse_;
  std::unordered_map<int32_t, int32_t> styleByNumber_;
  size_t fontsRegistered_ = 0;
};

// ---- input ----------------------------------------------------------------------------------------

TRtfToken TRtfReader::ScanWord() {
  // p_ is at the first letter. The word is copied out, so that a refill in the middle of it (a
  // word longer than the refill margin) cannot cut it.
  int n = 0, letters = 0;
  while (More() && IsLetter(*p_)) {
    if (letters < MaxWordLetters) word_[n++] = static_cast<char>(LowerLetterTable[static_cast<unsigned char>(*p_)]), ++letters;
    ++p_;
  }
  int param = 0;
  while (More() && NumberChars[static_cast<unsigned char>(*p_)]) {
    if (param < MaxWordParam) word_[n++] = *p_, ++param;
    ++p_;
  }
  if (More() && *p_ == ' ') {
    word_[n++] = ' ';
    ++p_;
  }
  TRtfToken t;
  t.Text = word_;
  t.LetterCount = letters;
  t.EndIndex = n;
  return t;
}

void TRtfReader::SkipBytes(int64_t n) {
  while (n > 0) {
    if (!More()) {
      NoteDamage("Binary data runs past the end of the file");
      return;
    }
    const int64_t take = std::min<int64_t>(n, e_ - p_);
    p_ += take;
    n -= take;
  }
}

void TRtfReader::SkipGroup() {
  ++p_;
  SkipGroupBody();
}

void TRtfReader::SkipGroupBody() {
  int64_t depth = 1;
  while (More()) {
    const char c = *p_;
    if (c == '}') {
      ++p_;
      if (--depth == 0) return;
    } else if (c == '{') {
      ++p_;
      ++depth;
    } else if (c == '\\') {
      if (e_ - p_ >= 2 && IsLetter(p_[1])) {
        ++p_;
        TRtfToken t = ScanWord();
        if (IsWord(t, "bin")) SkipBytes(ControlWordValue(t));
      } else {
        Step(2);
      }
    } else {
      ++p_;
      while (p_ < e_ && *p_ != '{' && *p_ != '}' && *p_ != '\\') ++p_;
    }
  }
  NoteDamage("The file ends inside a group");
}

// Walks a destination's group to after its '}' (or to the end of the input). OnGroup gets each
// nested group at its '{' and consumes it; OnWord gets each control word; OnText gets every other
// byte once it is consumed, and may consume more. Other escapes are stepped over.
template <class OnGroup, class OnWord, class OnText>
void TRtfReader::ScanGroup(OnGroup onGroup, OnWord onWord, OnText onText) {
  while (More()) {
    const char c = *p_;
    if (c == '}') {
      ++p_;
      return;
    }
    if (c == '{') {
      onGroup();
      continue;
    }
    if (c == '\\') {
      if (e_ - p_ >= 2 && IsLetter(p_[1])) {
        ++p_;
        onWord(ScanWord());
      } else {
        Step(2);
      }
      continue;
    }
    ++p_;
    onText(c);
  }
}

bool TRtfReader::ReadEscape(uint8_t& byte) {
  // p_ at the backslash of "\'": consumes the escape; false (having consumed "\'") when the two
  // characters after it are not hex digits.
  if (e_ - p_ >= 4 && IsHex(p_[2]) && IsHex(p_[3])) {
    byte = static_cast<uint8_t>(HexDigitValues[static_cast<unsigned char>(p_[2])] << 4 |
                                HexDigitValues[static_cast<unsigned char>(p_[3])]);
    p_ += 4;
    return true;
  }
  Step(2);
  return false;
}

// At a '{' inside a destination: consumes the brace and the group's first word when it names a
// destination (Action gets it) and returns true; a plain group is consumed to its first word.
bool TRtfReader::FindNestedDestination(int& action) {
  Refill();
  action = -1;
  const bool ignorable = IsIgnorableGroup(p_, e_);
  p_ += ignorable ? 3 : 1;
  while (More() && (*p_ == '\r' || *p_ == '\n' || (ignorable && *p_ == ' '))) ++p_;
  if (!(More() && *p_ == '\\' && e_ - p_ >= 2 && IsLetter(p_[1]))) return false;
  ++p_;
  TRtfToken t = ScanWord();
  int d = RtfDestinationWords.Lookup(t);
  if (d < 0) return false;
  action = DestinationActionTable()[static_cast<size_t>(d)];
  return true;
}

// ---- text -----------------------------------------------------------------------------------------

void TRtfReader::Run() {
  buf_.SetPosition(src_.StartPosition);
  Load();
  while (More() && *p_ != '{') ++p_;
  if (!More()) {
    NoteDamage("No RTF group found");
    return;
  }
  OpenGroup();
  MainLoop();
}

void TRtfReader::MainLoop() {
  while (!frames_.empty()) {
    if (!More()) {
      NoteDamage("The file ends inside a group");
      while (!frames_.empty()) PopFrame();
      return;
    }
    const unsigned char c = static_cast<unsigned char>(*p_);
    switch (c) {
      case '\\': ReadBackslash(); break;
      case '{': OpenGroup(); break;
      case '}':
        ++p_;
        PopFrame();
        break;
      case 150:
      case 151:
        // Our own raw-bytes output keeps the dashes as bytes: read them as the dash characters.
        if (!IgnoringText()) b_.AppendSpecial(c == 150 ? scEnDash : scEmDash);
        ++p_;
        break;
      default:
        if (c < 32) {
          ++p_;
        } else {
          const int n = CountPlainRun(p_, static_cast<int>(e_ - p_));
          if (!IgnoringText()) b_.AppendPlain(p_, n);
          p_ += n;
        }
    }
  }
}

void TRtfReader::OpenGroup() {
  Refill();
  if (frames_.size() >= static_cast<size_t>(RtfMaxGroupDepth)) {
    NoteDamage("Groups nested too deeply");
    doc_.SetState(dsDataLost, true);
    SkipGroup();
    return;
  }
  if (IsIgnorableGroup(p_, e_)) {
    int action;
    if (FindNestedDestination(action))
      HandleDestination(action);
    else
      SkipGroupBody();
    return;
  }
  ++p_;
  if (More() && *p_ == '\\' && e_ - p_ >= 2 && IsLetter(p_[1])) {
    ++p_;
    TRtfToken t = ScanWord();
    int d = RtfDestinationWords.Lookup(t);
    if (d >= 0) {
      HandleDestination(DestinationActionTable()[static_cast<size_t>(d)]);
      return;
    }
    PushFrame(IgnoringText());
    ApplyWord(t, nullptr);
    return;
  }
  PushFrame(IgnoringText());
}

void TRtfReader::ReadBackslash() {
  Refill();
  if (e_ - p_ < 2) {
    ++p_;
    return;
  }
  const char c = p_[1];
  if (IsLetter(c)) {
    ++p_;
    TRtfToken t = ScanWord();
    ApplyWord(t, nullptr);
    return;
  }
  const bool text = !IgnoringText();
  switch (c) {
    case '\r':
    case '\n':
      p_ += 2;
      ParagraphEnd();
      return;
    case '\'': {
      uint8_t byte;
      if (ReadEscape(byte) && text) b_.AppendByte(byte);
      return;
    }
    case '-':
      if (text) b_.AppendSpecial(scOptionalHyphen);
      break;
    case '_':
      if (text) b_.AppendSpecial(scNoBreakHyphen);
      break;
    case '~':
      if (text) b_.AppendSpecial(scNoBreakSpace);
      break;
    case '\\':
    case '{':
    case '}':
      if (text) b_.AppendPlain(p_ + 1, 1);
      break;
    default: break;
  }
  p_ += 2;
}

void TRtfReader::PushFrame(uint8_t ignoreText) {
  b_.FlushPendingTabs(b_.ParFormat());
  frames_.push_back(TFrame{cur_, b_.ParFormat(), uc_, charset_, ignoreText});
}

void TRtfReader::PopFrame() {
  if (frames_.empty()) return;
  const TFrame f = frames_.back();
  frames_.pop_back();
  uc_ = f.Uc;
  charset_ = f.Charset;
  // The bullet flag outlives the group that set it (the bullet group).
  TParFormatAttrs& par = b_.ParFormat();
  const int32_t bullet = par[paBullet];
  par = f.Par;
  par[paBullet] = bullet;
  for (int s = 0; s < CharAttrCount; ++s) {
    if (cur_[s] != f.Char[s]) {
      cur_[s] = f.Char[s];
      b_.AppendAttrTag(s, cur_[s]);
    }
  }
}

void TRtfReader::SetChar(int slot, int32_t value, TStyleTarget* style) {
  value = ClampChar(slot, value);
  if (style) {
    (*style->Char)[slot] = value;
  } else if (cur_[slot] != value) {
    cur_[slot] = value;
    b_.AppendAttrTag(slot, value);
  }
}

void TRtfReader::SetPar(int slot, int32_t value, TStyleTarget* style) {
  if (style)
    (*style->Par)[slot] = b_.Par(slot, value);
  else
    b_.SetPar(slot, value);
}

void TRtfReader::ParagraphEnd() {
  if (styleSheet_) return;
  charCount_ += b_.EndParagraph();
  for (int s = CharAttrCount - 1; s >= 0; --s)
    if (cur_[s] != DefaultCharFormat[s]) b_.AppendAttrTag(s, cur_[s]);
}

void TRtfReader::ResetCharFormat(TStyleTarget* style) {
  for (int s = 0; s < CharAttrCount; ++s) {
    int32_t v = DefaultCharFormat[s];
    if (s == caLanguage && doc_.DefaultLanguage != 0) v = doc_.DefaultLanguage;
    SetChar(s, v, style);
  }
  if (!style) charset_ = charsets::ANSI_CHARSET;
}

void TRtfReader::SelectFont(int32_t number, TStyleTarget* style) {
  auto it = std::lower_bound(fonts_.begin(), fonts_.end(), number,
                             [](const TFontEntry& e, int32_t n) { return e.Number < n; });
  const TFontEntry& f = (it != fonts_.end() && it->Number == number) ? *it : fonts_.front();
  SetChar(caFont, f.Registered, style);
  if (!style) charset_ = f.Charset == ValueNotSet ? charsets::ANSI_CHARSET : f.Charset;
}

int32_t TRtfReader::MapColor(int32_t entry) const {
  if (colors_.empty()) return 0;
  if (entry < 0 || static_cast<size_t>(entry) >= colors_.size()) entry = 0;
  return colors_[static_cast<size_t>(entry)];
}

int32_t TRtfReader::FindStyleByFileNumber(int32_t number) const {
  auto it = styleByNumber_.find(number);
  return it == styleByNumber_.end() ? 0 : it->second;
}

void TRtfReader::IndexStyleNumbers() {
  // The last style with a number wins, as the loader's own lookup does.
  styleByNumber_.clear();
  const TStyleList& list = doc_.GetStyleList();
  for (int32_t i = 0; i < list.GetCount(); ++i) styleByNumber_[list.GetStyle(i)->FileNumber] = i;
}

bool TRtfReader::UnicodeToByte(uint32_t code, uint8_t& out) {
  int cp = ansiCp_;
  if (charset_ != charsets::ANSI_CHARSET && charset_ != charsets::DEFAULT_CHARSET)
    cp = charsets::CodePageOfCharset(charset_);
  if (cp == charsets::CP_SYMBOL) {
    // Symbol faces are written as U+F020..U+F0FF (or as the byte itself).
    if (code >= 0xF020 && code <= 0xF0FF) code -= 0xF000;
    if (code < 256) {
      out = static_cast<uint8_t>(code);
      return true;
    }
    return false;
  }
  if (code < 128) {
    out = static_cast<uint8_t>(code);
    return true;
  }
  if (!codepage::IsSupported(cp)) return false;
  auto& map = reverse_[cp];
  if (map.empty()) {
    for (int byte = 255; byte >= 128; --byte) map[static_cast<uint32_t>(codepage::ByteToUnicode(static_cast<unsigned char>(byte), cp))] = static_cast<uint8_t>(byte);
  }
  auto it = map.find(code);
  if (it == map.end()) return false;
  out = it->second;
  return true;
}

uint8_t TRtfReader::ReadUnicodeChar(int32_t value) {
  // The parameter is a signed 16-bit number: \u-4064 is U+F020.
  const uint32_t code = value < 0 ? static_cast<uint32_t>(value + 65536) & 0xFFFF : static_cast<uint32_t>(value);
  uint8_t converted = 0;
  const bool ok = UnicodeToByte(code, converted);
  uint8_t fallback = '?';
  for (int taken = 0; taken < uc_;) {
    if (!More()) break;
    const char c = *p_;
    if (c == '}') break;  // the group's end is never a fallback character
    if (c == '{') {
      SkipGroup();
      continue;
    }
    if (c == '\\') {
      if (e_ - p_ >= 2 && IsLetter(p_[1])) {
        ++p_;
        TRtfToken t = ScanWord();
        if (IsWord(t, "bin")) SkipBytes(ControlWordValue(t));
        continue;
      }
      if (e_ - p_ >= 2 && p_[1] == '\'') {
        uint8_t byte;
        if (ReadEscape(byte)) fallback = byte;
        ++taken;
        continue;
      }
      if (e_ - p_ >= 2 && (p_[1] == '\\' || p_[1] == '{' || p_[1] == '}')) fallback = static_cast<uint8_t>(p_[1]);
      Step(2);
      ++taken;
      continue;
    }
    ++p_;
    if (static_cast<unsigned char>(c) < 32) continue;
    fallback = static_cast<uint8_t>(c);
    ++taken;
  }
  return ok ? converted : fallback;
}

void TRtfReader::ApplyWord(const TRtfToken& tok, TStyleTarget* style) {
  const int index = RtfFormattingWords.Lookup(tok);
  if (index < 0) {
    // Words outside the table that still matter for reading: binary data is skipped by its
    // count, and a section end ends its paragraph.
    if (IsWord(tok, "bin")) {
      SkipBytes(ControlWordValue(tok));
    } else if (IsWord(tok, "sect") && !style && !IgnoringText()) {
      ParagraphEnd();
    }
    return;
  }
  const int32_t v = ControlWordValue(tok);
  const int32_t toggle = ControlWordToggle(tok);
  const bool text = !style && !IgnoringText() && !styleSheet_;
  TPageParams& page = b_.Page();
  switch (FormattingActionTable()[static_cast<size_t>(index)]) {
    case waAnsiCpg: ansiCp_ = v < 0 ? src_.AnsiCodePage : v; break;
    case waBold: SetChar(caBold, toggle, style); break;
    case waItalic: SetChar(caItalic, toggle, style); break;
    case waStrike: SetChar(caStrike, toggle, style); break;
    case waDeleted: SetChar(caStrike, 1, style); break;
    case waUnderline: SetChar(caUnderline, toggle != 0, style); break;
    case waUnderlineNone: SetChar(caUnderline, 0, style); break;
    case waCell:
      if (text) {
        ++cellNo_;
        if (cellNo_ < cellDefs_) b_.AppendSpecial(scTab);
      }
      b_.ClearPendingTabs();
      break;
    case waCellX: ++cellDefs_; break;
    case waRowDefaults: cellDefs_ = 0; break;
    case waRow:
      if (text) {
        ParagraphEnd();
        doc_.SetState(dsDataLost, true);
      }
      cellNo_ = 0;
      break;
    case waColor: SetChar(caColor, MapColor(v), style); break;
    case waHighlight: SetChar(caHighlight, MapColor(v), style); break;
    case waDefLang:
      doc_.DefaultLanguage = v & 0xFFFF;
      SetChar(caLanguage, v, style);
      break;
    case waDefLangCoding: src_.Info.DefaultLanguageCoding = v; break;
    case waDefTab: b_.SetDefaultTab(v <= 0 ? 720 : v); break;
    case waDown: SetChar(caOffset, -(v / 2), style); break;
    case waUp: SetChar(caOffset, v / 2, style); break;
    case waEmDash:
      if (text) b_.AppendSpecial(scEmDash);
      break;
    case waEnDash:
      if (text) b_.AppendSpecial(scEnDash);
      break;
    case waLine:
      if (text) b_.AppendSpecial(scLineBreak);
      break;
    case waPage:
      if (text) b_.AppendSpecial(scPageBreak);
      break;
    case waTab:
      if (text) b_.AppendSpecial(scTab);
      break;
    case waLquote:
      if (text) b_.AppendByte(145);
      break;
    case waRquote:
      if (text) b_.AppendByte(146);
      break;
    case waLdblQuote:
      if (text) b_.AppendByte(147);
      break;
    case waRdblQuote:
      if (text) b_.AppendByte(148);
      break;
    case waExpnd: SetChar(caSpacing, std::clamp(v, -100000, 100000) * 5, style); break;
    case waExpndTw: SetChar(caSpacing, v, style); break;
    case waFont: SelectFont(v, style); break;
    case waFirstIndent: SetPar(paFirstIndent, v, style); break;
    case waLeftIndent: SetPar(paLeftIndent, v, style); break;
    case waRightIndent: SetPar(paRightIndent, v, style); break;
    case waSpaceAfter: SetPar(paSpaceAfter, v, style); break;
    case waSpaceBefore: SetPar(paSpaceBefore, v, style); break;
    case waSize: SetChar(caSize, v, style); break;
    case waKeep: SetPar(paKeepIntact, 1, style); break;
    case waKeepNext: SetPar(paKeepWithNext, 1, style); break;
    case waPageBB: SetPar(paPageBreakBefore, 1, style); break;
    case waKerning: SetChar(caKerning, v, style); break;
    case waLang: SetChar(caLanguage, v, style); break;
    case waLandscape: page.Orientation = 1; break;
    case waMargB: page.MarginBottom = v; break;
    case waMargL: page.MarginLeft = v; break;
    case waMargR: page.MarginRight = v; break;
    case waMargT: page.MarginTop = v; break;
    case waPaperH: page.PaperHeight = v; break;
    case waPaperW: page.PaperWidth = v; break;
    case waNoSuperSub: SetChar(caScript, 0, style); break;
    case waSuper: SetChar(caScript, 1, style); break;
    case waSub: SetChar(caScript, 2, style); break;
    case waNoWidCtlPar: SetPar(paWidowControl, 0, style); break;
    case waWidCtlPar: SetPar(paWidowControl, 1, style); break;
    case waNoWidowCtrl:
    case waWidowCtrl: {
      const uint8_t on = FormattingActionTable()[static_cast<size_t>(index)] == waWidowCtrl;
      doc_.WidowControl = on;
      doc_.GetParagraph(0)->Format[paWidowControl] = on;
      if (doc_.GetParagraphCount() == 1) {
        // The setting is the document's: no group's end takes it back from the first paragraph.
        b_.ParFormat()[paWidowControl] = on;
        for (TFrame& f : frames_) f.Par[paWidowControl] = on;
      }
      break;
    }
    case waPar:
      if (text) ParagraphEnd();
      break;
    case waPard:
      if (style) {
        TParFormatAttrs keep = *style->Par;
        ClearParFormatAttrs(*style->Par);
        (*style->Par)[paTabTable] = keep[paTabTable];
      } else {
        TParFormatAttrs& par = b_.ParFormat();
        par = DefaultParFormat;
        par[paWidowControl] = doc_.WidowControl ? 1 : 0;
        b_.ClearPendingTabs();
      }
      tabAlign_ = tabLeader_ = 0;
      break;
    case waPlain: ResetCharFormat(style); break;
    case waBulletLevel:
      SetPar(paBullet, 1, style);
      if (text) b_.RemoveCharacters();
      break;
    case waCentre: SetPar(paAlignment, 1, style); break;
    case waJustify: SetPar(paAlignment, 3, style); break;
    case waLeft: SetPar(paAlignment, 0, style); break;
    case waRight: SetPar(paAlignment, 2, style); break;
    case waStyle:
      if (style) {
        *style->FileNumber = v;
      } else if (!styleSheet_) {
        SetPar(paStyle, FindStyleByFileNumber(v), nullptr);
      }
      break;
    case waLineSpacing: SetPar(paLineSpacing, v == 1000 ? 240 : v, style); break;
    case waLineMult: SetPar(paLineSpacingMultiple, v, style); break;
    case waBarTab: b_.AddTabStop(v, tabBar, tldNone); break;
    case waLeaderDot: tabLeader_ = tldDot; break;
    case waLeaderHyphen: tabLeader_ = tldHyphen; break;
    case waLeaderLine: tabLeader_ = tldUnderline; break;
    case waTabCentre: tabAlign_ = tabCenter; break;
    case waTabDecimal: tabAlign_ = tabDecimal; break;
    case waTabRight: tabAlign_ = tabRight; break;
    case waTabStop:
      b_.AddTabStop(v, tabAlign_, tabLeader_);
      tabAlign_ = tabLeader_ = 0;
      break;
    case waUnicode: {
      const uint8_t byte = ReadUnicodeChar(v);
      // Unicode characters reach the text also inside a Unicode group whose plain text is ignored.
      if (!style && !styleSheet_) b_.AppendUnicode(v, byte);
      break;
    }
    case waUnicodeCount: uc_ = std::clamp(v, 0, MaxUnicodeFallback); break;
    case waViewScale: b_.SetZoom(v); break;
    case waViewZoomKind: b_.SetZoomKind(v); break;
    default: break;
  }
}

// ---- destinations -----------------------------------------------------------------------------

void TRtfReader::HandleDestination(int action) {
  std::string ignored;
  TRtfDocumentInfo& info = src_.Info;
  switch (action) {
    case daTitle: ReadGroupText(&info.Title); break;
    case daSubject: ReadGroupText(&info.Subject); break;
    case daAuthor:
      ReadGroupText(&info.Author);
      doc_.Author = info.Author;
      break;
    case daOperator: ReadGroupText(&info.Operator); break;
    case daKeywords: ReadGroupText(&info.Keywords); break;
    case daCompany: ReadGroupText(&info.Company); break;
    case daDocComm: ReadGroupText(&info.Comments); break;
    case daObjClass:
    case daObjName: ReadGroupText(&ignored); break;
    case daOrigName: {
      std::string name;
      ReadGroupText(&name);
      const bool clean = std::none_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 32; });
      if (src_.SafeCopy && clean) {
        info.HasOriginalFileName = true;
        info.OriginalFileName = name;
      }
      break;
    }
    case daOrigFormat: {
      std::string name;
      ReadGroupText(&name);
      if (src_.SafeCopy && src_.Codings) {
        for (int f = 0; f < src_.Codings->FormatCount(); ++f) {
          if (SameStyleName(src_.Codings->GetFormat(f).Name, name)) {
            info.OriginalFormat = f;
            doc_.Format = f;
            break;
          }
        }
      }
      break;
    }
    case daColorTable: ReadColorTable(); break;
    case daFontTable: ReadFontTable(); break;
    case daStyleSheet: ReadStyleSheet(); break;
    case daCreatim: ReadCreatim(); break;
    case daInfo: ReadInfo(); break;
    case daField:
    case daFldRslt:
    case daListText:
    case daPn: PushFrame(IgnoringText()); break;
    case daPnText:
      if (b_.ParFormat()[paBullet] != 0)
        SkipGroupBody();
      else
        PushFrame(IgnoringText());
      break;
    case daHeader:
    case daFooter:
    case daFootnote:
      SkipGroupBody();
      doc_.SetState(dsDataLost, true);
      break;
    case daPict:
      ReadPicture();
      break;
    case daObject: ReadObject(); break;
    case daUd: PushFrame(1); break;
    case daUpr:
      // The first group is the plain-text alternative; what follows (the Unicode group) is read
      // in a group of its own whose plain characters are ignored.
      while (More() && static_cast<unsigned char>(*p_) <= ' ') ++p_;
      if (More() && *p_ == '{') SkipGroup();
      PushFrame(1);
      break;
    default: SkipGroupBody(); break;
  }
}

void TRtfReader::ReadGroupText(std::string* out) {
  // Only the words that change which bytes the text holds matter here; the format in effect is
  // put back afterwards, so a destination never changes the text around it.
  const int32_t savedUc = uc_, savedCharset = charset_;
  int64_t depth = 0;
  auto put = [&](const char* s, size_t n) {
    if (out->size() < MaxInfoText) out->append(s, std::min(n, MaxInfoText - out->size()));
  };
  while (More()) {
    const char c = *p_;
    if (c == '}') {
      ++p_;
      if (depth-- == 0) break;
      continue;
    }
    if (c == '{') {
      if (IsIgnorableGroup(p_, e_) || depth >= RtfMaxGroupDepth) {
        SkipGroup();
      } else {
        ++p_;
        ++depth;
      }
      continue;
    }
    if (c == '\\') {
      if (e_ - p_ < 2) {
        ++p_;
        continue;
      }
      const char d = p_[1];
      if (IsLetter(d)) {
        ++p_;
        TRtfToken t = ScanWord();
        const int index = RtfFormattingWords.Lookup(t);
        const uint8_t act = index >= 0 ? FormattingActionTable()[static_cast<size_t>(index)] : uint8_t{waNone};
        const int32_t v = ControlWordValue(t);
        char byte = 0;
        switch (act) {
          case waUnicode: byte = static_cast<char>(ReadUnicodeChar(v)); break;
          case waUnicodeCount: uc_ = std::clamp(v, 0, MaxUnicodeFallback); break;
          case waFont: {
            auto it = std::lower_bound(fonts_.begin(), fonts_.end(), v, [](const TFontEntry& e, int32_t n) { return e.Number < n; });
            if (it != fonts_.end() && it->Number == v) charset_ = it->Charset == ValueNotSet ? 0 : it->Charset;
            break;
          }
          case waLquote: byte = static_cast<char>(145); break;
          case waRquote: byte = static_cast<char>(146); break;
          case waLdblQuote: byte = static_cast<char>(147); break;
          case waRdblQuote: byte = static_cast<char>(148); break;
          case waEnDash: byte = static_cast<char>(150); break;
          case waEmDash: byte = static_cast<char>(151); break;
          case waTab: byte = ' '; break;
          default:
            if (index < 0 && IsWord(t, "bin")) SkipBytes(v);
            break;
        }
        if (static_cast<unsigned char>(byte) >= 32) put(&byte, 1);
        continue;
      }
      if (d == '\'') {
        uint8_t byte;
        if (ReadEscape(byte) && byte >= 32) put(reinterpret_cast<const char*>(&byte), 1);
        continue;
      }
      if (d == '\\' || d == '{' || d == '}') put(p_ + 1, 1);
      Step(2);
      continue;
    }
    if (static_cast<unsigned char>(c) < 32) {
      ++p_;
      continue;
    }
    const char* start = p_;
    while (p_ < e_ && static_cast<unsigned char>(*p_) >= 32 && *p_ != '\\' && *p_ != '{' && *p_ != '}') ++p_;
    put(start, static_cast<size_t>(p_ - start));
  }
  uc_ = savedUc;
  charset_ = savedCharset;
}

void TRtfReader::ReadFontTable() {
  std::vector<TFontEntry> entries;
  TFontEntry cur;
  bool open = false, nameDone = false;
  int64_t depth = 0;  // 1 inside an entry's own group
  auto finish = [&] {
    if (open) {
      std::string& n = cur.Name;
      while (!n.empty() && (static_cast<unsigned char>(n.back()) <= ' ' || n.back() == ';')) n.pop_back();
      size_t lead = 0;
      while (lead < n.size() && n[lead] == ' ') ++lead;
      n.erase(0, lead);
      if (n.size() > 255) n.resize(255);
      if (!n.empty() && entries.size() < MaxFontEntries) entries.push_back(cur);
    }
    cur = TFontEntry();
    open = nameDone = false;
  };
  auto addName = [&](const char* s, size_t n) {
    open = true;
    if (!nameDone && cur.Name.size() < 512) cur.Name.append(s, n);
  };
  while (More()) {
    const char c = *p_;
    if (c == '}') {
      ++p_;
      if (depth == 0) {
        finish();
        break;
      }
      if (--depth == 0) finish();
      continue;
    }
    if (c == '{') {
      if (IsIgnorableGroup(p_, e_)) {
        SkipGroup();
      } else if (depth == 0) {
        finish();
        ++p_;
        depth = 1;
        open = true;
      } else {
        ++p_;
        std::string s;
        ReadGroupText(&s);
        addName(s.data(), s.size());
      }
      continue;
    }
    if (c == '\\') {
      if (e_ - p_ >= 2 && IsLetter(p_[1])) {
        ++p_;
        TRtfToken t = ScanWord();
        open = true;
        const int32_t v = ControlWordValue(t);
        switch (ValueActionOf(t)) {
          case vaFontNumber: cur.Number = v; break;
          case vaCharset: cur.Charset = std::clamp(v, 0, 255); break;
          case vaFamNil: cur.Family = 0; break;
          case vaFamRoman: cur.Family = 16; break;
          case vaFamSwiss: cur.Family = 32; break;
          case vaFamModern: cur.Family = 48; break;
          case vaFamScript: cur.Family = 64; break;
          case vaFamDecor: cur.Family = 80; break;
          case vaPitch: cur.Pitch = v & 2; break;
          default:
            if (IsWord(t, "bin")) SkipBytes(v);
            break;
        }
        continue;
      }
      if (e_ - p_ >= 2 && p_[1] == '\'') {
        uint8_t byte;
        if (ReadEscape(byte) && byte >= 32) addName(reinterpret_cast<const char*>(&byte), 1);
        continue;
      }
      if (e_ - p_ >= 2 && (p_[1] == '\\' || p_[1] == '{' || p_[1] == '}')) addName(p_ + 1, 1);
      Step(2);
      continue;
    }
    if (c == ';') {
      ++p_;
      nameDone = true;
      if (depth == 0) finish();
      continue;
    }
    if (static_cast<unsigned char>(c) < 32) {
      ++p_;
      continue;
    }
    const char* start = p_;
    while (p_ < e_ && static_cast<unsigned char>(*p_) >= 32 && *p_ != ';' && *p_ != '\\' && *p_ != '{' && *p_ != '}') ++p_;
    addName(start, static_cast<size_t>(p_ - start));
  }

  std::stable_sort(entries.begin(), entries.end(), [](const TFontEntry& a, const TFontEntry& b) { return a.Number < b.Number; });
  TFontEntry def = fonts_.back().Number == INT32_MAX ? fonts_.back() : TFontEntry();
  for (TFontEntry& e : entries) {
    const int32_t charset = TDocumentBuilder::FileFontCharset(e.Charset, ansiCp_);
    // Every table registers its fonts again; a file with endless tables stops adding at a bound.
    e.Registered = FontManager && fontsRegistered_ < MaxFontEntries * 2
                       ? FontManager->RegisterFont(e.Name, charset, e.Family | e.Pitch, true)
                       : def.Registered;
    ++fontsRegistered_;
    e.Registered = ClampChar(caFont, e.Registered);
    b_.NoteFileFont(e.Registered, e.Charset, ansiCp_);
  }
  entries.push_back(def);
  fonts_.swap(entries);
}

void TRtfReader::ReadColorTable() {
  std::vector<TDocColorInfo> table;
  int r = 0, g = 0, b = 0;  // a component not given keeps the previous entry's value
  bool anyWord = false;
  ScanGroup([&] { SkipGroup(); },
            [&](const TRtfToken& t) {
              anyWord = true;
              const int32_t v = std::clamp(ControlWordValue(t), 0, 255);
              switch (ValueActionOf(t)) {
                case vaRed: r = v; break;
                case vaGreen: g = v; break;
                case vaBlue: b = v; break;
                default: break;
              }
            },
            [&](char c) {
              if (c == ';' && table.size() < MaxColorEntries) {
                TDocColorInfo e;
                e.Auto = !anyWord;
                e.Color = e.Auto ? 0 : MakeRGB(r, g, b);
                table.push_back(e);
                anyWord = false;
              }
            });
  TColorManager::MapColorTable(table);
  colors_.clear();
  for (const TDocColorInfo& e : table) colors_.push_back(e.MappedIndex);
}

void TRtfReader::ReadStyleSheet() {
  styleSheet_ = true;
  TStyleList& list = doc_.GetStyleList();
  while (list.GetCount() > 0) list.DeleteStyle(list.GetCount() - 1);
  auto* normal = new TStyle(&list, *StyleManager().GetStandardStyles().GetStyle(0));
  normal->FileNumber = 0;
  normal->Link1 = 222;
  normal->Link2 = ValueNotSet;
  list.AddStyle(normal);
  ScanGroup(
      [&] {
        if (IsIgnorableGroup(p_, e_) || list.GetCount() >= MaxStyles) {
          SkipGroup();
        } else {
          ++p_;
          ReadStyleEntry();
        }
      },
      [&](const TRtfToken& t) {
        if (IsWord(t, "bin")) SkipBytes(ControlWordValue(t));
      },
      [](char) {});

  // File numbers to indexes: the last style with the number; an unknown one is Normal.
  IndexStyleNumbers();
  const int32_t n = list.GetCount();
  for (int32_t i = 0; i < n; ++i) {
    TStyle& st = *list.GetStyle(i);
    st.NextStyle = st.Link2 == ValueNotSet ? i : FindStyleByFileNumber(st.Link2);
    st.ParFormat[paStyle] = i;
    if (i == 0 || st.Link1 == 222) {
      st.BasedOn = -1;
    } else {
      st.BasedOn = FindStyleByFileNumber(st.Link1);
      if (st.BasedOn == i) st.BasedOn = -1;
    }
  }
  // A chain that comes back to its start is cut there: that style is based on Normal.
  for (int32_t i = 1; i < n; ++i) {
    TStyle& st = *list.GetStyle(i);
    int32_t steps = 0;
    for (int32_t b = st.BasedOn; b != -1 && steps <= n; b = list.GetStyle(b)->BasedOn, ++steps) {
      if (b == i) {
        st.BasedOn = 0;
        break;
      }
    }
  }
  list.RepairLinks();
  styleSheet_ = false;
}

void TRtfReader::ReadStyleEntry() {
  TStyleList& list = doc_.GetStyleList();
  auto st = std::make_unique<TStyle>(&list);
  ClearCharFormatAttrs(st->CharFormat);
  ClearParFormatAttrs(st->ParFormat);
  int32_t fileNumber = ValueNotSet, basedOn = 222, next = ValueNotSet;
  bool drop = false;
  std::string name;
  TStyleTarget target{&st->CharFormat, &st->ParFormat, &fileNumber};
  b_.ClearPendingTabs();
  tabAlign_ = tabLeader_ = 0;
  auto addName = [&](const char* s, size_t n) {
    if (name.size() < 512) name.append(s, std::min<size_t>(n, 512));
  };
  while (More()) {
    const char c = *p_;
    if (c == '}') {
      ++p_;
      break;
    }
    if (c == '{') {
      if (IsIgnorableGroup(p_, e_)) {
        p_ += 3;
        while (More() && (*p_ == ' ' || *p_ == '\r' || *p_ == '\n')) ++p_;
        if (More() && *p_ == '\\' && e_ - p_ >= 2 && IsLetter(p_[1])) {
          ++p_;
          TRtfToken t = ScanWord();
          if (ValueActionOf(t) == vaKeycode) {
            st->HotKey = ReadKeycode();
            continue;
          }
        }
        SkipGroupBody();
      } else {
        ++p_;
        std::string s;
        ReadGroupText(&s);
        addName(s.data(), s.size());
      }
      continue;
    }
    if (c == '\\') {
      if (e_ - p_ >= 2 && IsLetter(p_[1])) {
        ++p_;
        TRtfToken t = ScanWord();
        switch (ValueActionOf(t)) {
          case vaDs: drop = true; break;
          case vaBasedOn: basedOn = ControlWordValue(t); break;
          case vaNext: next = ControlWordValue(t); break;
          default: ApplyWord(t, &target); break;
        }
        continue;
      }
      if (e_ - p_ >= 2 && p_[1] == '\'') {
        uint8_t byte;
        if (ReadEscape(byte) && byte >= 32) addName(reinterpret_cast<const char*>(&byte), 1);
        continue;
      }
      if (e_ - p_ >= 2 && (p_[1] == '\\' || p_[1] == '{' || p_[1] == '}')) addName(p_ + 1, 1);
      Step(2);
      continue;
    }
    if (static_cast<unsigned char>(c) < 32) {
      ++p_;
      continue;
    }
    const char* start = p_;
    while (p_ < e_ && static_cast<unsigned char>(*p_) >= 32 && *p_ != '\\' && *p_ != '{' && *p_ != '}') ++p_;
    addName(start, static_cast<size_t>(p_ - start));
  }
  while (!name.empty() && name.back() == ' ') name.pop_back();
  if (!name.empty() && name.back() == ';') name.pop_back();
  while (!name.empty() && name.back() == ' ') name.pop_back();
  size_t lead = 0;
  while (lead < name.size() && name[lead] == ' ') ++lead;
  name.erase(0, lead);
  if (name.size() > 255) name.resize(255);
  b_.FlushPendingTabs(st->ParFormat);
  if (drop) return;
  // Normal is often written without its number 0; any other entry needs one.
  if (fileNumber == ValueNotSet && name != "Normal") return;
  if (name == "Normal") {
    TStyle& normal = *list.GetStyle(0);
    normal.CharFormat = st->CharFormat;
    normal.ParFormat = st->ParFormat;
    normal.Link1 = 222;
    normal.Link2 = next;
    if (st->HotKey) normal.HotKey = st->HotKey;
    return;
  }
  st->Name = name;
  st->FileNumber = fileNumber;
  st->Link1 = basedOn;
  st->Link2 = next;
  list.AddStyle(st.release());
}

uint16_t TRtfReader::ReadKeycode() {
  uint16_t mods = 0, key = 0;
  ScanGroup([&] { SkipGroup(); },
            [&](const TRtfToken& t) {
              switch (ValueActionOf(t)) {
                case vaShift: mods |= 0x2000; break;
                case vaCtrl: mods |= 0x4000; break;
                case vaAlt: mods |= 0x8000; break;
                case vaFn: key = static_cast<uint16_t>(111 + std::clamp(ControlWordValue(t), 1, 24)); break;  // F1 is 112
                default: break;
              }
            },
            [&](char c) {
              const unsigned char u = static_cast<unsigned char>(c);
              if (u > ' ') key = static_cast<uint16_t>(u >= 'a' && u <= 'z' ? u - 32 : u);
            });
  return key ? static_cast<uint16_t>(key | mods) : 0;
}

void TRtfReader::ReadInfo() {
  TRtfDocumentInfo& info = src_.Info;
  ScanGroup(
      [&] {
        int action;
        if (!FindNestedDestination(action)) {
          SkipGroupBody();
          return;
        }
        switch (action) {
          case daTitle:
          case daSubject:
          case daAuthor:
          case daOperator:
          case daKeywords:
          case daCompany:
          case daDocComm:
          case daCreatim: HandleDestination(action); break;
          default: SkipGroupBody(); break;
        }
      },
      [&](const TRtfToken& t) {
        const int32_t v = ControlWordValue(t);
        switch (ValueActionOf(t)) {
          case vaDskParNr: info.CaretParagraph = std::max(0, v); break;
          case vaDskCharNr: info.CaretChar = std::max(0, v); break;
          case vaDskLeftTopX: info.ScrollLeft = std::max(0, v); break;
          case vaDskLeftTopY: info.ScrollTop = std::max(0, v); break;
          case vaPreview: opt_.OpenInPreview = true; break;
          default:
            if (IsWord(t, "bin")) SkipBytes(v);
            break;
        }
      },
      [](char) {});
}

void TRtfReader::ReadCreatim() {
  int32_t yr = 0, mo = 0, dy = 0, hr = 0, mi = 0, se = 0;
  ScanGroup([&] { SkipGroup(); },
            [&](const TRtfToken& t) {
              const int32_t v = ControlWordValue(t);
              switch (ValueActionOf(t)) {
                case vaYear: yr = v; break;
                case vaMonth: mo = v; break;
                case vaDay: dy = v; break;
                case vaHour: hr = v; break;
                case vaMinute: mi = v; break;
                case vaSecond: se = v; break;
                default: break;
              }
            },
            [](char) {});
  static const int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (yr % 4 == 0 && yr % 100 != 0) || yr % 400 == 0;
  const bool valid = yr >= 1601 && yr <= 9999 && mo >= 1 && mo <= 12 && dy >= 1 &&
                     dy <= (mo == 2 && !leap ? 28 : days[mo - 1]) && hr >= 0 && hr <= 23 && mi >= 0 && mi <= 59 &&
                     se >= 0 && se <= 59;
  int64_t when = static_cast<int64_t>(std::time(nullptr));
  if (valid) {
    std::tm tm{};
    tm.tm_year = yr - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = dy;
    tm.tm_hour = hr;
    tm.tm_min = mi;
    tm.tm_sec = se;
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    if (t != static_cast<std::time_t>(-1)) when = static_cast<int64_t>(t);
  }
  src_.Info.HasCreationTime = true;
  src_.Info.CreationTime = when;
  doc_.CreationTime = when;
}

// Reads a picture group for its kind and data. The picture layer is not part of the program yet,
// so a sound picture is dropped and the document marked as read with losses; a picture without
// kind or data fails, which ends a read from memory (the clipboard then offers another format).
bool TRtfReader::ReadPicture() {
  bool kind = false, data = false;
  ScanGroup([&] { SkipGroup(); },
            [&](const TRtfToken& t) {
              switch (ValueActionOf(t)) {
                case vaEmf:
                case vaWmf:
                case vaJpeg:
                case vaPng: kind = true; break;
                default:
                  if (IsWord(t, "bin")) {
                    const int32_t n = ControlWordValue(t);
                    data = data || n > 0;
                    SkipBytes(n);
                  }
                  break;
              }
            },
            [&](char c) {
              if (!IsHex(c)) return;
              data = true;
              while (p_ < e_ && (IsHex(*p_) || *p_ == '\r' || *p_ == '\n' || *p_ == ' ')) ++p_;
            });
  if (!kind || !data) {
    if (memory_) throw ERtfError("A picture without a known kind or without data");
    return false;
  }
  doc_.SetState(dsDataLost, true);
  return true;
}

bool TRtfReader::ReadResult() {
  bool picture = false;
  int64_t depth = 0;
  while (More()) {
    const char c = *p_;
    if (c == '}') {
      ++p_;
      if (depth-- == 0) break;
      continue;
    }
    if (c == '{') {
      int action;
      if (FindNestedDestination(action)) {
        if (action == daPict)
          picture = ReadPicture() || picture;
        else
          SkipGroupBody();
      } else if (depth < RtfMaxGroupDepth) {
        // A plain group (its first word, if any, already consumed) is walked into.
        ++depth;
      } else {
        SkipGroupBody();
      }
      continue;
    }
    if (c == '\\') {
      if (e_ - p_ >= 2 && IsLetter(p_[1])) {
        ++p_;
        TRtfToken t = ScanWord();
        if (IsWord(t, "bin")) SkipBytes(ControlWordValue(t));
      } else {
        Step(2);
      }
      continue;
    }
    ++p_;
  }
  return picture;
}

// Embedded objects need the object layer too: the object is dropped with its picture, the
// document marked as read with losses; one without a picture ends a read from memory.
void TRtfReader::ReadObject() {
  bool picture = false;
  std::string ignored;
  ScanGroup(
      [&] {
        int action;
        if (!FindNestedDestination(action)) {
          SkipGroupBody();
          return;
        }
        switch (action) {
          case daObjClass:
          case daObjName:
            ignored.clear();
            ReadGroupText(&ignored);
            break;
          case daResult: picture = ReadResult() || picture; break;
          default: SkipGroupBody(); break;
        }
      },
      [&](const TRtfToken& t) {
        if (IsWord(t, "bin")) SkipBytes(ControlWordValue(t));
      },
      [](char) {});
  if (!picture && memory_) throw ERtfError("An embedded object without a picture");
  doc_.SetState(dsDataLost, true);
}

void TRtfReader::Finish() {
  b_.Finish();
  // The empty paragraph opened by the final paragraph end is not part of the text.
  const int32_t count = doc_.GetParagraphCount();
  if (count >= 2 && doc_.GetParagraph(count - 1)->PlainText.GetLength() == 0)
    doc_.ParagraphList().FreeAndDelete<TParagraph>(count - 1);
  if (doc_.GetParagraphCount() < 2 && charCount_ == 0)
    charCount_ = std::max(0, doc_.GetParagraph(0)->PlainText.GetLength() - 1);
  opt_.CharCount = static_cast<int>(std::min<int64_t>(charCount_, INT32_MAX));
}

}  // namespace

bool ReadRtf(TDocument& doc, TRtfSource& source, TDocOpeningOptions& options, std::string& error) {
  error.clear();
  if (!source.Buffer) {
    error = "No data";
    return false;
  }
  std::string reason;
  bool ok = true;
  {
    TRtfReader reader(doc, source, options);
    try {
      reader.Run();
      reason = reader.Damage();
      if (!reason.empty()) doc.SetState(dsDataLost, true);
    } catch (const EAbort&) {
      ok = false;
    } catch (const std::bad_alloc&) {
      ok = false;
      reason = OutOfMemoryText;
    } catch (const std::exception& e) {
      ok = false;
      reason = e.what();
    }
    try {
      reader.Finish();
    } catch (const std::exception& e) {
      ok = false;
      if (reason.empty()) reason = e.what();
    }
  }
#ifndef NDEBUG
  // Whatever came in, the document must be one the rest of the program can rely on.
  if (std::string why = ValidateDocument(doc); !why.empty()) {
    std::fprintf(stderr, "RTF reader left an invalid document: %s\n", why.c_str());
    std::abort();
  }
#endif
  if (!reason.empty())
    error = options.FromMemory || source.Buffer->FromMemory() ? reason : FormatMsg(440, {reason, options.FileName});
  return ok;
}

bool ReadRtfFromMemory(TDocument& doc, std::string_view data, std::string* error) {
  TLoadBuffer buffer;
  buffer.AttachMemory(reinterpret_cast<const uint8_t*>(data.data()), static_cast<int64_t>(data.size()));
  TRtfSource source;
  source.Buffer = &buffer;
  TDocOpeningOptions options;
  options.FromMemory = true;
  std::string err;
  const bool ok = ReadRtf(doc, source, options, err);
  if (error) *error = err;
  return ok;
}
