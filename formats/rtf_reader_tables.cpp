// The RTF reader's destinations: document information, the font and colour tables, the style
// sheet with its hot keys. Each walks its group with ScanGroup.
#include <algorithm>
#include <cstring>
#include <ctime>
#include <memory>

#include "platform/clock.h"
#include "foundation/colors.h"
#include "foundation/font_manager.h"
#include "document/styles.h"
#include "formats/codings.h"
#include "formats/rtf_reader_internal.h"

namespace rtf_reading {

namespace {
// A charset number that names a page. Files carry others (a Mac word processor writes 256), and
// those say nothing about the bytes: such a font is read as one without a charset.
bool IsKnownCharset(int32_t charset) {
  // A charset counts as known when it is ANSI or DEFAULT itself, or when its code page differs
  // from the one the ANSI charset maps to. Any other number maps to the same page as ANSI without
  // being ANSI, so it is not treated as naming a page.
  return charset == charsets::ANSI_CHARSET || charset == charsets::DEFAULT_CHARSET ||
         charsets::CodePageOfCharset(charset) != charsets::CodePageOfCharset(charsets::ANSI_CHARSET);
}
}  // namespace

void TRtfReader::HandleDestination(int action) {
  // This is the sink for object class and name groups met outside an object group; their text is
  // read and then dropped.
  std::string ignored;
  TRtfDocumentInfo& info = Src_.Info;
  switch (action) {
    case daTitle: ReadGroupText(&info.Title); break;
    case daSubject: ReadGroupText(&info.Subject); break;
    case daAuthor:
      ReadGroupText(&info.Author);
      // The author is the only information field that is also copied onto the document itself.
      Doc_.Author = info.Author;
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
      // The name is rejected if it holds any byte below 32. An empty name passes this test, so
      // with SafeCopy it still sets HasOriginalFileName.
      const bool clean = std::none_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 32; });
      if (Src_.SafeCopy && clean) {
        info.HasOriginalFileName = true;
        info.OriginalFileName = name;
      }
      break;
    }
    case daOrigFormat: {
      std::string name;
      ReadGroupText(&name);
      // The first codings format whose name matches wins. With no match, both OriginalFormat and
      // Doc_.Format are left as they were.
      if (Src_.SafeCopy && Src_.Codings) {
        for (int f = 0; f < Src_.Codings->FormatCount(); ++f) {
          if (SameStyleName(Src_.Codings->GetFormat(f).Name, name)) {
            info.OriginalFormat = f;
            Doc_.Format = f;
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
    // These groups are not skipped. Their contents are read on as text, under a pushed group state
    // built from IgnoringText().
    case daPn: PushGroupState(IgnoringText()); break;
    case daPnText:
      // When the current paragraph already has a bullet, its number text would repeat it, so the
      // group is dropped. Otherwise it is read like the groups above.
      if (B_.ParFormat()[paBullet] != 0)
        SkipGroupBody();
      else
        PushGroupState(IgnoringText());
      break;
    case daHeader:
    case daFooter:
    case daFootnote:
      SkipGroupBody();
      // The contents of headers, footers and footnotes are not kept, so the document is flagged as
      // having lost data.
      Doc_.SetState(dsDataLost, true);
      break;
    // With fatal set, a picture that fails to read throws when reading into memory (Memory_).
    // Otherwise it only flags lost data.
    case daPict: ReadTextPicture(true); break;
    case daObject: ReadObject(); break;
    case daUd: PushGroupState(1); break;
    case daUpr:
      // The first group is the plain-text alternative; what follows (the Unicode group) is read
      // in a group of its own whose plain characters are ignored.
      while (More() && static_cast<unsigned char>(*P_) <= ' ') ++P_;
      if (More() && *P_ == '{') SkipGroup();
      PushGroupState(1);
      break;
    default: SkipGroupBody(); break;
  }
}

void TRtfReader::ReadGroupText(std::string* out) {
  // Only the words that change which bytes the text holds matter here; the format in effect is
  // put back afterwards, so a destination never changes the text around it.
  const int32_t savedUc = Uc_, savedCharset = Charset_;
  auto put = [&](const char* s, size_t n) {
    // The text never grows past MaxInfoText. For example, with room for 2 more bytes, a run of 5
    // appends only its first 2.
    if (out->size() < MaxInfoText) out->append(s, std::min(n, MaxInfoText - out->size()));
  };
  auto putByte = [&](uint8_t byte) {
    // Control bytes are dropped, so \tab becomes a blank through the case below while other
    // control results vanish.
    if (byte >= 32) put(reinterpret_cast<const char*>(&byte), 1);
  };
  ScanGroup(
      [&] {
        // Plain nested groups hold more of the text; ignorable ones are skipped.
        if (AtIgnorableGroup()) {
          SkipGroup();
          return false;
        }
        ++P_;
        return true;
      },
      [&](const TRtfToken& t) {
        // A word that is not a formatting word maps to waNone and falls to the default case.
        const int found = RtfFormattingWords.Action(t);
        const uint8_t act = found < 0 ? uint8_t{waNone} : static_cast<uint8_t>(found);
        const int32_t v = ControlWordValue(t);
        switch (act) {
          case waUnicode: putByte(ReadUnicodeChar(v)); break;
          case waUnicodeCount: Uc_ = std::clamp(v, 0, MaxUnicodeFallback); break;
          case waFont: {
            // Fonts_ is kept sorted by Number (see ReadFontTable), so a binary search finds the
            // font. An unknown number leaves Charset_ as it is, and an unset charset reads as 0.
            auto it = std::lower_bound(Fonts_.begin(), Fonts_.end(), v, [](const TDocFontInfo& e, int32_t n) { return e.Number < n; });
            if (it != Fonts_.end() && it->Number == v) Charset_ = it->Charset == ValueNotSet ? 0 : it->Charset;
            break;
          }
          // The quotes and dashes are stored as their single-byte values; in Windows-1252, 145–148
          // are the curly quotes and 150 and 151 are the en and em dashes.
          case waLquote: putByte(145); break;
          case waRquote: putByte(146); break;
          case waLdblQuote: putByte(147); break;
          case waRdblQuote: putByte(148); break;
          case waEnDash: putByte(150); break;
          case waEmDash: putByte(151); break;
          case waTab: putByte(' '); break;
          default:
            // An unknown \bin skips its binary run so those bytes are not read as text. Any other
            // unknown word is tried as a symbol word.
            if (found < 0 && IsWord(t, "bin")) {
              SkipBytes(v);
            } else if (found < 0) {
              char32_t code;
              putByte(SymbolWordByte(t, code));
            }
            break;
        }
      },
      [&](char c) {
        if (static_cast<unsigned char>(c) < 32) return;
        // The scanner has already consumed c, so the run starts one byte back. It extends to the
        // next control byte, backslash or brace and is appended in one piece.
        const char* start = P_ - 1;
        while (P_ < E_ && static_cast<unsigned char>(*P_) >= 32 && *P_ != '\\' && *P_ != '{' && *P_ != '}') ++P_;
        put(start, static_cast<size_t>(P_ - start));
      },
      [&] {
        uint8_t byte;
        if (ReadSymbolByte(byte)) putByte(byte);
      });
  Uc_ = savedUc;
  Charset_ = savedCharset;
}

void TRtfReader::ReadFontTable() {
  std::vector<TDocFontInfo> entries;
  TDocFontInfo cur;
  // open means something of the current entry has been seen; nameDone means its ';' has been met,
  // after which more text is ignored.
  bool open = false, nameDone = false;
  // Trailing blanks, control bytes and ';' and leading blanks are trimmed and the name is capped
  // at 255. An empty name, or one past MaxFontEntries, drops the entry, and the state is reset
  // either way.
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
    cur = TDocFontInfo();
    open = nameDone = false;
  };
  auto addName = [&](const char* s, size_t n) {
    open = true;
    // The 512 check comes before the append, so one long run can take the name past 512. The 255
    // cap in finish trims it later.
    if (!nameDone && cur.Name.size() < 512) cur.Name.append(s, n);
  };
  auto onWord = [&](const TRtfToken& t) {
    open = true;
    const int32_t v = ControlWordValue(t);
    switch (ValueActionOf(t)) {
      case vaFontNumber: cur.Number = v; break;
      // An unrecognised charset is stored as not set, so the font is read as having no charset.
      case vaCharset: cur.Charset = IsKnownCharset(v) ? v : ValueNotSet; break;
      case vaFamNil: cur.Family = 0; break;
      case vaFamRoman: cur.Family = 16; break;
      case vaFamSwiss: cur.Family = 32; break;
      case vaFamModern: cur.Family = 48; break;
      case vaFamScript: cur.Family = 64; break;
      case vaFamDecor: cur.Family = 80; break;
      // Only bit 1 of the pitch is kept: \fprq2 gives 2, \fprq1 gives 0, and \fprq3 gives 2.
      // RegisterFontTable ORs it with the family value (16–80).
      case vaPitch: cur.Pitch = v & 2; break;
      default:
        if (IsWord(t, "bin")) SkipBytes(v);
        break;
    }
  };
  auto onSymbol = [&] {
    uint8_t byte;
    if (ReadSymbolByte(byte) && byte >= 32) addName(reinterpret_cast<const char*>(&byte), 1);
  };
  // Text up to a ';' is the name. The ';' ends the name, and an entry outside a group of its own.
  auto onText = [&](char c, bool grouped) {
    if (c == ';') {
      nameDone = true;
      // Outside a group of its own, ';' also closes the entry. Inside one, the closing brace does
      // that.
      if (!grouped) finish();
      return;
    }
    if (static_cast<unsigned char>(c) < 32) return;
    const char* start = P_ - 1;
    while (P_ < E_ && static_cast<unsigned char>(*P_) >= 32 && *P_ != ';' && *P_ != '\\' && *P_ != '{' && *P_ != '}') ++P_;
    addName(start, static_cast<size_t>(P_ - start));
  };
  const bool closed = ScanGroup(
      [&] {
        if (AtIgnorableGroup()) {
          SkipGroup();
          return;
        }
        // An entry in a group of its own; a group inside it holds (part of) the name.
        finish();
        ++P_;
        open = true;
        const bool entryClosed = ScanGroup(
            [&] {
              if (AtIgnorableGroup()) {
                SkipGroup();
                return;
              }
              ++P_;
              std::string s;
              // A nested group's text is read with ReadGroupText and added to the name, still
              // subject to nameDone.
              ReadGroupText(&s);
              addName(s.data(), s.size());
            },
            onWord, [&](char c) { onText(c, true); }, onSymbol);
        if (entryClosed) finish();
      },
      onWord, [&](char c) { onText(c, false); }, onSymbol);
  // A last entry with no closing ';' is still kept when the table group closes.
  if (closed) finish();

  // A stable sort keeps file order among duplicate numbers, so the lookup in ReadGroupText finds
  // the first entry written with that number.
  std::stable_sort(entries.begin(), entries.end(), [](const TDocFontInfo& a, const TDocFontInfo& b) { return a.Number < b.Number; });
  // The previous table's default entry (Number INT32_MAX) is carried over to stay last. This
  // relies on Fonts_ not being empty.
  TDocFontInfo def = Fonts_.back().Number == INT32_MAX ? Fonts_.back() : TDocFontInfo();
  // Registration happens before the default entry is appended, so the default entry is not
  // registered again.
  RegisterFontTable(entries);
  entries.push_back(def);
  // The default font is taken from the old table before the swap, so FollowDefaultFont can compare
  // it with what the new table gives.
  const int32_t before = DefaultFont();
  Fonts_.swap(entries);
  // Text before any \f takes the font \deff names, which only the table can say.
  FollowDefaultFont(before);
}

void TRtfReader::RegisterFontTable(std::vector<TDocFontInfo>& list) {
  // The default entry (the last one of the previous table) stands in once the bound is reached.
  const int32_t fallback = Fonts_.back().Number == INT32_MAX ? Fonts_.back().Registered : 0;
  for (TDocFontInfo& e : list) {
    const int32_t charset = TDocumentBuilder::FileFontCharset(e.Charset, AnsiCp_);
    // Every table registers its fonts again; a file with endless tables stops adding at a bound.
    e.Registered = FontManager && FontsRegistered_ < MaxFontEntries * 2
                       ? FontManager->RegisterFont(e.Name, charset, e.Family | e.Pitch, true)
                       : fallback;
    ++FontsRegistered_;
    e.Registered = ClampChar(caFont, e.Registered);
    B_.NoteFileFont(e.Registered, e.Charset, AnsiCp_);
  }
}

void TRtfReader::ReadColorTable() {
  std::vector<TDocColorInfo> table;
  // Components persist between entries. For example, "\red255\green0\blue0;\blue255;" gives
  // (255,0,0) and then (255,0,255).
  int r = 0, g = 0, b = 0;  // a component not given keeps the previous entry's value
  bool anyWord = false;
  ScanGroup([&] { SkipGroup(); },
            [&](const TRtfToken& t) {
              anyWord = true;
              // Every word's value is clamped to 0–255, and any word at all, colour or not, makes
              // its entry not automatic.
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
                // An entry with no word before its ';', usually the first, is the automatic
                // colour.
                e.Auto = !anyWord;
                e.Color = e.Auto ? 0 : MakeRGB(r, g, b);
                table.push_back(e);
                anyWord = false;
              }
            });
  // MapColorTable fills MappedIndex, and Colors_ maps each file colour number to that index.
  TColorManager::MapColorTable(table);
  Colors_.clear();
  for (const TDocColorInfo& e : table) Colors_.push_back(e.MappedIndex);
}

