#include "formats/rtf_reader.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/charsets.h"
#include "platform/codepage.h"
#include "foundation/char_tables.h"
#include "foundation/errors.h"
#include "foundation/font_manager.h"
#include "foundation/messages.h"
#include "document/document.h"
#include "document/paragraph.h"
#include "document/styles.h"
#include "document/tags.h"
#include "formats/document_loading.h"
#include "formats/load_buffer.h"
#include "formats/rtf_reader_builder.h"
#include "formats/rtf_reader_internal.h"
#include "formats/rtf_vocabulary.h"

using chartables::HexDigitValues;
using chartables::LowerLetterTable;

namespace rtf_reading {

// What a value word means to the sub-destination readers; vaNone for a word not in the table.
uint8_t ValueActionOf(const TRtfToken& t) {
  const int action = RtfValueWords.Action(t);
  return action < 0 ? uint8_t{vaNone} : static_cast<uint8_t>(action);
}

bool IsWord(const TRtfToken& t, const char* word) {
  const size_t n = std::strlen(word);
  return static_cast<size_t>(t.LetterCount) == n && std::memcmp(t.Text, word, n) == 0;
}

// ---- the reader ---------------------------------------------------------------------------------

TRtfReader::TRtfReader(TDocument& doc, TRtfSource& source, TDocOpeningOptions& options)
    : Doc_(doc), Src_(source), Opt_(options), Buf_(*source.Buffer), B_(doc) {
  Memory_ = Buf_.FromMemory();
  Cur_ = DefaultCharFormat;
  for (int s = 0; s < CharAttrCount; ++s) Cur_[s] = ClampChar(s, Cur_[s]);
  AnsiCp_ = source.AnsiCodePage;
  // Until a file declares a page of its own the default font is the program's.
  DefaultBase_ = DefaultFont_ = Cur_[caFont];
  DefaultFontPage_ = AnsiCp_;
  TDocFontInfo def;
  def.Number = INT32_MAX;
  def.Registered = Cur_[caFont];
  def.Name = "Times New Roman";
  def.Charset = charsets::ANSI_CHARSET;
  Fonts_.push_back(def);
  GroupStack_.reserve(32);
}

// ---- input ----------------------------------------------------------------------------------------

TRtfToken TRtfReader::ScanWord() {
  // P_ is at the first letter. The word is copied out, so that a refill in the middle of it (a
  // word longer than the refill margin) cannot cut it.
  int n = 0, letters = 0;
  while (More() && IsLetter(*P_)) {
    if (letters < MaxWordLetters) Word_[n++] = static_cast<char>(LowerLetterTable[static_cast<unsigned char>(*P_)]), ++letters;
    ++P_;
  }
  // The parameter is an optional '-' and then digits; a '-' after them is text (the fallback of
  // "\u8212-"). Leading zeros are dropped so that a long parameter keeps its value; more digits
  // than are kept make a value far past the int32 range, which saturates as the whole one would.
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  if (More() && *P_ == '-' && E_ - P_ >= 2 && isDigit(P_[1])) Word_[n++] = *P_++;
  int digits = 0;
  while (More() && isDigit(*P_)) {
    if (!(digits == 0 && *P_ == '0' && E_ - P_ >= 2 && isDigit(P_[1])) && digits < MaxWordParam) Word_[n++] = *P_, ++digits;
    ++P_;
  }
  if (More() && *P_ == ' ') {
    Word_[n++] = ' ';
    ++P_;
  }
  TRtfToken t;
  t.Text = Word_;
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
    const int64_t take = std::min<int64_t>(n, E_ - P_);
    P_ += take;
    n -= take;
  }
}

void TRtfReader::SkipGroup() {
  ++P_;
  SkipGroupBody();
}

void TRtfReader::SkipGroupBody() {
  int64_t depth = 1;
  while (More()) {
    const char c = *P_;
    if (c == '}') {
      ++P_;
      if (--depth == 0) return;
    } else if (c == '{') {
      ++P_;
      ++depth;
    } else if (c == '\\') {
      if (E_ - P_ >= 2 && IsLetter(P_[1])) {
        ++P_;
        TRtfToken t = ScanWord();
        if (IsWord(t, "bin")) SkipBytes(ControlWordValue(t));
      } else {
        Step(2);
      }
    } else {
      ++P_;
      while (P_ < E_ && *P_ != '{' && *P_ != '}' && *P_ != '\\') ++P_;
    }
  }
  NoteDamage("The file ends inside a group");
}
bool TRtfReader::ReadEscape(uint8_t& byte) {
  // P_ at the backslash of "\'": consumes the escape; false (having consumed "\'") when the two
  // characters after it are not hex digits.
  if (E_ - P_ >= 4 && IsHex(P_[2]) && IsHex(P_[3])) {
    byte = static_cast<uint8_t>(HexDigitValues[static_cast<unsigned char>(P_[2])] << 4 |
                                HexDigitValues[static_cast<unsigned char>(P_[3])]);
    P_ += 4;
    return true;
  }
  Step(2);
  return false;
}

