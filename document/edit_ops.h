// The routines that put text into a document and take it out: typing, inserting tagged or plain
// text, replacing, deleting and pasting. They follow the convention of the formatting routines
// (document/format_ops.h): steps go into Op (null: not recorded), Update is filled.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "document/operations.h"

void InsertTextAt(TDocument& doc, std::string_view text, TParPoint at, TEditFlags flags, int32_t parMarkCount,
                  TDocUpdateInfo& update, TOperation* op);
void InsertPlainTextAt(TDocument& doc, std::string_view text, TParPoint at, TEditFlags flags, TDocUpdateInfo& update,
                       TOperation* op);
void DeleteRange(TDocument& doc, TParPoint start, TParPoint end, TEditFlags flags, TDocUpdateInfo& update,
                 TOperation* op);
void ReplaceRangeTagged(TDocument& doc, TParPoint start, TParPoint end, TEditFlags flags, int32_t parMarkCount,
                        std::string_view text, TDocUpdateInfo& update, TOperation* op);
void ReplaceRange(TDocument& doc, TParPoint start, TParPoint end, TEditFlags flags, std::string_view text,
                  TDocUpdateInfo& update, TOperation* op);
void InsertText(TDocument& doc, std::string_view text, int32_t parMarkCount, TEditFlags flags, TDocUpdateInfo& update,
                TOperation* op);
void TypeText(TDocument& doc, std::string_view text, TEditFlags flags, TDocUpdateInfo& update, TOperation* op);
void Paste(TDocument& doc, bool plainOnly, int32_t formatChoice, TDocUpdateInfo& update, TOperation* op);
void PasteClippyBank(TDocument& doc, TDocUpdateInfo& update, TOperation* op);

// What the smart spacing at one seam did: blanks removed before and after the place, one added.
struct TSpaceAdjustment {
  int32_t RemovedBefore = 0, RemovedAfter = 0, Added = 0;
};
// One blank between two word-like things at At, none next to punctuation, a paragraph edge or
// another blank.
void AdjustSpacesAt(TDocument& doc, TParPoint at, TSpaceAdjustment& result, TDocUpdateInfo& update, TOperation* op);
// How the characters around a place join: low byte for the one before (1 at the paragraph start,
// 0 a blank, 1 opening, 2 closing, 3 a word character), high byte for the one at it (2 at the
// paragraph mark, 0 a blank, 2 closing, 1 opening, 3 a word character).
uint16_t ClassifyBoundary(const TDocument& doc, TParPoint at);
// The language typed text takes and the font of the same family in that language's charset.
void SetInsertionLanguage(TDocument& doc, int32_t fontIndex, int32_t& language, int32_t& font);

// What the edit routines need from the program around the document.
struct TEditEnvironment {
  // The main window's overwrite mode; off unless the program says so.
  std::function<bool()> OverwriteMode = [] { return false; };
  // Languages (LCID) of the clipboard's text, the system default and the keyboard layout; 0: none.
  std::function<int32_t()> ClipboardLanguage = [] { return 0; };
  std::function<int32_t()> SystemLanguage = [] { return 0; };
  std::function<int32_t()> KeyboardLanguage = [] { return 0; };
  // The font of FontIndex's family in the charset of Language; none: the font stays.
  std::function<int32_t(int32_t fontIndex, int32_t language)> FontForLanguage;
  // Puts a calculated result on the clipboard as text with the "Not Whole Words Selection" marker;
  // false when that failed. None: there is no clipboard.
  std::function<bool(const std::string& text)> CopyResultText;
  // The sound of a program event (evCalculate, ...): false when the scheme has none or it could
  // not be played; and the plain system beep.
  std::function<bool(int32_t event)> PlayEventSound = [](int32_t) { return false; };
  std::function<void()> MessageBeep = [] {};
  // Puts Range of Doc (a holder document) on the clipboard in the clipboard's formats with the
  // given markers; false when the clipboard did not take it.
  std::function<bool(TDocument& doc, const TTextRange& range, uint8_t markers)> CopyRangeToClipboard;
};

// What a copy tells the clipboard beside its data.
enum TClipboardMarkers : uint8_t {
  cmRectangular = 1,  // "Rectangular Selection": one paragraph per block line
};
TEditEnvironment& EditEnvironment();
