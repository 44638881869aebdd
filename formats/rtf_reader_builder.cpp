/*
 * Puts a reader's text, formats and settings into a document through TDocumentBuilder, which
 * continues the document's last paragraph and keeps its text and plain text in Text_ and Plain_
 * until Store writes them back. Bytes take a fast path straight into both strings unless Slow_ is
 * set by a shown font variant, a font whose bytes come in another page, or a pending cell tab;
 * then AppendConverted places each byte through Letters_ and writes a font tag whenever the shown
 * font changes. EndParagraph stores each paragraph and opens the next, and Finish must be called
 * once to store the last, re-clamp indexes if lists shrank and apply page, zoom and tab settings.
 * ValidateDocument checks a finished document against the same ranges.
 */
#include "formats/rtf_reader_builder.h"

#include <algorithm>
#include <array>
#include <unordered_set>

#include "platform/charsets.h"
#include "platform/codepage.h"
#include "foundation/char_tables.h"
#include "foundation/font_manager.h"
#include "document/doc_objects.h"
#include "document/document.h"
#include "document/paragraph.h"
#include "document/styles.h"
#include "document/tags.h"

namespace {
// 22 inches: the largest paper, and so the largest length a format may carry.
constexpr int32_t MaxTwips = 31680;
constexpr int32_t MaxSize = 3276;  // half-points (1638 pt)

// Writes one tag of FormatTagSize bytes: a zero lead byte, the kind, a zero, the value's four
// bytes lowest first, and a closing 1, which ValidateDocument checks at offset 7. The cast to
// unsigned keeps a negative value's bit pattern.
void AppendTag(std::string& text, uint8_t kind, int32_t value) {
  uint32_t v = static_cast<uint32_t>(value);
  const char bytes[FormatTagSize] = {0, static_cast<char>(kind), 0, static_cast<char>(v & 0xFF),
                                     static_cast<char>((v >> 8) & 0xFF), static_cast<char>((v >> 16) & 0xFF),
                                     static_cast<char>(v >> 24), 1};
  text.append(bytes, FormatTagSize);
}
}  // namespace

// ---- Letters outside a font's page --------------------------------------------------------------

bool AnyLetterPageHolds(char32_t code) {
  // True at the first letter page that encodes the character; false when none does.
  uint8_t byte;
  for (int32_t page : charsets::LetterPages)
    if (codepage::CharToByte(code, page, byte)) return true;
  return false;
}

// A page with a charset of its own comes back unchanged. Otherwise each letter page is scored by
// how many of the page's bytes 128-255, converted to Unicode, it can encode; only a strictly
// greater count replaces the best, so the earliest page wins a tie.
int32_t NearestLetterPage(int32_t codePage) {
  if (charsets::CharsetOfCodePage(codePage) >= 0) return codePage;
  if (!codepage::CanConvert(codePage)) return 1252;
  int32_t best = 1252, bestCount = -1;
  for (int32_t page : charsets::LetterPages) {
    int32_t count = 0;
    uint8_t b;
    for (int c = 128; c < 256; ++c)
      if (codepage::CharToByte(codepage::ByteToUnicode(static_cast<unsigned char>(c), codePage), page, b)) ++count;
    if (count > bestCount) {
      best = page;
      bestCount = count;
    }
  }
  return best;
}

// ---- Clamping ------------------------------------------------------------------------------------

int32_t ClampCharAttr(int slot, int32_t value, int32_t fontCount) {
  // Indexes outside their list fall back to 0, flags collapse to 0 or 1, lengths are clamped to
  // their bounds rather than reset, and the language keeps only its low 16 bits; an unlisted slot
  // gives 0. Example: a size of 5000 half-points becomes MaxSize, 3276.
  switch (slot) {
    case caFont: return value >= 0 && value < fontCount ? value : 0;
    case caSize: return std::clamp(value, 2, MaxSize);
    case caBold:
    case caItalic:
    case caStrike:
    case caUnderline: return value != 0 ? 1 : 0;
    case caColor:
    case caHighlight: return value >= 0 && value <= 16 ? value : 0;
    case caScript: return value >= 0 && value <= 2 ? value : 0;
    case caSpacing: return std::clamp(value, -MaxTwips, MaxTwips);
    case caOffset: return std::clamp(value, -1584, 1584);
    case caKerning: return std::clamp(value, 0, MaxSize);
    case caLanguage: return value & 0xFFFF;
    default: return 0;
  }
}