bool TRtfReader::ReadSymbolByte(uint8_t& byte) {
  // P_ at a backslash that starts no control word. Destination text keeps an escape's byte and an
  // escaped brace or backslash; every other control symbol is dropped.
  if (E_ - P_ >= 2 && P_[1] == '\'') return ReadEscape(byte);
  if (E_ - P_ >= 2 && (P_[1] == '\\' || P_[1] == '{' || P_[1] == '}')) {
    byte = static_cast<uint8_t>(P_[1]);
    P_ += 2;
    return true;
  }
  Step(2);
  return false;
}

namespace {

// Groups that hold data for other programs and never text (themes, XML, revision ids, math and
// list settings, a font's alternatives): skipped whether or not their "\\*" came through intact.
// Every group start asks, so the names carry their lengths.
constexpr std::string_view DataDestinations[] = {
    "bkmkend",   "bkmkstart", "colorschememapping", "datastore",   "defchp",   "defpap",     "docvar",
    "falt",      "fchars",    "generator",          "latentstyles", "lchars",  "listoverridetable", "listtable",
    "mmathpr",   "panose",    "pgdsctbl",           "pnseclvl",    "protusertbl", "revtbl",  "rsidtbl",
    "themedata", "userprops", "wgrffmtfilter",      "xmlnstbl",
};

// Whether the control word's letters from P (up to E) name a data destination.
bool IsDataDestinationAt(const char* p, const char* e) {
  char word[MaxWordLetters + 1];
  int n = 0;
  while (p < e && IsLetter(*p) && n < MaxWordLetters)
    word[n++] = static_cast<char>(LowerLetterTable[static_cast<unsigned char>(*p++)]);
  if (p < e && IsLetter(*p)) return false;
  const std::string_view given(word, static_cast<size_t>(n));
  return std::find(std::begin(DataDestinations), std::end(DataDestinations), given) != std::end(DataDestinations);
}

// After a group's '{' and line ends: the length of a "\\*" whose backslash was lost, with the line
// ends and blanks after it, before a data destination; 0 when there is none.
int DamagedDataStarAt(const char* q, const char* e) {
  if (q >= e || *q != '*') return 0;
  const char* w = q + 1;
  while (w < e && (*w == '\r' || *w == '\n' || *w == ' ')) ++w;
  return e - w >= 2 && w[0] == '\\' && IsLetter(w[1]) && IsDataDestinationAt(w + 1, e) ? int(w - q) : 0;
}

}  // namespace

bool IsDataDestination(const TRtfToken& t) { return IsDataDestinationAt(t.Text, t.Text + t.LetterCount); }

bool TRtfReader::AtIgnorableGroup() const {
  const char* q = P_ + 1;
  while (q < E_ && (*q == '\r' || *q == '\n')) ++q;
  if (E_ - q >= 2 && q[0] == '\\' && q[1] == '*') return true;
  if (DamagedDataStarAt(q, E_) > 0) return true;
  return E_ - q >= 2 && q[0] == '\\' && IsLetter(q[1]) && IsDataDestinationAt(q + 1, E_);
}

bool TRtfReader::EnterGroup(TRtfToken& word, bool& ignorable) {
  // Pretty-printed files put line ends between a brace and its word; RTF ignores them.
  ++P_;
  auto skip = [&](bool blanks) {
    while (More() && (*P_ == '\r' || *P_ == '\n' || (blanks && *P_ == ' '))) ++P_;
  };
  skip(false);
  ignorable = More() && E_ - P_ >= 2 && P_[0] == '\\' && P_[1] == '*';
  if (ignorable) {
    P_ += 2;
    skip(true);
  } else if (const int star = DamagedDataStarAt(P_, E_)) {
    ignorable = true;
    P_ += star;
  }
  if (!(More() && *P_ == '\\' && E_ - P_ >= 2 && IsLetter(P_[1]))) return false;
  ++P_;
  word = ScanWord();
  if (IsDataDestination(word)) ignorable = true;
  return true;
}

