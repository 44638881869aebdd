// The arithmetic of mouse input, kept apart from the window so that it is checked without one:
// the wheel's accumulated rotation, the auto-scroll step, the picture-resize box and its scales,
// and the cursor numbers of the document window.
#pragma once
#include <cstdint>

#include "platform/canvas.h"
#include "platform/pointer_input.h"
#include "document/text_position.h"
#include "editor/editor_host.h"

class TDocObject;

enum TDragUnit : uint8_t { duChar = 0, duSentence = 1, duLine = 2, duParagraph = 3, duWord = 4 };

// Cursor numbers of the cursor manager, and the platform's arrow and sizing cursors.
enum : int32_t {
  crNormalCaret = 1,
  crSelectLine = 5,
  crDragText = 6,
  crDuplicateText = 7,
  crSelectObject = 8,
  crFormatByTemplateNormalCaret = 9,
  crFormatByTemplateNormalArrow = 13,
  crFormatByTemplateSelectLine = 14,
  crHand = 15,
  crFist = 16,
  crMagnifyingGlass = 17,
  crFinger = 18,
  crHighlightNormalCaret = 19,
  crHighlightNormalArrow = 21,
  crHighlightSelectLine = 22,
  crFontColorNormalCaret = 23,
  crFontColorNormalArrow = 25,
  crFontColorSelectLine = 26,
  crFormatPicker = 31,
  crArrow = -2,
  crSizeNWSE = -8,
  crSizeNS = -7,
  crSizeNESW = -6,
  crSizeWE = -9,
};
// The sizing cursor of resize handle 1..8.
int32_t HandleCursor(uint8_t handle);

// Wheel rotation in units of 1/8 degree (120 a notch). Smooth-scrolling devices send a fraction
// of a notch per message; the rest is kept for the next one, and a turn the other way starts over.
class TWheelAccumulator {
 public:
  // The whole notches that Delta completes (negative backwards).
  int32_t Add(int32_t delta);
  void Reset() { Rest_ = 0; }
  int32_t Rest() const { return Rest_; }

 private:
  int32_t Rest_ = 0;
};

// How far one auto-scroll tick moves for a point Overshoot pixels beyond the text area.
int32_t AutoScrollStep(int32_t overshoot);

// A picture being resized by one of its eight handles (1-3 the top row, 4 and 5 the sides, 6-8
// the bottom row). Rectangles are in view coordinates; sizes in pixels.
struct TPictureResize {
  TDocObject* Object = nullptr;
  TTextPosition At;  // the object's character
  uint8_t Handle = 0;
  TRect Start, Current;
  int32_t MinWidth = 1, MaxWidth = 1, MinHeight = 1, MaxHeight = 1;
  int32_t GrabX = 0, GrabY = 0;
  bool RubberBandShown = false;
  // The object's size without scaling (twips) and its scales now (percent).
  int32_t BaseWidth = 0, BaseHeight = 0;
  int32_t ScaleX = 100, ScaleY = 100;
};

// The grab offsets and limits of a resize that starts on Handle of the object's rectangle R at
// point P (view coordinates). The limits are 5 % to 1000 % of the base size in pixels, at least 1.
void StartPictureResize(TPictureResize& r, const TRect& rect, uint8_t handle, TPoint p, int32_t minWidth,
                        int32_t maxWidth, int32_t minHeight, int32_t maxHeight);
// The box for the point P (view coordinates, grab offsets not yet added): edge handles move one
// edge, corner handles two, keeping the picture's proportions; every size stays within the limits.
TRect ResizedBox(const TPictureResize& r, TPoint p);
// A scale in percent for Size of Base (both twips), 5..1000; 100 when the base is empty.
int32_t ResizeScale(int32_t size, int32_t base);
