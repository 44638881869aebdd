// Loading a document from its file or from memory: opening and keeping the file, deciding the
// format (asked for, checked, or detected), running the format's reader and the end-of-load steps.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "formats/document_loading.h"

class TCodingManager;
class TDocument;
class TParagraph;

// The file a document keeps open while it is open (held by TDocument::FileHandle). It carries an
// advisory lock that stands in for "others may only read": a write lock while open for writing, a
// read lock while open for reading only.
class TDocumentFile {
 public:
  TDocumentFile() = default;
  ~TDocumentFile() { Close(); }
  TDocumentFile(const TDocumentFile&) = delete;
  TDocumentFile& operator=(const TDocumentFile&) = delete;

  void Close();
  bool IsOpen() const { return Fd >= 0; }

  int Fd = -1;
  bool Writable = false;
  // The document's file size as loaded; 0 for a document opened from a copy.
  int64_t Size = 0;
};

// Closes the document's file handle, if any.
void CloseDocumentFile(TDocument& doc);

// The "Open Document As..." confirmation of a detected format: the chosen format, -1 for Cancel.
struct TFormatConfirmation {
  std::string FileName;
  int DetectedFormat = 0;
  const uint8_t* Head = nullptr;
  int HeadCount = 0;
  // Out: the password with which the confirmation read the file as an encrypted document (masked,
  // as documents keep it), so that the load does not ask again; none when not wanted.
  std::string* Password = nullptr;
  // The first bytes are the whole file.
  bool WholeFile = true;
};
using TConfirmFormatFunc = std::function<int(const TFormatConfirmation&)>;

// What loading needs from the program around it (see foundation/services.h). Every member may
// stay empty. Its questions are numbered boxes through the dialog services
// (foundation/dialog_services.h); a box nobody answers leaves the file unread.
struct TDocLoadServices {
  const TCodingManager* Codings = nullptr;  // none: the program's CodingManager, else ANSI and DOS
  // The options ConfirmAutodect and SaveCaretPos; unset: read from the program's options.
  // Left empty by the program: the program's options are the ones read.
  std::function<bool()> ConfirmAutodetect;
  // Left empty by the program: the program's options are the ones read.
  std::function<bool()> SaveCaretPos;
  TConfirmFormatFunc ConfirmFormat;  // none: a detected format is taken as it is
  // The template of a text or Write file, loaded by the dispatcher (a shared pointer whose deleter
  // leaves an open document alone); none or null: no template.
  std::function<std::shared_ptr<TDocument>(int format)> LoadTemplate;
  std::function<std::string()> TemplatesFolder;
  // Progress: the text (message 480) and range, each step's file offset, the end.
  std::function<void(const std::string& text, int64_t range)> ProgressStart;
  std::function<void(int64_t position)> ProgressStep;
  std::function<void()> ProgressEnd;
  // Whether the file lies on a removable or CD drive (then it is not kept open).
  // Left empty by the program: the default reads the system's mount table.
  std::function<bool(const std::string& fileName)> IsRemovable;
  // Makes the temporary copy of a file another holder has open; empty when none could be made.
  // Left empty by the program: the default copies the file into the private temporary folder.
  std::function<std::string(const std::string& fileName)> MakeTempCopy;
};

// The program's services, set at start-up; LoadDocument without services uses them.
TDocLoadServices& DocLoadServices();

// What a reader gets: the document, the options, the buffer, the questions and the state that
// loading keeps for it.
struct TDocLoadContext {
  TDocument& Doc;
  TDocOpeningOptions& Options;
  TLoadBuffer& Buffer;
  const TDocLoadServices& Services;
  const TCodingManager& Codings;
  // Random access to the whole file or memory block (the Word storage, an encrypted trailer).
  TReadAt ReadAt = {};
  TParagraph* CurrentParagraph = nullptr;
  int PendingTabAlignment = 0;
  int PendingTabLeader = 0;
  TDocument* Template = nullptr;  // of a text or Write file
  // Caret and scroll values a reader found in the file.
  int CaretParagraph = 0;
  int CaretChar = 0;
  int ScrollLeft = 0;
  int ScrollTop = 0;

  // Message 440 with Reason and the file name (file loads only).
  void ReportBadFile(const std::string& reason) const;
  // Refills the buffer when needed; raises the silent abort when a read failed and was cancelled.
  void Refill();
};

// A reader: fills the document from the buffer; false after it reported what was wrong. An
// exception it raises is reported by loading with message 440 (the silent abort without a message).
using TDocReader = bool (*)(TDocLoadContext& context);
// Installs the reader of a format (RTF, Word, Write, encrypted); text formats have ReadText. A
// format without a reader is refused with message 440.
void RegisterDocReader(int format, TDocReader reader);
TDocReader FindDocReader(int format);

// The RTF reader over the loading context, from buffer position StartPosition (42 after the
// encrypted format's header). A damage report (message 440 with the reason) is shown, or its
// reason handed to Damage when that is given.
bool ReadRtfDocument(TDocLoadContext& context, int startPosition, std::string* damage);
// A document that holds nothing: one paragraph without text (what a damaged file may give).
bool HoldsNothing(const TDocument& doc);

// Reads one document into an empty TDocument. True when it was read; on failure the document is
// left for the caller to discard and Options.Format is -1 when the user refused the format.
bool LoadDocument(TDocument& doc, TDocOpeningOptions& options, const TDocLoadServices& services);
bool LoadDocument(TDocument& doc, TDocOpeningOptions& options);

// The readers' end rule of a document read whole: with at least two paragraphs, an empty last
// paragraph (the one the final paragraph mark opened) is removed; with fewer, CharCount, while 0,
// becomes the plain length of the paragraph, when it ends with its paragraph end, without that end.
void DropTrailingEmptyParagraph(TDocLoadContext& context);
