// The Qt canvases.
#include "platform/qt/canvas_qt.h"

#include <algorithm>

#include <QGlyphRun>
#include <QPagedPaintDevice>
#include <QPolygon>

#include "platform/qt/font_backend_qt.h"

namespace {

QColor ToQColor(TColorRef c) { return QColor(RedOf(c), GreenOf(c), BlueOf(c)); }
QRect ToQRect(const TRect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }

QRegion ToQRegion(const TRegion& region) {
  QRegion out;
  for (const TRect& r : region.Rects()) out += ToQRect(r);
  return out;
}

QPolygon ToQPolygon(std::span<const TPoint> points) {
  QPolygon poly;
  for (const TPoint& p : points) poly << QPoint(p.X, p.Y);
  return poly;
}

constexpr int32_t kMaxSide = 32767;

}  // namespace

// Returns a null image when a side is out of range or Pixels holds too few values. For example, a
// 3 by 2 image needs at least 6 pixels. Otherwise the image is copied row by row through scanLine,
// so the QImage's own row layout is respected, and each value is taken as ARGB32 as it stands.
QImage ToQImage(const TImageData& image) {
  if (image.Width <= 0 || image.Height <= 0 || image.Width > kMaxSide || image.Height > kMaxSide ||
      image.Pixels.size() < size_t(image.Width) * size_t(image.Height))
    return {};
  QImage q(image.Width, image.Height, QImage::Format_ARGB32);
  for (int y = 0; y < image.Height; ++y)
    std::copy_n(image.Pixels.data() + size_t(y) * image.Width, image.Width, reinterpret_cast<uint32_t*>(q.scanLine(y)));
  return q;
}

// ---- shared painter work ----

TQtCanvasBase::TPaint::TPaint(TQtCanvasBase& c) : C_(c), P_(c.AcquirePainter()) {
  // The painter may be shared across draws, so every TPaint sets the canvas clip again or turns
  // clipping off. A clip left over from an earlier draw therefore never applies.
  if (C_.QClip_)
    P_->setClipRegion(*C_.QClip_);
  else
    P_->setClipping(false);
}

TQtCanvasBase::TPaint::~TPaint() { C_.ReleasePainter(P_); }

// Each byte is one code, which the font maps to a glyph. Positions are offsets from the run's
// start, and the baseline is absolute. A byte past the end of Advances leaves the pen where it is.
// For example, "abc" with advances {7} puts the glyphs at 0, 7 and 7. The function does nothing
// for a font that is not a TQtFont.
void TQtCanvasBase::TextRun(int32_t x, int32_t yTop, std::string_view bytes, std::span<const int32_t> advances) {
  const auto* font = dynamic_cast<const TQtFont*>(Font_.get());
  if (!font || bytes.empty()) return;
  QList<quint32> glyphs;
  QList<QPointF> positions;
  glyphs.reserve(qsizetype(bytes.size()));
  positions.reserve(qsizetype(bytes.size()));
  // Qt starts a glyph run's underline at the run's origin, not at its first glyph, so the
  // glyphs are placed relative to the run's own start and the run is drawn there.
  const double baseline = double(yTop) + font->Metrics().Ascent;
  // The pen is 64-bit so that summing many advances cannot overflow.
  int64_t pen = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    glyphs << font->Glyph(uint8_t(bytes[i]));
    positions << QPointF(double(pen), baseline);
    if (i < advances.size()) pen += advances[i];
  }
  QGlyphRun run;
  run.setRawFont(font->DrawingFont());
  run.setGlyphIndexes(glyphs);
  run.setPositions(positions);
  run.setUnderline(font->Description().Underline);
  run.setStrikeOut(font->Description().StrikeOut);
  TPaint p(*this);
  // The painter is inactive when the canvas has nothing to paint on; the run is then dropped.
  if (!p->isActive()) return;
  p->setPen(ToQColor(TextColor_));
  p->drawGlyphRun(QPointF(double(x), 0), run);
}

void TQtCanvasBase::FillRect(const TRect& r, TColorRef color) {
  if (r.IsEmpty()) return;
  TPaint p(*this);
  if (p->isActive()) p->fillRect(ToQRect(r), ToQColor(color));
}

// Draws a one-pixel border with four fills. Right and Bottom are one past the frame. For example,
// Left 2, Top 3, Right 6, Bottom 5 paints rows 3 and 4 and columns 2 and 5.
void TQtCanvasBase::FrameRect(const TRect& r, TColorRef color) {
  if (r.IsEmpty()) return;
  TPaint p(*this);
  if (!p->isActive()) return;
  const QColor c = ToQColor(color);
  p->fillRect(QRect(r.Left, r.Top, r.Width(), 1), c);
  p->fillRect(QRect(r.Left, r.Bottom - 1, r.Width(), 1), c);
  p->fillRect(QRect(r.Left, r.Top, 1, r.Height()), c);
  p->fillRect(QRect(r.Right - 1, r.Top, 1, r.Height()), c);
}

