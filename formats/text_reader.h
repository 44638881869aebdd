// Line splitting of plain text into paragraphs, fed block by block from the load buffer.
// CR LF and LF CR end one paragraph; CR alone and LF alone end one; CR CR and LF LF end two,
// so blank lines survive in files from every system.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "document/formats.h"

class TDocument;
class TLoadBuffer;
class TParagraph;
struct TDocLoadContext;

class TTextLineSplitter {
 public:
  // Called with the bytes of each finished paragraph (without its line end).
  using ParagraphHandler = std::function<void(std::string_view paragraph)>;
  explicit TTextLineSplitter(ParagraphHandler onParagraph) : onParagraph_(std::move(onParagraph)) {}

  // Takes the next bytes; a line end split between two blocks counts once.
  void Feed(const char* p, size_t count);
  // The bytes after the last line end: the open last paragraph, left without a paragraph end.
  const std::string& OpenParagraph() const { return current_; }
  size_t ParagraphEnds() const { return ends_; }

 private:
  ParagraphHandler onParagraph_;
  std::string current_;
  char pendingPartner_ = 0;  // the other line-end byte that may still follow the last one
  size_t ends_ = 0;
};

// Every paragraph of a text; the last element is the open last paragraph (empty when the text
// ends with a line end, or is empty).
std::vector<std::string> SplitTextIntoParagraphs(std::string_view text);

// Reads the rest of a load buffer through a splitter, refilling as it goes; false when a read
// failed and the user cancelled. This is the loop of the plain-text reader, which the document
// gives its paragraph handler.
bool ReadTextFromBuffer(TLoadBuffer& buffer, TTextLineSplitter& splitter);

// UTF-16 to UTF-8 block by block: a byte or a surrogate pair cut by a block's end waits for the
// next block; an unpaired surrogate becomes U+FFFD.
class TUtf16Decoder {
 public:
  explicit TUtf16Decoder(bool bigEndian) : bigEndian_(bigEndian) {}
  void Feed(const uint8_t* p, size_t count, std::string& utf8);
  // The end of the text: what still waits is an incomplete character.
  void Finish(std::string& utf8);

 private:
  void Put(char32_t c, std::string& utf8);
  bool bigEndian_;
  int pendingByte_ = -1;
  char16_t high_ = 0;
};

// The format every paragraph of a text file starts with: the character slots that differ from the
// default character format as attribute tags, and a paragraph format.
struct TTextStartFormat {
  std::string Tags;
  TParFormatAttrs ParFormat = DefaultParFormat;
};

// Without a template the defaults. With one, the character format at its start (its font in the
// system's character set, its default language coding as the language when it has one) and its
// first paragraph's format; the document then takes the template's default language coding.
TTextStartFormat MakeTextStartFormat(const TDocument* templ, TDocument& doc);

// Appends plain bytes to a paragraph's encoded and plain text: control codes of the special-
// character table become their tags, other codes below 32 are dropped. Returns the characters added.
int AppendPlainText(std::string& text, std::string& plain, std::string_view bytes);

// The plain-text reader: the rest of the load buffer into paragraphs, each with the start format;
// the last paragraph is left without its paragraph end for loading to complete. The bytes are in
// the coding of the load's format; an ANSI text file may be UTF-8 or UTF-16 (detected here). Letters
// keep their page: a coding's text is kept in the page its tables translate to, under the start
// font in that page's charset, and a character another page holds goes into a variant of the
// font. The document keeps the encoding and the first line end for saving it back.
bool ReadText(TDocLoadContext& context);
