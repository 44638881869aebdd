// What lies under a point of the document window: the page and its zone, the caret position and
// the character there, the selection, an internet address, a picture and its resize handles, and
// the Click & Type plan for a double click into empty space. Engine only: the view and its pages.
#pragma once
#include <cstdint>

#include "platform/canvas.h"
#include "document/click_type_plan.h"
#include "document/text_position.h"

class TDocObject;
class TDocumentView;

enum THitZone : uint8_t {
  hzText = 0,
  hzAboveText = 1,     // in the top margin band
  hzSelectionBar = 2,  // left of the line
  hzRightOfLine = 3,
  hzBelowText = 4,  // in the band below the page's text
  hzNoPage = 5,     // between or outside pages: nothing else is valid
};

// The cursors a Click & Type plan announces.
enum : uint8_t {
  crClickTypeL = 27,
  crClickTypeFL = 28,
  crClickTypeC = 29,
  crClickTypeR = 30,
};

// CharPos.Pos when the character for word selection is a space.
inline constexpr int32_t HitOnSpace = INT32_MIN;

struct THitTestInfo {
  THitZone Zone = hzNoPage;
  TTextPosition Pos;      // the nearest caret position (Page, Line, LineHint and X filled)
  TTextPosition CharPos;  // the character for word selection
  TTextPosition HitChar;  // the character whose cell holds the point
  bool InSelection = false;
  bool OnUrl = false;
  TTextSpan Url;
  bool OnObject = false;
  TDocObject* ObjectRef = nullptr;
  TRect ObjectRect;    // view coordinates
  uint8_t Handle = 0;  // 0 none, 1-8 the resize handle under the point
  TClickTypePlan Plan;
};

struct THitTestSettings {
  bool ClickType = true;  // the option Click&Type
};
// The settings the options hold now (Click & Type on without an options holder).
THitTestSettings CurrentHitTestSettings();

// Hit test of window point (X, Y). Pages below the last one made are made as the point needs them.
THitTestInfo HitTest(TDocumentView& view, int32_t x, int32_t y, const THitTestSettings& settings);
inline THitTestInfo HitTest(TDocumentView& view, int32_t x, int32_t y) {
  return HitTest(view, x, y, CurrentHitTestSettings());
}

// Which of the eight resize handles of an object's rectangle holds point P (both in the same
// coordinates); 0 none. Overlapping boxes go to the handle whose centre is nearest.
uint8_t HandleAtPoint(const TRect& object, TPoint p);
