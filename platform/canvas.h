// The canvas: every drawing the document engine does goes through it, on the screen, into an
// off-screen bitmap or onto paper. No toolkit types cross this header.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/color_ref.h"

class IFont;

struct TPoint {
  int32_t X = 0;
  int32_t Y = 0;
  bool operator==(const TPoint&) const = default;
};

// Right and Bottom are outside the rectangle.
struct TRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;
  int32_t Width() const { return Right - Left; }
  int32_t Height() const { return Bottom - Top; }
  bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  bool operator==(const TRect&) const = default;
};

TRect IntersectRects(const TRect& a, const TRect& b);


// An area made of rectangles (their union).
class TRegion {
 public:
  TRegion() = default;
  explicit TRegion(const TRect& r) { Add(r); }
  void Add(const TRect& r) {
    if (!r.IsEmpty()) Rects_.push_back(r);
  }
  // The one rectangle R, in the storage the region had: repainting a line must not allocate.
  void Reset(const TRect& r) {
    Rects_.clear();
    Add(r);
  }
  void Clear() { Rects_.clear(); }
  bool IsEmpty() const { return Rects_.empty(); }
  // Keeps only the parts inside R.
  void IntersectWith(const TRect& r);
  bool Intersects(const TRect& r) const;
  bool Contains(TPoint p) const;
  TRect Bounds() const;
  const std::vector<TRect>& Rects() const { return Rects_; }

 private:
  std::vector<TRect> Rects_;
};

// A picture's pixels: Width x Height values 0xAARRGGBB, rows top-down.
struct TImageData {
  int32_t Width = 0;
  int32_t Height = 0;
  std::vector<uint32_t> Pixels;
};

enum class TRasterOp { Copy, Xor, NotCopy };
enum class TCanvasKind { Screen, Bitmap, Printer, Recording };

// Which pixels of a dotted line are set: bit i of Mask is offset i of every Period pixels, counted
// from the line's start moved by Phase.
struct TDotPattern {
  int32_t Period = 2;
  uint32_t Mask = 1;
  int32_t Phase = 0;
  bool IsSet(int32_t offset) const;
};

class ICanvas {
 public:
  virtual ~ICanvas() = default;
  ICanvas() = default;
  ICanvas(const ICanvas&) = delete;
  ICanvas& operator=(const ICanvas&) = delete;

  virtual TCanvasKind Kind() const = 0;
  virtual int32_t Width() const = 0;
  virtual int32_t Height() const = 0;
  virtual int32_t DpiX() const = 0;
  virtual int32_t DpiY() const = 0;

  // The font of the following text runs; it stays alive while selected.
  virtual void SelectFont(std::shared_ptr<const IFont> font) = 0;
  virtual const IFont* SelectedFont() const = 0;
  virtual void SetTextColor(TColorRef color) = 0;
  // Bytes in the selected font's code page, with a transparent background; the cell of byte i
  // starts at X plus the sum of advances 0..i-1, and YTop is the top of the cells. Advances has
  // one entry per byte.
  virtual void TextRun(int32_t x, int32_t yTop, std::string_view bytes, std::span<const int32_t> advances) = 0;

  virtual void FillRect(const TRect& r, TColorRef color) = 0;
  // One-pixel frame inside the rectangle.
  virtual void FrameRect(const TRect& r, TColorRef color) = 0;
  // One-pixel line; the end point is not drawn.
  virtual void Line(TPoint from, TPoint to, TColorRef color) = 0;
  // Horizontal or vertical; both ends included.
  virtual void DottedLine(TPoint from, TPoint to, const TDotPattern& pattern, TColorRef color) = 0;
  virtual void InvertDottedLine(TPoint from, TPoint to, const TDotPattern& pattern) = 0;

  // Inversion of every colour bit; where the device has no raster operations (paper), the area
  // is filled black instead, which is what an inverted bar on a white page looks like.
  virtual void InvertRect(const TRect& r) = 0;
  virtual void InvertPolygon(std::span<const TPoint> points) = 0;
  virtual void InvertRegion(const TRegion& region) = 0;

  // Copies Src's rectangle SrcRect into Dst (stretched when the sizes differ) with the operation.
  virtual void Blit(const TRect& dst, const ICanvas& src, const TRect& srcRect, TRasterOp op) = 0;
  virtual void DrawImage(const TRect& dst, const TImageData& image) = 0;
  // A picture decoded from Jpeg (the bytes of a JPEG file): a device that can keep JPEG data as
  // it is (a PDF) takes those bytes; the others draw the pixels.
  virtual void DrawJpegImage(const TRect& dst, const TImageData& image, std::span<const uint8_t> jpeg) {
    (void)jpeg;
    DrawImage(dst, image);
  }

  // Null: no clipping.
  virtual void SetClip(const TRegion* region) = 0;
  virtual void IntersectClip(const TRect& r) = 0;
  // Nothing when no clip is set.
  virtual std::optional<TRegion> GetClip() const = 0;

  // The pixels of a bitmap canvas (for blits between backends and for tests); empty for others.
  virtual TImageData Snapshot() const = 0;
};

// Makes the off-screen bitmaps of one backend, compatible with its screen.
class ICanvasFactory {
 public:
  virtual ~ICanvasFactory() = default;
  virtual std::unique_ptr<ICanvas> CreateBitmap(int32_t width, int32_t height) = 0;
};