// Indents and line spacing may be negative but spacing before and after may not; a bad style index
// falls back to 0, while a bad tab-table index gives -1, a paragraph with no table.
int32_t ClampParAttr(int slot, int32_t value, int32_t styleCount, int32_t tabTableCount) {
  switch (slot) {
    case paFirstIndent:
    case paLeftIndent:
    case paRightIndent:
    case paLineSpacing: return std::clamp(value, -MaxTwips, MaxTwips);
    case paLineSpacingMultiple:
    case paKeepWithNext:
    case paKeepIntact:
    case paPageBreakBefore:
    case paWidowControl:
    case paBullet: return value != 0 ? 1 : 0;
    case paAlignment: return value >= 0 && value <= 3 ? value : 0;
    case paSpaceBefore:
    case paSpaceAfter: return std::clamp(value, 0, MaxTwips);
    case paStyle: return value >= 0 && value < styleCount ? value : 0;
    case paTabTable: return value >= 0 && value < tabTableCount ? value : -1;
    default: return 0;
  }
}

TDocumentBuilder::TDocumentBuilder(TDocument& doc) : Doc_(doc) {
  // The paragraphs before the continued one are in range of the lists as they are now.
  const bool before = doc.GetParagraphCount() > 1;
  // With a single paragraph there is nothing stored before the continued one, so both marks start
  // at 0; Finish compares the final list lengths against them.
  MostStyles_ = before ? doc.GetStyleList().GetCount() : 0;
  MostTabTables_ = before ? doc.GetTabManager().GetCount() : 0;
  // The last paragraph becomes the open one, and its text is copied into the builder's buffers so
  // appends continue after it until Store writes them back.
  Current_ = doc.GetParagraph(doc.GetParagraphCount() - 1);
  Text_.assign(Current_->Text.View());
  Plain_.assign(Current_->PlainText.View());
  Par_ = Current_->Format;
  Page_ = doc.GetPageParams();
  // The text continues in the font its last font tag set.
  int32_t font = DefaultCharFormat[caFont];
  // Any nonzero byte is skipped as text, and a tail shorter than a tag is not read; the last font
  // tag wins, and without one the default font stays.
  for (size_t i = 0; i + FormatTagSize <= Text_.size();) {
    if (Text_[i] != 0) {
      ++i;
      continue;
    }
    const TFormatTag tag = TFormatTag::Read(reinterpret_cast<const uint8_t*>(Text_.data() + i));
    if (tag.Kind == caFont) font = tag.Value;
    i += FormatTagSize;
  }
  Letters_.SetBase(font);
}

// The font manager may be absent or report no fonts; the count never drops below 1, so font index
// 0 stays valid.
int32_t TDocumentBuilder::FontCount() const { return FontManager ? std::max(1, FontManager->GetFontCount()) : 1; }

// Checked against the lists' current lengths, so a value valid now can fall out of range if a list
// later shrinks; Store and Finish clamp again for that.
int32_t TDocumentBuilder::Par(int slot, int32_t value) const {
  return ClampParAttr(slot, value, Doc_.GetStyleList().GetCount(), Doc_.GetTabManager().GetCount());
}

bool TDocumentBuilder::IsDashByte(uint8_t b, int32_t font) const {
  // Only bytes 150 and 151 can be dashes, and only when the font's page converts them to U+2013 or
  // U+2014.
  if (b != 150 && b != 151) return false;
  // In the Western page and its kin these are the dashes; the Mac and DOS pages have letters there.
  const char32_t c = codepage::ByteToUnicode(b, Letters_.CodePageOfFont(font));
  return c == 0x2013 || c == 0x2014;
}

// Printable bytes go into both strings as is, except one that is a dash in the shown font. Control
// bytes and dashes become special tags where CharToSpecialChar maps them and are dropped where it
// gives 0, so no raw code below 32 reaches the text.
void TDocumentBuilder::PutByte(uint8_t b) {
  if (b >= 32 && !IsDashByte(b, Letters_.Shown())) {
    Text_.push_back(static_cast<char>(b));
    Plain_.push_back(static_cast<char>(b));
  } else if (uint8_t sc = chartables::CharToSpecialChar[b]) {
    AppendSpecial(sc);
  }
}

