// Page setup: the paper and margins in twips with the values derived from them for layout and view.
// The record is exchanged whole by the page-settings change, so it stays 22 plain 32-bit values.
#pragma once
#include <cstdint>

struct TPageParams {
  int32_t PaperWidth = 12240;  // twips
  int32_t PaperHeight = 15840;
  int32_t Orientation = 0;
  int32_t PrintableHeight = 0;  // layout pixels
  int32_t MarginLeft = 1800;    // twips
  int32_t MarginRight = 1800;
  int32_t MarginTop = 1440;
  int32_t MarginBottom = 1440;
  // Layout pixels.
  int32_t LayoutPaperWidth = 0;
  int32_t LayoutPaperHeight = 0;
  int32_t LayoutMarginLeft = 0;
  int32_t LayoutMarginRight = 0;
  int32_t LayoutMarginTop = 0;
  int32_t LayoutMarginBottom = 0;
  // Zoomed pixels.
  int32_t ZoomedPaperWidth = 0;
  int32_t ZoomedPaperHeight = 0;
  int32_t PagePitch = 0;  // zoomed paper height + 15
  int32_t ZoomedMarginLeft = 0;
  int32_t ZoomedMarginRight = 0;
  int32_t ZoomedMarginTop = 0;
  int32_t ZoomedMarginBottom = 0;
  int32_t TextWidth = 0;  // twips: paper width less both margins

  bool operator==(const TPageParams&) const = default;
};
static_assert(sizeof(TPageParams) == 22 * 4);

// The orientation the page has: its paper's shape; a square paper keeps the orientation it was
// given. The width and height hold the paper as it lies, so a paper wider than high is landscape
// whatever a file's orientation word said.
inline bool IsLandscapePage(const TPageParams& p) {
  return p.PaperWidth != p.PaperHeight ? p.PaperWidth > p.PaperHeight : p.Orientation == 1;
}
