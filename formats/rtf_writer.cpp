/*
 * Writes a span of a document as RTF: a header with the font table, colour table, style sheet,
 * info group and document settings, then each paragraph's text with its formats, pictures and
 * objects. TRtfWriter keeps the state every output routine shares. Pending_ records that a control
 * word was written last, so the next plain text needs a blank first. Written_ and LastPar_ hold
 * the character and paragraph formats a reader has at that point, and only the differences from
 * them are written. ScanUsedFonts must run before the tables are written. An encrypted save adds a
 * header before the RTF and a 16-byte digest after it.
 */
#include "formats/rtf_writer.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <ctime>
#include <string_view>
#include <vector>

#include "foundation/char_tables.h"
#include "foundation/colors.h"
#include "foundation/compression.h"
#include "foundation/file_utils.h"
#include "foundation/flexible_string.h"
#include "foundation/font_manager.h"
#include "foundation/options.h"
#include "document/doc_objects.h"
#include "document/document.h"
#include "document/formats.h"
#include "document/paragraph.h"
#include "document/styles.h"
#include "document/tabs.h"
#include "document/tags.h"
#include "document/view.h"
#include "formats/document_load.h"
#include "formats/rtf_vocabulary.h"
#include "formats/text_writer.h"

// One shared environment for all writers, made on the first call.
TWriterEnvironment& WriterEnvironment() {
  static TWriterEnvironment env;
  return env;
}

namespace {

// The live load and save options when an options holder exists, otherwise a default-constructed
// set.
const TLoadSaveOptions& LoadSaveOptions() {
  static const TLoadSaveOptions defaults;
  return OptionsHolder ? OptionsHolder->Options.LoadSave : defaults;
}

// How a byte goes into RTF text: 0 as it is, 1 after a backslash, 2 as a hex escape.
using TEscapeTable = std::array<uint8_t, 256>;
// RawBytes keeps bytes 128-255 as they are instead of escaping them; Names also escapes ';'. For
// example 0xE9 maps to 2 ("\'e9") in the escaped table but to 0 in the raw one, unless
// RtfEscapeChars marks it.
TEscapeTable MakeEscapeTable(bool rawBytes, bool names) {
  TEscapeTable t{};
  for (int c = 0; c < 256; ++c) {
    // Backslash and braces are tested first, so they always take the short backslash form even if
    // the escape table lists them.
    if (c == '\\' || c == '{' || c == '}') t[c] = 1;
    else if (chartables::RtfEscapeChars[c]) t[c] = 2;  // control codes and both dashes, in every mode
    else if (c >= 128 && !rawBytes) t[c] = 2;
  }
  // A name ends at the first semicolon of its entry.
  if (names) t[';'] = 2;
  return t;
}
// Made on first use: the character table they are built from lives in another unit.
const TEscapeTable& EscapedText() {
  static const TEscapeTable t = MakeEscapeTable(false, false);
  return t;
}
// Used for body text when the writer is in raw-byte mode.
const TEscapeTable& RawText() {
  static const TEscapeTable t = MakeEscapeTable(true, false);
  return t;
}
// Used for font names, style names, info texts and hot keys: an unescaped ';' there would end the
// entry early.
const TEscapeTable& NameText() {
  static const TEscapeTable t = MakeEscapeTable(false, true);
  return t;
}

// Only the low nibble of V is used, so callers pass c >> 4 and c; 0xE9 gives 'e' then '9'.
char Hex(unsigned v) { return "0123456789abcdef"[v & 15]; }

// Saturates to the int32 range so a written parameter never overflows a reader; 3000000000 becomes
// 2147483647.
int32_t Clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Positions in a TSavePosition are counted in this unit, not in bytes of the paragraph text.
int32_t CharCount(const TParagraph& par) { return CountPlainChars(par.Text.Bytes(), par.Text.GetLength()); }

// The range inside the document, its ends in order.
TSaveRange ClampRange(const TDocument& doc, TSaveRange r) {
  // Needs at least one paragraph: with a count of 0 the upper bound of the first clamp falls below
  // its lower bound.
  const int32_t count = doc.GetParagraphCount();
  auto fix = [&](TSavePosition& p) {
    p.Par = std::clamp(p.Par, 0, count - 1);
    p.Pos = std::clamp(p.Pos, 0, CharCount(*doc.GetParagraph(p.Par)));
  };
  fix(r.StartPos);
  fix(r.EndPos);
  // Example: start {2,5} and end {1,0} are swapped to start {1,0}, end {2,5}.
  if (r.EndPos.Par < r.StartPos.Par || (r.EndPos.Par == r.StartPos.Par && r.EndPos.Pos < r.StartPos.Pos))
    std::swap(r.StartPos, r.EndPos);
  return r;
}

class TRtfWriter {
 public:
  TRtfWriter(TWriteOutput& out, TDocument& doc, const TDocSavingOptions& options, const TSaveRange& range,
             bool wasPreview)
      : Out_(out), Doc_(doc), Options_(options), Range_(range), WasPreview_(wasPreview) {
    // Raw-byte mode writes bytes 128-255 unescaped and ends paragraphs with a backslash and CR LF
    // instead of \par.
    RawBytes_ = options.Format == dfEncrypted || LoadSaveOptions().SuperCmpctSave;
    Text_ = RawBytes_ ? &RawText() : &EscapedText();
  }