void TRtfReader::ReadStyleSheet() {
  StyleSheet_ = true;
  TStyleList& list = Doc_.GetStyleList();
  while (list.GetCount() > 0) list.DeleteStyle(list.GetCount() - 1);
  // A copy of the standard Normal style is always index 0, with file number 0. Link1 222 means
  // based on nothing, and an unset Link2 makes its next style itself (see ResolveStyleLinks).
  auto* normal = new TStyle(&list, *StyleManager().GetStandardStyles().GetStyle(0));
  normal->FileNumber = 0;
  normal->Link1 = 222;
  normal->Link2 = ValueNotSet;
  list.AddStyle(normal);
  ScanGroup(
      [&] {
        // Styles past MaxStyles are skipped whole. For any other entry, ++P_ consumes its '{' and
        // ReadStyleEntry reads its body.
        if (AtIgnorableGroup() || list.GetCount() >= MaxStyles) {
          SkipGroup();
        } else {
          ++P_;
          ReadStyleEntry();
        }
      },
      [&](const TRtfToken& t) {
        if (IsWord(t, "bin")) SkipBytes(ControlWordValue(t));
      },
      [](char) {});

  // File numbers to indexes: the last style with the number; an unknown one is Normal.
  IndexStyleNumbers();
  ResolveStyleLinks();
  for (int32_t i = 0; i < list.GetCount(); ++i) {
    TStyle& st = *list.GetStyle(i);
    // Normal and styles whose based-on is 222 get no parent. Cycles are only cut afterwards, in
    // BreakBasedOnCycles.
    st.BasedOn = i == 0 || st.Link1 == 222 ? -1 : FindStyleByFileNumber(st.Link1);
  }
  BreakBasedOnCycles();
  list.RepairLinks();
  StyleSheet_ = false;
}

