// The selection's companions: the statistics record, the character classes of address scanning
// and counting, and what the selection code needs from the program around the document.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/message_numbers.h"
#include "document/formats.h"
#include "document/text_position.h"

class TDocument;

struct TDocStatistics {
  int32_t PageCount = 0;
  int32_t WordCount = 0;
  int32_t SentenceCount = 0;
  int32_t CharsWithoutSpaces = 0;
  int32_t CharsWithSpaces = 0;
  int32_t ParagraphCount = 0;
  int32_t LineCount = 0;
  int32_t PictureCount = 0;
  int32_t FileSize = 0;  // bytes
  int32_t Format = 0;    // document format code
  uint8_t WordVersion = 0;  // 0 "6.0/95", 1 "97/2000"
};

// Who is tracking the mouse in a document's window or ruler.
enum TMouseTracking : uint32_t {
  mtrNone = 0,
  mtrDragText = 1,
  mtrDragSelect = 2,
  mtrBlockSelect = 4,
  mtrResizePicture = 8,
  mtrPan = 16,
  mtrRuler = 32,
};

struct TSelectionEnvironment {
  // The TMouseTracking bits of the document's window and ruler; none: nothing tracks.
  std::function<uint32_t(const TDocument&)> MouseTracking;
  // The main window's interface refresh, and its flag that makes it send the mouse position again.
  std::function<void()> InvalidateUI;
  std::function<void()> ResendMouseMove;
  // Typed text's language and font charset for the keyboard's language; none: kept as they are.
  std::function<void(const TDocument&, TCharFormatAttrs&)> SetInsertionLanguage;
  // The span written as ANSI text by the document writer; none: the plain characters, with
  // breaks as CR LF and tabs as TAB.
  // Left empty by the program: its readers (the find window's word at the caret, the address of a
  // Ctrl+click) take the span's bytes in the code page of its font, which the writer's ANSI text
  // would have turned into '?' for every other page.
  std::function<std::string(const TDocument&, const TTextSpan&)> SpanText;
  // The size of the document's file, which the statistics count beside the text.
  std::function<int32_t(const TDocument&)> FileSize;
};
TSelectionEnvironment& SelectionEnvironment();

// Characters of addresses, the punctuation that may not end one, and the characters counted as
// text by the statistics.
namespace selchars {
using TCharTable = std::array<uint8_t, 256>;
extern const TCharTable UrlChars;
extern const TCharTable UrlPunctChars;
extern const TCharTable CountedTextChars;
}  // namespace selchars

// The address to hand to the desktop for a text FindUrlAt found: http, https, ftp and mailto
// addresses as they are, "www." and "ftp." hosts and bare host names with a scheme put in front,
// "name@host" as mailto. Empty for anything else (local paths, option-like texts, other schemes).
std::string UrlToOpen(std::string_view found);

// The statistics box (the Statistics command shows it) is message MsgStatistics with these ten
// arguments (the counts grouped by spaces, the file size, the format's name); FormatStatistics is
// its text.
inline constexpr int32_t MsgStatistics = msgPageCount;
std::vector<std::string> StatisticsArgs(const TDocStatistics& stats, const std::string& formatName);
std::string FormatStatistics(const TDocStatistics& stats, const std::string& formatName);
