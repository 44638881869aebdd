// Where Window > Cascade and the two tile commands put the document windows, as rectangles in the
// work area's coordinates, kept apart from the widgets so that the rules are checked alone.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/canvas.h"

enum class TArrangeKind : uint8_t { Cascade, TileHorizontally, TileVertically };

// The windows in the order they are laid out (the bottom one first: the cascade puts the top one
// last, at the front). Step is a title bar plus a frame. The cascade starts at the corner, moves
// every further window one step right and down, and starts again at the corner once a position
// plus 200 pixels would reach the work area's width or height; every window has one size, the
// work area less the furthest position and the 5-pixel margins a new window has. Tiling
// horizontally stacks the windows one above the other across the whole width, vertically puts
// them side by side over the whole height; when they would be thinner than a window may be, they
// go into more columns (or rows).
std::vector<TRect> ArrangeWindowRects(TArrangeKind kind, int count, TPoint workArea, int32_t step);

// The cascade position of the last window, where the next new window continues.
TPoint LastCascadePosition(int count, TPoint workArea, int32_t step);