void TRtfReader::ResolveStyleLinks() {
  TStyleList& list = Doc_.GetStyleList();
  for (int32_t i = 0; i < list.GetCount(); ++i) {
    TStyle& st = *list.GetStyle(i);
    // With no \snext, a style is followed by itself.
    st.NextStyle = st.Link2 == ValueNotSet ? i : FindStyleByFileNumber(st.Link2);
    st.ParFormat[paStyle] = i;
  }
}

void TRtfReader::BreakBasedOnCycles() {
  TStyleList& list = Doc_.GetStyleList();
  const int32_t n = list.GetCount();
  for (int32_t i = 0; i < n; ++i) {
    TStyle& st = *list.GetStyle(i);
    // Self-basing is cleared first, so the chain walk below never starts on a one-style loop.
    if (st.BasedOn == i) st.BasedOn = -1;
  }
  // A chain that comes back to its start is cut there: that style is based on Normal.
  for (int32_t i = 1; i < n; ++i) {
    TStyle& st = *list.GetStyle(i);
    int32_t steps = 0;
    // The walk stops after at most n+1 steps, so a loop that does not pass through i cannot run
    // forever. For example, with 1→2→1, style 1 gets based on Normal and style 2 then ends at
    // Normal.
    for (int32_t b = st.BasedOn; b != -1 && steps <= n; b = list.GetStyle(b)->BasedOn, ++steps) {
      if (b == i) {
        st.BasedOn = 0;
        break;
      }
    }
  }
}

