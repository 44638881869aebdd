// Text conversions and calculating an expression in the text.
//
// A conversion builds a converted copy of the range as tagged run text (each paragraph part
// starting with the full character format in effect there) and replaces the range with it, so
// Undo gives back the original bytes and pictures travel with the copy.
#include "document/convert_ops.h"

#include <clocale>
#include <cwctype>
#include <locale.h>
#include <vector>

#include "platform/codepage.h"
#include "foundation/char_tables.h"
#include "foundation/dialog_services.h"
#include "foundation/events.h"
#include "foundation/keyboard_layouts.h"
#include "foundation/languages.h"
#include "foundation/messages.h"
#include "foundation/options.h"
#include "document/document.h"
#include "document/edit_ops.h"
#include "document/hot_calculator.h"
#include "document/par_point.h"
#include "document/paragraph.h"
#include "document/run_buffer.h"
#include "document/selection.h"
#include "document/undo.h"
#include "document/update_info.h"
#include "document/value_not_set.h"

// One shared environment is created on the first call and lives for the rest of the program. The
// hooks the program sets in it are read by ConvertText on each call.
TConvertEnvironment& ConvertEnvironment() {
  static TConvertEnvironment env;
  return env;
}

namespace {

constexpr int32_t MsgSelectionNeeded = msgOperationCanOnlyBeAppliedTo;
constexpr int32_t MsgTwoLayoutsNeeded = msgOperationRequiresAtLeast;
// The caption of each conversion is this number plus the mode's value, so the caption messages
// must follow the order of TConversionMode.
constexpr int32_t MsgConversionCaptions = msgConvertBetweenKeyboardLayouts;  // + mode
constexpr int32_t MsgCalculateCaption = msgCalculateExpression;
constexpr int32_t MsgNoExpressionFound = msgUnableToDetectExpression;

// Without an options holder the calculator works with default-constructed options.
THotCalcOptions CalculatorOptions() { return OptionsHolder ? OptionsHolder->Options.HotCalc : THotCalcOptions(); }

// ---- Case of characters, by the code page of their language ----

locale_t UnicodeLocale() {
  // The locale is created once. If newlocale fails it stays null, and the callers then fall back
  // to plain ASCII rules.
  static locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
  return l;
}

int CodePageOfLanguage(int32_t language) {
  // An unset or zero language, a page the platform can't convert, and a language whose page is
  // unsupported all get the same default page. Only the low 16 bits of the language are used.
  if (language == 0 || language == ValueNotSet) return 1252;
  const int cp = CharsetToCodePage(GetLocaleCharset(uint32_t(language & 0xFFFF), true));
  return codepage::IsSupported(cp) ? cp : 1252;
}

// The classes of one byte, taken from the Unicode character that the byte stands for in its code
// page.
struct TCaseChar {
  wint_t Char;
  bool Letter, Digit, Upper, Lower;
};

// Without the UTF-8 locale only ASCII letters and digits are classified, so a letter outside ASCII
// then counts as neither a letter nor a cased character.
TCaseChar Classify(uint8_t b, int cp) {
  const char32_t u = codepage::ByteToUnicode(b, cp);
  const locale_t l = UnicodeLocale();
  TCaseChar c{wint_t(u), false, false, false, false};
  if (l) {
    c.Letter = iswalpha_l(c.Char, l);
    c.Digit = iswdigit_l(c.Char, l);
    c.Upper = iswupper_l(c.Char, l);
    c.Lower = iswlower_l(c.Char, l);
  } else {
    c.Letter = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
    c.Digit = u >= '0' && u <= '9';
    c.Upper = u >= 'A' && u <= 'Z';
    c.Lower = u >= 'a' && u <= 'z';
  }
  return c;
}

// The byte of the upper- or lower-case letter; the byte itself when the page has no such letter.
uint8_t MapCase(uint8_t b, int cp, bool upper) {
  const char32_t u = codepage::ByteToUnicode(b, cp);
  const locale_t l = UnicodeLocale();
  char32_t m = u;
  if (l) m = char32_t(upper ? towupper_l(wint_t(u), l) : towlower_l(wint_t(u), l));
  else if (upper && u >= 'a' && u <= 'z') m = u - 32;
  else if (!upper && u >= 'A' && u <= 'Z') m = u + 32;
  uint8_t out = b;
  // A case partner that has no byte in the same page leaves the original byte. When the case
  // doesn't change, the byte is returned without a lookup.
  if (m != u && !codepage::CharToByte(m, cp, out)) return b;
  return out;
}

// One character of the converted copy: its byte's place in the copy and its code page; a
// separator (paragraph end, tab, picture ...) has no place.
struct TCopyChar {
  // -1 marks a separator. Every other value is an offset into the copy string.
  int32_t At = -1;
  int CodePage = 1252;
};

bool IsApostrophe(uint8_t b) { return b == '\'' || b == 146; }

// Sentence and heading case over the characters of the copy.
void ChangeCaseByWords(std::string& copy, const std::vector<TCopyChar>& chars, bool heading) {
  const size_t n = chars.size();
  // Classifies the byte at a character's place in that character's own code page. It is valid only
  // for entries with At >= 0, which each caller checks first.
  auto info = [&](size_t i) { return Classify(uint8_t(copy[size_t(chars[i].At)]), chars[i].CodePage); };
  auto isWordChar = [&](size_t i) {
    if (chars[i].At < 0) return false;
    const TCaseChar c = info(i);
    if (c.Letter || c.Digit) return true;
    // An apostrophe between letters belongs to the word (don't).
    return IsApostrophe(uint8_t(copy[size_t(chars[i].At)])) && i > 0 && i + 1 < n && chars[i - 1].At >= 0 &&
           chars[i + 1].At >= 0 && info(i - 1).Letter && info(i + 1).Letter;
  };
  // Rewrites one byte in place. MapCase always returns one byte, so the offsets stored in chars
  // stay valid.
  auto set = [&](size_t i, bool upper) {
    char& b = copy[size_t(chars[i].At)];
    b = char(MapCase(uint8_t(b), chars[i].CodePage, upper));
  };
  // Separators count as blanks, so a sentence end just before a paragraph end or a tab still
  // closes the sentence.
  auto isBlankAt = [&](size_t i) {
    return chars[i].At < 0 || chartables::BlankChars[uint8_t(copy[size_t(chars[i].At)])] != 0;
  };

  size_t start = 0;
  while (start < n) {
    // A sentence runs to a sentence end followed by a blank, or to a separator.
    size_t end = start;
    // A sentence-end byte followed by a non-blank (inside a number or an abbreviation) does not
    // end the sentence. A separator ends the sentence and is included in it.
    while (end < n) {
      if (chars[end].At < 0) {
        ++end;
        break;
      }
      const uint8_t b = uint8_t(copy[size_t(chars[end].At)]);
      ++end;
      if (chartables::SentenceEndChars[b] && (end == n || isBlankAt(end))) break;
    }
    bool anyLetter = false, anyLower = false;
    for (size_t i = start; i < end; ++i) {
      if (chars[i].At < 0) continue;
      const TCaseChar c = info(i);
      anyLetter = anyLetter || c.Letter;
      anyLower = anyLower || c.Lower;
    }
    // A sentence with letters but no lower-case ones is written entirely in capitals. Each of its
    // words is then lowered after its first letter, so "STOP NOW." becomes "Stop now.".
    const bool sentenceInCapitals = anyLetter && !anyLower;
    bool sentenceStarted = false;
    // For each word, the first character is raised if heading case is on or if it starts the
    // sentence. The rest is lowered unless the word is in capitals inside a mixed sentence.
    // Sentence case turns "the NASA probe. it works" into "The NASA probe. It works"; heading case
    // gives "The NASA Probe. It Works".
    for (size_t i = start; i < end;) {
      if (!isWordChar(i)) {
        ++i;
        continue;
      }
      size_t w = i;
      bool wordLower = false, wordLetter = false;
      while (w < end && isWordChar(w)) {
        const TCaseChar c = info(w);
        wordLower = wordLower || c.Lower;
        wordLetter = wordLetter || c.Letter;
        ++w;
      }
      const bool wordInCapitals = wordLetter && !wordLower;
      if (heading || !sentenceStarted) set(i, true);
      sentenceStarted = true;
      if (!wordInCapitals || sentenceInCapitals)
        for (size_t k = i + 1; k < w; ++k) set(k, false);
      i = w;
    }
    start = end;
  }
}

// Carries what ConvertCopy needs for one conversion; which fields are filled depends on the mode.
struct TConversion {
  TConversionMode Mode = TConversionMode::KeyboardLayouts;
  const TLayout* Source = nullptr;  // keyboard layouts
  const TLayout* Destination = nullptr;
  int32_t Language = 0;  // keyboard layouts: the destination's; font character set: the chosen one
  TConversionParams Params;  // code pages
};

// The font of the same family for the conversion's language, or the font itself.
int32_t RepointFont(int32_t font, int32_t language) {
  // With no FontForLanguage hook, or an unset font, the font stays as it is.
  const auto& forLanguage = EditEnvironment().FontForLanguage;
  if (!forLanguage || font == ValueNotSet) return font;
  return forLanguage(font, language);
}

void ConvertCopy(std::string& copy, const TConversion& c) {
  // First pass: rewrites the language and font tags and lists every character of the copy with its
  // place and code page. Second pass: converts the bytes of those characters.
  std::vector<TCopyChar> chars;
  // The language starts at the default. BuildTaggedCopy puts full formats at the start of each
  // part, so each part's own language tag comes before its text.
  int32_t language = DefaultCharFormat[caLanguage];
  const bool fonts = c.Mode == TConversionMode::KeyboardLayouts || c.Mode == TConversionMode::FontCharset;
  for (size_t i = 0; i < copy.size();) {
    const uint8_t b = uint8_t(copy[i]);
    if (b == 0) {
      // A tag cut off at the end of the copy ends the walk.
      if (i + FormatTagSize > copy.size()) break;
      TFormatTag tag = TFormatTag::Read(reinterpret_cast<const uint8_t*>(copy.data() + i));
      if (tag.Kind == tagLanguage) {
        // In keyboard-layout mode every language tag becomes the destination layout's language.
        // The tracked language then gives the code page of the characters that follow.
        if (c.Mode == TConversionMode::KeyboardLayouts) tag.Value = c.Language;
        language = tag.Value;
      } else if (tag.Kind == tagFont && fonts) {
        tag.Value = RepointFont(tag.Value, c.Language);
      }
      // The tag is written back at the same size, so the offsets already recorded stay valid.
      TFormatTag::Write(reinterpret_cast<uint8_t*>(copy.data() + i), tag.Kind, tag.Value, tag.Aux);
      // A tag that stands for a character is listed as a separator, so words and sentences break
      // at it.
      if (IsCharacterTagKind(tag.Kind)) chars.push_back({});
      i += FormatTagSize;
      continue;
    }
    if (b == RunParagraphEnd) {
      chars.push_back({});
      ++i;
      continue;
    }
    // A paragraph format mark is skipped whole, by its item size. It is not a character.
    if (b == RunParFormatMark) {
      i += size_t(RunItemSize(b));
      continue;
    }
    chars.push_back({int32_t(i), CodePageOfLanguage(language)});
    ++i;
  }

  // The case modes work by words over the whole list. Font-charset mode only needed the tag
  // rewrites above.
  switch (c.Mode) {
    case TConversionMode::SentenceCase:
    case TConversionMode::HeadingCase: ChangeCaseByWords(copy, chars, c.Mode == TConversionMode::HeadingCase); return;
    case TConversionMode::FontCharset: return;
    default: break;
  }
  // Without a coding hook, code-page mode leaves every byte unchanged.
  const auto& coding = ConvertEnvironment().ConvertCodingChar;
  for (const TCopyChar& ch : chars) {
    if (ch.At < 0) continue;
    uint8_t& b = reinterpret_cast<uint8_t&>(copy[size_t(ch.At)]);
    switch (c.Mode) {
      case TConversionMode::KeyboardLayouts: b = TLayoutManager::TranslateChar(b, *c.Source, *c.Destination); break;
      case TConversionMode::UpperCase: b = MapCase(b, ch.CodePage, true); break;
      case TConversionMode::LowerCase: b = MapCase(b, ch.CodePage, false); break;
      // Lowering is tried first. If it changes the byte, the byte was upper case; otherwise the
      // byte is raised. So "a" gives "A" and "B" gives "b".
      case TConversionMode::InvertCase: {
        const uint8_t lower = MapCase(b, ch.CodePage, false);
        b = lower != b ? lower : MapCase(b, ch.CodePage, true);
        break;
      }
      case TConversionMode::CodePages:
        if (!coding) break;
        b = coding(b, c.Params.SourceCoding, c.Params.DestinationCoding);
        // The second pair works on the output of the first pair.
        if (c.Params.UseSecondPair) b = coding(b, c.Params.SecondSourceCoding, c.Params.SecondDestinationCoding);
        break;
      default: break;
    }
    // A conversion never makes a tag opener or a run-buffer mark out of a character.
    if (b < 32) b = ' ';
  }
}

// The 13 attribute tags of a format.
void AppendRunFormatTags(TFlexibleString& run, const TCharFormatAttrs& f) {
  // Writes one tag for each attribute index, with kind k and value f[k]. The part therefore starts
  // with its complete format, whatever tags came before it.
  for (int k = 0; k < CharAttrCount; ++k) {
    uint8_t tag[FormatTagSize];
    TFormatTag::Write(tag, uint8_t(k), f[k]);
    run.AppendBytes(tag, FormatTagSize);
  }
}

// The format in effect at character Pos of the paragraph.
void FormatAtChar(const TParagraph& p, int32_t pos, TCharFormatAttrs& f) {
  // Starts from the default format and applies each attribute tag before the character's text
  // offset in order, so later tags override earlier ones.
  f = DefaultCharFormat;
  const int32_t end = p.CharToTextOffset(pos);
  const uint8_t* t = p.Text.Bytes();
  for (int32_t i = 0; i < end;) {
    // A zero byte with no room left for a whole tag is stepped over as one byte.
    if (t[i] == 0 && i + FormatTagSize <= p.Text.GetLength()) {
      const TFormatTag tag = TFormatTag::Read(t + i);
      if (IsAttributeTagKind(tag.Kind)) f[tag.Kind] = tag.Value;
      i += FormatTagSize;
    } else {
      ++i;
    }
  }
}

std::string_view EncodedPart(const TParagraph& p, int32_t from, int32_t to) {
  const int32_t a = p.CharToTextOffset(from);
  // An end at or past the plain length takes everything to the end of the encoded text, including
  // any trailing tags. A reversed range gives an empty view.
  const int32_t b = to >= p.PlainText.GetLength() ? p.Text.GetLength() : p.CharToTextOffset(to);
  return std::string_view(reinterpret_cast<const char*>(p.Text.Bytes()) + a, size_t(std::max(0, b - a)));
}

// The tagged copy of [Start, End): per paragraph part the format at its start and its text.
int32_t BuildTaggedCopy(const TDocument& doc, TParPoint start, TParPoint end, TFlexibleString& run) {
  TRunBufferWriter writer(run);
  // Counts the paragraphs copied whole, each with its end. The caller hands this count to the
  // replacement.
  int32_t marks = 0;
  for (int32_t par = start.Par; par <= end.Par; ++par) {
    const TParagraph& p = *doc.GetParagraph(par);
    const int32_t from = par == start.Par ? start.Pos : 0;
    const int32_t to = par == end.Par ? end.Pos : p.PlainText.GetLength();
    // An end at position 0 of a later paragraph copies nothing of that paragraph. For example,
    // from {3,2} to {5,0} copies paragraphs 3 and 4 and returns 2.
    if (par == end.Par && to <= from && par != start.Par) break;
    TCharFormatAttrs f;
    FormatAtChar(p, from, f);
    AppendRunFormatTags(run, f);
    if (par == end.Par) {
      // The last part goes in without a paragraph end, so after the replacement it joins the text
      // that followed the range.
      writer.AddUnfinished(EncodedPart(p, from, to));
    } else {
      writer.AddParagraph(EncodedPart(p, from, to), p.Format);
      ++marks;
    }
  }
  return marks;
}

// Selection changes that make no step still reach the window.
void SelectOnly(TDocument& doc, int32_t par, int32_t startPos, int32_t endPos) {
  // With an operation history and a view, the selection travels as an otherwise empty update
  // through ApplyUpdate. Otherwise it is set directly without a refresh, and the caret moves to
  // its start.
  if (TOperationManager* history = doc.OperationManager(); history && doc.DocView) {
    TDocUpdateInfo u = EmptyDocUpdateInfo;
    u.SelStartPar = par;
    u.SelStartPos = startPos;
    u.SelEndPar = par;
    u.SelEndPos = endPos;
    u.CaretPar = par;
    u.CaretPos = startPos;
    history->ApplyUpdate(u);
    return;
  }
  doc.SetSelection(par, startPos, par, endPos, selNoRefresh);
  doc.Caret.Par = par;
  doc.Caret.Pos = startPos;
}

// Characters [From, To) of a paragraph as the calculator reads them, one byte per character:
// breaks, tabs and objects as blanks, dashes and hyphens as "-".
std::string CalculatorText(const TParagraph& p, int32_t from, int32_t to) {
  std::string s;
  // Each character becomes exactly one byte, so offset i in the result is paragraph position from
  // + i. The error spans and the detection window rely on this.
  to = std::min(to, p.PlainText.GetLength());
  for (int32_t i = std::max(0, from); i < to; ++i) {
    const uint8_t c = p.PlainText[i];
    if (c >= 32) s += char(c == 150 || c == 151 ? '-' : c);
    else if (c == scEmDash || c == scEnDash || c == scNoBreakHyphen) s += '-';
    else s += ' ';
  }
  return s;
}

// Only ASCII letters and digits count. It is used to keep a detected expression from starting or
// ending inside a word.
bool IsWordChar(uint8_t c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

// Checks the range and the mode's choices (layout pair, language or code-page parameters) and
// normalises the end. It then builds a tagged copy, converts it and replaces the range with it in
// one edit that goes into update and op.
void ConvertText(TDocument& doc, TConversionMode mode, const TTextRange& range,
                 const std::optional<TConversionParams>& params, TConvertTextFlags flags, TDocUpdateInfo& update,
                 TOperation* op) {
  // Modes past CodePages are ignored.
  if (mode > TConversionMode::CodePages) return;
  if (range.IsEmpty()) {
    ShowMsgBoxLines(MsgSelectionNeeded, {LoadMsg(MsgConversionCaptions + int32_t(mode))}, TMsgKind::Information);
    return;
  }
  TConversion c;
  c.Mode = mode;
  int destinationIndex = -1;
  if (mode == TConversionMode::KeyboardLayouts) {
    if (LayoutManager) LayoutManager->Refresh();
    const int count = LayoutManager ? LayoutManager->GetCount() : 0;
    if (count < 2) {
      ShowMsgBoxLines(MsgTwoLayoutsNeeded, {LoadMsg(MsgConversionCaptions + int32_t(mode))}, TMsgKind::Warning);
      return;
    }
    // Without parameters, the pair is taken from the current layout.
    const TLayoutPairChoice choice = params ? params->Choice : TLayoutPairChoice::FromCurrentLayout;
    int source = LayoutManager->GetCurrentIndex();
    if (choice == TLayoutPairChoice::FromTextLanguage) {
      const int32_t language = doc.CurrentCharFormat[caLanguage];
      // The source becomes the layout found for the low 16 bits of the current character language.
      if (language != ValueNotSet) source = LayoutManager->FindByLanguage(TLangId(language & 0xFFFF));
    }
    // The destination is the previous layout in the list, wrapping around. With 3 layouts, source
    // 0 gives 2 and source 2 gives 1.
    int destination = source > 0 ? source - 1 : count - 1;
    if (choice == TLayoutPairChoice::Explicit) {
      source = params->SourceLayout;
      destination = params->DestinationLayout;
    }
    // Only the text-language choice offers the dialog. Cancelling it ends the conversion with
    // nothing changed.
    if (choice == TLayoutPairChoice::FromTextLanguage && ConvertEnvironment().ChooseKeyboardLayouts &&
        !ConvertEnvironment().ChooseKeyboardLayouts(source, destination))
      return;
    // A negative or out-of-range index ends the conversion silently.
    if (source < 0 || source >= count || destination < 0 || destination >= count) return;
    c.Source = &LayoutManager->GetLayout(source);
    c.Destination = &LayoutManager->GetLayout(destination);
    c.Language = c.Destination->LangId();
    destinationIndex = destination;
  } else if (mode == TConversionMode::FontCharset) {
    // The language dialog starts from the system default. If there is no dialog, or it is
    // cancelled, nothing changes.
    int32_t language = ConvertEnvironment().SystemDefaultLanguage();
    if (!ConvertEnvironment().ChooseLanguage || !ConvertEnvironment().ChooseLanguage(language)) return;
    c.Language = language;
  } else if (mode == TConversionMode::CodePages) {
    // Code-page mode does nothing without parameters.
    if (!params) return;
    c.Params = *params;
  }

  TParPoint start{range.Start.Par, range.Start.Pos}, end{range.End.Par, range.End.Pos};
  const int32_t last = doc.GetParagraphCount() - 1;
  // An end at or past the last paragraph's length is pulled back to one before that length.
  if (end.Par >= last && end.Par == last && end.Pos >= ParLength(doc, last)) end.Pos = ParLength(doc, last) - 1;
  else if (end.Pos >= ParLength(doc, end.Par) && end.Par < last) end = {end.Par + 1, 0};
  // An empty or reversed range after normalising converts nothing.
  if (end.Par < start.Par || (end.Par == start.Par && end.Pos <= start.Pos)) return;

  TFlexibleString run;
  const int32_t marks = BuildTaggedCopy(doc, start, end, run);
  std::string copy(reinterpret_cast<const char*>(run.Bytes()), size_t(run.GetLength()));
  ConvertCopy(copy, c);
  ReplaceRangeTagged(doc, start, end, TEditFlags::NotOwner | TEditFlags::NoParFormatCarry, marks, copy, update, op);
  // The keyboard is switched only after the text is replaced, using the destination index kept
  // from the layout choice.
  if (mode == TConversionMode::KeyboardLayouts && ConvertEnvironment().ActivateKeyboardLayout)
    ConvertEnvironment().ActivateKeyboardLayout(destinationIndex);
  if (HasFlag(flags, TConvertTextFlags::KeepSelected)) {
    // Every character converts to one character: the copy ends where the range did.
    update.SelStartPar = start.Par;
    update.SelStartPos = start.Pos;
    update.SelEndPar = end.Par;
    update.SelEndPos = end.Pos;
    update.CaretPar = end.Par;
    update.CaretPos = end.Pos;
  }
}

// The plain command: evaluation runs outside a block, and the returned value is dropped.
void CalculateExpression(TDocument& doc, const TTextRange& range, TDocUpdateInfo& update, TOperation* op) {
  Calculate(doc, range, false, update, op);
}

// Evaluates an expression that lies in one paragraph. Depending on ResHandling, the result is
// handed to the copy hook, inserted after the expression, or put in place of the expression. In a
// block only the value is returned.
TCalculationResult Calculate(TDocument& doc, const TTextRange& range, bool inBlock, TDocUpdateInfo& update,
                             TOperation* op) {
  const THotCalcOptions options = CalculatorOptions();
  // An empty range never evaluates anything here. With autodetection on, it only selects a found
  // expression or warns.
  if (range.IsEmpty()) {
    if (!options.Autodetect) {
      ShowMsgBoxLines(MsgSelectionNeeded, {LoadMsg(MsgCalculateCaption)}, TMsgKind::Information);
    } else if (!AutodetectExpression(doc)) {
      ShowMsgBoxLines(MsgNoExpressionFound, {}, TMsgKind::Warning);
    }
    return {};
  }
  const int32_t par = range.Start.Par;
  const TParagraph& p = *doc.GetParagraph(par);
  // The paragraph's last position holds its end mark. The range is confined to the text before it.
  // For a plain length of 10 and a range {p,3} to {p+1,2}, positions 3 to 9 are evaluated.
  const int32_t markAt = p.PlainText.GetLength() - 1;
  int32_t endPos = range.End.Par > par ? markAt : std::min(range.End.Pos, markAt);
  const int32_t startPos = std::min(range.Start.Pos, markAt);
  if (endPos <= startPos) return {};

  const std::string text = CalculatorText(p, startPos, endPos);
  const TExpressionEvaluationResult r = EvaluateExpression(text, false);
  // The error span is clamped to the evaluated text and selected. An error at 4..6 with startPos 3
  // selects positions 7 to 10.
  if (!r.Success) {
    SelectOnly(doc, par, startPos + std::clamp(r.ErrorStart, 0, endPos - startPos),
               startPos + std::clamp(r.ErrorEnd, 0, endPos - startPos));
    return {r.Value, false};
  }
  if (!inBlock) {
    const std::string result = r.IsText ? r.Text : FormatExpressionValue(r.Value);
    switch (options.ResHandling) {
      case 0:
        if (const auto& copy = EditEnvironment().CopyResultText) copy(result);
        if (const auto& refresh = SelectionEnvironment().InvalidateUI) refresh();
        break;
      case 1: {
        doc.ClearSelection(selNoRefresh);
        TTextPosition at;
        at.Par = par;
        at.Pos = endPos;
        doc.PrepareInsertionFormats(at, false);
        // The result goes in after the expression as "=" followed by the result, with the
        // selection cleared first.
        InsertPlainTextAt(doc, "=" + result, {par, endPos}, TEditFlags::None, update, op);
        break;
      }
      default: ReplaceRange(doc, {par, startPos}, {par, endPos}, TEditFlags::None, result, update, op); break;
    }
    const TEditEnvironment& env = EditEnvironment();
    // The event sound is tried first. MessageBeep sounds only when no event sound played.
    if (options.Beep && !(env.PlayEventSound && env.PlayEventSound(evCalculate)) && env.MessageBeep) env.MessageBeep();
  }
  return {r.Value, true};
}

bool AutodetectExpression(TDocument& doc) {
  const int32_t par = doc.Caret.Par;
  const TParagraph& p = *doc.GetParagraph(par);
  // The caret is clamped to the paragraph's text, and after counts the characters between the
  // caret and the end mark.
  const int32_t caret = std::clamp(doc.Caret.Pos, 0, p.PlainText.GetLength() - 1);
  const int32_t after = p.PlainText.GetLength() - 1 - caret;
  int32_t left = std::min(caret, 32), right = std::min(after, 32);
  // A short side leaves its share of the 64 characters to the other.
  if (left == 32 && right < 32) left = std::min(caret, 64 - right);
  else if (right == 32 && left < 32) right = std::min(after, 64 - left);

  const int32_t from = caret - left;
  const std::string window = CalculatorText(p, from, caret + right);
  int32_t bestStart = -1, bestLength = 0;
  // Tries every span that reaches the caret from l characters before it to q after it, with blanks
  // trimmed. Only spans longer than the best so far are evaluated. Among spans of equal length,
  // the first one found stays.
  for (int32_t l = left; l >= 0; --l) {
    for (int32_t q = 0; q <= right; ++q) {
      // The empty span at the caret itself is skipped.
      if (l + q == 0) continue;
      int32_t s = left - l, e = left + q;
      while (s < e && chartables::BlankChars[uint8_t(window[size_t(s)])]) ++s;
      while (e > s && chartables::BlankChars[uint8_t(window[size_t(e - 1)])]) --e;
      if (e - s <= bestLength) continue;
      // An expression is not cut out of a word: "price 12*3" does not offer "e 12*3".
      const int32_t before = from + s - 1, behind = from + e;
      if (before >= 0 && IsWordChar(p.PlainText[before]) && IsWordChar(uint8_t(window[size_t(s)]))) continue;
      if (behind < p.PlainText.GetLength() && IsWordChar(p.PlainText[behind]) &&
          IsWordChar(uint8_t(window[size_t(e - 1)])))
        continue;
      // Only a span that evaluates successfully can become the best.
      if (!EvaluateExpression(std::string_view(window).substr(size_t(s), size_t(e - s)), true).Success) continue;
      bestStart = s;
      bestLength = e - s;
    }
  }
  if (bestStart < 0) return false;
  SelectOnly(doc, par, from + bestStart, from + bestStart + bestLength);
  return true;
}
