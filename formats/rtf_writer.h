// Writing a document, or a range of it, as RTF through the program-wide output buffer, and what
// every writer shares: the range, the saving options and the writers' environment. Choosing the
// writer and storing the bytes in memory or in a file is the saving code's (formats/document_save.h).
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "foundation/message_numbers.h"
#include "formats/codings.h"

class TDocument;
class TFlexibleString;

// A place in the text: paragraph and character index (the paragraph end is a paragraph's last
// character). Positions compare by (Par, Pos).
struct TSavePosition {
  int32_t Par = 0;
  int32_t Pos = 0;
};
// The characters from StartPos up to, not including, EndPos.
struct TSaveRange {
  TSavePosition StartPos;
  TSavePosition EndPos;
};
// From the first character to the last paragraph's end, that end itself left out (as a selection
// of everything gives it).
TSaveRange WholeDocumentRange(const TDocument& doc);

enum : int32_t {
  dsoKeepModified = 1,   // a copy: the document's name, modified state and history stay as they are
  dsoFlattenBreaks = 2,  // text: breaks, tabs and objects become blanks; dashes and hyphens '-'
};

struct TDocSavingOptions {
  bool ToMemory = false;  // append to Target instead of writing the document's file
  TSaveRange Range;
  int32_t Format = dfRTF;
  TFlexibleString* Target = nullptr;  // not owned
  std::string OriginalFileName;       // shown and stored by safe copies and copies
  int32_t Flags = 0;
  // In memory, the bytes of a file of their own (a copy, a safe copy, a range saved as a file, the
  // text a new document is made from): a file's rules hold, the final paragraph end in RTF and
  // no line end after a text's last line.
  bool AsFile = false;
};

// What writing needs from the parts around it (see foundation/services.h).
struct TWriterEnvironment {
  // A write error (message 250 with the file name and the reason the system gave): true asks for
  // another try, false cancels.
  std::function<bool(int message, const std::string& fileName, const std::string& reason)> AskRetry =
      [](int, const std::string&, const std::string&) { return false; };
  // After a successful save that is no copy, once the writer has marked the saved state in the
  // undo history (and cleared the history unless UndoAfterSave is on): adds the name to the recent
  // documents, refreshes the interface.
  std::function<void(TDocument& doc, bool undoAfterSave)> AfterSave = [](TDocument&, bool) {};
  // The encrypted format's pieces: the 42-byte header under the document's password, in-place
  // encryption of the bytes after it, and the 16-byte check value. Without them the encrypted
  // format is refused, so that no password-protected document is ever written in the clear.
  // EndEncryption (may stay empty) is told when the write is over, whether it failed or not.
  std::function<std::string(const TDocument& doc)> WriteEncryptedHeader;
  std::function<void(uint8_t* bytes, int64_t count)> EncryptBuffer;
  std::function<std::array<uint8_t, 16>()> ComputeDigest;
  std::function<void()> EndEncryption;
  // The progress of a write to a file: its text (message 490, 700 while autosaving) and the
  // number of paragraphs to write, the paragraphs written so far, the end (Completed: it
  // succeeded).
  std::function<void(const std::string& text, int64_t paragraphs)> ProgressStart;
  std::function<void(int64_t paragraphsWritten)> ProgressStep;
  std::function<void(bool completed)> ProgressEnd;
};
TWriterEnvironment& WriterEnvironment();

// Size of the header of the encrypted format, which is written unencrypted.
inline constexpr int EncryptedHeaderSize = 42;
inline constexpr int MessageWriteError = msgErrorWritingFile;

class TWriteOutput;
// The range inside the document, its ends in order.
TSaveRange ClampSaveRange(const TDocument& doc, const TSaveRange& range);
// Writes Range as RTF (the encrypted format's included) into Out, without flushing it; the
// saving code (WriteDocument in formats/document_save.h) chooses the writer and stores the bytes.
// FromPreview: the document was in print preview when the write began, which the file records.
void WriteRtf(TWriteOutput& out, TDocument& doc, const TDocSavingOptions& options, const TSaveRange& range,
              bool fromPreview);