void TRtfReader::ReadStyleEntry() {
  TStyleList& list = Doc_.GetStyleList();
  auto st = std::make_unique<TStyle>(&list);
  // The formats start cleared, so the style holds only what its entry writes.
  ClearCharFormatAttrs(st->CharFormat);
  ClearParFormatAttrs(st->ParFormat);
  // 222 stands for no based-on, as in ReadStyleSheet.
  int32_t fileNumber = ValueNotSet, basedOn = 222, next = ValueNotSet;
  bool drop = false;
  std::string name;
  // Through the target, ApplyFormattingWord writes the style's formats and its number.
  TStyleTarget target{&st->CharFormat, &st->ParFormat, &fileNumber};
  // Tab stops pending from earlier text would otherwise end up in this style. They are flushed
  // into it at the end.
  B_.ClearPendingTabs();
  TabAlign_ = TabLeader_ = 0;
  auto addName = [&](const char* s, size_t n) {
    if (name.size() < 512) name.append(s, std::min<size_t>(n, 512));
  };
  ScanGroup(
      [&] {
        if (AtIgnorableGroup()) {
          TRtfToken t;
          bool ignorable;
          // A \keycode group sets the hot key, and any other ignorable group is skipped.
          if (EnterGroup(t, ignorable) && ValueActionOf(t) == vaKeycode) {
            st->HotKey = ReadKeycode();
            return;
          }
          SkipGroupBody();
        } else {
          // A plain group inside the entry holds (part of) the name.
          ++P_;
          std::string s;
          ReadGroupText(&s);
          addName(s.data(), s.size());
        }
      },
      [&](const TRtfToken& t) {
        switch (ValueActionOf(t)) {
          case vaDs: drop = true; break;
          case vaBasedOn: basedOn = ControlWordValue(t); break;
          case vaNext: next = ControlWordValue(t); break;
          default: ApplyFormattingWord(t, &target); break;
        }
      },
      [&](char c) {
        if (static_cast<unsigned char>(c) < 32) return;
        const char* start = P_ - 1;
        while (P_ < E_ && static_cast<unsigned char>(*P_) >= 32 && *P_ != '\\' && *P_ != '{' && *P_ != '}') ++P_;
        addName(start, static_cast<size_t>(P_ - start));
      },
      [&] {
        uint8_t byte;
        if (ReadSymbolByte(byte) && byte >= 32) addName(reinterpret_cast<const char*>(&byte), 1);
      });
  while (!name.empty() && name.back() == ' ') name.pop_back();
  if (!name.empty() && name.back() == ';') name.pop_back();
  while (!name.empty() && name.back() == ' ') name.pop_back();
  size_t lead = 0;
  while (lead < name.size() && name[lead] == ' ') ++lead;
  name.erase(0, lead);
  if (name.size() > 255) name.resize(255);
  // Pending tabs are flushed before the drop checks, so none linger after a dropped entry.
  B_.FlushPendingTabs(st->ParFormat);
  if (drop) return;
  // Normal is often written without its number 0; any other entry needs one.
  if (fileNumber == ValueNotSet && name != "Normal") return;
  // Normal merges into index 0 whatever its number. Its based-on stays none, and its hot key is
  // replaced only when the entry gives one.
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
                // \fn is clamped to 1–24, giving 112–135. For example, \shift\ctrl\fn5 gives 116 |
                // 0x6000 = 0x6074.
                case vaFn: key = static_cast<uint16_t>(111 + std::clamp(ControlWordValue(t), 1, 24)); break;  // F1 is 112
                default: break;
              }
            },
            [&](char c) {
              // The key's code as written: "a" is NumPad 1, not A; a blank only delimits.
              const unsigned char u = static_cast<unsigned char>(c);
              // The last printable character wins as the key.
              if (u > ' ') key = u;
            },
            [&] {
              uint8_t byte;
              if (ReadSymbolByte(byte) && byte != 0) key = byte;
            });
  // Modifiers without a key give no hot key.
  return key ? static_cast<uint16_t>(key | mods) : 0;
}