// Once Slow_ is set, every byte goes through AppendConverted instead of the fast path.
void TDocumentBuilder::AppendBytes(const uint8_t* p, int n) {
  if (Slow_) {
    AppendConverted(p, n);
    return;
  }
  for (int i = 0; i < n; ++i) PutByte(p[i]);
}

// Records the font Letters_ now shows, after Place or Restore reported a change.
void TDocumentBuilder::PutShownFont() { AppendTag(Text_, caFont, Letters_.Shown()); }

// The flag is cleared before AppendSpecial, which itself calls PutPendingTab; UpdateSlow follows
// because the flag takes part in Slow_.
void TDocumentBuilder::PutPendingTab() {
  if (!PendingTab_) return;
  PendingTab_ = false;
  AppendSpecial(scTab);
  UpdateSlow();
}

// Control codes go as in PutByte; upper-half bytes of a font with a source page are converted
// through Unicode and placed, with '?' as fallback; dashes of the base font become their specials;
// any other byte first returns to the base font if a variant is shown.
void TDocumentBuilder::AppendConverted(const uint8_t* p, int n) {
  PutPendingTab();
  for (int i = 0; i < n; ++i) {
    const uint8_t b = p[i];
    if (b < 32) {
      PutByte(b);  // specials and dropped codes belong to no font
    } else if (SourcePage_ != 0 && b >= 128) {
      // The bytes are in the page the file declares, 150 and 151 as much as any other.
      uint8_t out;
      if (Letters_.Place(codepage::ByteToUnicode(b, SourcePage_), '?', out)) PutShownFont();
      PutByte(out);
    } else if (IsDashByte(b, Letters_.Base())) {
      AppendSpecial(chartables::CharToSpecialChar[b]);
    } else {
      if (Letters_.Restore()) PutShownFont();
      PutByte(b);
    }
  }
  // Placing may have shown or dropped a variant, so the fast path is rechecked once after the run.
  UpdateSlow();
}

void TDocumentBuilder::AppendUnicode(int32_t value, uint8_t readerByte) {
  // A negative 16-bit value is brought into 0-65535 by adding 65536: -4064 gives 61472.
  const char32_t code = value < 0 ? static_cast<char32_t>(value + 65536) & 0xFFFF : static_cast<char32_t>(value);
  PutPendingTab();
  uint8_t out = readerByte;
  // In a symbol font the reader's byte goes in unchanged, after leaving any shown variant.
  if (Letters_.CodePageOfFont(Letters_.Base()) == charsets::CP_SYMBOL) {
    if (Letters_.Restore()) PutShownFont();
  } else if (SourcePage_ != 0 && readerByte >= 128 && !AnyLetterPageHolds(code)) {
    // The reader's byte is one of the file's page, as the font's other bytes are: where no page
    // holds the character, that byte's letter stands in for it.
    if (Letters_.Place(codepage::ByteToUnicode(readerByte, SourcePage_), '?', out)) PutShownFont();
  } else if (Letters_.Place(code, readerByte, out)) {
    PutShownFont();
  }
  // Each branch ends in one byte through PutByte, which still turns control codes and dashes into
  // specials.
  PutByte(out);
  UpdateSlow();
}

int32_t TDocumentBuilder::FileFontCharset(int32_t fileCharset, int32_t declaredCodePage) {
  // An entry naming no charset, or the default one, takes the charset of the declared page, or of
  // its nearest letter page when the declared page has none.
  if (fileCharset != ValueNotSet && fileCharset != charsets::DEFAULT_CHARSET) return fileCharset;
  return charsets::CharsetOfCodePage(NearestLetterPage(declaredCodePage));
}