  // The order matters: fonts are scanned before the font table and the colour-table decision, and
  // the body follows all header groups inside the one outer group.
  void Write() {
    if (Options_.Format == dfEncrypted) {
      const std::string header = WriterEnvironment().WriteEncryptedHeader(Doc_);
      // The header must have exactly the expected size; otherwise the save throws before any RTF
      // is written.
      if (header.size() != EncryptedHeaderSize) throw EQuillmarError("bad encrypted header");
      Out_.PutText(header);
    }
    // Fills UsedFonts_ and NoColorTable_, which the two table writers read.
    ScanUsedFonts();
    Open();
    Out_.PutText("\\rtf1\\ansi");
    // Written even when zero.
    Word("deflang", Doc_.DefaultLanguage);
    if (Doc_.DefaultLanguageCoding != 0) Word("deflangcoding", Doc_.DefaultLanguageCoding);
    WriteFontTable();
    if (!NoColorTable_) WriteColorTable();
    WriteStyleSheet();
    WriteInfo();
    WriteDocumentSettings();
    WriteBody();
    Close();
    Out_.PutText("\r\n");
    if (Options_.Format == dfEncrypted) {
      Out_.Flush();  // the check value covers every byte of the body
      // Appended after the closing brace and its CR LF, outside the RTF text.
      const std::array<uint8_t, 16> digest = WriterEnvironment().ComputeDigest();
      Out_.Put(digest.data(), digest.size());
    }
  }

 private:
  // ---- Output pieces

  void Word(std::string_view w) {
    // Every caller passes a short literal word; the buffer holds the backslash and up to 31
    // letters.
    char buf[32];
    buf[0] = '\\';
    std::memcpy(buf + 1, w.data(), w.size());
    Out_.Put(buf, w.size() + 1);
    // The word has no delimiter yet: plain text written next must be preceded by a blank.
    Pending_ = true;
  }
  void Word(std::string_view w, int64_t value) {
    char buf[48];
    buf[0] = '\\';
    std::memcpy(buf + 1, w.data(), w.size());
    // Decimal with a leading '-' when negative; the buffer has room for the word plus 11
    // characters.
    char* end = std::to_chars(buf + 1 + w.size(), buf + sizeof buf, Clamp32(value)).ptr;
    Out_.Put(buf, static_cast<size_t>(end - buf));
    Pending_ = true;
  }
  // A control symbol ends itself, so no delimiter is pending afterwards.
  void Symbol(char c) {
    const char buf[2] = {'\\', c};
    Out_.Put(buf, 2);
    Pending_ = false;
  }
  // A brace also delimits a preceding word.
  void Open() {
    Out_.PutByte('{');
    Pending_ = false;
  }
  void Close() {
    Out_.PutByte('}');
    Pending_ = false;
  }
  void Blank() {
    Out_.PutByte(' ');
    Pending_ = false;
  }
  // Alternates between runs of bytes written as they are (a single Put, preceded by a blank when a
  // word is pending) and runs of escapes. Example: after "\b", the text "a{b" comes out as "
  // a\{b", since the escape already delimits and 'b' needs no blank.
  void Escaped(const uint8_t* p, const uint8_t* e, const TEscapeTable& table) {
    while (p < e) {
      const uint8_t* s = p;
      while (p < e && table[*p] == 0) ++p;
      if (p > s) {
        if (Pending_) Out_.PutByte(' ');
        Out_.Put(s, static_cast<size_t>(p - s));
        Pending_ = false;
      }
      // Escapes come in runs too (text in another script): write them in one go.
      while (p < e && table[*p] != 0) {
        const uint8_t c = *p++;
        if (table[c] == 1) {
          const char b[2] = {'\\', static_cast<char>(c)};
          Out_.Put(b, 2);
        } else {
          const char b[4] = {'\\', '\'', Hex(c >> 4), Hex(c)};
          Out_.Put(b, 4);
        }
        Pending_ = false;
      }
    }
  }
  void Escaped(std::string_view s, const TEscapeTable& table) {
    const auto* p = reinterpret_cast<const uint8_t*>(s.data());
    Escaped(p, p + s.size(), table);
  }
  // A destination group with a text: {\word text}.
  void TextGroup(std::string_view word, std::string_view text, bool ignorable) {
    Open();
    if (ignorable) Out_.PutText("\\*");
    Word(word);
    Blank();
    Escaped(text, NameText());
    Close();
  }

  // ---- Header tables

  void ScanUsedFonts() {
    const int32_t fontCount = FontManager ? FontManager->GetFontCount() : 0;
    UsedFonts_.assign(static_cast<size_t>(fontCount), true);
    NoColorTable_ = false;
    if (!LoadSaveOptions().CmpctFntClr) return;
    std::fill(UsedFonts_.begin(), UsedFonts_.end(), false);
    auto use = [&](int32_t f) {
      // Font numbers outside the registered range are ignored.
      if (f >= 0 && f < fontCount) UsedFonts_[static_cast<size_t>(f)] = true;
    };
    use(DefaultCharFormat[caFont]);
    use(Doc_.BaseCharFormat[caFont]);
    bool colour = false;
    for (int32_t pi = Range_.StartPos.Par; pi <= Range_.EndPos.Par; ++pi) {
      const TParagraph& par = *Doc_.GetParagraph(pi);
      if (par.Format[paBullet] != 0 && par.Format[paBullet] != ValueNotSet && FontManager) use(FontManager->SymbolFont);
      const uint8_t* p = par.Text.Bytes();
      const uint8_t* e = p + par.Text.GetLength();
      while (p < e) {
        // Tags start with a zero byte; scanning stops at the first zero too close to the end to
        // hold a full tag.
        p = static_cast<const uint8_t*>(std::memchr(p, 0, static_cast<size_t>(e - p)));
        if (!p || e - p < FormatTagSize) break;
        const TFormatTag tag = TFormatTag::Read(p);
        if (tag.Kind == tagFont) use(tag.Value);
        else if (tag.Kind == tagColor || tag.Kind == tagHighlight) colour = true;
        p += FormatTagSize;
      }
    }
    TStyleList& styles = Doc_.GetStyleList();
    for (int32_t i = 0; i < styles.GetCount(); ++i) {
      const TStyle& s = *styles.GetStyle(i);
      if (s.CharFormat[caFont] != ValueNotSet) use(s.CharFormat[caFont]);
      for (int slot : {caColor, caHighlight})
        if (s.CharFormat[slot] != ValueNotSet && s.CharFormat[slot] != 0) colour = true;
    }
    NoColorTable_ = !colour;
  }

