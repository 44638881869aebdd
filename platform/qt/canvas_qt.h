// Canvases on Qt: a bitmap (QImage, with raster operations) and any paint device without them
// (QPrinter, QPdfWriter), where an inversion is a black fill.
#pragma once
#include <memory>
#include <optional>

#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QRegion>

#include "platform/canvas.h"

// What both Qt canvases share: the painter work, clipping and text.
class TQtCanvasBase : public ICanvas {
 public:
  void SelectFont(std::shared_ptr<const IFont> font) override { Font_ = std::move(font); }
  const IFont* SelectedFont() const override { return Font_.get(); }
  void SetTextColor(TColorRef color) override { TextColor_ = color; }
  void TextRun(int32_t x, int32_t yTop, std::string_view bytes, std::span<const int32_t> advances) override;
  void FillRect(const TRect& r, TColorRef color) override;
  void FrameRect(const TRect& r, TColorRef color) override;
  void Line(TPoint from, TPoint to, TColorRef color) override;
  void DottedLine(TPoint from, TPoint to, const TDotPattern& pattern, TColorRef color) override;
  void DrawImage(const TRect& dst, const TImageData& image) override;
  void SetClip(const TRegion* region) override;
  void IntersectClip(const TRect& r) override;
  std::optional<TRegion> GetClip() const override { return Clip_; }

 protected:
  // A painter on the device with the clip applied; released when the guard goes.
  class TPaint {
   public:
    explicit TPaint(TQtCanvasBase& c);
    ~TPaint();
    QPainter* operator->() { return P_; }
    QPainter& operator*() { return *P_; }

   private:
    TQtCanvasBase& C_;
    QPainter* P_;
  };
  virtual QPainter* AcquirePainter() = 0;
  virtual void ReleasePainter(QPainter* p) = 0;

  // The points of a horizontal or vertical dotted line that its pattern sets.
  static std::vector<QPoint> DotsOf(TPoint from, TPoint to, const TDotPattern& pattern);
  // Src's rectangle as an image of Dst's size (stretched like a blit).
  static QImage SourceImage(const ICanvas& src, const TRect& srcRect, const TRect& dst);

  std::optional<QRegion> QClip_;
  std::optional<TRegion> Clip_;
  std::shared_ptr<const IFont> Font_;
  TColorRef TextColor_ = 0;
};

class TQtImageCanvas : public TQtCanvasBase {
 public:
  // A white bitmap; Screen for a window's backing image, Bitmap for off-screen buffers.
  TQtImageCanvas(int32_t width, int32_t height, TCanvasKind kind = TCanvasKind::Bitmap, int32_t dpi = 96);

  const QImage& Image() const { return Image_; }
  QImage& Image() { return Image_; }

  TCanvasKind Kind() const override { return Kind_; }
  int32_t Width() const override { return Image_.width(); }
  int32_t Height() const override { return Image_.height(); }
  int32_t DpiX() const override { return Dpi_; }
  int32_t DpiY() const override { return Dpi_; }
  void InvertDottedLine(TPoint from, TPoint to, const TDotPattern& pattern) override;
  void InvertRect(const TRect& r) override;
  void InvertPolygon(std::span<const TPoint> points) override;
  void InvertRegion(const TRegion& region) override;
  void Blit(const TRect& dst, const ICanvas& src, const TRect& srcRect, TRasterOp op) override;
  TImageData Snapshot() const override;

 protected:
  QPainter* AcquirePainter() override;
  void ReleasePainter(QPainter* p) override;

 private:
  // The part of an area that drawing may touch: inside the bitmap and the clip.
  QRegion Drawable(const QRegion& area) const;
  void InvertArea(const QRegion& area);
  QImage Image_;
  TCanvasKind Kind_;
  int32_t Dpi_;
  QPainter Painter_;
};

// A canvas on a device without raster operations; the painter stays open for the canvas' life.
class TQtDeviceCanvas : public TQtCanvasBase {
 public:
  explicit TQtDeviceCanvas(QPaintDevice* device, TCanvasKind kind = TCanvasKind::Printer);
  ~TQtDeviceCanvas() override;

  // Ends the page of a paged device (printer, PDF) and starts the next; false for other devices.
  bool NewPage();
  // Finishes the output (for PDF: writes the file); the canvas draws nothing afterwards.
  void Finish();

  TCanvasKind Kind() const override { return Kind_; }
  int32_t Width() const override { return Device_->width(); }
  int32_t Height() const override { return Device_->height(); }
  int32_t DpiX() const override { return Device_->logicalDpiX(); }
  int32_t DpiY() const override { return Device_->logicalDpiY(); }
  void InvertDottedLine(TPoint from, TPoint to, const TDotPattern& pattern) override;
  void InvertRect(const TRect& r) override;
  void InvertPolygon(std::span<const TPoint> points) override;
  void InvertRegion(const TRegion& region) override;
  void Blit(const TRect& dst, const ICanvas& src, const TRect& srcRect, TRasterOp op) override;
  TImageData Snapshot() const override { return {}; }

 protected:
  QPainter* AcquirePainter() override;
  void ReleasePainter(QPainter* p) override;

 private:
  QPaintDevice* Device_;
  TCanvasKind Kind_;
  QPainter Painter_;
};

class TQtCanvasFactory : public ICanvasFactory {
 public:
  std::unique_ptr<ICanvas> CreateBitmap(int32_t width, int32_t height) override {
    return std::make_unique<TQtImageCanvas>(width, height, TCanvasKind::Bitmap);
  }
};

QImage ToQImage(const TImageData& image);
