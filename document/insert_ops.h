// Putting whole things into a document: a symbol, a picture file, another file, another
// document's paragraphs, and the clipboard's content. Loading documents, reading RTF and pictures
// and the clipboard belong to the program around the engine and are reached through
// InsertServices() (see foundation/services.h).
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/flexible_string.h"
#include "foundation/message_numbers.h"
#include "document/text_position.h"

class TDocument;
class TDocObject;
class TOperation;
class IPasteSource;
struct TDocUpdateInfo;

// How a load into a headless document went.
enum class TLoadResult : uint8_t {
  Read,     // read as it is
  Damaged,  // damaged input: what could be read is in the document; the error says what is wrong
  Failed,   // nothing to insert (already reported to the user, or cancelled)
};

// What a file on disk is, as InsertFile checks it before reading.
struct TFileStatus {
  bool Exists = false;
  bool Regular = false;
  int64_t Size = 0;
};

// Document format codes: 0 to 3 are formatted (RTF, Word, Write, encrypted), the rest text.
inline constexpr int32_t RtfDocFormat = 0;
inline constexpr int32_t FirstTextDocFormat = 4;

// Files larger than this are not inserted: reading them would take the machine's memory.
inline constexpr int64_t MaxInsertFileSize = int64_t(1) << 30;

// Picture kinds of InsertPictureFile: 0..10 the loaders, 11 and 12 by the file's extension.
inline constexpr int PictureKindCount = 11;
inline constexpr int PictureKindByExtension = 11;
// The extension of each picture kind.
extern const char* const PictureKindExtensions[PictureKindCount];
// The file's extension (any case) is one of the picture kinds'.
bool IsPictureFileName(const std::string& fileName);

struct TInsertServices {
  // Reads a file in Format (a document format code, or autodetect) into an empty headless document.
  std::function<TLoadResult(TDocument& doc, const std::string& fileName, int32_t format, std::string& error)> LoadFile;
  // Reads RTF (Rtf true) or ANSI text from memory into an empty headless document.
  std::function<TLoadResult(TDocument& doc, std::string_view data, bool rtf, std::string& error)> LoadMemory;
  // The whole document as RTF in memory; false when it could not be written.
  std::function<bool(TDocument& doc, std::string& rtf)> WriteRtf;
  // Range of the document as RTF in memory; false when it could not be written.
  std::function<bool(TDocument& doc, const TTextRange& range, std::string& rtf)> WriteRtfRange;
  // One picture loader (Kind 0..10) on a file: the picture for Doc, sized in twips, or null with
  // the reason in Why.
  std::function<std::unique_ptr<TDocObject>(TDocument& doc, const std::string& fileName, int kind, std::string& why)>
      LoadPicture;
  // The picture kind (0..10) whose signature the file's first bytes carry, -1 when none does. That
  // loader is tried first, and its refusal is the reason the user is given.
  std::function<int(const std::string& fileName)> PictureKindOfFile;
  // An open document with this file name (another window's or the active one), or null.
  std::function<TDocument*(const std::string& fileName)> FindOpenDocument = [](const std::string&) {
    return static_cast<TDocument*>(nullptr);
  };
  // The file as it is on disk; the default asks the system.
  std::function<TFileStatus(const std::string& fileName)> StatFile;
  // The clipboard; null when there is none.
  std::function<IPasteSource*()> Clipboard = [] { return static_cast<IPasteSource*>(nullptr); };
  // The recent inserted-pictures and inserted-files lists.
  std::function<void(const std::string&)> AddRecentPicture = [](const std::string&) {};
  std::function<void(const std::string&)> AddRecentFile = [](const std::string&) {};
  // The option WiseCut&Paste; unset: read from the program's options.
  // Left empty by the program: the program's options are the ones read.
  std::function<bool()> WiseCutPaste;
};
TInsertServices& InsertServices();

// Messages these routines show.
inline constexpr int32_t MsgPictureError = msgErrorOpeningPictureThis;
inline constexpr int32_t MsgBadDocument = msgExceptionWithMessage;
inline constexpr int32_t MsgPastedTextDamaged = msgPastedRichTextIs;

// Source's first ParCount whole paragraphs and then the text of paragraph ParCount (its unfinished
// last one) when it exists, as text for inserting into Doc: plain text (CR LF between paragraphs)
// when Source is in a text format, else a run buffer with Source's styles imported into Doc
// (recorded in Op), its tab tables interned and its pictures and objects moved into Doc. Source
// must be a private copy: it gives its objects away.
void ImportDocumentText(TDocument& doc, TDocument& source, int32_t parCount, TOperation* op, TFlexibleString& text);
// The paragraphs of a document read from RTF in memory that ended with their paragraph mark: all
// of them when the data ended with a paragraph end, else all but the unfinished last one. (The
// reader drops the empty paragraph a final paragraph end opens, so the count alone cannot say.)
int32_t FinishedParagraphCount(const TDocument& copy);

// A symbol in the font FontName with Charset; typing goes on in the format before it.
void InsertSymbol(TDocument& doc, char code, const std::string& fontName, int32_t charset);
// A picture file at the caret, scaled to fit the text area; messages 210 and 280 on failure
// (then false).
bool InsertPictureFile(TDocument& doc, const std::string& fileName, int kind);
// Scales a picture down, the same on both axes, to fit the page's text area (never above 100 %).
void FitPictureToPage(const TDocument& doc, TDocObject& picture);
// The paragraphs of a file at the caret, read from a private copy, as one undoable operation.
void InsertFile(TDocument& doc, const std::string& fileName, int32_t format);

// The clipboard's content as text to insert into Doc (Part of Paste): the format used in
// FormatUsed, the paragraph marks in ParMarkCount. Tagged is false for plain text, which is in
// UTF-8 when Unicode is set (the letters find their charsets as they go in). False when nothing
// is to be pasted (the silent end of a paste).
struct TPasteData {
  TFlexibleString Text;
  int32_t ParMarkCount = 0;
  int32_t FormatUsed = 0;
  bool Tagged = false;
  bool Unicode = false;
};
bool ReadPasteData(TDocument& doc, IPasteSource& source, TPasteData& data, TOperation* op, int32_t format,
                   bool asText);
