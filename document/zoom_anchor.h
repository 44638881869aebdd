// The point a zoom keeps where it is on the screen (the magnifying glass's click, the centre of the
// text area for the zoom keys).
#pragma once
#include <cstdint>

#include "platform/canvas.h"

struct TZoomAnchor {
  TPoint Client;      // in the window, as the text area's widget counts
  int32_t Page = -1;  // the page under it; -1: it lies on no page
  TPoint OnPage;      // its place on that page, in pixels of the zoom it was taken at
};