  // Each used font gets its index in the font manager as its \f number, so the body's font words
  // match the table. Unused indices leave gaps. With no font manager the table is an empty group.
  void WriteFontTable() {
    Open();
    Word("fonttbl");
    for (size_t i = 0; i < UsedFonts_.size(); ++i) {
      if (!UsedFonts_[i]) continue;
      const TRegisteredFont& font = FontManager->GetFont(static_cast<int32_t>(i));
      Open();
      Word("f", static_cast<int64_t>(i));
      // The family is the high nibble: for example PitchAndFamily 0x22 gives 32, so "fswiss", and
      // its low two bits give "fprq2".
      switch (font.PitchAndFamily & 0xF0) {
        case 16: Word("froman"); break;
        case 32: Word("fswiss"); break;
        case 48: Word("fmodern"); break;
        case 64: Word("fscript"); break;
        case 80: Word("fdecor"); break;
        default: Word("fnil"); break;
      }
      Word("fcharset", font.Charset);
      Word("fprq", font.PitchAndFamily & 3);
      Blank();
      Escaped(font.Name, NameText());
      // The semicolon ends the name; the name table has already escaped any semicolon inside it.
      Out_.PutText(";}");
      Pending_ = false;
    }
    Close();
  }

  // The leading empty entry is RTF's automatic colour in slot 0, so body colour number i refers to
  // StandardTextColors[i] for i from 1 on.
  void WriteColorTable() {
    Open();
    Word("colortbl");
    Out_.PutByte(';');
    Pending_ = false;
    for (int i = 1; i < StandardTextColorCount; ++i) {
      const TColor c = StandardTextColors[i].Color;
      Word("red", GetRValue(c));
      Word("green", GetGValue(c));
      Word("blue", GetBValue(c));
      Out_.PutByte(';');
      Pending_ = false;
    }
    Close();
  }

  // Bits 0x2000, 0x4000 and 0x8000 are Shift, Ctrl and Alt; the low byte is the key code. Codes
  // 112-135 become \fn1 to \fn24, so 113 writes "\fn2".
  void WriteHotKey(uint16_t hotKey) {
    Open();
    Out_.PutText("\\*");
    Word("keycode");
    Blank();
    if (hotKey & 0x2000) Word("shift");
    if (hotKey & 0x4000) Word("ctrl");
    if (hotKey & 0x8000) Word("alt");
    // Keeps a key character from running into the last modifier word.
    if (Pending_) Blank();
    const uint8_t key = static_cast<uint8_t>(hotKey & 0xFF);
    if (key >= 112 && key <= 135) {
      Word("fn", key - 111);
    } else if (key == ' ') {
      // A blank after the words would read as their delimiter: the space key goes as an escape.
      Out_.PutText("\\'20");
      Pending_ = false;
    } else {
      Escaped(&key, &key + 1, NameText());
    }
    Close();
  }

  // Each style is numbered by its index in the style list, matching the \s numbers in the body.
  // Based-on and next styles are written only when they are 0 or more. Every set character slot is
  // written. The paragraph format is compared against a cleared set, without \s, since the style's
  // own number is already written.
  void WriteStyleSheet() {
    TStyleList& styles = Doc_.GetStyleList();
    Open();
    Word("stylesheet");
    TParFormatAttrs unset;
    ClearParFormatAttrs(unset);
    for (int32_t i = 0; i < styles.GetCount(); ++i) {
      const TStyle& s = *styles.GetStyle(i);
      Open();
      Word("s", i);
      if (s.HotKey != 0) WriteHotKey(s.HotKey);
      if (s.BasedOn >= 0) Word("sbasedon", s.BasedOn);
      if (s.NextStyle >= 0) Word("snext", s.NextStyle);
      for (int slot = 0; slot < CharAttrCount; ++slot)
        if (s.CharFormat[slot] != ValueNotSet) WriteCharAttr(slot, s.CharFormat[slot]);
      WriteParFormat(s.ParFormat, unset, false);
      Blank();
      Escaped(s.Name, NameText());
      Out_.PutText(";}");
      Pending_ = false;
    }
    Close();
  }