void TRtfReader::ReadInfo() {
  TRtfDocumentInfo& info = Src_.Info;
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
          case daCreatim:
          case daOrigName:
          // Only these nested destinations are read; each goes through HandleDestination.
          case daOrigFormat: HandleDestination(action); break;
          default: SkipGroupBody(); break;
        }
      },
      [&](const TRtfToken& t) {
        const int32_t v = ControlWordValue(t);
        switch (ValueActionOf(t)) {
          // Negative positions from the file are stored as 0.
          case vaDskParNr: info.CaretParagraph = std::max(0, v); break;
          case vaDskCharNr: info.CaretChar = std::max(0, v); break;
          case vaDskLeftTopX: info.ScrollLeft = std::max(0, v); break;
          case vaDskLeftTopY: info.ScrollTop = std::max(0, v); break;
          case vaPreview: Opt_.OpenInPreview = true; break;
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
  // February is listed with 29 days; the check below cuts it to 28 in a year that is not a leap
  // year.
  static const int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // This is the Gregorian rule, so 1900 is not a leap year and 1900-02-29 is rejected.
  const bool leap = (yr % 4 == 0 && yr % 100 != 0) || yr % 400 == 0;
  const bool valid = yr >= 1601 && yr <= 9999 && mo >= 1 && mo <= 12 && dy >= 1 &&
                     dy <= (mo == 2 && !leap ? 28 : days[mo - 1]) && hr >= 0 && hr <= 23 && mi >= 0 && mi <= 59 &&
                     se >= 0 && se <= 59;
  // The current time stands in when the date is invalid or mktime fails. mktime reads the fields
  // as local time.
  int64_t when = sysclock::SecondsSinceEpoch();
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
  // The creation time is marked as present even when the file's date was rejected and the current
  // time is used.
  Src_.Info.HasCreationTime = true;
  Src_.Info.CreationTime = when;
  Doc_.CreationTime = when;
}

}  // namespace rtf_reading
