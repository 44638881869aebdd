// The Word document reader: Word 6.0/95 and Word 97/2000 files out of their compound file, with
// their text, paragraphs, styles, fonts, character and paragraph formats, tab stops, pictures,
// page setup, zoom and summary strings. Read only; every structure of the file is checked against
// the stream it lies in before it is used.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "formats/format_detection.h"

class TDocument;
struct TDocLoadContext;
struct TDocOpeningOptions;

// The outcome of one read.
// - True with an empty Error: read as it is.
// - False with an Error: the file is not opened (not a Word document this reader knows, a Word
//   version it does not read, encrypted, no table stream, or damaged: a structure that runs past
//   its stream). Error names what the file is, what is missing or what went wrong.
struct TWordSource {
  TReadAt ReadAt;
  int64_t FileSize = 0;
  // The system's ANSI code page: UTF-16 text and names go into it (or into a font variant).
  int32_t AnsiCodePage = 1252;
  // The progress of the text: begun over the main text's characters, stepped to the character
  // position after each paragraph mark and picture. Either may stay empty.
  std::function<void(int64_t characters)> ProgressStart;
  std::function<void(int64_t position)> ProgressStep;
};
bool ReadWordFile(TDocument& doc, const TWordSource& source, TDocOpeningOptions& options, std::string& error);

// The loader's reader of dfWord: message 440 for both kinds of Error.
bool ReadWordDocument(TDocLoadContext& context);