  // When autosaving, the original file name and the name of the document's format are kept as
  // ignorable groups.
  void WriteInfo() {
    Open();
    Word("info");
    if (Doc_.HasState(dsAutosaving)) {
      TextGroup("autosavedorigname", Options_.OriginalFileName, true);
      std::string formatName;
      // The document's own format, which the copy itself (RTF or encrypted) does not tell.
      if (CodingManager && Doc_.Format >= 0 && Doc_.Format < CodingManager->FormatCount())
        formatName = CodingManager->GetFormat(Doc_.Format).Name;
      TextGroup("autosavedorigfmt", formatName, true);
    }
    // Whoever saves the file becomes its operator; without a user name the old one stays.
    std::string op = GetWindowsUserName();
    if (op.empty()) op = Doc_.Operator;
    // Only a save that does not go to memory stores the new operator back in the document.
    if (!Options_.ToMemory) Doc_.Operator = op;
    // Left out when empty or equal to the author.
    if (!op.empty() && op != Doc_.Author) TextGroup("operator", op, false);
    if (!Doc_.Company.empty()) TextGroup("company", Doc_.Company, true);
    // Converted to local calendar fields: tm_year counts from 1900 and tm_mon from 0, hence the
    // offsets. If the conversion fails, no creation-time group is written.
    if (Doc_.CreationTime != 0) {
      const std::time_t t = static_cast<std::time_t>(Doc_.CreationTime);
      std::tm tm{};
      if (::localtime_r(&t, &tm)) {
        Open();
        Word("creatim");
        Word("yr", tm.tm_year + 1900);
        Word("mo", tm.tm_mon + 1);
        Word("dy", tm.tm_mday);
        Word("hr", tm.tm_hour);
        Word("min", tm.tm_min);
        Word("sec", tm.tm_sec);
        Close();
      }
    }
    // Each text goes into its own group and only when it is not empty.
    for (auto [word, text] : {std::pair{"title", &Doc_.Title}, {"subject", &Doc_.Subject}, {"author", &Doc_.Author},
                              {"keywords", &Doc_.Keywords}, {"doccomm", &Doc_.Comments}})
      if (!text->empty()) TextGroup(word, *text, false);
    if (WasPreview_) Word("preview");
    // A safe copy always brings its caret and scroll position back; a file when the user asks.
    if (LoadSaveOptions().SaveCaretPos || Doc_.HasState(dsAutosaving)) {
      const TPoint scroll = Doc_.DocView ? Doc_.DocView->ScrollPos : TPoint{};
      // Only positive values are written; a caret or scroll position of 0 is left to the reader's
      // default.
      for (auto [word, value] : {std::pair{"dskparnr", Doc_.Caret.Par}, {"dskcharnr", Doc_.Caret.Pos},
                                 {"dsklefttopx", scroll.X}, {"dsklefttopy", scroll.Y}})
        if (value > 0) Word(word, value);
    }
    Close();
  }

  // Each value is written only when it differs from RTF's own default: zoom 100, tab interval 720
  // twips, paper 12240 by 15840 twips, side margins 1800 and top and bottom margins 1440. Page
  // width maps to zoom kind 2, text width to 3, and the three page views to 1; other zoom kinds
  // write nothing.
  void WriteDocumentSettings() {
    if (Doc_.GetZoomPercent() != 100) Word("viewscale", Doc_.GetZoomPercent());
    switch (Doc_.GetZoomKind()) {
      case zkPageWidth: Word("viewzk", 2); break;
      case zkTextWidth: Word("viewzk", 3); break;
      case zkWholePage:
      case zkOnePage:
      case zkTwoPages: Word("viewzk", 1); break;
      default: break;
    }
    const int32_t deftab = Doc_.GetTabManager().GetDefaultTabInterval();
    if (deftab != 720) Word("deftab", deftab);
    const TPageParams& pp = Doc_.GetPageParams();
    if (pp.PaperWidth != 12240) Word("paperw", pp.PaperWidth);
    if (pp.PaperHeight != 15840) Word("paperh", pp.PaperHeight);
    if (pp.MarginLeft != 1800) Word("margl", pp.MarginLeft);
    if (pp.MarginRight != 1800) Word("margr", pp.MarginRight);
    if (pp.MarginTop != 1440) Word("margt", pp.MarginTop);
    if (pp.MarginBottom != 1440) Word("margb", pp.MarginBottom);
    if (pp.Orientation != 0) Word("lndscpsxn");
    // Written either way: a reader's default when the word is absent is not ours to know.
    Word(Doc_.WidowControl ? "widowctrl" : "nowidowctrl");
  }

  // ---- Formats

  void WriteCharAttr(int slot, int32_t v) {
    switch (slot) {
      case caFont: Word("f", v); break;
      case caSize: Word("fs", v); break;
      case caBold: v ? Word("b") : Word("b", 0); break;
      case caItalic: v ? Word("i") : Word("i", 0); break;
      case caStrike: v ? Word("strike") : Word("strike", 0); break;
      case caUnderline: v ? Word("ul") : Word("ulnone"); break;
      case caColor: Word("cf", v); break;
      case caHighlight: Word("highlight", v); break;
      case caScript: Word(v == 1 ? "super" : v == 2 ? "sub" : "nosupersub"); break;
      case caSpacing:
        // Quarter points for older readers, then the exact twips: 30 twips writes \expnd6 and
        // \expndtw30.
        Word("expnd", int64_t(v) * 4 / 20);
        Word("expndtw", v);
        break;
      case caOffset: v >= 0 ? Word("up", int64_t(v) * 2) : Word("dn", int64_t(v) * -2); break;
      case caKerning: Word("kerning", v); break;
      case caLanguage: Word("lang", v); break;
      default: break;
    }
  }

