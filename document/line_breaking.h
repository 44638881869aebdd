// Breaking paragraphs into lines with the cached width tables of the font manager.
#pragma once
#include <cstdint>
#include <functional>

class TDocument;
class TParagraph;

// Installs BreakIntoLines into the paragraph model (start-up; pagination does it too).
void InstallLineBreaking();
// Breaks a paragraph into lines: the document's text width less the right indent, its effective
// tab stops, DefaultCharFormat at the start. A paragraph without text gets no lines.
void BreakParagraphIntoLines(TParagraph& paragraph);

// The size of a picture or object tag's object: twips and scale percents. The object manager
// installs it; without it objects measure 0.
struct TLayoutObjectSize {
  int32_t Width = 0, Height = 0, ScaleX = 100, ScaleY = 100;
};
extern std::function<bool(TDocument& doc, int32_t objectId, TLayoutObjectSize& size)> LayoutObjectSizeHook;

// The system's decimal separator, for decimal tab stops.
extern char LayoutDecimalSeparator;

// Characters after which a line may break.
bool IsLineBreakAfterChar(uint8_t plainCode);
