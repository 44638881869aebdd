// The one door through which a reader puts paragraphs, formats and settings into a document:
// every value is clamped to the model's range and every index (font, colour, style, tab table)
// checked here, and text bytes are cleaned so that no file can forge a tag or a special code.
// ValidateDocument is the matching check of a finished document, for tests and debug builds.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/letter_placer.h"
#include "document/formats.h"
#include "document/page_params.h"
#include "document/tabs.h"

class TDocument;
class TParagraph;

// The range every character and paragraph slot is held to.
int32_t ClampCharAttr(int slot, int32_t value, int32_t fontCount);
int32_t ClampParAttr(int slot, int32_t value, int32_t styleCount, int32_t tabTableCount);

// Whether one of the pages a letter may go to holds the character.
bool AnyLetterPageHolds(char32_t code);

// The charset page nearest to a page no charset stands for (the one holding most of its upper
// half): Mac Cyrillic goes to 1251, Mac Roman and the Western DOS pages to 1252. A charset page is
// its own nearest; a page that cannot be converted gives 1252.
int32_t NearestLetterPage(int32_t codePage);

class TDocumentBuilder {
 public:
  // Continues the document's last paragraph (its text is kept).
  explicit TDocumentBuilder(TDocument& doc);

  TDocument& Document() { return Doc_; }
  // Registered fonts the caFont slot may index (at least 1).
  int32_t FontCount() const;

  int32_t Char(int slot, int32_t value) const { return ClampCharAttr(slot, value, FontCount()); }
  int32_t Par(int slot, int32_t value) const;

  // The current paragraph's format; formatting words write into it through SetPar.
  TParFormatAttrs& ParFormat() { return Par_; }
  void SetPar(int slot, int32_t value) { Par_[slot] = Par(slot, value); }

  // Text that the lexer took as plain characters (32-255 but 150 and 151, which come as bytes).
  void AppendPlain(const char* p, int n) {
    if (Slow_) {
      AppendConverted(reinterpret_cast<const uint8_t*>(p), n);
      return;
    }
    Text_.append(p, static_cast<size_t>(n));
    Plain_.append(p, static_cast<size_t>(n));
  }
  // Bytes of any value (escapes, converted Unicode characters): control codes that stand for a
  // special character become it, 150 and 151 the dashes where the font's page has dashes there,
  // every other code below 32 is dropped.
  void AppendBytes(const uint8_t* p, int n);
  void AppendByte(uint8_t b) { AppendBytes(&b, 1); }
  // A Unicode character (\u, a signed 16-bit value): its byte in the current font's page, or in
  // another page under a variant of the font; ReaderByte (the reader's own conversion or the
  // file's fallback) when no page holds it, and always for a symbol font.
  void AppendUnicode(int32_t value, uint8_t readerByte);
  // The charset a font-table entry is registered under: its own, or for an entry that names none
  // (or the default one) the charset of the page the file declares (its nearest charset page for
  // a page without one).
  static int32_t FileFontCharset(int32_t fileCharset, int32_t declaredCodePage);
  // After registering such an entry: when the declared page has no charset of its own, the bytes
  // of that font are in it and are carried over to the registered font's page as they come.
  void NoteFileFont(int32_t registered, int32_t fileCharset, int32_t declaredCodePage);
  // A special-character tag (line break, tab ...); the paragraph end goes through EndParagraph.
  void AppendSpecial(uint8_t code);
  // A tab before whatever comes next in this paragraph: cells of a row whose cell count comes
  // only after them are parted so, and the last cell gets none.
  void SeparateNextCell() {
    PendingTab_ = true;
    UpdateSlow();
  }
  void ForgetCellSeparator() {
    PendingTab_ = false;
    UpdateSlow();
  }
  // An attribute tag; Value must be clamped already.
  void AppendAttrTag(int slot, int32_t value);
  // A picture or object tag (tagPicture, tagOleObject) for an object the document's object
  // manager owns under Id.
  void AppendObjectTag(uint8_t kind, int32_t id);
  // Drops the characters of the current paragraph, keeping its attribute tags (bullet text); the
  // pictures and objects among them leave the object manager too.
  void RemoveCharacters();

  // The pending tab table collects tx/tb stops until it becomes a paragraph's table.
  void AddTabStop(int32_t position, int kind, int leader);
  void ClearPendingTabs() { PendingTabs_.Clear(); }
  // A non-empty pending table becomes the table of Format (interned, sorted) and is cleared.
  void FlushPendingTabs(TParFormatAttrs& format);
  bool HasPendingTabs() const { return PendingTabs_.GetCount() > 0; }

  int32_t CurrentPlainLength() const { return static_cast<int32_t>(Plain_.size()); }
  // Appends the paragraph end, stores the paragraph and opens the next one with a copy of the
  // paragraph format (widow control from the document). Returns the plain length it had.
  int32_t EndParagraph();
  // Stores the open paragraph's text and format; the reader calls it once at the end. Sets
  // dsCharsReplaced when a character no page holds went in as its fallback.
  void Finish();

  // Page setup collected while reading; applied by Finish after clamping.
  TPageParams& Page() { return Page_; }
  void SetZoom(int32_t percent) { ZoomPercent_ = percent; }
  void SetZoomKind(int32_t kind) { ZoomKind_ = kind; }
  void SetDefaultTab(int32_t twips) { DefaultTab_ = twips; }

 private:
  void Store();
  // One byte of text as AppendBytes takes it, in the font already in effect.
  void PutByte(uint8_t b);
  // Whether B is a dash in the page of Font's bytes.
  bool IsDashByte(uint8_t b, int32_t font) const;
  // Text bytes while a font variant is shown or the font's bytes are in another page.
  void AppendConverted(const uint8_t* p, int n);
  void PutShownFont();
  void SetFont(int32_t font);
  void UpdateSlow() { Slow_ = Letters_.Switched() || SourcePage_ != 0 || PendingTab_; }
  void PutPendingTab();

  TDocument& Doc_;
  TParagraph* Current_;
  std::string Text_;
  std::string Plain_;  // the plain text of Text_, kept as it grows
  TParFormatAttrs Par_;
  TTabTable PendingTabs_;
  TPageParams Page_;
  int32_t ZoomPercent_ = INT32_MIN;
  int32_t ZoomKind_ = INT32_MIN;
  int32_t DefaultTab_ = INT32_MIN;
  TLetterPlacer Letters_;
  std::unordered_map<int32_t, int32_t> SourcePages_;  // font -> page its bytes come in
  int32_t SourcePage_ = 0;                            // of the current font; 0: its own
  bool Slow_ = false;
  bool PendingTab_ = false;
  // The most styles and tab tables any paragraph was checked against: while the lists end no
  // shorter, every stored index is still in range.
  int32_t MostStyles_ = 0;
  int32_t MostTabTables_ = 0;
};

// Checks the invariants every reader must keep: well-formed tags with values in range, no raw
// control codes in the text, plain text derived from the text, a paragraph end only at the end of
// a paragraph, picture and object tags naming objects of the document's manager (each once), valid style and tab-table indexes, acyclic based-on links, at most 50 stops per
// table, zoom and page setup in range. Returns an empty string for a valid document, else what
// is wrong first.
std::string ValidateDocument(TDocument& doc);