  // Every slot of Format that is set and differs from Ref; the bullet slot is written as groups.
  void WriteParFormat(const TParFormatAttrs& f, const TParFormatAttrs& ref, bool withStyle) {
    auto differs = [&](int slot) { return f[slot] != ValueNotSet && f[slot] != ref[slot]; };
    if (differs(paFirstIndent)) Word("fi", f[paFirstIndent]);
    if (differs(paLeftIndent)) Word("li", f[paLeftIndent]);
    // When either changes, both set values are written so a reader always gets the pair together.
    if (differs(paLineSpacing) || differs(paLineSpacingMultiple)) {
      if (f[paLineSpacing] != ValueNotSet) Word("sl", f[paLineSpacing]);
      if (f[paLineSpacingMultiple] != ValueNotSet) Word("slmult", f[paLineSpacingMultiple]);
    }
    if (differs(paRightIndent)) Word("ri", f[paRightIndent]);
    if (differs(paAlignment)) {
      // 1 centre, 2 right, 3 justified; any other value is written as left.
      switch (f[paAlignment]) {
        case 1: Word("qc"); break;
        case 2: Word("qr"); break;
        case 3: Word("qj"); break;
        default: Word("ql"); break;
      }
    }
    if (differs(paKeepWithNext) && f[paKeepWithNext]) Word("keepn");
    if (differs(paKeepIntact) && f[paKeepIntact]) Word("keep");
    if (differs(paPageBreakBefore) && f[paPageBreakBefore]) Word("pagebb");
    if (differs(paWidowControl)) Word(f[paWidowControl] ? "widctlpar" : "nowidctlpar");
    if (differs(paSpaceBefore)) Word("sb", f[paSpaceBefore]);
    if (differs(paSpaceAfter)) Word("sa", f[paSpaceAfter]);
    if (withStyle && differs(paStyle)) Word("s", f[paStyle]);
    if (differs(paTabTable)) WriteTabTable(f[paTabTable]);
  }

  // An index outside the tab manager writes nothing. Bar tabs take only \tb and a position. Other
  // stops put their kind and leader words before \tx, which ends each stop's definition.
  void WriteTabTable(int32_t index) {
    const TTabManager& tabs = Doc_.GetTabManager();
    if (index < 0 || index >= tabs.GetCount()) return;
    const TTabTable& table = tabs.GetTable(index);
    for (int32_t i = 0; i < table.GetCount(); ++i) {
      const TTabStop stop = table.GetStop(i);
      if (TabStopKind(stop) == tabBar) {
        Word("tb", TabStopPosition(stop));
        continue;
      }
      switch (TabStopKind(stop)) {
        case tabCenter: Word("tqc"); break;
        case tabRight: Word("tqr"); break;
        case tabDecimal: Word("tqdec"); break;
        default: break;
      }
      switch (TabStopLeader(stop)) {
        case tldDot: Word("tldot"); break;
        case tldHyphen: Word("tlhyph"); break;
        case tldUnderline: Word("tlul"); break;
        default: break;
      }
      Word("tx", TabStopPosition(stop));
    }
  }

  // Neither 0 nor unset.
  static bool IsOn(int32_t v) { return v != 0 && v != ValueNotSet; }

  // What "pard" and each paragraph end leave in a reader: the default paragraph format with the
  // document's widow control.
  TParFormatAttrs PardFormat() const {
    TParFormatAttrs f = DefaultParFormat;
    f[paWidowControl] = Doc_.WidowControl ? 1 : 0;
    return f;
  }

  // When the format changed, the slots differing from the last format and from the \pard state are
  // counted. The writer resets with \pard when that means fewer words (e.g. 5 slots differ from
  // the last format but 2 from \pard). It also resets when the tab table changes, since RTF tab
  // stops add up until \pard, and when a bullet or keep or page-break slot turns off. The bullet
  // text and the \pn group are written for every bulleted paragraph, changed or not.
  void WriteParagraphFormat(const TParFormatAttrs& f) {
    if (!(f == LastPar_)) {
      int fromLast = 0, fromDefault = 0;
      const TParFormatAttrs pard = PardFormat();
      for (int i = 0; i < ParAttrCount; ++i) {
        fromLast += f[i] != LastPar_[i];
        fromDefault += f[i] != pard[i];
      }
      bool reset = fromDefault < fromLast || f[paTabTable] != LastPar_[paTabTable];
      for (int slot : {paBullet, paKeepWithNext, paKeepIntact, paPageBreakBefore})
        if (IsOn(LastPar_[slot]) && !IsOn(f[slot])) reset = true;
      if (reset) {
        Word("pard");
        WriteParFormat(f, PardFormat(), true);
      } else {
        WriteParFormat(f, LastPar_, true);
      }
      LastPar_ = f;
    }
    if (IsOn(f[paBullet])) {
      // Falls back to font 0 when there is no symbol font.
      const int32_t symbol = FontManager && FontManager->SymbolFont >= 0 ? FontManager->SymbolFont : 0;
      const uint8_t dot = 0xB7;
      Open();
      Word("pntext");
      Word("f", symbol);
      Blank();
      Escaped(&dot, &dot + 1, *Text_);
      Word("tab");
      Close();
      Open();
      Out_.PutText("\\*");
      Word("pn");
      Word("pnlvlblt");
      Word("pnf", symbol);
      Open();
      Word("pntxtb");
      Blank();
      Escaped(&dot, &dot + 1, *Text_);
      Close();
      Close();
    }
  }

  // ---- Body