void TDocumentBuilder::NoteFileFont(int32_t registered, int32_t fileCharset, int32_t declaredCodePage) {
  // Only an entry whose charset came from a declared page with no charset of its own, that can
  // still be converted, and that is not a symbol font, gets a source page.
  if (fileCharset != ValueNotSet && fileCharset != charsets::DEFAULT_CHARSET) return;
  if (charsets::CharsetOfCodePage(declaredCodePage) >= 0 || !codepage::CanConvert(declaredCodePage)) return;
  if (Letters_.CodePageOfFont(registered) == charsets::CP_SYMBOL) return;
  SourcePages_[registered] = declaredCodePage;
  // When the entry is the font in effect, SetFont reloads its source page so the text being read
  // switches to conversion at once.
  if (registered == Letters_.Base()) SetFont(registered);
}

// Every font change passes here so SourcePage_ and Slow_ follow the new base font; 0 means the
// font's bytes are in its own page.
void TDocumentBuilder::SetFont(int32_t font) {
  Letters_.SetBase(font);
  auto it = SourcePages_.find(font);
  SourcePage_ = it == SourcePages_.end() ? 0 : it->second;
  UpdateSlow();
}

void TDocumentBuilder::AppendSpecial(uint8_t code) {
  // Pictures and objects come only with their object; a paragraph end only through EndParagraph.
  if (code < scLineBreak || code > scOptionalHyphen || code == scPicture || code == scOleObject) return;
  PutPendingTab();
  AppendTag(Text_, tagSpecialChar, code);
  // Each special adds its plain code, keeping Plain_ in step with Text_ as ValidateDocument
  // requires.
  Plain_.push_back(static_cast<char>(PlainCodeOfTag(tagSpecialChar, code)));
}

void TDocumentBuilder::AppendAttrTag(int slot, int32_t value) {
  // The value is written as given, so callers clamp it first; a font tag also moves the base font
  // for later bytes.
  if (slot < 0 || slot >= CharAttrCount) return;
  AppendTag(Text_, static_cast<uint8_t>(slot), value);
  if (slot == caFont) SetFont(value);
}

void TDocumentBuilder::AppendObjectTag(uint8_t kind, int32_t id) {
  // Any other kind is ignored, so no special or attribute tag can be written through here.
  if (kind != tagPicture && kind != tagOleObject) return;
  PutPendingTab();
  AppendTag(Text_, kind, id);
  Plain_.push_back(static_cast<char>(PlainCodeOfTag(kind, id)));
}

void TDocumentBuilder::RemoveCharacters() {
  // With no character left, only the last tag of each slot still matters; keeping just those
  // also keeps repeated removals in one paragraph from growing ever longer walks.
  std::array<int32_t, CharAttrCount> last;
  // ValueNotSet marks a slot not yet seen, and Order keeps slots in first-seen order, so the tags
  // come out in that order with each slot's last value. Example: font 2, bold 1, font 5 becomes
  // font 5, bold 1.
  last.fill(ValueNotSet);
  std::array<int, CharAttrCount> order{};
  int slots = 0;
  for (size_t i = 0; i < Text_.size();) {
    if (Text_[i] == 0 && i + FormatTagSize <= Text_.size()) {
      const TFormatTag tag = TFormatTag::Read(reinterpret_cast<const uint8_t*>(Text_.data() + i));
      if (IsAttributeTagKind(tag.Kind)) {
        if (last[tag.Kind] == ValueNotSet) order[slots++] = tag.Kind;
        last[tag.Kind] = tag.Value;
      } else if (tag.Kind == tagPicture || tag.Kind == tagOleObject) {
        TObjectManager& objects = Doc_.GetObjectManager();
        // Objects named by the dropped tags leave the manager, as nothing will refer to them once
        // the text is cleared.
        if (TDocObject* o = objects.Find(tag.Value)) objects.DeleteObject(o);
      }
      i += FormatTagSize;
    } else {
      ++i;
    }
  }
  Text_.clear();
  for (int k = 0; k < slots; ++k) AppendTag(Text_, static_cast<uint8_t>(order[k]), last[order[k]]);
  // Attribute tags add no plain code, so the rebuilt text has an empty plain text.
  Plain_.clear();
}

void TDocumentBuilder::AddTabStop(int32_t position, int kind, int leader) {
  // Kind and leader keep only their low four bits.
  PendingTabs_.AddStop(MakeTabStop(position, kind & 0xF, leader & 0xF));
}

