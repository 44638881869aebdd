// The one door through which a reader puts paragraphs, formats and settings into a document:
// every value is clamped to the model's range and every index (font, colour, style, tab table)
// checked here, and text bytes are cleaned so that no file can forge a tag or a special code.
// ValidateDocument is the matching check of a finished document, for tests and debug builds.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "document/formats.h"
#include "document/page_params.h"
#include "document/tabs.h"

class TDocument;
class TParagraph;

// The range every character and paragraph slot is held to.
int32_t ClampCharAttr(int slot, int32_t value, int32_t fontCount);
int32_t ClampParAttr(int slot, int32_t value, int32_t styleCount, int32_t tabTableCount);

class TDocumentBuilder {
 public:
  // Continues the document's last paragraph (its text is kept).
  explicit TDocumentBuilder(TDocument& doc);

  TDocument& Document() { return doc_; }
  // Registered fonts the caFont slot may index (at least 1).
  int32_t FontCount() const;

  int32_t Char(int slot, int32_t value) const { return ClampCharAttr(slot, value, FontCount()); }
  int32_t Par(int slot, int32_t value) const;

  // The current paragraph's format; formatting words write into it through SetPar.
  TParFormatAttrs& ParFormat() { return par_; }
  void SetPar(int slot, int32_t value) { par_[slot] = Par(slot, value); }

  // Text that the lexer took as plain characters (32-255 but 150 and 151, already filtered).
  void AppendPlain(const char* p, int n) {
    text_.append(p, static_cast<size_t>(n));
    plainLength_ += n;
  }
  // Bytes of any value (escapes, converted Unicode characters): control codes that stand for a
  // special character become it, 150 and 151 the dashes, every other code below 32 is dropped.
  void AppendBytes(const uint8_t* p, int n);
  void AppendByte(uint8_t b) { AppendBytes(&b, 1); }
  // A special-character tag (line break, tab ...); the paragraph end goes through EndParagraph.
  void AppendSpecial(uint8_t code);
  // An attribute tag; Value must be clamped already.
  void AppendAttrTag(int slot, int32_t value);
  // Drops the characters of the current paragraph, keeping its attribute tags (bullet text).
  void RemoveCharacters();

  // The pending tab table collects tx/tb stops until it becomes a paragraph's table.
  void AddTabStop(int32_t position, int kind, int leader);
  void ClearPendingTabs() { pendingTabs_.Clear(); }
  // A non-empty pending table becomes the table of Format (interned, sorted) and is cleared.
  void FlushPendingTabs(TParFormatAttrs& format);
  bool HasPendingTabs() const { return pendingTabs_.GetCount() > 0; }

  int32_t CurrentPlainLength() const { return plainLength_; }
  // Appends the paragraph end, stores the paragraph and opens the next one with a copy of the
  // paragraph format (widow control from the document). Returns the plain length it had.
  int32_t EndParagraph();
  // Stores the open paragraph's text and format; the reader calls it once at the end.
  void Finish();

  // Page setup collected while reading; applied by Finish after clamping.
  TPageParams& Page() { return page_; }
  void SetZoom(int32_t percent) { zoomPercent_ = percent; }
  void SetZoomKind(int32_t kind) { zoomKind_ = kind; }
  void SetDefaultTab(int32_t twips) { defaultTab_ = twips; }

 private:
  void Store();

  TDocument& doc_;
  TParagraph* current_;
  std::string text_;
  int32_t plainLength_ = 0;
  TParFormatAttrs par_;
  TTabTable pendingTabs_;
  TPageParams page_;
  int32_t zoomPercent_ = INT32_MIN;
  int32_t zoomKind_ = INT32_MIN;
  int32_t defaultTab_ = INT32_MIN;
};

// Checks the invariants every reader must keep: well-formed tags with values in range, no raw
// control codes in the text, plain text derived from the text, a paragraph end only at the end of
// a paragraph, valid style and tab-table indexes, acyclic based-on links, at most 50 stops per
// table, zoom and page setup in range. Returns an empty string for a valid document, else what
// is wrong first.
std::string ValidateDocument(TDocument& doc);