  void WriteBody() {
    // Starts the body from a known state; Written_ and LastPar_ are set to what these words leave
    // in a reader.
    Word("plain");
    Word("f", Doc_.BaseCharFormat[caFont]);
    Word("fs", Doc_.BaseCharFormat[caSize]);
    Word("pard");
    Written_ = Doc_.BaseCharFormat;
    LastPar_ = PardFormat();
    const int32_t last = Range_.EndPos.Par;
    for (int32_t pi = Range_.StartPos.Par; pi <= last; ++pi) {
      const TParagraph& par = *Doc_.GetParagraph(pi);
      const int32_t first = pi == Range_.StartPos.Par ? Range_.StartPos.Pos : 0;
      // INT32_MAX means to the end of the paragraph.
      const int32_t end = pi == last ? Range_.EndPos.Pos : INT32_MAX;
      WriteParagraph(par, first, end);
      // The callback gets the 1-based count of paragraphs written so far.
      if (ToFile() && WriterEnvironment().ProgressStep) WriterEnvironment().ProgressStep(pi - Range_.StartPos.Par + 1);
      // Paragraphs in the middle stay apart even when their text lost its end.
      if (pi < last && !EndsWithParagraphEnd(par)) {
        WriteParagraphEnd();
        // Raw-byte paragraph ends already end with CR LF.
        if (!RawBytes_) LineEnd();
      }
    }
    if (ToFile()) {
      const TParagraph& par = *Doc_.GetParagraph(last);
      // Only saves to a file get a final paragraph end: when the range stops before the last
      // paragraph's end, or that paragraph has none.
      if (Range_.EndPos.Pos < CharCount(par) || !EndsWithParagraphEnd(par)) WriteParagraphEnd();
    }
  }

  void LineEnd() {
    Out_.PutText("\r\n");
    Pending_ = false;
  }

  void WriteParagraphEnd() {
    // A paragraph end leaves the reader with the document's widow control, as PardFormat
    // describes.
    LastPar_[paWidowControl] = Doc_.WidowControl ? 1 : 0;
    if (RawBytes_) {
      // A backslash before a line end; CR LF rather than CR alone, which other readers miss.
      Out_.PutText("\\\r\n");
      Pending_ = false;
    } else {
      Word("par");
    }
  }

  // ---- Pictures and objects

  // The stored bytes of an image, decompressed; made from the live form when it has none (then
  // FromLive). False when there are none to be had.
  static bool StoredBytesOf(const TDocObjectImage& image, std::vector<uint8_t>& out, bool& fromLive) {
    // The expected size is clamped to 0 or more before decompressing; an empty result counts as no
    // data.
    fromLive = false;
    if (!image.StoredData.empty()) {
      if (image.Compressed)
        out = ZDecompressBuffer(image.StoredData.data(), image.StoredData.size(),
                                static_cast<size_t>(std::max<int64_t>(0, image.UncompressedSize)));
      else
        out = image.StoredData;
      return !out.empty();
    }
    if (!image.Live) return false;
    out = image.Live->MakeStoredBytes();
    fromLive = true;
    return !out.empty();
  }

  static int32_t HundredthsOfMillimetre(int32_t twips) {
    // 1440 twips and 2540 hundredths of a millimetre per inch; adding 720 rounds to nearest. For
    // example 100 twips gives (254000 + 720) / 1440 = 176.
    return Clamp32((static_cast<int64_t>(twips) * 2540 + 720) / 1440);
  }

  // The kind words a reader kept may only be control words: nothing else is written from them.
  static bool AreControlWords(std::string_view s) {
    // Accepts 1 to 1024 characters of letters, digits and '-', where each backslash must be
    // followed by a letter, and the text must begin with a backslash or a letter. So "pngblip" and
    // "\pngblip\picbmp" pass, and "png blip" or "\{" fail.
    if (s.empty() || s.size() > 1024) return false;
    for (size_t i = 0; i < s.size(); ++i) {
      const unsigned char c = static_cast<unsigned char>(s[i]);
      const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
      if (c == '\\' ? i + 1 < s.size() && std::isalpha(static_cast<unsigned char>(s[i + 1]))
                    : letter || (c >= '0' && c <= '9') || c == '-')
        continue;
      return false;
    }
    return s[0] == '\\' || std::isalpha(static_cast<unsigned char>(s[0]));
  }