void TDocumentBuilder::FlushPendingTabs(TParFormatAttrs& format) {
  if (PendingTabs_.GetCount() == 0) return;
  PendingTabs_.Sort();
  // Stops are sorted before interning, so the same stops given in another order make the same
  // table.
  format[paTabTable] = Doc_.GetTabManager().InternTable(PendingTabs_);
  PendingTabs_.Clear();
}

void TDocumentBuilder::Store() {
  // Indexes may have been checked against lists that changed since (a style sheet read late).
  for (int s = 0; s < ParAttrCount; ++s) Par_[s] = Par(s, Par_[s]);
  // Raising the marks records that stored paragraphs were checked against lists this long; Finish
  // re-walks every paragraph only if a list ends shorter.
  MostStyles_ = std::max(MostStyles_, Doc_.GetStyleList().GetCount());
  MostTabTables_ = std::max(MostTabTables_, Doc_.GetTabManager().GetCount());
  Current_->Format = Par_;
  Current_->SetReadText(Text_, Plain_);
}

int32_t TDocumentBuilder::EndParagraph() {
  // Taken before the paragraph end's plain code is added, so it counts only the paragraph's own
  // characters.
  const auto length = static_cast<int32_t>(Plain_.size());
  AppendTag(Text_, tagSpecialChar, scParagraphEnd);
  Plain_.push_back(static_cast<char>(PlainCodeOfTag(tagSpecialChar, scParagraphEnd)));
  // Tabs collected for this paragraph join its format before Store clamps and writes it.
  FlushPendingTabs(Par_);
  Store();
  // Par_ stays as it was, so the new paragraph inherits the format; only widow control is reset
  // from the document.
  Current_ = Doc_.AddParagraph(Current_);
  Par_[paWidowControl] = Doc_.WidowControl ? 1 : 0;
  Text_.clear();
  Plain_.clear();
  // A cell tab still pending at the end is dropped rather than carried into the next paragraph.
  PendingTab_ = false;
  SetFont(DefaultCharFormat[caFont]);  // a paragraph starts in the default format
  return length;
}

void TDocumentBuilder::Finish() {
  FlushPendingTabs(Par_);
  Store();
  // A style sheet read after some paragraphs may have replaced the list their styles index with a
  // shorter one. Only then can an index be out of range, and only then is every paragraph walked.
  const bool shorter =
      Doc_.GetStyleList().GetCount() < MostStyles_ || Doc_.GetTabManager().GetCount() < MostTabTables_;
  // The shorter test sits in the loop condition, so nothing is walked when both lists ended at
  // least as long as the marks.
  for (int32_t i = 0; shorter && i < Doc_.GetParagraphCount(); ++i) {
    TParagraph& p = *Doc_.GetParagraph(i);
    TParFormatAttrs f = p.Format;
    for (int s = 0; s < ParAttrCount; ++s) f[s] = Par(s, f[s]);
    p.Format = f;
  }
  // INT32_MIN marks a setting the file never gave; only given settings are applied.
  if (DefaultTab_ != INT32_MIN) Doc_.GetTabManager().SetDefaultTabInterval(std::min(DefaultTab_, MaxTwips));
  TPageParams p = Page_;
  TDocument::ClampPageParams(p);
  Doc_.SetPageParams(p, TPageLinesMode::KeepLines);
  // An unknown zoom kind falls back to 0, and a percentage is clamped to 10-500, the range
  // ValidateDocument checks.
  if (ZoomKind_ != INT32_MIN) Doc_.SetZoomKind(static_cast<TZoomKind>(ZoomKind_ >= 0 && ZoomKind_ <= 3 ? ZoomKind_ : 0));
  if (ZoomPercent_ != INT32_MIN) Doc_.SetZoom(std::clamp(ZoomPercent_, 10, 500));
  if (Letters_.Unplaced() > 0) Doc_.SetState(dsCharsReplaced, true);
}

// ---- Validation --------------------------------------------------------------------------------

namespace {
std::string Where(int32_t par, const char* what) { return "paragraph " + std::to_string(par) + ": " + what; }
}  // namespace

