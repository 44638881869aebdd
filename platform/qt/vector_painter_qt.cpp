/*
 * Renders vector drawing commands (lines, polygons, arcs, paths, text, images and raster
 * operations) into an off-screen QImage through one long-lived QPainter, then hands the pixels
 * back. SetTransform sets the logical-to-pixel mapping. Pen and brush are kept as the platform's
 * descriptions and rebuilt into Qt objects whenever the transform changes, because pen width and
 * hatch spacing depend on its scale. A transform that fails the sanity check marks the painter
 * unusable, and each drawing call then draws nothing (LineTo still moves the current point).
 * TextRun and DrawImage swap in their own painter transform and restore Transform_ before
 * returning.
 */
#include "platform/qt/vector_painter_qt.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QPainterPath>
#include <QPolygonF>
#include <QString>

namespace {

// TColorRef holds red in the low byte, green in the next and blue in bits 16–23, and the top byte
// is ignored; for example, 0x0000FF is pure red.
QColor BgrToQColor(TColorRef c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

QPointF Q(TVecPoint p) { return {p.X, p.Y}; }

// Orders the corners so that a rectangle given with Left > Right or Top > Bottom still has a
// positive size; for example, Left 10 and Right 2 give x from 2 with width 8.
QRectF Q(const TVecRect& r) {
  return QRectF(QPointF(std::min(r.Left, r.Right), std::min(r.Top, r.Bottom)),
                QPointF(std::max(r.Left, r.Right), std::max(r.Top, r.Bottom)));
}

QPolygonF Q(std::span<const TVecPoint> points) {
  QPolygonF poly;
  poly.reserve(static_cast<qsizetype>(points.size()));
  for (const TVecPoint& p : points) poly.append(Q(p));
  return poly;
}

// Rejects NaN, the infinities and magnitudes of 1e9 or more, so that products and sums built from
// the value stay far from overflow.
bool Finite(double v) { return std::isfinite(v) && std::fabs(v) < 1e9; }

// Qt's angle of a point on the ellipse in R: degrees counter-clockwise from three o'clock.
double AngleOn(const QRectF& r, TVecPoint p) {
  // Dividing by the radii maps a point on the ellipse onto the unit circle. A zero radius divides
  // by 1 instead, so that nothing is divided by zero.
  const double rx = r.width() / 2, ry = r.height() / 2;
  const double dx = (p.X - r.center().x()) / (rx > 0 ? rx : 1), dy = (p.Y - r.center().y()) / (ry > 0 ? ry : 1);
  if (dx == 0 && dy == 0) return 0;
  // dy is negated because image y grows downward while Qt's angles run counter-clockwise; for
  // example, a point straight above the centre gives atan2(1, 0) = 90 degrees.
  return std::atan2(-dy, dx) * 180.0 / M_PI;
}

// The installed family a metafile's face name stands for, or empty when none is installed. Only
// installed families reach the font system: a face name from a file is never looked up as such,
// so a file cannot make it search (and cache) one family per name it invents.
QString InstalledFamily(const std::string& face) {
  // Built once, on the first call, from the font database. Keys are case-folded, so "ARIAL" and
  // "arial" both find the installed spelling. Families installed after that first call are not
  // seen.
  static const QHash<QString, QString> installed = [] {
    QHash<QString, QString> h;
    for (const QString& f : QFontDatabase::families()) h.insert(f.toCaseFolded(), f);
    return h;
  }();
  // QHash::value returns an empty QString when the folded name is not a key.
  return installed.value(QString::fromUtf8(face.data(), static_cast<qsizetype>(face.size())).toCaseFolded());
}

// The kind of face a well-known name is, for faces that are not installed.
QFont::StyleHint HintOfName(const std::string& face, QFont::StyleHint otherwise) {
  const QString f = QString::fromUtf8(face.data(), static_cast<qsizetype>(face.size())).toCaseFolded();
  // The order of the checks decides ties: a monospace word wins first. A serif word counts only
  // without "sans" in the name, so a name holding both "book" and "sans" falls through to
  // SansSerif.
  for (const char* s : {"courier", "mono", "consol", "fixed", "terminal"})
    if (f.contains(QLatin1String(s))) return QFont::Monospace;
  for (const char* s : {"times", "roman", "serif", "georgia", "garamond", "book", "cambria"})
    if (f.contains(QLatin1String(s)) && !f.contains(QLatin1String("sans"))) return QFont::Serif;
  for (const char* s : {"arial", "helvetica", "sans", "verdana", "tahoma", "calibri", "swiss"})
    if (f.contains(QLatin1String(s))) return QFont::SansSerif;
  return otherwise;
}

// The system's family for a kind of face, asked once per kind.
QString DefaultFamily(QFont::StyleHint hint) {
  // Function-local static cache keyed by the hint's integer value, so that each hint asks Qt for
  // its default family once.
  static QHash<int, QString> families;
  auto it = families.find(int(hint));
  if (it == families.end()) {
    QFont probe;
    probe.setStyleHint(hint);
    it = families.insert(int(hint), probe.defaultFamily());
  }
  return *it;
}

// Raster operations without a mapping draw with ordinary source-over. DrawImage sends the
// operations that ignore the source to PatternRect before calling this.
QPainter::CompositionMode ModeOf(TVecRop op) {
  switch (op) {
    case TVecRop::And: return QPainter::RasterOp_SourceAndDestination;
    case TVecRop::Or: return QPainter::RasterOp_SourceOrDestination;
    case TVecRop::Xor: return QPainter::RasterOp_SourceXorDestination;
    case TVecRop::NotCopy: return QPainter::RasterOp_NotSource;
    default: return QPainter::CompositionMode_SourceOver;
  }
}

}  // namespace

// Both sides are at least 1, so the image is never constructed with a zero or negative size.
TQtVectorPainter::TQtVectorPainter(int32_t width, int32_t height)
    : Image_(std::max(width, 1), std::max(height, 1), QImage::Format_ARGB32) {
  Image_.fill(Qt::white);
  Painter_.begin(&Image_);
  Painter_.setRenderHint(QPainter::Antialiasing, false);
  Painter_.setRenderHint(QPainter::TextAntialiasing, false);
  Painter_.setRenderHint(QPainter::SmoothPixmapTransform, false);
  // Applies the default-constructed pen and brush so that the painter's state matches Pen_ and
  // Brush_ from the start.
  SetPen(Pen_);
  SetBrush(Brush_);
}

// Painting ends before the members are destroyed; Painter_ is declared after Image_, so the image
// outlives it anyway.
TQtVectorPainter::~TQtVectorPainter() { Painter_.end(); }

void TQtVectorPainter::SetTransform(const TVecTransform& t) {
  // The determinant measures how the transform scales area; near zero, the picture collapses onto
  // a line or a point.
  const double det = t.M11 * t.M22 - t.M12 * t.M21;
  // A transform that folds the picture onto a line, or reaches past any sane size, draws nothing.
  Usable_ = Finite(t.M11) && Finite(t.M12) && Finite(t.M21) && Finite(t.M22) && Finite(t.Dx) && Finite(t.Dy) &&
            std::isfinite(det) && std::fabs(det) > 1e-12;
  // On rejection, Transform_ and the painter keep the last usable transform, and only Usable_
  // changes.
  if (!Usable_) return;
  Transform_ = QTransform(t.M11, t.M12, t.M21, t.M22, t.Dx, t.Dy);
  Painter_.setTransform(Transform_);
  // The pen and brush are rebuilt because cosmetic width, dash choice and hatch spacing all depend
  // on Transform_.
  SetPen(Pen_);
  SetBrush(Brush_);
}

QPen TQtVectorPainter::MakePen() const {
  if (Pen_.Style == TVecPenStyle::Null) return QPen(Qt::NoPen);
  // The square root of the determinant is the average linear scale; for example, scaling both axes
  // by 2 gives det 4 and scale 2.
  const double scale = std::sqrt(std::fabs(Transform_.determinant()));
  // A non-finite width becomes 0, which makes the pen cosmetic below.
  double width = Finite(Pen_.Width) ? std::fabs(Pen_.Width) : 0;
  // Wider than the picture itself looks the same as that wide, and costs far less to stroke.
  const double most = 4.0 * (Image_.width() + Image_.height());
  // Example: on a 100×100 image, most is 800, so at scale 2 the logical width is capped at 400.
  if (width * scale > most) width = most / scale;
  // A pen that comes out 1.5 pixels or thinner becomes a Qt cosmetic pen of width 0, drawn one
  // pixel wide at any scale. For example, width 0.5 at scale 2 is 1 pixel and therefore cosmetic,
  // while width 3 at scale 2 is 6 pixels and is stroked at width 3 through the transform.
  const bool cosmetic = width * scale <= 1.5;
  QPen pen(BgrToQColor(Pen_.Color));
  pen.setWidthF(cosmetic ? 0 : width);
  pen.setCosmetic(cosmetic);
  // Dashes only on thin pens, as on the systems metafiles come from.
  if (cosmetic) {
    switch (Pen_.Style) {
      case TVecPenStyle::Dash: pen.setDashPattern({6, 2}); break;
      case TVecPenStyle::Dot: pen.setDashPattern({1, 1}); break;
      case TVecPenStyle::DashDot: pen.setDashPattern({3, 1, 1, 1}); break;
      case TVecPenStyle::DashDotDot: pen.setDashPattern({3, 1, 1, 1, 1, 1}); break;
      default: break;
    }
  }
  // Caps other than Round and Square become flat, and joins other than Round and Bevel become
  // miter.
  pen.setCapStyle(Pen_.Cap == TVecLineCap::Round    ? Qt::RoundCap
                  : Pen_.Cap == TVecLineCap::Square ? Qt::SquareCap
                                                    : Qt::FlatCap);
  pen.setJoinStyle(Pen_.Join == TVecLineJoin::Round   ? Qt::RoundJoin
                   : Pen_.Join == TVecLineJoin::Bevel ? Qt::BevelJoin
                                                      : Qt::MiterJoin);
  return pen;
}

QBrush TQtVectorPainter::MakeBrush() const {
  switch (Brush_.Style) {
    case TVecBrushStyle::Null: return QBrush(Qt::NoBrush);
    case TVecBrushStyle::Solid: return QBrush(BgrToQColor(Brush_.Color));
    case TVecBrushStyle::Hatched: {
      static const Qt::BrushStyle styles[] = {Qt::HorPattern,   Qt::VerPattern,   Qt::BDiagPattern,
                                              Qt::FDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
      // Any hatch index above 5 uses the last pattern, so an out-of-range value never reads past
      // the table.
      QBrush brush(BgrToQColor(Brush_.Color), styles[std::min<size_t>(static_cast<size_t>(Brush_.Hatch), 5)]);
      // Hatch lines keep their pixel spacing whatever the scale.
      brush.setTransform(Transform_.inverted());
      return brush;
    }
  }
  // A brush style the switch does not list paints nothing.
  return QBrush(Qt::NoBrush);
}

void TQtVectorPainter::SetPen(const TVecPen& pen) {
  Pen_ = pen;
  // The description is stored before the Qt pen is built, since MakePen reads Pen_.
  Painter_.setPen(MakePen());
}

void TQtVectorPainter::SetBrush(const TVecBrush& brush) {
  Brush_ = brush;
  Painter_.setBrush(MakeBrush());
}

// Opaque_ and BackColor_ are also read by TextRun for the box drawn behind text.
void TQtVectorPainter::SetBackground(bool opaque, TColorRef color) {
  Opaque_ = opaque;
  BackColor_ = color;
  Painter_.setBackgroundMode(opaque ? Qt::OpaqueMode : Qt::TransparentMode);
  Painter_.setBackground(QBrush(BgrToQColor(color)));
}

void TQtVectorPainter::SetClipRect(const TRect* pixels) {
  // A null pointer turns clipping off entirely.
  if (!pixels) {
    Painter_.setClipping(false);
    return;
  }
  // The rectangle is in pixels, so the transform is cleared while it is set; otherwise Qt would
  // map it through Transform_. A negative width or height gives an empty clip, and nothing is
  // drawn until the clip changes.
  Painter_.resetTransform();
  Painter_.setClipRect(QRect(pixels->Left, pixels->Top, std::max(0, pixels->Width()), std::max(0, pixels->Height())));
  Painter_.setTransform(Transform_);
}

// Fill and stroke are separate passes, so a caller can ask for either one; the fill follows the
// path's own fill rule.
void TQtVectorPainter::Draw(const QPainterPath& path, bool fill, bool stroke) {
  if (!Usable()) return;
  if (fill && Brush_.Style != TVecBrushStyle::Null) Painter_.fillPath(path, Painter_.brush());
  if (stroke && Pen_.Style != TVecPenStyle::Null) Painter_.strokePath(path, Painter_.pen());
}

void TQtVectorPainter::LineTo(TVecPoint p) {
  // The current point moves even when nothing is drawn, whether because of a null pen or an
  // unusable transform.
  if (Usable() && Pen_.Style != TVecPenStyle::Null) Painter_.drawLine(Q(Current_), Q(p));
  Current_ = p;
}

void TQtVectorPainter::Polyline(std::span<const TVecPoint> points) {
  // With fewer than two points there is no segment, so nothing is drawn.
  if (Usable() && points.size() >= 2 && Pen_.Style != TVecPenStyle::Null) Painter_.drawPolyline(Q(points));
}

void TQtVectorPainter::Polygon(std::span<const TVecPoint> points) {
  // Drawn with the current pen and brush, using the fill rule last set by SetFillMode.
  if (Usable() && points.size() >= 2) Painter_.drawPolygon(Q(points), Winding_ ? Qt::WindingFill : Qt::OddEvenFill);
}

void TQtVectorPainter::PolyPolygon(std::span<const TVecPoint> points, std::span<const int32_t> counts) {
  QPainterPath path;
  path.setFillRule(Winding_ ? Qt::WindingFill : Qt::OddEvenFill);
  size_t at = 0;
  // Counts consume points in order. A negative count, or one asking for more points than remain,
  // stops the walk, but the earlier rings are still drawn. Counts of 0 or 1 consume their points
  // and add nothing. Example: 7 points with counts {3, 4} give two rings, while counts {3, 5} give
  // only the first. Since at never exceeds the size, the subtraction cannot wrap.
  for (int32_t n : counts) {
    if (n < 0 || static_cast<size_t>(n) > points.size() - at) break;
    if (n >= 2) {
      path.addPolygon(Q(points.subspan(at, static_cast<size_t>(n))));
      path.closeSubpath();
    }
    at += static_cast<size_t>(n);
  }
  // All rings share one path, so overlaps and holes follow the fill rule.
  Draw(path, true, true);
}

void TQtVectorPainter::Rectangle(const TVecRect& r) {
  if (Usable()) Painter_.drawRect(Q(r));
}

void TQtVectorPainter::RoundRect(const TVecRect& r, double cornerWidth, double cornerHeight) {
  QPainterPath path;
  // The corner sizes are full diameters and Qt takes radii, so they are halved; any sign is
  // dropped.
  path.addRoundedRect(Q(r), std::fabs(cornerWidth) / 2, std::fabs(cornerHeight) / 2, Qt::AbsoluteSize);
  Draw(path, true, true);
}

void TQtVectorPainter::Ellipse(const TVecRect& r) {
  if (Usable()) Painter_.drawEllipse(Q(r));
}

void TQtVectorPainter::ArcShape(const TVecRect& vr, TVecPoint start, TVecPoint end, bool clockwise, TArcKind kind) {
  const QRectF r = Q(vr);
  const double a0 = AngleOn(r, start), a1 = AngleOn(r, end);
  // Clockwise arcs get a sweep in [-360, 0) and counter-clockwise ones a sweep in (0, 360], so
  // equal start and end angles draw the whole ellipse. Example: a0 0 and a1 90 give 90
  // counter-clockwise and -270 clockwise.
  double sweep = a1 - a0;
  if (clockwise) {
    while (sweep >= 0) sweep -= 360;
  } else {
    while (sweep <= 0) sweep += 360;
  }
  QPainterPath path;
  // A pie runs from the centre along the arc and back. A chord joins the arc's ends. An open arc
  // starts with arcMoveTo, so no line is drawn from an earlier point.
  if (kind == TArcKind::Pie) {
    path.moveTo(r.center());
    path.arcTo(r, a0, sweep);
    path.closeSubpath();
  } else {
    path.arcMoveTo(r, a0);
    path.arcTo(r, a0, sweep);
    if (kind == TArcKind::Chord) path.closeSubpath();
  }
  // Only open arcs are left unfilled.
  Draw(path, kind != TArcKind::Open, true);
}

// Arc, Chord and Pie differ only in how ArcShape closes and fills the outline.
void TQtVectorPainter::Arc(const TVecRect& r, TVecPoint start, TVecPoint end, bool clockwise) {
  ArcShape(r, start, end, clockwise, TArcKind::Open);
}
void TQtVectorPainter::Chord(const TVecRect& r, TVecPoint start, TVecPoint end, bool clockwise) {
  ArcShape(r, start, end, clockwise, TArcKind::Chord);
}
void TQtVectorPainter::Pie(const TVecRect& r, TVecPoint start, TVecPoint end, bool clockwise) {
  ArcShape(r, start, end, clockwise, TArcKind::Pie);
}

void TQtVectorPainter::DrawPath(const TVecPath& vpath, bool fill, bool stroke) {
  QPainterPath path;
  path.setFillRule(Winding_ ? Qt::WindingFill : Qt::OddEvenFill);
  for (const TVecPath::TElement& e : vpath.Elements) {
    switch (e.Kind) {
      case TVecPath::Move: path.moveTo(Q(e.P[0])); break;
      case TVecPath::Line: path.lineTo(Q(e.P[0])); break;
      // A Bezier element carries its two control points and its end point in P[0..2].
      case TVecPath::Bezier: path.cubicTo(Q(e.P[0]), Q(e.P[1]), Q(e.P[2])); break;
      case TVecPath::Close: path.closeSubpath(); break;
    }
  }
  Draw(path, fill, stroke);
}

void TQtVectorPainter::FillRect(const TVecRect& r, TColorRef color) {
  // Uses the given colour and ignores the current pen and brush.
  if (Usable()) Painter_.fillRect(Q(r), BgrToQColor(color));
}

void TQtVectorPainter::PatternRect(const TVecRect& r, TVecRop op) {
  if (!Usable()) return;
  switch (op) {
    case TVecRop::Black: Painter_.fillRect(Q(r), Qt::black); break;
    case TVecRop::White: Painter_.fillRect(Q(r), Qt::white); break;
    case TVecRop::Invert:
      // NotDestination inverts whatever is already there, so the black source only marks the area.
      // The mode returns to source-over afterwards so later drawing is unaffected.
      Painter_.setCompositionMode(QPainter::RasterOp_NotDestination);
      Painter_.fillRect(Q(r), Qt::black);
      Painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
      break;
    case TVecRop::Nop: break;
    default:
      // Any other operation, such as Pattern, fills with the current brush; with a null brush it
      // draws nothing.
      if (Brush_.Style != TVecBrushStyle::Null) Painter_.fillRect(Q(r), Painter_.brush());
      break;
  }
}

double TQtVectorPainter::TextRun(TVecPoint ref, const std::string& utf8, const TVecFont& vfont, TVecTextH h,
                                 TVecTextV v, std::span<const double> advances) {
  if (!Usable() || utf8.empty()) return 0;
  // The run is set in a frame of device-sized units at the reference point, upright and turned by
  // the escapement; logical x distances are stretched by the transform's aspect.
  const double sx = std::hypot(Transform_.m11(), Transform_.m12());
  const double sy = std::hypot(Transform_.m21(), Transform_.m22());
  // The negated comparisons also catch NaN.
  if (!(sx > 0) || !(sy > 0)) return 0;
  QFont::StyleHint hint = QFont::AnyStyle;
  switch (vfont.Family) {
    case TVecFont::Roman: hint = QFont::Serif; break;
    case TVecFont::Swiss: hint = QFont::SansSerif; break;
    case TVecFont::Modern: hint = QFont::Monospace; break;
    case TVecFont::Script: hint = QFont::Cursive; break;
    case TVecFont::Decorative: hint = QFont::Decorative; break;
    default: break;
  }
  QFont font;
  const QString family = InstalledFamily(vfont.Face);
  // An installed face is used by name, with the hint as the fallback. Otherwise the family comes
  // from a hint guessed from the face name, and a fixed-pitch font of unknown family counts as
  // monospace.
  if (!family.isEmpty()) {
    font.setFamily(family);
    font.setStyleHint(hint);
  } else {
    font.setFamily(DefaultFamily(HintOfName(vfont.Face, hint == QFont::AnyStyle && vfont.FixedPitch ? QFont::Monospace : hint)));
  }
  if (vfont.FixedPitch) font.setFixedPitch(true);
  // The face asked for draws every character itself: no hunt through the system's fonts for
  // missing ones, which is slow and keeps fontconfig patterns for the rest of the run.
  font.setStyleStrategy(QFont::NoFontMerging);
  // Upper bound on the pixel size; for a 100×50 image it is 864.
  const double most = 8.0 * std::max(Image_.width(), Image_.height()) + 64;
  // The height in logical units times sy gives pixels; a missing or zero height uses 12 logical
  // units.
  double pixels = Finite(vfont.Height) ? std::fabs(vfont.Height) * sy : 0;
  if (pixels == 0) pixels = 12 * sy;
  // When Height gives the cell (ascent plus descent), a 100-pixel probe finds the ratio. For
  // example, a cell of 117 at 100 pixels turns a 20-pixel cell into a pixel size of 17.
  if (vfont.CellHeight) {
    QFont probe = font;
    probe.setPixelSize(100);
    const QFontMetricsF m(probe, &Image_);
    const double cell = m.ascent() + m.descent();
    if (cell > 0) pixels = pixels * 100 / cell;
  }
  font.setPixelSize(static_cast<int>(std::clamp(std::round(pixels), 1.0, most)));
  // A weight of 0 or below means 400, and any weight is clamped to 100–900.
  font.setWeight(static_cast<QFont::Weight>(std::clamp(vfont.Weight > 0 ? vfont.Weight : 400, 100, 900)));
  font.setItalic(vfont.Italic);
  font.setUnderline(vfont.Underline);
  font.setStrikeOut(vfont.StrikeOut);

  const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
  const QList<uint> chars = text.toUcs4();
  const QFontMetricsF metrics(font, &Image_);
  double width = 0;
  std::vector<double> xs;
  // The advances are logical distances, one per code point (not per UTF-16 unit), and are scaled
  // by sy to match the frame. Characters beyond the list, and non-finite advances, add nothing.
  // Example: advances {10, 12} with sy 2 give xs {0, 20} and width 44.
  if (!advances.empty()) {
    xs.reserve(static_cast<size_t>(chars.size()));
    for (qsizetype i = 0; i < chars.size(); ++i) {
      xs.push_back(width);
      const double a = i < static_cast<qsizetype>(advances.size()) ? advances[static_cast<size_t>(i)] * sy : 0;
      width += Finite(a) ? a : 0;
    }
  } else {
    // Without advances, Qt measures the whole string in frame units.
    width = metrics.horizontalAdvance(text);
  }
  // Left starts at the reference point and Center straddles it; any other value ends the run at
  // the reference point.
  const double x0 = h == TVecTextH::Left ? 0 : h == TVecTextH::Center ? -width / 2 : -width;
  // Top lowers the baseline by the ascent, Bottom raises it by the descent, and any other value
  // puts the baseline on the reference point.
  const double base = v == TVecTextV::Top ? metrics.ascent() : v == TVecTextV::Bottom ? -metrics.descent() : 0;
  const QPointF at = Transform_.map(Q(ref));
  QTransform frame;
  frame.translate(at.x(), at.y());
  // Escapement is in tenths of a degree. It is negated because Qt rotates clockwise on a y-down
  // surface; for example, 900 turns the run to read upward.
  frame.rotate(Finite(vfont.Escapement) ? -vfont.Escapement / 10.0 : 0);
  // x is stretched by sx/sy, so that a logical x distance scaled by sy lands at sx pixels; y needs
  // no scale because the pixel size already includes sy.
  frame.scale(sx / sy, 1);
  Painter_.setTransform(frame);
  Painter_.setFont(font);
  // The background box spans the run's width and the font's full height, starting at the top of
  // the ascent.
  if (Opaque_)
    Painter_.fillRect(QRectF(std::min(x0, x0 + width), base - metrics.ascent(), std::fabs(width), metrics.height()),
                      BgrToQColor(BackColor_));
  Painter_.setPen(BgrToQColor(TextColor_));
  // Text is drawn in transparent mode so that drawText adds no background of its own on top of the
  // box.
  Painter_.setBackgroundMode(Qt::TransparentMode);
  // Qt's glyph cache fails (and reads through a null bitmap) for glyphs stretched very far, so
  // text under a large or lopsided scale is filled as outlines instead, which takes no cache.
  const double ratio = sx / sy;
  // Example: a ratio of 5 uses outlines, and so does a pixel size of 300 at ratio 2, since 600
  // exceeds 512.
  const bool outlines = !(ratio >= 0.25 && ratio <= 4) || font.pixelSize() * std::max(ratio, 1.0) > 512;
  auto draw = [&](QPointF p, const QString& s) {
    if (!outlines) {
      Painter_.drawText(p, s);
      return;
    }
    QPainterPath path;
    path.addText(p, font, s);
    Painter_.fillPath(path, BgrToQColor(TextColor_));
  };
  if (xs.empty()) {
    draw(QPointF(x0, base), text);
  } else {
    // With advances, each code point is drawn on its own at its offset, so Qt's own spacing
    // between characters is not applied.
    for (qsizetype i = 0; i < chars.size(); ++i) {
      const char32_t c = chars[i];
      draw(QPointF(x0 + xs[static_cast<size_t>(i)], base), QString::fromUcs4(&c, 1));
    }
  }
  // Restores the background mode, the transform and the pen, since the text colour replaced the
  // pen.
  Painter_.setBackgroundMode(Opaque_ ? Qt::OpaqueMode : Qt::TransparentMode);
  Painter_.setTransform(Transform_);
  Painter_.setPen(MakePen());
  // Converted back to logical units; in the example above, 44 / 2 = 22, which is the sum of the
  // advances.
  return width / sy;
}

void TQtVectorPainter::DrawImage(const TVecRect& dst, const TImageData& image, TVecRop op) {
  if (!Usable()) return;
  // These operations do not read the image, so they are handled as plain rectangle fills.
  if (op == TVecRop::Black || op == TVecRop::White || op == TVecRop::Invert || op == TVecRop::Pattern ||
      op == TVecRop::Nop) {
    PatternRect(dst, op);
    return;
  }
  // The pixel count must match width × height exactly; otherwise nothing is drawn.
  if (image.Width <= 0 || image.Height <= 0 ||
      image.Pixels.size() != static_cast<size_t>(image.Width) * static_cast<size_t>(image.Height))
    return;
  // Each row is copied as 4 bytes per pixel into ARGB32.
  QImage src(image.Width, image.Height, QImage::Format_ARGB32);
  for (int y = 0; y < image.Height; ++y)
    std::memcpy(src.scanLine(y), image.Pixels.data() + static_cast<size_t>(y) * image.Width,
                static_cast<size_t>(image.Width) * 4);
  // Maps the image's pixel grid onto dst in logical units; for example, a 50×20 image into (0,
  // 0)–(100, 40) scales by 2 and 2. A dst with reversed corners gives a negative scale, which
  // mirrors the image.
  const QTransform place(( dst.Right - dst.Left) / image.Width, 0, 0, (dst.Bottom - dst.Top) / image.Height, dst.Left,
                         dst.Top);
  // With QTransform's row-vector convention, place is applied first and Transform_ after it.
  const QTransform full = place * Transform_;
  // A dst with zero width or height is not invertible, so nothing is drawn.
  if (!full.isInvertible()) return;
  Painter_.setTransform(full);
  Painter_.setCompositionMode(ModeOf(op));
  Painter_.drawImage(QPointF(0, 0), src);
  Painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
  Painter_.setTransform(Transform_);
}

TImageData TQtVectorPainter::Result() const {
  TImageData out;
  out.Width = Image_.width();
  out.Height = Image_.height();
  out.Pixels.resize(static_cast<size_t>(out.Width) * static_cast<size_t>(out.Height));
  for (int y = 0; y < out.Height; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(Image_.constScanLine(y));
    uint32_t* to = out.Pixels.data() + static_cast<size_t>(y) * out.Width;
    // The alpha byte is forced to 0xFF, so the result is opaque whatever the raster operations
    // left in the top byte.
    for (int x = 0; x < out.Width; ++x) to[x] = row[x] | 0xFF000000u;
  }
  return out;
}

std::unique_ptr<IVectorPainter> CreateQtVectorPainter(int32_t width, int32_t height) {
  // Non-positive sizes are refused here rather than clamped as in the constructor. A null image,
  // for example from a failed allocation, also yields nullptr.
  if (width <= 0 || height <= 0) return nullptr;
  auto painter = std::make_unique<TQtVectorPainter>(width, height);
  if (painter->Image().isNull()) return nullptr;
  return painter;
}
