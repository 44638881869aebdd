// The Windows Write reader: text, paragraphs, tabs, page breaks, fonts, character and paragraph
// formats and metafile pictures of a Write 3.0/3.1 file, read through the document builder. The
// file is hostile input: every page number, offset, count and length is checked against the
// file, and a damaged file gives what could be read together with what was wrong.
// Word for MS-DOS files, which carry the same identifier and layout, are read the same way.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

class TDocument;
struct TDocLoadContext;
struct TDocOpeningOptions;

// The file's pages are 128 bytes long.
inline constexpr int WritePageSize = 128;

// How a read of Write data went.
enum class TWriteReadResult {
  Read,     // read as it is
  Damaged,  // damaged: what could be read is in the document, Damage says what is wrong
  Refused,  // not a Write document this reader knows (Damage says what it is); nothing read
};

// Called after each paragraph with the file offset reached.
using TWriteProgress = std::function<void(int64_t offset)>;

// Reads the Write file in Data into Doc (continuing its last paragraph) and counts the characters
// into Options.CharCount. Headers and footers are left out; bitmap and OLE pictures are left out
// with dsDataLost. AnsiCodePage is the page the file's text and font names are in; the text of a
// Word for MS-DOS file is in OemCodePage.
TWriteReadResult ReadWriteData(TDocument& doc, const uint8_t* data, size_t size, TDocOpeningOptions& options,
                               std::string& damage, int32_t ansiCodePage = 1252,
                               const TWriteProgress& progress = {}, int32_t oemCodePage = 437);

// The loader's reader for the Write format: the whole file through the context's random access;
// a damaged file is loaded and reported with message 440, a refused one reported and not loaded.
bool ReadWriteDocument(TDocLoadContext& context);