  // {\pict ...}: a picture as it came (its kind words, its size words and its bytes) when it
  // came from a file, otherwise from its stored bytes. Nothing for an image without data.
  void WritePicture(const TDocObject& object) {
    const TDocObjectImage* image = object.Image.get();
    if (!image) return;
    std::vector<uint8_t> scratch;
    const std::vector<uint8_t>* bytes = nullptr;
    std::string kind;
    bool asCame = false;
    if (AreControlWords(image->OriginalKind)) {
      if (!image->OriginalBytes.empty()) {
        bytes = &image->OriginalBytes;
        asCame = true;
      } else if (image->Kind == TStoredKind::Bitmap && !image->StoredData.empty()) {
        // PNG and JPEG streams are kept as the stored bytes themselves.
        bool fromLive = false;
        asCame = StoredBytesOf(*image, scratch, fromLive);
        bytes = &scratch;
      }
    }
    if (asCame) {
      kind = image->OriginalKind;
    } else {
      bool fromLive = false;
      if (!StoredBytesOf(*image, scratch, fromLive)) return;
      bytes = &scratch;
      if (image->Kind == TStoredKind::Bitmap) {
        kind = image->Jpeg && !fromLive ? "jpegblip" : "pngblip";
      } else if (image->IsWinMetafile) {
        // A live metafile holds the bits it was made from, so a Windows metafile shown on screen
        // still gives Windows metafile bits. Without a mapping mode of its own it is anisotropic.
        const int32_t mode = image->MetafilePict.MappingMode;
        // For example mapping mode 1 gives "wmetafile1"; 0 or less gives "wmetafile8".
        kind = "wmetafile" + std::to_string(mode > 0 ? mode : 8);
      } else {
        kind = "emfblip";
      }
    }
    Open();
    Word("pict");
    // The kept kind may have no leading backslash (AreControlWords allows a letter first), so one
    // is written here.
    Out_.PutByte('\\');
    Out_.PutText(kind);
    Pending_ = true;
    if (asCame) {
      // The kept extents are written only when positive; otherwise picw and pich come from the
      // object's twips, converted.
      if (image->MetafilePict.XExt > 0) Word("picw", image->MetafilePict.XExt);
      if (image->MetafilePict.YExt > 0) Word("pich", image->MetafilePict.YExt);
    } else {
      Word("picw", HundredthsOfMillimetre(object.Width));
      Word("pich", HundredthsOfMillimetre(object.Height));
    }
    Word("picwgoal", object.Width);
    Word("pichgoal", object.Height);
    if (object.ScaleX != 100) Word("picscalex", object.ScaleX);
    if (object.ScaleY != 100) Word("picscaley", object.ScaleY);
    if (object.CropLeft != 0) Word("piccropl", object.CropLeft);
    if (object.CropTop != 0) Word("piccropt", object.CropTop);
    if (object.CropRight != 0) Word("piccropr", object.CropRight);
    if (object.CropBottom != 0) Word("piccropb", object.CropBottom);
    Blank();
    // The blank separates the last word from the hex digits.
    Out_.PutHex(bytes->data(), bytes->size());
    Close();
  }

  void WriteObject(const TDocOLEObject& object) {
    Open();
    Word("object");
    // The kept words are written as they are, so here they must start with a backslash; otherwise
    // the object is written as embedded.
    if (AreControlWords(object.ObjectControls) && object.ObjectControls[0] == '\\') {
      Out_.PutText(object.ObjectControls);
      Pending_ = true;
    } else {
      Word("objemb");
    }
    if (object.ObjectWidth > 0) Word("objw", object.ObjectWidth);
    if (object.ObjectHeight > 0) Word("objh", object.ObjectHeight);
    if (object.ObjectScaleX != 100) Word("objscalex", object.ObjectScaleX);
    if (object.ObjectScaleY != 100) Word("objscaley", object.ObjectScaleY);
    if (!object.ClassName.empty()) TextGroup("objclass", object.ClassName, true);
    if (!object.ObjectName.empty()) TextGroup("objname", object.ObjectName, true);
    Open();
    Out_.PutText("\\*");
    Word("objdata");
    Blank();
    Out_.PutHex(object.Data.data(), object.Data.size());
    Close();
    // The result holds the object's picture; an object without image data gets an empty result
    // group.
    Open();
    Word("result");
    WritePicture(object);
    Close();
    Close();
  }

  void WriteObjectTag(const TFormatTag& tag) {
    // A tag whose object is not found writes nothing.
    const TDocObject* object = Doc_.GetObjectManager().Find(tag.Value);
    if (!object) return;
    // An OLE tag on an object that is not an OLE object is written as a plain picture.
    if (tag.Kind == tagOleObject && object->IsOLEObject())
      WriteObject(static_cast<const TDocOLEObject&>(*object));
    else
      WritePicture(*object);
  }

  void WriteSpecial(const TFormatTag& tag) {
    if (tag.Kind == tagPicture || tag.Kind == tagOleObject) {
      WriteObjectTag(tag);
      return;
    }
    if (tag.Kind != tagSpecialChar) return;
    // The low byte of the value selects the character; unknown values write nothing.
    switch (tag.Value & 0xFF) {
      case scParagraphEnd: WriteParagraphEnd(); break;
      case scLineBreak: Word("line"); break;
      case scPageBreak: Word("page"); break;
      case scTab: Word("tab"); break;
      case scNoBreakSpace: Symbol('~'); break;
      case scNoBreakHyphen: Symbol('_'); break;
      case scOptionalHyphen: Symbol('-'); break;
      case scEmDash: Word("emdash"); break;
      case scEnDash: Word("endash"); break;
      default: break;
    }
  }

  // Applies the run of attribute tags at P (moving P past it) to Format.
  static void ApplyRun(const uint8_t*& p, const uint8_t* e, TCharFormatAttrs& format) {
    // Each attribute tag's kind is the character slot it sets. The run ends at text, at a tag of
    // another kind, or when too few bytes remain for a tag.
    while (e - p >= FormatTagSize && *p == 0 && IsAttributeTagKind(p[1])) {
      const TFormatTag tag = TFormatTag::Read(p);
      format[tag.Kind] = tag.Value;
      p += FormatTagSize;
    }
  }

  // Whether the next run of attribute tags after the text at P turns the slots in Changed back
  // from After to Before and changes nothing else.
  static bool NextRunRestores(const uint8_t* p, const uint8_t* e, const TCharFormatAttrs& before,
                              const TCharFormatAttrs& after, uint32_t changed) {
    while (p < e) {
      if (*p != 0) {
        const void* z = std::memchr(p, 0, static_cast<size_t>(e - p));
        if (!z) return false;
        p = static_cast<const uint8_t*>(z);
        continue;
      }
      if (e - p < FormatTagSize) return false;
      if (IsAttributeTagKind(p[1])) break;
      p += FormatTagSize;
    }
    if (p >= e) return false;
    TCharFormatAttrs next = after;
    ApplyRun(p, e, next);
    for (int s = 0; s < CharAttrCount; ++s) {
      const bool inChanged = (changed >> s) & 1;
      // Changed slots must return to their old values and the others must stay as they are.
      if (next[s] != (inChanged ? before[s] : after[s])) return false;
    }
    return true;
  }

