/*
 * Computes document-window rectangles for cascading and tiling without touching widgets. Cascade
 * positions chain through NextCascadePosition, each built from the one before; tiling splits the
 * work area into lines and columns, and Share hands the leftover pixels of each division to the
 * last window.
 */
#include "shell/main_window/window_arrangement.h"

#include <algorithm>

#include "editor/input/document_form_layout.h"

namespace {

std::vector<TPoint> CascadePositions(int count, TPoint workArea, int32_t step) {
  std::vector<TPoint> positions;
  TPoint p;
  for (int i = 0; i < count; ++i) {
    // The first call starts the chain at the corner; later calls continue from the previous
    // position.
    p = NextCascadePosition(i == 0, p, step, workArea);
    positions.push_back(p);
  }
  return positions;
}

// Count windows in Lines lines across Length pixels, the rest of the division going to the last.
int32_t Share(int32_t length, int lines, int index) {
  // 1000 pixels over 3 windows gives 333, 333 and 334.
  const int32_t each = length / lines;
  return index == lines - 1 ? length - each * (lines - 1) : each;
}

std::vector<TRect> Tile(int count, int32_t along, int32_t across, bool stacked) {
  // Lines of windows along the stacking direction, as many as fit at the smallest window size.
  const int fit = std::max(1, int(along / docform::MinWindowSize));
  const int lines = std::min(count, fit);
  // Five windows with room for two lines give 2 lines and 3 columns, the last column holding one
  // window over the whole length.
  const int columns = (count + lines - 1) / lines;
  std::vector<TRect> rects;
  for (int i = 0; i < count; ++i) {
    const int line = i % lines, column = i / lines;
    // The last column may hold fewer windows; they share its length among themselves.
    const int inColumn = column == columns - 1 ? count - column * lines : lines;
    const int32_t a0 = (along / inColumn) * line;
    const int32_t a = Share(along, inColumn, line);
    const int32_t c0 = (across / columns) * column;
    const int32_t c = Share(across, columns, column);
    // Stacked means the lines run down the work area, so along is the vertical coordinate.
    rects.push_back(stacked ? TRect{c0, a0, c0 + c, a0 + a} : TRect{a0, c0, a0 + a, c0 + c});
  }
  return rects;
}

}  // namespace

std::vector<TRect> ArrangeWindowRects(TArrangeKind kind, int count, TPoint workArea, int32_t step) {
  // No windows, or a negative count, gives no rectangles.
  if (count <= 0) return {};
  switch (kind) {
    case TArrangeKind::Cascade: {
      const std::vector<TPoint> positions = CascadePositions(count, workArea, step);
      TPoint furthest;
      for (const TPoint& p : positions) furthest = {std::max(furthest.X, p.X), std::max(furthest.Y, p.Y)};
      // Every window gets one size, the work area less the furthest position, the 5-pixel offset
      // and a margin; never below the smallest window size, even if it then reaches past the work
      // area.
      const int32_t width = std::max(docform::MinWindowSize, workArea.X - furthest.X - 15);
      const int32_t height = std::max(docform::MinWindowSize, workArea.Y - furthest.Y - 15);
      std::vector<TRect> rects;
      for (const TPoint& p : positions) rects.push_back({p.X + 5, p.Y + 5, p.X + 5 + width, p.Y + 5 + height});
      return rects;
    }
    case TArrangeKind::TileHorizontally: return Tile(count, workArea.Y, workArea.X, true);
    case TArrangeKind::TileVertically: return Tile(count, workArea.X, workArea.Y, false);
  }
  return {};
}

// Recomputes the whole chain; a count of zero gives the corner.
TPoint LastCascadePosition(int count, TPoint workArea, int32_t step) {
  const std::vector<TPoint> positions = CascadePositions(count, workArea, step);
  return positions.empty() ? TPoint{} : positions.back();
}
