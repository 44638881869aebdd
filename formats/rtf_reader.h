// The RTF reader: one pass over the load buffer that applies every control word as it meets it
// and writes paragraphs, format tags, styles, tab tables and settings into a document. Used for
// RTF files, the encrypted format's body, RTF in memory (clipboard, templates, the format
// palette) and the program's own safe copies. Hostile input ends cleanly with the reason.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

class TCodingManager;
class TDocument;
class TLoadBuffer;
struct TDocOpeningOptions;

// What a file says about itself beyond the text, for the loader to use after reading.
struct TRtfDocumentInfo {
  // Caret and scroll position the program stored in its own files.
  int32_t CaretParagraph = 0;
  int32_t CaretChar = 0;
  int32_t ScrollLeft = 0;
  int32_t ScrollTop = 0;
  std::string Title, Subject, Author, Operator, Keywords, Company, Comments;
  bool HasCreationTime = false;
  int64_t CreationTime = 0;  // seconds since 1970, local time as written
  int32_t DefaultLanguageCoding = 0;
  // A safe copy's original document (only read when the source is a safe copy).
  bool HasOriginalFileName = false;
  std::string OriginalFileName;
  int32_t OriginalFormat = -1;
};

// Where the RTF comes from and how to treat it.
struct TRtfSource {
  // Attached to a file or a memory block and, for a file, filled once (FirstFill or Restart).
  TLoadBuffer* Buffer = nullptr;
  // Buffer position of the first byte: 0, or 42 after the encrypted format's header.
  int StartPosition = 0;
  // Honour the safe-copy words (original name and format). Only for safe copies the program
  // restores from its own private folder: elsewhere a file could rename the document.
  bool SafeCopy = false;
  // The format names the safe-copy format word is matched against; may be null.
  const TCodingManager* Codings = nullptr;
  // The system's ANSI code page, used for Unicode characters until the file names its own.
  int AnsiCodePage = 1252;
  // Filled while reading.
  TRtfDocumentInfo Info;
  // What was wrong with damaged input, without the message around it.
  std::string Reason;
};

// Reads the RTF at the buffer's position into Doc (appending to its last paragraph) and fills
// Options.CharCount and OpenInPreview. The document is valid whatever the input.
// - True with an empty Error: read as it is.
// - True with an Error: damaged input (truncated, nested too deeply, binary data past the end);
//   what could be read is in the document, dsDataLost is set, and Error is to be shown.
// - False: the read ended early (a failed picture or object in memory data, a read the user
//   cancelled, which leaves Error empty, or out of memory).
// Error is the text of message 440 with the reason and Options.FileName for a file, the reason
// alone for memory data (which is never reported with a message box).
bool ReadRtf(TDocument& doc, TRtfSource& source, TDocOpeningOptions& options, std::string& error);

// The same over a block of memory (clipboard, templates, tests).
bool ReadRtfFromMemory(TDocument& doc, std::string_view data, std::string* error = nullptr);

// The type of ReadRtf, for the loader's table of readers.
using TReadRtfFunc = bool (*)(TDocument&, TRtfSource&, TDocOpeningOptions&, std::string&);

// Deepest group nesting read; deeper groups are skipped whole.
inline constexpr int RtfMaxGroupDepth = 1000;