int TRtfReader::FindDestination(const TRtfToken& word) {
  return RtfDestinationWords.Action(word);
}

bool TRtfReader::FindNestedDestination(int& action) {
  action = -1;
  TRtfToken t;
  bool ignorable;
  if (!EnterGroup(t, ignorable)) return false;
  action = FindDestination(t);
  return action >= 0;
}

// ---- text -----------------------------------------------------------------------------------------

void TRtfReader::Run() {
  Buf_.SetPosition(Src_.StartPosition);
  Load();
  while (More() && *P_ != '{') ++P_;
  if (!More()) {
    NoteDamage("No RTF group found");
    return;
  }
  ReadGroup();
  MainLoop();
}

void TRtfReader::MainLoop() {
  while (!GroupStack_.empty()) {
    if (!More()) {
      NoteDamage("The file ends inside a group");
      // The open paragraph keeps the format its text was read with.
      const TParFormatAttrs par = B_.ParFormat();
      while (!GroupStack_.empty()) PopGroupState();
      B_.ParFormat() = par;
      return;
    }
    const unsigned char c = static_cast<unsigned char>(*P_);
    switch (c) {
      case '\\': ReadBackslash(); break;
      case '{': ReadGroup(); break;
      case '}':
        ++P_;
        PopGroupState();
        break;
      case 150:
      case 151:
        // Our own raw-bytes output keeps the dashes as bytes; in a page with letters there they
        // are letters.
        if (!IgnoringText()) B_.AppendByte(c);
        ++P_;
        break;
      default:
        if (c < 32) {
          ++P_;
        } else {
          const int n = CountPlainRun(P_, static_cast<int>(E_ - P_));
          if (!IgnoringText()) B_.AppendPlain(P_, n);
          P_ += n;
        }
    }
  }
}

void TRtfReader::ReadGroup() {
  Refill();
  if (GroupStack_.size() >= static_cast<size_t>(RtfMaxGroupDepth)) {
    NoteDamage("Groups nested too deeply");
    Doc_.SetState(dsDataLost, true);
    SkipGroup();
    return;
  }
  TRtfToken t;
  bool ignorable;
  const bool hasWord = EnterGroup(t, ignorable);
  const int destination = hasWord ? FindDestination(t) : -1;
  if (destination >= 0) {
    HandleDestination(destination);
    return;
  }
  if (hasWord && IsWord(t, "shppict")) {
    ReadShapePicture();
    return;
  }
  // The plain picture written for readers that know no shapes stands in for the shape picture
  // just read; one that stands alone is the picture.
  if (hasWord && IsWord(t, "nonshppict") && ShapeParagraphs_ == Doc_.GetParagraphCount() &&
      ShapeLength_ == B_.CurrentPlainLength()) {
    ShapeParagraphs_ = ShapeLength_ = -1;
    SkipGroupBody();
    return;
  }
  // A nested table's row properties: writers put its cells' text there too (read as text, the
  // row's end ends a paragraph), and its cell definitions are not the outer row's.
  if (hasWord && IsWord(t, "nesttableprops")) {
    PushGroupState(IgnoringText());
    GroupStack_.back().NestedRow = 1;
    return;
  }
  if (ignorable) {
    SkipGroupBody();
    return;
  }
  PushGroupState(IgnoringText());
  if (hasWord) ApplyFormattingWord(t, nullptr);
}

void TRtfReader::ReadBackslash() {
  Refill();
  if (E_ - P_ < 2) {
    ++P_;
    return;
  }
  const char c = P_[1];
  if (IsLetter(c)) {
    ++P_;
    TRtfToken t = ScanWord();
    ApplyFormattingWord(t, nullptr);
    return;
  }
  const bool text = !IgnoringText();
  switch (c) {
    case '\r':
    case '\n':
      P_ += 2;
      ParagraphEnd();
      return;
    case '\'': {
      uint8_t byte;
      if (ReadEscape(byte) && text) B_.AppendByte(byte);
      return;
    }
    case '-':
      if (text) B_.AppendSpecial(scOptionalHyphen);
      break;
    case '_':
      if (text) B_.AppendSpecial(scNoBreakHyphen);
      break;
    case '~':
      if (text) B_.AppendSpecial(scNoBreakSpace);
      break;
    case '\\':
    case '{':
    case '}':
      if (text) B_.AppendPlain(P_ + 1, 1);
      break;
    default: break;
  }
  P_ += 2;
}

