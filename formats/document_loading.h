// The pieces of loading a document that do not need the document itself: the options record,
// random access to an open file for the Word probe, the probe over the load buffer and the block
// hook that converts a text file's coding to ANSI. The document's Load joins them with a reader.
#pragma once
#include <cstdint>
#include <string>

#include "formats/format_detection.h"
#include "formats/load_buffer.h"

class TCodingManager;

// The parameter record of loading a document; the fields after DataSize are reported back.
struct TDocOpeningOptions {
  bool FromMemory = false;
  // In: the format to read, or the coding manager's DocFormatAutodetect; out: the format used,
  // -1 when the user refused.
  int Format = 0;
  std::string FileName;
  const void* Data = nullptr;
  int64_t DataSize = 0;
  int ParagraphCount = 0;
  int CharCount = 0;
  bool OpenInPreview = false;
  bool PasswordFailed = false;
  // Out: the caret and scroll position to show (from the file when the caret option is on, else 0).
  // The document has no caret of its own yet, so the caller places it.
  int CaretParagraph = 0;
  int CaretChar = 0;
  int ScrollLeft = 0;
  int ScrollTop = 0;
};

// Random access to an open file descriptor (not owned), by pread, so the read position of the
// load buffer is left alone.
TReadAt MakeFileReadAt(int fd);

// The signature probe over the first fill of the buffer. For a memory load the data size is the
// block's size and random access reads the block.
TFormatProbe MakeFormatProbe(const TLoadBuffer& buffer, TReadAt fileReadAt);

// For a text format above ANSI text: converts each new block from that coding to ANSI; an empty
// hook for every other format. The manager must outlive the load.
TLoadBuffer::BlockHook MakeCodingHook(const TCodingManager& codings, int format);
