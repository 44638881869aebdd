// The vector surface on Qt: a QPainter on a white ARGB32 QImage, without antialiasing so that
// line art stays crisp.
#pragma once
#include <memory>

#include <QImage>
#include <QPainter>

#include "platform/vector_painter.h"

class TQtVectorPainter : public IVectorPainter {
 public:
  // Starts on a white image with antialiasing off and the default pen and brush applied.
  TQtVectorPainter(int32_t width, int32_t height);
  ~TQtVectorPainter() override;

  // The image's real size, which the constructor clamps to at least 1 on each side.
  int32_t Width() const override { return Image_.width(); }
  int32_t Height() const override { return Image_.height(); }
  void SetTransform(const TVecTransform& t) override;
  void SetPen(const TVecPen& pen) override;
  void SetBrush(const TVecBrush& brush) override;
  void SetFillMode(TVecFillMode mode) override { Winding_ = mode == TVecFillMode::Winding; }
  void SetTextColor(TColorRef color) override { TextColor_ = color; }
  void SetBackground(bool opaque, TColorRef color) override;
  void SetClipRect(const TRect* pixels) override;
  void MoveTo(TVecPoint p) override { Current_ = p; }
  void LineTo(TVecPoint p) override;
  void Polyline(std::span<const TVecPoint> points) override;
  void Polygon(std::span<const TVecPoint> points) override;
  void PolyPolygon(std::span<const TVecPoint> points, std::span<const int32_t> counts) override;
  void Rectangle(const TVecRect& r) override;
  void RoundRect(const TVecRect& r, double cornerWidth, double cornerHeight) override;
  void Ellipse(const TVecRect& r) override;
  void Arc(const TVecRect& r, TVecPoint start, TVecPoint end, bool clockwise) override;
  void Chord(const TVecRect& r, TVecPoint start, TVecPoint end, bool clockwise) override;
  void Pie(const TVecRect& r, TVecPoint start, TVecPoint end, bool clockwise) override;
  void DrawPath(const TVecPath& path, bool fill, bool stroke) override;
  void FillRect(const TVecRect& r, TColorRef color) override;
  void PatternRect(const TVecRect& r, TVecRop op) override;
  double TextRun(TVecPoint ref, const std::string& utf8, const TVecFont& font, TVecTextH h, TVecTextV v,
                 std::span<const double> advances) override;
  void DrawImage(const TVecRect& dst, const TImageData& image, TVecRop op) override;
  TImageData Result() const override;

  // The live image that is drawn into; CreateQtVectorPainter checks it for null.
  const QImage& Image() const { return Image_; }

 private:
  enum class TArcKind { Open, Chord, Pie };
  void ArcShape(const TVecRect& r, TVecPoint start, TVecPoint end, bool clockwise, TArcKind kind);
  // Strokes and fills Path with the current pen and brush, when the transform is usable.
  void Draw(const QPainterPath& path, bool fill, bool stroke);
  // False after SetTransform rejects a transform; each drawing call checks it.
  bool Usable() const { return Usable_; }
  QPen MakePen() const;
  QBrush MakeBrush() const;

  // Must be declared before Painter_: the constructor begins painting on it, and Painter_ is
  // destroyed first.
  QImage Image_;
  QPainter Painter_;
  // The last transform that passed the check; TextRun and DrawImage restore it after replacing the
  // painter's own transform.
  QTransform Transform_;
  bool Usable_ = true;
  // Pen_ and Brush_ are kept as descriptions so that MakePen and MakeBrush can rebuild them for a
  // new transform.
  TVecPen Pen_;
  TVecBrush Brush_;
  // True for the winding fill rule and false for odd-even; it applies to polygons, poly-polygons
  // and paths.
  bool Winding_ = false;
  TColorRef TextColor_ = 0;
  // Opaque_ and BackColor_ are set by SetBackground and decide whether TextRun paints a box behind
  // text.
  bool Opaque_ = false;
  TColorRef BackColor_ = 0xFFFFFF;
  // The pen position, set by MoveTo and advanced by LineTo.
  TVecPoint Current_;
};

// Makes TQtVectorPainter surfaces; what the shell and the Qt tests put into VectorPainterServices().
std::unique_ptr<IVectorPainter> CreateQtVectorPainter(int32_t width, int32_t height);