void TRtfReader::PushGroupState(uint8_t ignoreText) {
  B_.FlushPendingTabs(B_.ParFormat());
  GroupStack_.push_back(TGroupState{Cur_, B_.ParFormat(), Uc_, Charset_, ignoreText, uint8_t(InNestedRow())});
}

void TRtfReader::PopGroupState() {
  if (GroupStack_.empty()) return;
  const TGroupState f = GroupStack_.back();
  GroupStack_.pop_back();
  Uc_ = f.Uc;
  Charset_ = f.Charset;
  // The bullet flag outlives the group that set it (the bullet group).
  // The outermost group's end leaves the last paragraph its format (RTF in memory has no final
  // paragraph end).
  if (!GroupStack_.empty()) {
    TParFormatAttrs& par = B_.ParFormat();
    const int32_t bullet = par[paBullet];
    par = f.Par;
    par[paBullet] = bullet;
  }
  for (int s = 0; s < CharAttrCount; ++s) {
    if (Cur_[s] != f.Char[s]) {
      Cur_[s] = f.Char[s];
      B_.AppendAttrTag(s, Cur_[s]);
    }
  }
}

void TRtfReader::SetChar(int slot, int32_t value, TStyleTarget* style) {
  value = ClampChar(slot, value);
  if (style) {
    (*style->Char)[slot] = value;
  } else if (Cur_[slot] != value) {
    Cur_[slot] = value;
    B_.AppendAttrTag(slot, value);
  }
}

void TRtfReader::SetPar(int slot, int32_t value, TStyleTarget* style) {
  if (style)
    (*style->Par)[slot] = B_.Par(slot, value);
  else
    B_.SetPar(slot, value);
}

void TRtfReader::ParagraphEnd() {
  if (StyleSheet_) return;
  CharCount_ += B_.EndParagraph();
  for (int s = CharAttrCount - 1; s >= 0; --s)
    if (Cur_[s] != DefaultCharFormat[s]) B_.AppendAttrTag(s, Cur_[s]);
}

void TRtfReader::ResetCharFormat(TStyleTarget* style) {
  for (int s = 0; s < CharAttrCount; ++s) {
    int32_t v = DefaultCharFormat[s];
    if (s == caLanguage && Doc_.DefaultLanguage != 0) v = Doc_.DefaultLanguage;
    if (s == caFont) v = DefaultFont();
    SetChar(s, v, style);
  }
  if (!style) Charset_ = DefaultFontCharset();
}

void TRtfReader::SelectFont(int32_t number, TStyleTarget* style) {
  auto it = std::lower_bound(Fonts_.begin(), Fonts_.end(), number,
                             [](const TDocFontInfo& e, int32_t n) { return e.Number < n; });
  const TDocFontInfo& f = (it != Fonts_.end() && it->Number == number) ? *it : Fonts_.front();
  const bool defaultEntry = &f == &Fonts_.back() && f.Number == INT32_MAX;
  SetChar(caFont, defaultEntry ? DefaultFont() : f.Registered, style);
  if (!style) Charset_ = f.Charset == ValueNotSet ? charsets::ANSI_CHARSET : f.Charset;
}

const TDocFontInfo* TRtfReader::DeffEntry() const {
  if (DeffNumber_ == ValueNotSet) return nullptr;
  auto it = std::lower_bound(Fonts_.begin(), Fonts_.end(), DeffNumber_,
                             [](const TDocFontInfo& e, int32_t n) { return e.Number < n; });
  // The program's own entry (number MaxInt) is no font of the file's.
  if (it == Fonts_.end() || it->Number != DeffNumber_ || it->Number == INT32_MAX) return nullptr;
  return &*it;
}

int32_t TRtfReader::DefaultFontCharset() const {
  const TDocFontInfo* deff = DeffEntry();
  return deff && deff->Charset != ValueNotSet ? deff->Charset : charsets::ANSI_CHARSET;
}

void TRtfReader::FollowDefaultFont(int32_t before) {
  const int32_t after = DefaultFont();
  if (after == before) return;
  const int32_t charset = DefaultFontCharset();
  for (TGroupState& f : GroupStack_)
    if (f.Char[caFont] == before) {
      f.Char[caFont] = after;
      f.Charset = charset;
    }
  if (Cur_[caFont] == before) {
    SetChar(caFont, after, nullptr);
    Charset_ = charset;
  }
}