  // Writes characters First up to End (exclusive) of the paragraph.
  void WriteParagraph(const TParagraph& par, int32_t first, int32_t end) {
    WriteParagraphFormat(par.Format);
    const uint8_t* text = par.Text.Bytes();
    const uint8_t* e = text + par.Text.GetLength();
    // The character format in effect at the first character.
    TCharFormatAttrs start = DefaultCharFormat;
    const uint8_t* p = text;
    int32_t ch = 0;
    while (p < e) {
      if (*p == 0) {
        if (e - p < FormatTagSize) {
          p = e;
          break;
        }
        if (IsAttributeTagKind(p[1])) {
          ApplyRun(p, e, start);
          continue;
        }
        // A tag of no known kind is no character either.
        if (!IsCharacterTagKind(p[1])) {
          p += FormatTagSize;
          continue;
        }
        if (ch == first) break;
        p += FormatTagSize;
        ++ch;
        continue;
      }
      if (ch == first) break;
      // Example: First 5 and Ch 2 take at most 3 bytes of this text run.
      const int32_t take = static_cast<int32_t>(std::min<int64_t>(first - ch, e - p));
      const uint8_t* q = p;
      int32_t n = 0;
      while (q < e && *q != 0 && n < take) {
        ++q;
        ++n;
      }
      p = q;
      ch += n;
    }
    for (int s = 0; s < CharAttrCount; ++s)
      if (start[s] != Written_[s]) {
        WriteCharAttr(s, start[s]);
        Written_[s] = start[s];
      }

    bool group = false;
    bool ended = false;
    TCharFormatAttrs saved{};
    while (p < e && ch < end) {
      if (*p == 0) {
        if (e - p < FormatTagSize) break;
        if (IsAttributeTagKind(p[1])) {
          TCharFormatAttrs after = Written_;
          ApplyRun(p, e, after);
          // NextRunRestores already checked this run, so the closing brace alone restores the
          // formats.
          if (group) {
            // This is the run that was found to restore the group's formats.
            Close();
            Written_ = saved;
            group = false;
            continue;
          }
          uint32_t changed = 0;
          for (int s = 0; s < CharAttrCount; ++s)
            if (after[s] != Written_[s]) changed |= 1u << s;
          if (!changed) continue;
          if (NextRunRestores(p, e, Written_, after, changed)) {
            Open();
            saved = Written_;
            group = true;
          }
          for (int s = 0; s < CharAttrCount; ++s)
            if ((changed >> s) & 1) WriteCharAttr(s, after[s]);
          Written_ = after;
          continue;
        }
        const TFormatTag tag = TFormatTag::Read(p);
        p += FormatTagSize;
        // Tags that are neither attributes nor characters take no position.
        if (!IsCharacterTagKind(tag.Kind)) continue;
        ++ch;
        if (tag.Kind == tagSpecialChar && (tag.Value & 0xFF) == scParagraphEnd) ended = true;
        WriteSpecial(tag);
        continue;
      }
      const uint8_t* s = p;
      // Limits the text run so the write stops exactly at End.
      const int64_t room = end - ch;
      while (p < e && *p != 0 && p - s < room) ++p;
      ch += static_cast<int32_t>(p - s);
      Escaped(s, p, *Text_);
    }
    if (group) {
      Close();
      Written_ = saved;
    }
    // In escaped mode a line break follows each paragraph end so the output reads line by line.
    if (ended && !RawBytes_) LineEnd();
  }

  TWriteOutput& Out_;
  TDocument& Doc_;
  const TDocSavingOptions& Options_;
  TSaveRange Range_;
  bool WasPreview_;
  // True for saves to a file and for saves to memory that ask to be written as a file.
  bool ToFile() const { return !Options_.ToMemory || Options_.AsFile; }
  bool RawBytes_ = false;
  bool Pending_ = false;  // a control word was written last: plain text needs a blank first
  bool NoColorTable_ = false;
  // The table used for body text, chosen by RawBytes_ in the constructor.
  const TEscapeTable* Text_ = nullptr;
  // Indexed by font number.
  std::vector<bool> UsedFonts_;
  TCharFormatAttrs Written_{};  // the character format as written
  TParFormatAttrs LastPar_{};   // the last paragraph format written
};

}  // namespace

// Ends before the last paragraph's own paragraph end, if it has one; WriteBody adds a final end
// when writing to a file. Needs at least one paragraph.
TSaveRange WholeDocumentRange(const TDocument& doc) {
  TSaveRange r;
  const int32_t last = doc.GetParagraphCount() - 1;
  const TParagraph& par = *doc.GetParagraph(last);
  r.EndPos.Par = last;
  r.EndPos.Pos = CharCount(par) - (EndsWithParagraphEnd(par) ? 1 : 0);
  return r;
}

// Public form of ClampRange: both ends kept inside the document and put in order.
TSaveRange ClampSaveRange(const TDocument& doc, const TSaveRange& range) { return ClampRange(doc, range); }

// The writer holds references to Out, Doc and Options, which must outlive this call.
void WriteRtf(TWriteOutput& out, TDocument& doc, const TDocSavingOptions& options, const TSaveRange& range,
              bool fromPreview) {
  TRtfWriter writer(out, doc, options, range, fromPreview);
  writer.Write();
}
