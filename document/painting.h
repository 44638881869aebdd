// Painting of lines and pages: text runs with the layout's advances, highlights, bullets,
// formatting marks, tab leaders, bar tabs, selection, margin guides and page numbers. Screen lines
// go through the shared service bitmap; printing and format samples draw straight on the target.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "platform/canvas.h"
#include "foundation/options.h"

class TDocument;
class TParLine;

// The view options the painters read.
struct TPaintOptions {
  bool MarginGuides = true;
  uint8_t MarkStyle = 1;    // paragraph-property marks: 0 a square, 1 glyphs
  uint8_t PictDrawing = 0;  // 0 normal, 1 deferred, 2 placeholders
  TPageNumDefaults PageNum;
  bool DiscreteVerticalScroll = false;
};

// A picture or object asked to paint itself. Rect is on the canvas given; WindowRect is where it
// shows in the window (for a deferred request, painted later by the object manager's timer).
struct TObjectPaintRequest {
  int32_t ObjectId = 0;
  TRect Rect;
  TRect WindowRect;
  bool Printing = false;
  bool Selected = false;     // it is the selected object
  bool InSelection = false;  // it lies in the text selection
  bool Deferred = false;     // queue it rather than paint it now
  // Where it is: page, paragraph and line indices (a queued repaint is dropped with its line).
  int32_t Page = 0, Paragraph = 0, Line = 0;
};

// What painting needs from the program around it; the shell fills it in, tests replace fields.
struct TPaintEnvironment {
  // The options of the view; without one, the options holder's (or the defaults).
  // Left empty by the program: the options holder's are the view's.
  std::function<TPaintOptions()> Options;
  // The object manager paints (or queues) a picture or object; without it objects stay blank.
  std::function<void(TDocument&, ICanvas&, const TObjectPaintRequest&)> PaintObject;
  // Queued deferred object repaints are dropped (a whole repaint follows).
  std::function<void(TDocument&)> DropQueuedObjectPaints;
  // The palette and view flags of a document are selected; none: the active document's again.
  // Left empty by the program: every paint selects its document's palette itself
  // (TDocumentPaletteScope), and the view flags keep no state in the window to select.
  std::function<void(TDocument*)> SelectDocumentView;
  // The ruler redraws its guide line after a horizontal scroll or a repaint.
  // Left empty by the program: the guide line is a widget of its own over the text area, which neither a
  // repaint nor a scroll of the view paints over.
  std::function<void(TDocument&)> RedrawRulerGuide;
  // The status bar's text is kept while the document paginates (true) and given back (false):
  // pagination shows its progress there (TPaginationHooks::ShowProgress) and leaves it.
  std::function<void(bool save)> KeepStatusBar;
};
TPaintEnvironment& PaintEnvironment();
TPaintOptions CurrentPaintOptions();

// The colour manager's palette for Doc: the preview palette while Doc is in print preview (black
// text on the paper's white, whatever the screen's scheme), the screen's otherwise.
void SelectDocumentPalette(const TDocument& doc);
// Doc's palette while it paints; the palette in use before comes back at the scope's end.
class TDocumentPaletteScope {
 public:
  explicit TDocumentPaletteScope(const TDocument& doc);
  ~TDocumentPaletteScope();
  TDocumentPaletteScope(const TDocumentPaletteScope&) = delete;
  TDocumentPaletteScope& operator=(const TDocumentPaletteScope&) = delete;

 private:
  bool WasPreview_;
};

// What a rectangular block inverts on one line: the characters [From, To) when the block covers
// whole characters, otherwise the pixels [From, To) from the page's left edge; empty when the block
// misses the line. LineTop and PageLeft are the line's top and its page's left edge in view
// coordinates, Height its paint height.
struct TBlockLineSpan {
  int32_t From = 0, To = 0;
  bool IsEmpty() const { return To <= From; }
  bool operator==(const TBlockLineSpan& o) const { return (IsEmpty() && o.IsEmpty()) || (From == o.From && To == o.To); }
};
TBlockLineSpan BlockSpanOnLine(const TParLine& line, const TRect& block, bool wholeChars, int32_t lineTop,
                               int32_t pageLeft, int32_t height);

// Page numbers in the five styles: decimal, lower and upper Roman, lower and upper letters.
std::string FormatPageNumber(int32_t number, int32_t format);

// The canvas holding the three 12 x 10 paragraph-property glyphs (keep with next, keep intact,
// page break before) one below the other, inverted once; made on first use from the screen
// device's bitmaps. Null without a screen device.
ICanvas* GetParFormatAttrsDC();
void FreeParFormatAttrsDC();

// The boxes of our own marks, in pixels at every zoom.
inline constexpr int32_t LineBreakMarkWidth = 11, LineBreakMarkHeight = 7;
inline constexpr int32_t TabMarkWidth = 10, TabMarkHeight = 5;
