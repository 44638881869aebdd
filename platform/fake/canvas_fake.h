// A canvas that records what is drawn on it, for tests of painting code.
#pragma once
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/canvas.h"

enum class TCanvasOpKind {
  SelectFont, SetTextColor, TextRun, FillRect, FrameRect, Line, DottedLine, InvertDottedLine,
  InvertRect, InvertPolygon, InvertRegion, Blit, DrawImage, SetClip, IntersectClip, Count
};

struct TCanvasOp {
  TCanvasOpKind Kind{};
  TRect Rect;          // fills, frames, inversions, blit and image targets, clips
  TRect SrcRect;       // blits
  TPoint From, To;     // lines; TextRun: From is (x, yTop)
  TColorRef Color = 0; // the text colour at a TextRun
  std::string Bytes;   // TextRun
  std::vector<int32_t> Advances;
  std::vector<TPoint> Points;  // polygons
  TRegion Region;              // regions; SetClip (empty when cleared)
  TDotPattern Pattern;
  TRasterOp Op = TRasterOp::Copy;
  const IFont* Font = nullptr;  // the font selected at the time
};

class TRecordingCanvas : public ICanvas {
 public:
  explicit TRecordingCanvas(int32_t width = 1000, int32_t height = 1000, int32_t dpi = 96,
                            TCanvasKind kind = TCanvasKind::Recording)
      : Width_(width), Height_(height), Dpi_(dpi), Kind_(kind) {}

  std::span<const TCanvasOp> Ops() const { return {Ops_.data(), Used_}; }
  int Count(TCanvasOpKind kind) const { return Counts_[size_t(kind)]; }
  // The recorded ops of one kind, in order.
  std::vector<const TCanvasOp*> OpsOf(TCanvasOpKind kind) const;
  void Clear();

  TCanvasKind Kind() const override { return Kind_; }
  int32_t Width() const override { return Width_; }
  int32_t Height() const override { return Height_; }
  int32_t DpiX() const override { return Dpi_; }
  int32_t DpiY() const override { return Dpi_; }
  void SelectFont(std::shared_ptr<const IFont> font) override;
  const IFont* SelectedFont() const override { return Font_.get(); }
  void SetTextColor(TColorRef color) override;
  void TextRun(int32_t x, int32_t yTop, std::string_view bytes, std::span<const int32_t> advances) override;
  void FillRect(const TRect& r, TColorRef color) override;
  void FrameRect(const TRect& r, TColorRef color) override;
  void Line(TPoint from, TPoint to, TColorRef color) override;
  void DottedLine(TPoint from, TPoint to, const TDotPattern& pattern, TColorRef color) override;
  void InvertDottedLine(TPoint from, TPoint to, const TDotPattern& pattern) override;
  void InvertRect(const TRect& r) override;
  void InvertPolygon(std::span<const TPoint> points) override;
  void InvertRegion(const TRegion& region) override;
  void Blit(const TRect& dst, const ICanvas& src, const TRect& srcRect, TRasterOp op) override;
  void DrawImage(const TRect& dst, const TImageData& image) override;
  void SetClip(const TRegion* region) override;
  void IntersectClip(const TRect& r) override;
  std::optional<TRegion> GetClip() const override { return HasClip_ ? std::optional<TRegion>(Clip_) : std::nullopt; }
  TImageData Snapshot() const override { return {}; }

 private:
  TCanvasOp& Record(TCanvasOpKind kind);
  // Ops_[0, Used_) are the recorded ones; those after keep their buffers for the next recording,
  // so that a canvas cleared after every keystroke does not allocate again.
  std::vector<TCanvasOp> Ops_;
  size_t Used_ = 0;
  std::array<int, size_t(TCanvasOpKind::Count)> Counts_{};
  int32_t Width_, Height_, Dpi_;
  TCanvasKind Kind_;
  std::shared_ptr<const IFont> Font_;
  TColorRef TextColor_ = 0;
  TRegion Clip_;
  bool HasClip_ = false;
};

class TRecordingCanvasFactory : public ICanvasFactory {
 public:
  std::unique_ptr<ICanvas> CreateBitmap(int32_t width, int32_t height) override {
    ++Created;
    return std::make_unique<TRecordingCanvas>(width, height, 96, TCanvasKind::Bitmap);
  }
  int Created = 0;
};
