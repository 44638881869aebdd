// The arithmetic of the document window, kept apart from the widgets so that it is checked
// without a display: where the controls and the text area go, the first size and the cascade of
// a new window, the page the vertical thumb points at and the page hint's text.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "platform/canvas.h"
#include "foundation/options.h"

class TDocument;

namespace docform {
constexpr int32_t BarThickness = 16;
constexpr int32_t RulerHeight = 24;
constexpr int32_t CornerBoxWidth = 17;
constexpr int32_t CornerBoxHeight = 20;
constexpr int32_t MinWindowSize = 100;
constexpr int32_t CascadeRestartMargin = 200;
constexpr int32_t HintWidth = 200;
constexpr int32_t HintHeadingChars = 200;
constexpr int32_t NoPage = int32_t(0x80000000u);
}  // namespace docform

// Window state bits of TDocumentForm::Flags.
enum : uint32_t {
  dffOpenAsPreview = 0x1,
  dffTextDrag = 0x2,
  dffDragCopies = 0x4,
  dffDragFromOutside = 0x8,
  dffStartDragFired = 0x10,
  dffCaretShown = 0x20,
  dffCaretWanted = 0x40,
  dffDragSelecting = 0x80,
  dffRectSelecting = 0x100,
  dffAutoScrollTimer = 0x400,
  dffDropCaretDrawn = 0x800,
  dffMayBecomeDrag = 0x1000,
  dffPictureResize = 0x2000,
  dffSettingScrollBars = 0x4000,
  dffPageHintShown = 0x8000,
  dffHandDrag = 0x10000,
  dffKeyExtending = 0x200,
  dffCapsLockPressed = 0x40000,
  dffNumLockPressed = 0x80000,
};

// Where the controls around the page view stand in the client rectangle, and which are shown.
struct TFormControlsLayout {
  bool RulerShown = false, HorBarShown = false, VerBarShown = false, PageButtonsShown = false, CornerShown = false;
  TRect Ruler, HorBar, VerBar, PagePanel, PageUpButton, PageDownButton, CornerBox;
  TRect TextArea;
};

// ArrangeControls and CalcTextArea: by the view flags (ScrollBars bit 0 horizontal, bit 1
// vertical), Hide All (nothing shown), whether a ruler exists to show, and the Open-As preview
// window, whose text area is the whole client.
TFormControlsLayout ArrangeFormControls(const TRect& client, const TViewFlags& flags, bool hideAll, bool hasRuler,
                                        bool preview);

// What the first size of a document window depends on.
struct TChildSizeMetrics {
  bool MainMaximized = false;
  int32_t MaximizedWidth = 0, MaximizedHeight = 0;  // of a maximised window on this screen
  int32_t FrameWidth = 0, FrameHeight = 0, CaptionHeight = 0, MenuHeight = 0;
  int32_t MainClientWidth = 0, MainClientHeight = 0;
  bool HideAll = false;
  int32_t ToolbarsHeight = 0;
  bool DocBarShown = false;
  uint8_t DocBarAlign = 2;  // 1 top, 2 bottom, 3 left, 4 right
  int32_t ScreenDpi = 96;
  bool StatusBarShown = false;
  int32_t StatusBarHeight = 0;
  bool FullScreen = false;
};
TPoint InitialChildSize(const TChildSizeMetrics& m);

// The cascade: the first window at 0,0, each further one a step down and right of the last one,
// back to 0,0 once the position plus 200 pixels reaches the available width or height.
TPoint NextCascadePosition(bool onlyChild, TPoint last, int32_t step, TPoint available);
// The window's normal rectangle (left, top, right, bottom) at Position within Size.
TRect NormalPositionRect(TPoint position, TPoint size);
// A size the window may take: at least 100 x 100, unless the move has no size.
TPoint ClampWindowSize(TPoint size);

// Whether a vertical thumb at Position (of a bar whose maximum is Maximum) asks for more pages.
bool NeedsMorePages(int32_t position, int32_t maximum);

// The page whose vertical centre is nearest to Target: pages walked from 0 in steps of a view
// row, stopping once the distance grows; clamped to the last page. -1 without pages.
int32_t NearestPageToY(int32_t pageCount, int32_t pagesPerRow, int32_t target,
                       const std::function<int32_t(int32_t index)>& pageCentreY);

// The page hint's text (Windows-1252): "Page n", and, when a heading is on the page or before it,
// a line with the heading's first 200 characters ("..." after a longer one). A heading that cannot
// be written leaves the page line alone.
std::string PageHintText(const TDocument& doc, int32_t pageIndex);