// For a horizontal or vertical line, the start pixel is drawn and the end pixel is not, in either
// direction. From x 2 to 5 fills 2 to 4; from 5 to 2 fills 3 to 5. Other lines go to drawLine with
// a cosmetic pen.
void TQtCanvasBase::Line(TPoint from, TPoint to, TColorRef color) {
  if (from == to) return;
  TPaint p(*this);
  if (!p->isActive()) return;
  const QColor c = ToQColor(color);
  if (from.Y == to.Y) {
    const int32_t a = from.X < to.X ? from.X : to.X + 1, b = from.X < to.X ? to.X : from.X + 1;
    p->fillRect(QRect(a, from.Y, b - a, 1), c);
  } else if (from.X == to.X) {
    const int32_t a = from.Y < to.Y ? from.Y : to.Y + 1, b = from.Y < to.Y ? to.Y : from.Y + 1;
    p->fillRect(QRect(from.X, a, 1, b - a), c);
  } else {
    p->setPen(QPen(c, 0));
    p->drawLine(from.X, from.Y, to.X, to.Y);
  }
}

// Only horizontal or vertical lines give dots; any other line gives none. Both ends are included,
// and the offset passed to the pattern counts from From. For example, (1,4) to (1,1) steps y
// through 4, 3, 2, 1 with offsets 0 to 3. When From equals To, one dot is tested at offset 0.
std::vector<QPoint> TQtCanvasBase::DotsOf(TPoint from, TPoint to, const TDotPattern& pattern) {
  std::vector<QPoint> dots;
  if (from.X != to.X && from.Y != to.Y) return dots;
  const bool vertical = from.X == to.X && from.Y != to.Y;
  const int32_t a = vertical ? from.Y : from.X, b = vertical ? to.Y : to.X;
  const int32_t step = b >= a ? 1 : -1;
  for (int32_t v = a, offset = 0;; v += step, ++offset) {
    if (pattern.IsSet(offset)) dots.push_back(vertical ? QPoint(from.X, v) : QPoint(v, from.Y));
    if (v == b) break;
  }
  return dots;
}

void TQtCanvasBase::DottedLine(TPoint from, TPoint to, const TDotPattern& pattern, TColorRef color) {
  const std::vector<QPoint> dots = DotsOf(from, to, pattern);
  if (dots.empty()) return;
  TPaint p(*this);
  if (!p->isActive()) return;
  p->setPen(QPen(ToQColor(color), 0));
  p->drawPoints(dots.data(), int(dots.size()));
}

void TQtCanvasBase::DrawImage(const TRect& dst, const TImageData& image) {
  if (dst.IsEmpty()) return;
  const QImage q = ToQImage(image);
  if (q.isNull()) return;
  TPaint p(*this);
  if (p->isActive()) p->drawImage(ToQRect(dst), q);
}

// Clip_ and QClip_ are kept in step. QClip_ is the form TPaint and Drawable apply.
void TQtCanvasBase::SetClip(const TRegion* region) {
  if (region) {
    Clip_ = *region;
    QClip_ = ToQRegion(*region);
  } else {
    Clip_.reset();
    QClip_.reset();
  }
}

// With no clip set, the intersection is just R.
void TQtCanvasBase::IntersectClip(const TRect& r) {
  if (Clip_)
    Clip_->IntersectWith(r);
  else
    Clip_ = TRegion(r);
  QClip_ = QClip_ ? (*QClip_ & ToQRect(r)) : QRegion(ToQRect(r));
}

