// Small painting and geometry helpers: rectangle clipping, the dotted and patterned guide lines,
// outlined text, scaling to the screen, and the colour-depth reduction of bitmaps.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/canvas.h"

// R := R intersected with Bounds, horizontally first: when nothing is left horizontally the result
// is false and R's top and bottom stay as they were; otherwise whether R is not empty.
bool ClipRectTo(TRect& r, const TRect& bounds);
// P is R's top-left corner.
bool PointsEqual(TPoint p, const TRect& r);
// N at Dpi for a size given at 96 dots per inch.
int32_t ScaleToScreenDpi(int32_t n, int32_t dpi);
// Where a window of that size goes: centred horizontally, its top at a third of the free height.
TPoint CenteredWindowPos(int32_t width, int32_t height, const TRect& screen);

// Every 5 pixels from Y1 while Y <= Y2: the pixels (X, Y) and (X, Y + 2).
void DrawDottedVLine(ICanvas& canvas, int32_t x, int32_t y1, TColorRef color, int32_t y2);
// Every 5 pixels from X1 while X <= X2: pixels X .. X + 4 coloured Color2, Color, Color2, Color, Color.
void DrawPatternHLine(ICanvas& canvas, int32_t x1, int32_t x2, TColorRef color, TColorRef color2, int32_t y);
void DrawPatternVLine(ICanvas& canvas, int32_t x, int32_t y1, TColorRef color, TColorRef color2, int32_t y2);
// Text in OutlineColor at the eight positions one pixel around (X, Y), then in TextColor at (X, Y).
void DrawOutlinedText(ICanvas& canvas, int32_t x, int32_t y, std::string_view text, std::span<const int32_t> advances,
                      TColorRef outlineColor, TColorRef textColor);

// A bitmap as the picture routines see it: 24-bit values with blue in the low byte, rows top-down,
// and a transparent colour when the bitmap is transparent.
struct TBitmap24 {
  int32_t Width = 0, Height = 0;
  std::vector<uint32_t> Pixels;  // 0x00RRGGBB
  bool Transparent = false;
  uint32_t TransparentColor = 0;
};

// The distinct colours, scanning rows and pixels from the last; stops after a row in which the
// list grew beyond 256. A transparent bitmap adds white when absent.
std::vector<uint32_t> CollectBitmapColors(const TBitmap24& bitmap);

// A device-independent bitmap: the 40-byte header with its colour table, then the pixel rows bottom-up.
struct TDib {
  int32_t Width = 0, Height = 0;
  uint16_t BitsPerPixel = 24;
  std::vector<uint32_t> ColorTable;  // as RGBQUAD values; empty for 24 bits
  std::vector<uint8_t> Bits;
  uint32_t RowSize() const { return ((uint32_t(Width) * BitsPerPixel + 31) / 32) * 4; }
};
// For at most 256 colours: the sorted colours as the table, 1, 4 or 8 bits per pixel; transparent
// pixels become white.
TDib BuildPalettedDib(const TBitmap24& bitmap, std::vector<uint32_t> colors);
TDib Build24BitDib(const TBitmap24& bitmap);
// The smallest depth that holds the colours: paletted up to 256 colours, else 24 bits.
TDib OptimizeBitmapColorDepth(const TBitmap24& bitmap);
// A BMP file of the DIB in memory: the 14-byte file header, the header and table, the pixels.
std::vector<uint8_t> DibToBmpFile(const TDib& dib);
// An enhanced metafile of the bitmap's size holding one stretched copy of the whole DIB.
std::vector<uint8_t> BitmapToEnhMetafile(const TBitmap24& bitmap);
// A quarter turn counter-clockwise of 8-bit pixels (Width x Height, rows top-down).
std::vector<uint8_t> RotateBitmap90CCW(std::span<const uint8_t> pixels, int32_t width, int32_t height);