// Checks paragraph by paragraph, then tab tables, styles, zoom and page setup, and returns at the
// first problem.
std::string ValidateDocument(TDocument& doc) {
  const int32_t fonts = FontManager ? std::max(1, FontManager->GetFontCount()) : 1;
  const TStyleList& styles = doc.GetStyleList();
  const int32_t styleCount = styles.GetCount();
  const int32_t tables = doc.GetTabManager().GetCount();
  const int32_t count = doc.GetParagraphCount();
  // The builder continues the last paragraph, so a document needs at least one.
  if (count < 1) return "no paragraph";
  std::unordered_set<int32_t> seenObjects;
  for (int32_t i = 0; i < count; ++i) {
    const TParagraph& p = *doc.GetParagraph(i);
    const uint8_t* t = p.Text.Bytes();
    const int32_t n = p.Text.GetLength();
    bool sawEnd = false;
    for (int32_t k = 0; k < n;) {
      // Checked at the top of the loop, so any byte after the paragraph end, text or tag, fails.
      if (sawEnd) return Where(i, "text after the paragraph end");
      if (t[k] != 0) {
        if (t[k] < 32) return Where(i, "raw control code in the text");
        ++k;
        continue;
      }
      // A zero byte must start a whole tag whose last byte is 1, as AppendTag writes it.
      if (k + FormatTagSize > n || t[k + 7] != 1) return Where(i, "malformed tag");
      const TFormatTag tag = TFormatTag::Read(t + k);
      if (IsAttributeTagKind(tag.Kind)) {
        // A value is in range exactly when clamping leaves it unchanged.
        if (ClampCharAttr(tag.Kind, tag.Value, fonts) != tag.Value) return Where(i, "attribute value out of range");
      } else if (tag.Kind == tagSpecialChar) {
        const int32_t code = tag.Value;
        if (code == scParagraphEnd) {
          sawEnd = true;
        } else if (code < scLineBreak || code > scOptionalHyphen || code == scPicture || code == scOleObject) {
          return Where(i, "bad special character");
        }
      } else if (tag.Kind == tagPicture || tag.Kind == tagOleObject) {
        const TDocObject* o = doc.GetObjectManager().Find(tag.Value);
        if (!o) return Where(i, "object tag without an object");
        if (o->IsOLEObject() != (tag.Kind == tagOleObject)) return Where(i, "object tag of the wrong kind");
        // Each object may be tagged once in the whole document, not just once per paragraph.
        if (!seenObjects.insert(tag.Value).second) return Where(i, "object tagged twice");
      } else {
        return Where(i, "tag of no known kind");
      }
      k += FormatTagSize;
    }
    // Only the last paragraph may lack its end.
    if (!sawEnd && i + 1 < count) return Where(i, "paragraph without its end");
    TFlexibleString plain;
    // The plain text is derived again from the tagged text and must match byte for byte.
    DerivePlainText(t, n, plain);
    if (plain.View() != p.PlainText.View()) return Where(i, "plain text out of step");
    for (int s = 0; s < ParAttrCount; ++s)
      if (ClampParAttr(s, p.Format[s], styleCount, tables) != p.Format[s]) return Where(i, "paragraph slot out of range");
  }
  for (int32_t t = 0; t < tables; ++t)
    if (doc.GetTabManager().GetTable(t).GetCount() > MaxTabStops) return "tab table too long";
  for (int32_t s = 0; s < styleCount; ++s) {
    const TStyle& st = *styles.GetStyle(s);
    if (st.BasedOn != -1 && (st.BasedOn < 0 || st.BasedOn >= styleCount)) return "based-on index out of range";
    if (st.NextStyle != -1 && (st.NextStyle < 0 || st.NextStyle >= styleCount)) return "next-style index out of range";
    int32_t steps = 0;
    // Following based-on links more times than there are styles can only mean a loop.
    for (int32_t b = st.BasedOn; b != -1; b = styles.GetStyle(b)->BasedOn)
      if (++steps > styleCount) return "based-on cycle";
  }
  if (doc.GetZoomPercent() < 10 || doc.GetZoomPercent() > 500) return "zoom out of range";
  TPageParams page = doc.GetPageParams();
  TPageParams clamped = page;
  TDocument::ClampPageParams(clamped);
  // The page setup is valid exactly when clamping would change nothing.
  if (!(clamped == page)) return "page setup out of range";
  return std::string();
}
