// The Word document reader: Word 6.0/95 and Word 97/2000 files out of their compound file, with
// their text, paragraphs, styles, fonts, character and paragraph formats, tab stops, pictures,
// page setup, zoom and summary strings. Read only; every structure of the file is checked against
// the stream it lies in before it is used.
#pragma once
#include <cstdint>
#include <string>

#include "formats/format_detection.h"

class TDocument;
struct TDocLoadContext;
struct TDocOpeningOptions;

// The outcome of one read.
// - True with an empty Error: read as it is.
// - True with an Error: the file is damaged; what could be read is in the document, dsDataLost is
//   set, and Error says what went wrong.
// - False with an Error: nothing was read (not a Word document this reader knows, encrypted, no
//   table stream). Error names what the file is or what is missing.
struct TWordSource {
  TReadAt ReadAt;
  int64_t FileSize = 0;
  // The system's ANSI code page: UTF-16 text and names go into it (or into a font variant).
  int32_t AnsiCodePage = 1252;
};
bool ReadWordFile(TDocument& doc, const TWordSource& source, TDocOpeningOptions& options, std::string& error);

// The loader's reader of dfWord: message 440 for both kinds of Error.
bool ReadWordDocument(TDocLoadContext& context);

// One read of arbitrary bytes into a new headless document, for the fuzz target and the tests;
// returns the first invariant the document breaks, empty when it is valid.
std::string RunWordReaderOnce(const uint8_t* data, size_t size);