int32_t TRtfReader::DefaultFont() {
  if (const TDocFontInfo* deff = DeffEntry()) return deff->Registered;
  if (DefaultFontPage_ == AnsiCp_) return DefaultFont_;
  DefaultFontPage_ = AnsiCp_;
  DefaultFont_ = DefaultBase_;
  const int32_t charset = TDocumentBuilder::FileFontCharset(ValueNotSet, AnsiCp_);
  if (FontManager && DefaultBase_ >= 0 && DefaultBase_ < FontManager->GetFontCount()) {
    const TRegisteredFont& base = FontManager->GetFont(DefaultBase_);
    if (base.Charset != charset && base.Charset != charsets::SYMBOL_CHARSET) {
      // A symbol family has no variants: the manager answers with its symbol entry.
      const int32_t v = FontManager->GetFontWithCharset(base.FontNumber, charset);
      if (v >= 0 && FontManager->GetFont(v).Charset == charset) DefaultFont_ = ClampChar(caFont, v);
    }
  }
  B_.NoteFileFont(DefaultFont_, ValueNotSet, AnsiCp_);
  return DefaultFont_;
}

int32_t TRtfReader::MapColor(int32_t entry) const {
  if (Colors_.empty()) return 0;
  if (entry < 0 || static_cast<size_t>(entry) >= Colors_.size()) entry = 0;
  return Colors_[static_cast<size_t>(entry)];
}

int32_t TRtfReader::FindStyleByFileNumber(int32_t number) const {
  auto it = StyleByNumber_.find(number);
  return it == StyleByNumber_.end() ? 0 : it->second;
}

void TRtfReader::IndexStyleNumbers() {
  // The last style with a number wins, as the loader's own lookup does.
  StyleByNumber_.clear();
  const TStyleList& list = Doc_.GetStyleList();
  for (int32_t i = 0; i < list.GetCount(); ++i) StyleByNumber_[list.GetStyle(i)->FileNumber] = i;
}

bool TRtfReader::UnicodeToByte(uint32_t code, uint8_t& out) {
  int cp = AnsiCp_;
  if (Charset_ != charsets::ANSI_CHARSET && Charset_ != charsets::DEFAULT_CHARSET)
    cp = charsets::CodePageOfCharset(Charset_);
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
  auto& map = Reverse_[cp];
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
  int taken = 0;
  for (; taken < Uc_;) {
    if (!More()) break;
    const char c = *P_;
    if (c == '}') break;  // the group's end is never a fallback character
    if (c == '{') {
      SkipGroup();
      continue;
    }
    if (c == '\\') {
      if (E_ - P_ >= 2 && IsLetter(P_[1])) {
        ++P_;
        TRtfToken t = ScanWord();
        if (IsWord(t, "bin")) SkipBytes(ControlWordValue(t));
        continue;
      }
      if (E_ - P_ >= 2 && P_[1] == '\'') {
        uint8_t byte;
        if (ReadEscape(byte)) fallback = byte;
        ++taken;
        continue;
      }
      if (E_ - P_ >= 2 && (P_[1] == '\\' || P_[1] == '{' || P_[1] == '}')) fallback = static_cast<uint8_t>(P_[1]);
      Step(2);
      ++taken;
      continue;
    }
    ++P_;
    if (static_cast<unsigned char>(c) < 32) continue;
    fallback = static_cast<uint8_t>(c);
    ++taken;
  }
  // Several fallback bytes are one character of a double-byte page, which a byte of the text
  // cannot hold: its last byte alone would be a stray letter.
  if (taken > 1) fallback = '?';
  return ok ? converted : fallback;
}

uint8_t SymbolWordByte(const TRtfToken& t, char32_t& code) {
  // The typographic spaces are in none of our pages: they read as the space they stand for.
  struct TSymbolWord {
    const char* Word;
    char32_t Code;
    uint8_t Byte;  // in the Western page, or the fallback
  };
  static constexpr TSymbolWord Words[] = {
      {"bullet", 0x2022, 149}, {"emspace", 0x2003, ' '}, {"enspace", 0x2002, ' '}, {"qmspace", 0x2005, ' '},
  };
  for (const TSymbolWord& w : Words) {
    if (!IsWord(t, w.Word)) continue;
    code = w.Code;
    return w.Byte;
  }
  return 0;
}