// Returns a null image when either rectangle is too large, at most 2^28 pixels. A bitmap source is
// copied directly; any other source goes through its Snapshot. The part is scaled to the
// destination's size with nearest-pixel sampling and returned as RGB32.
QImage TQtCanvasBase::SourceImage(const ICanvas& src, const TRect& srcRect, const TRect& dst) {
  QImage part;
  // No blit needs more than a bitmap could hold; refusing keeps a bad size from allocating.
  const auto tooBig = [](const TRect& r) {
    return r.Width() > kMaxSide || r.Height() > kMaxSide || int64_t(r.Width()) * r.Height() > (int64_t(1) << 28);
  };
  if (tooBig(srcRect) || tooBig(dst)) return part;
  if (const auto* image = dynamic_cast<const TQtImageCanvas*>(&src))
    part = image->Image().copy(ToQRect(srcRect));
  else
    part = ToQImage(src.Snapshot()).copy(ToQRect(srcRect));
  if (part.isNull()) return part;
  if (part.width() != dst.Width() || part.height() != dst.Height())
    part = part.scaled(dst.Width(), dst.Height(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
  return part.convertToFormat(QImage::Format_RGB32);
}

// ---- the bitmap canvas ----

TQtImageCanvas::TQtImageCanvas(int32_t width, int32_t height, TCanvasKind kind, int32_t dpi)
    : Image_(std::clamp(width, 1, kMaxSide), std::clamp(height, 1, kMaxSide), QImage::Format_RGB32),
      Kind_(kind), Dpi_(dpi) {
  // Starts white. Dots per metre are dpi × 10000 / 254 in integer arithmetic, so 96 dpi gives
  // 3779.
  Image_.fill(0xFFFFFFFFu);
  Image_.setDotsPerMeterX(int(dpi * 10000 / 254));
  Image_.setDotsPerMeterY(int(dpi * 10000 / 254));
}

// Each TPaint begins and ends painting on the image. No painter is active between draws, which the
// direct pixel loops below rely on.
QPainter* TQtImageCanvas::AcquirePainter() {
  Painter_.begin(&Image_);
  return &Painter_;
}

void TQtImageCanvas::ReleasePainter(QPainter* p) {
  if (p->isActive()) p->end();
}

// The part of Area inside the image and inside the clip, if one is set.
QRegion TQtImageCanvas::Drawable(const QRegion& area) const {
  QRegion r = area & QRegion(0, 0, Image_.width(), Image_.height());
  if (QClip_) r &= *QClip_;
  return r;
}

// XOR with 0x00FFFFFF flips the colour bits and keeps alpha. QRect's right() and bottom() are
// inclusive, hence the <= comparisons.
void TQtImageCanvas::InvertArea(const QRegion& area) {
  for (const QRect& r : Drawable(area)) {
    for (int y = r.top(); y <= r.bottom(); ++y) {
      auto* line = reinterpret_cast<uint32_t*>(Image_.scanLine(y));
      for (int x = r.left(); x <= r.right(); ++x) line[x] ^= 0x00FFFFFFu;
    }
  }
}

void TQtImageCanvas::InvertRect(const TRect& r) {
  if (!r.IsEmpty()) InvertArea(QRegion(ToQRect(r)));
}

void TQtImageCanvas::InvertRegion(const TRegion& region) { InvertArea(ToQRegion(region)); }

void TQtImageCanvas::InvertPolygon(std::span<const TPoint> points) {
  // Fewer than three points enclose nothing.
  if (points.size() < 3) return;
  const QPolygon poly = ToQPolygon(points);
  const QRect bounds = poly.boundingRect() & Image_.rect();
  if (bounds.isEmpty()) return;
  // The polygon's pixels as a mask, so that each is inverted exactly once.
  QImage mask(bounds.size(), QImage::Format_Grayscale8);
  mask.fill(0);
  {
    QPainter mp(&mask);
    mp.setPen(Qt::NoPen);
    mp.setBrush(Qt::white);
    mp.translate(-bounds.topLeft());
    mp.drawPolygon(poly, Qt::OddEvenFill);
  }
  for (const QRect& r : Drawable(QRegion(bounds))) {
    for (int y = r.top(); y <= r.bottom(); ++y) {
      auto* line = reinterpret_cast<uint32_t*>(Image_.scanLine(y));
      const uchar* m = mask.constScanLine(y - bounds.top());
      for (int x = r.left(); x <= r.right(); ++x)
        if (m[x - bounds.left()]) line[x] ^= 0x00FFFFFFu;
    }
  }
}

// Dots outside the image or the clip are skipped.
void TQtImageCanvas::InvertDottedLine(TPoint from, TPoint to, const TDotPattern& pattern) {
  const QRegion drawable = Drawable(QRegion(Image_.rect()));
  for (const QPoint& d : DotsOf(from, to, pattern))
    if (drawable.contains(d)) reinterpret_cast<uint32_t*>(Image_.scanLine(d.y()))[d.x()] ^= 0x00FFFFFFu;
}

// Copy draws through the painter, so the clip applies. Xor XORs the source colour into each
// drawable pixel. Any other operation writes the inverted source with an opaque alpha. For
// example, Xor of 0x00FF00 onto white gives 0xFF00FF.
void TQtImageCanvas::Blit(const TRect& dst, const ICanvas& src, const TRect& srcRect, TRasterOp op) {
  if (dst.IsEmpty() || srcRect.IsEmpty()) return;
  const QImage part = SourceImage(src, srcRect, dst);
  if (part.isNull()) return;
  if (op == TRasterOp::Copy) {
    TPaint p(*this);
    if (p->isActive()) p->drawImage(QPoint(dst.Left, dst.Top), part);
    return;
  }
  for (const QRect& r : Drawable(QRegion(ToQRect(dst)))) {
    for (int y = r.top(); y <= r.bottom(); ++y) {
      auto* line = reinterpret_cast<uint32_t*>(Image_.scanLine(y));
      // The part already has the destination's size, so its row is y - dst.Top.
      const auto* s = reinterpret_cast<const uint32_t*>(part.constScanLine(y - dst.Top));
      for (int x = r.left(); x <= r.right(); ++x) {
        const uint32_t v = s[x - dst.Left];
        line[x] = op == TRasterOp::Xor ? (line[x] ^ (v & 0x00FFFFFFu)) : (~v | 0xFF000000u);
      }
    }
  }
}

// Alpha is forced opaque in the copy.
TImageData TQtImageCanvas::Snapshot() const {
  TImageData out{Image_.width(), Image_.height(), {}};
  out.Pixels.resize(size_t(out.Width) * out.Height);
  for (int y = 0; y < out.Height; ++y) {
    const auto* line = reinterpret_cast<const uint32_t*>(Image_.constScanLine(y));
    for (int x = 0; x < out.Width; ++x) out.Pixels[size_t(y) * out.Width + x] = line[x] | 0xFF000000u;
  }
  return out;
}

// ---- the device canvas (paper) ----

TQtDeviceCanvas::TQtDeviceCanvas(QPaintDevice* device, TCanvasKind kind) : Device_(device), Kind_(kind) {
  // Painting is begun once for the canvas's whole life. With a null device the painter stays
  // inactive and every draw does nothing.
  if (Device_) Painter_.begin(Device_);
}

TQtDeviceCanvas::~TQtDeviceCanvas() { Finish(); }

// Safe to call more than once; the destructor calls it too.
void TQtDeviceCanvas::Finish() {
  if (Painter_.isActive()) Painter_.end();
}

// False for a device that is not paged, or when no painting is active.
bool TQtDeviceCanvas::NewPage() {
  auto* paged = dynamic_cast<QPagedPaintDevice*>(Device_);
  return paged && Painter_.isActive() && paged->newPage();
}

// save and restore around each draw keep one draw's clip, pen and brush from leaking into the
// next.
QPainter* TQtDeviceCanvas::AcquirePainter() {
  if (Painter_.isActive()) Painter_.save();
  return &Painter_;
}

void TQtDeviceCanvas::ReleasePainter(QPainter* p) {
  if (p->isActive()) p->restore();
}

// Paper cannot be read back, so inverting assumes a white page and paints black.
void TQtDeviceCanvas::InvertRect(const TRect& r) { FillRect(r, RGBColor(0, 0, 0)); }

void TQtDeviceCanvas::InvertRegion(const TRegion& region) {
  TPaint p(*this);
  if (!p->isActive()) return;
  for (const QRect& r : ToQRegion(region)) p->fillRect(r, Qt::black);
}

void TQtDeviceCanvas::InvertPolygon(std::span<const TPoint> points) {
  if (points.size() < 3) return;
  TPaint p(*this);
  if (!p->isActive()) return;
  p->setPen(Qt::NoPen);
  p->setBrush(Qt::black);
  p->drawPolygon(ToQPolygon(points), Qt::OddEvenFill);
}

void TQtDeviceCanvas::InvertDottedLine(TPoint from, TPoint to, const TDotPattern& pattern) {
  DottedLine(from, to, pattern, RGBColor(0, 0, 0));
}

void TQtDeviceCanvas::Blit(const TRect& dst, const ICanvas& src, const TRect& srcRect, TRasterOp op) {
  if (dst.IsEmpty() || srcRect.IsEmpty()) return;
  QImage part = SourceImage(src, srcRect, dst);
  if (part.isNull()) return;
  if (op == TRasterOp::NotCopy) {
    part.invertPixels();
  } else if (op == TRasterOp::Xor) {
    // The page is white, so XOR gives the inverse of the source; black source pixels change
    // nothing and stay transparent, so earlier drawing shows through them.
    part = part.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < part.height(); ++y) {
      auto* line = reinterpret_cast<uint32_t*>(part.scanLine(y));
      for (int x = 0; x < part.width(); ++x) {
        const uint32_t rgb = line[x] & 0x00FFFFFFu;
        // For example, a white source pixel becomes opaque black, and a black one becomes fully
        // transparent.
        line[x] = rgb == 0 ? 0u : (0xFF000000u | (~rgb & 0x00FFFFFFu));
      }
    }
  }
  TPaint p(*this);
  if (p->isActive()) p->drawImage(QPoint(dst.Left, dst.Top), part);
}