void TRtfReader::AppendSymbolWord(const TRtfToken& tok) {
  char32_t code = 0;
  const uint8_t byte = SymbolWordByte(tok, code);
  if (byte == 0) return;
  if (byte == ' ') {
    B_.AppendPlain(" ", 1);
  } else {
    // A symbol face has its bullet where the Symbol font has it.
    B_.AppendUnicode(static_cast<int32_t>(code), Charset_ == charsets::SYMBOL_CHARSET ? 0xB7 : byte);
  }
}

void TRtfReader::ApplyFormattingWord(const TRtfToken& tok, TStyleTarget* style) {
  const int index = RtfFormattingWords.Lookup(tok);
  const bool text = !style && !IgnoringText() && !StyleSheet_;
  if (index < 0) {
    // Words outside the table that still matter for reading: binary data is skipped by its
    // count, and a section end ends its paragraph.
    if (IsWord(tok, "bin")) {
      SkipBytes(ControlWordValue(tok));
    } else if (IsWord(tok, "deff") && !style && !StyleSheet_) {
      // The header's default font: text that names no font of its own is in it. Until the font
      // table is read the number names nothing, and the table's end makes the change.
      const int32_t before = DefaultFont();
      DeffNumber_ = ControlWordValue(tok);
      FollowDefaultFont(before);
    } else if (IsWord(tok, "sect") && !style && !IgnoringText()) {
      ParagraphEnd();
    } else if (IsWord(tok, "nestcell")) {
      // Kept as the cells of a row are: a tab between cells, none after the last.
      if (text) B_.SeparateNextCell();
    } else if (IsWord(tok, "nestrow")) {
      if (text) {
        B_.ForgetCellSeparator();
        ParagraphEnd();
        Doc_.SetState(dsDataLost, true);
      }
    } else if (!style && !StyleSheet_) {
      // Characters written as words reach the text as Unicode characters do.
      AppendSymbolWord(tok);
    }
    return;
  }
  const int32_t v = ControlWordValue(tok);
  const int32_t toggle = ControlWordToggle(tok);
  TPageParams& page = B_.Page();
  const uint8_t action = RtfWords[index].Action;
  switch (action) {
    case waAnsiCpg: {
      const int32_t before = DefaultFont();
      AnsiCp_ = v < 0 ? Src_.AnsiCodePage : v;
      // The page belongs in the header, before any text; what is in the default font by then
      // goes on in it under the new page.
      if (!style) FollowDefaultFont(before);
      break;
    }
    case waBold: SetChar(caBold, toggle, style); break;
    case waItalic: SetChar(caItalic, toggle, style); break;
    case waStrike: SetChar(caStrike, toggle, style); break;
    case waDeleted: SetChar(caStrike, 1, style); break;
    case waUnderline: SetChar(caUnderline, toggle != 0, style); break;
    case waUnderlineNone: SetChar(caUnderline, 0, style); break;
    case waCell:
      if (text) {
        ++CellNo_;
        B_.ForgetCellSeparator();
        if (CellNo_ < CellDefs_) B_.AppendSpecial(scTab);
      }
      B_.ClearPendingTabs();
      break;
    case waCellX:
      if (!InNestedRow()) ++CellDefs_;
      break;
    case waRowDefaults:
      if (!InNestedRow()) CellDefs_ = 0;
      break;
    case waRow:
      if (text) {
        ParagraphEnd();
        Doc_.SetState(dsDataLost, true);
      }
      CellNo_ = 0;
      break;
    case waColor: SetChar(caColor, MapColor(v), style); break;
    case waHighlight: SetChar(caHighlight, MapColor(v), style); break;
    case waDefLang:
      Doc_.DefaultLanguage = v & 0xFFFF;
      SetChar(caLanguage, v, style);
      break;
    case waDefLangCoding: Src_.Info.DefaultLanguageCoding = v; break;
    case waDefTab: B_.SetDefaultTab(v <= 0 ? 720 : v); break;
    case waDown: SetChar(caOffset, -(v / 2), style); break;
    case waUp: SetChar(caOffset, v / 2, style); break;
    case waEmDash:
      if (text) B_.AppendSpecial(scEmDash);
      break;
    case waEnDash:
      if (text) B_.AppendSpecial(scEnDash);
      break;
    case waLine:
      if (text) B_.AppendSpecial(scLineBreak);
      break;
    case waPage:
      if (text) B_.AppendSpecial(scPageBreak);
      break;
    case waTab:
      if (text) B_.AppendSpecial(scTab);
      break;
    // The quotes are characters, not bytes of the file's page: a font whose bytes are carried
    // over from that page still shows them as quotes.
    case waLquote:
      if (text) B_.AppendUnicode(0x2018, 145);
      break;
    case waRquote:
      if (text) B_.AppendUnicode(0x2019, 146);
      break;
    case waLdblQuote:
      if (text) B_.AppendUnicode(0x201C, 147);
      break;
    case waRdblQuote:
      if (text) B_.AppendUnicode(0x201D, 148);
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
    // The document's word that other programs write beside the section's.
    case waLandscape:
    case waDocLandscape: page.Orientation = 1; break;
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
      const uint8_t on = action == waWidowCtrl;
      Doc_.WidowControl = on;
      Doc_.GetParagraph(0)->Format[paWidowControl] = on;
      if (Doc_.GetParagraphCount() == 1) {
        // The setting is the document's: no group's end takes it back from the first paragraph.
        B_.ParFormat()[paWidowControl] = on;
        for (TGroupState& f : GroupStack_) f.Par[paWidowControl] = on;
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
        TParFormatAttrs& par = B_.ParFormat();
        par = DefaultParFormat;
        par[paWidowControl] = Doc_.WidowControl ? 1 : 0;
        B_.ClearPendingTabs();
      }
      TabAlign_ = TabLeader_ = 0;
      break;
    case waPlain: ResetCharFormat(style); break;
    case waBulletLevel:
      SetPar(paBullet, 1, style);
      if (text) B_.RemoveCharacters();
      break;
    case waCentre: SetPar(paAlignment, 1, style); break;
    case waJustify: SetPar(paAlignment, 3, style); break;
    case waLeft: SetPar(paAlignment, 0, style); break;
    case waRight: SetPar(paAlignment, 2, style); break;
    case waStyle:
      if (style) {
        *style->FileNumber = v;
      } else if (!StyleSheet_) {
        SetPar(paStyle, FindStyleByFileNumber(v), nullptr);
      }
      break;
    case waLineSpacing: SetPar(paLineSpacing, v == 1000 ? 240 : v, style); break;
    case waLineMult: SetPar(paLineSpacingMultiple, v, style); break;
    case waBarTab: B_.AddTabStop(v, tabBar, tldNone); break;
    case waLeaderDot: TabLeader_ = tldDot; break;
    case waLeaderHyphen: TabLeader_ = tldHyphen; break;
    case waLeaderLine: TabLeader_ = tldUnderline; break;
    case waTabCentre: TabAlign_ = tabCenter; break;
    case waTabDecimal: TabAlign_ = tabDecimal; break;
    case waTabRight: TabAlign_ = tabRight; break;
    case waTabStop:
      B_.AddTabStop(v, TabAlign_, TabLeader_);
      TabAlign_ = TabLeader_ = 0;
      break;
    case waUnicode: {
      const uint8_t byte = ReadUnicodeChar(v);
      // Unicode characters reach the text also inside a Unicode group whose plain text is ignored.
      if (!style && !StyleSheet_) B_.AppendUnicode(v, byte);
      break;
    }
    case waUnicodeCount: Uc_ = std::clamp(v, 0, MaxUnicodeFallback); break;
    case waViewScale: B_.SetZoom(v); break;
    case waViewZoomKind: B_.SetZoomKind(v); break;
    default: break;
  }
}

void TRtfReader::Finish() {
  B_.Finish();
  // The empty paragraph opened by the final paragraph end is not part of the text.
  const int32_t count = Doc_.GetParagraphCount();
  if (count >= 2 && Doc_.GetParagraph(count - 1)->PlainText.GetLength() == 0)
    Doc_.ParagraphList().FreeAndDelete<TParagraph>(count - 1);
  // An unended last paragraph is counted by the loader when it ends it (a document read whole).
  Opt_.CharCount = static_cast<int>(std::min<int64_t>(CharCount_, INT32_MAX));
}

}  // namespace rtf_reading

using rtf_reading::TRtfReader;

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
  source.Reason = reason;
  if (!reason.empty())
    error = options.FromMemory || source.Buffer->FromMemory() ? reason : FormatMsgLines(msgExceptionWithMessage, {reason, options.FileName});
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
