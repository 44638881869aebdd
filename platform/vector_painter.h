// A small vector-drawing surface: what a metafile player needs to paint its records into a
// picture. Coordinates are the player's logical units, mapped to the picture's pixels by the
// current transform; no toolkit types cross this header.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/canvas.h"
#include "platform/color_ref.h"

struct TVecPoint {
  double X = 0, Y = 0;
};

// Left/Top and Right/Bottom are two opposite corners; they need not be ordered.
struct TVecRect {
  double Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// X' = M11 X + M21 Y + Dx, Y' = M12 X + M22 Y + Dy (the layout of a metafile's transform).
struct TVecTransform {
  double M11 = 1, M12 = 0, M21 = 0, M22 = 1, Dx = 0, Dy = 0;
  TVecPoint Map(TVecPoint p) const { return {M11 * p.X + M21 * p.Y + Dx, M12 * p.X + M22 * p.Y + Dy}; }
  // This transform applied first, then Then.
  TVecTransform Followed(const TVecTransform& then) const {
    return {M11 * then.M11 + M12 * then.M21, M11 * then.M12 + M12 * then.M22,
            M21 * then.M11 + M22 * then.M21, M21 * then.M12 + M22 * then.M22,
            Dx * then.M11 + Dy * then.M21 + then.Dx, Dx * then.M12 + Dy * then.M22 + then.Dy};
  }
};

enum class TVecPenStyle : uint8_t { Solid, Dash, Dot, DashDot, DashDotDot, Null };
enum class TVecLineCap : uint8_t { Round, Square, Flat };
enum class TVecLineJoin : uint8_t { Round, Bevel, Miter };

struct TVecPen {
  TVecPenStyle Style = TVecPenStyle::Solid;
  // In logical units; 0 is one pixel whatever the transform.
  double Width = 0;
  TColorRef Color = 0;
  TVecLineCap Cap = TVecLineCap::Round;
  TVecLineJoin Join = TVecLineJoin::Round;
};

enum class TVecBrushStyle : uint8_t { Solid, Hatched, Null };
enum class TVecHatch : uint8_t { Horizontal, Vertical, ForwardDiagonal, BackwardDiagonal, Cross, DiagonalCross };

struct TVecBrush {
  TVecBrushStyle Style = TVecBrushStyle::Solid;
  TColorRef Color = 0xFFFFFF;
  TVecHatch Hatch = TVecHatch::Horizontal;
};

enum class TVecFillMode : uint8_t { Alternate, Winding };

struct TVecFont {
  std::string Face;  // UTF-8
  // In logical units: the character height when CellHeight is false, else the cell height
  // (ascent plus descent).
  double Height = 12;
  bool CellHeight = false;
  int32_t Weight = 400;
  bool Italic = false, Underline = false, StrikeOut = false;
  bool FixedPitch = false;
  enum TFamily : uint8_t { DontCare, Roman, Swiss, Modern, Script, Decorative } Family = DontCare;
  // Tenths of a degree, counter-clockwise as the picture is seen.
  double Escapement = 0;
};

// Where a text run's reference point lies on the run.
enum class TVecTextH : uint8_t { Left, Center, Right };
enum class TVecTextV : uint8_t { Top, Baseline, Bottom };

// Raster operations of image and pattern blits, on the destination D, the source S and the brush P.
enum class TVecRop : uint8_t { Copy, And, Or, Xor, NotCopy, Pattern, Invert, Black, White, Nop };

// A path: figures of lines and cubic Bezier pieces.
struct TVecPath {
  enum TKind : uint8_t { Move, Line, Bezier /* three points: two controls and the end */, Close };
  struct TElement {
    TKind Kind;
    TVecPoint P[3];
  };
  std::vector<TElement> Elements;
  bool Empty() const { return Elements.empty(); }
};

class IVectorPainter {
 public:
  virtual ~IVectorPainter() = default;
  IVectorPainter() = default;
  IVectorPainter(const IVectorPainter&) = delete;
  IVectorPainter& operator=(const IVectorPainter&) = delete;

  virtual int32_t Width() const = 0;
  virtual int32_t Height() const = 0;

  // Logical units to the picture's pixels.
  virtual void SetTransform(const TVecTransform& t) = 0;
  virtual void SetPen(const TVecPen& pen) = 0;
  virtual void SetBrush(const TVecBrush& brush) = 0;
  virtual void SetFillMode(TVecFillMode mode) = 0;
  virtual void SetTextColor(TColorRef color) = 0;
  // Opaque: text cells, hatch gaps and dash gaps are filled with the colour.
  virtual void SetBackground(bool opaque, TColorRef color) = 0;
  // In the picture's pixels; all drawing is clipped to it. Null: no clip.
  virtual void SetClipRect(const TRect* pixels) = 0;

  // The current position, used and moved by LineTo.
  virtual void MoveTo(TVecPoint p) = 0;
  virtual void LineTo(TVecPoint p) = 0;
  virtual void Polyline(std::span<const TVecPoint> points) = 0;
  virtual void Polygon(std::span<const TVecPoint> points) = 0;
  // Counts[i] points each, one after another in Points; filled as one area by the fill mode.
  virtual void PolyPolygon(std::span<const TVecPoint> points, std::span<const int32_t> counts) = 0;
  virtual void Rectangle(const TVecRect& r) = 0;
  // Corner ellipses CornerWidth x CornerHeight.
  virtual void RoundRect(const TVecRect& r, double cornerWidth, double cornerHeight) = 0;
  virtual void Ellipse(const TVecRect& r) = 0;
  // The part of the ellipse in R from the ray through Start to the ray through End, counter-
  // clockwise in logical space unless Clockwise; a chord closes it with a line, a pie through the centre.
  virtual void Arc(const TVecRect& r, TVecPoint start, TVecPoint end, bool clockwise) = 0;
  virtual void Chord(const TVecRect& r, TVecPoint start, TVecPoint end, bool clockwise) = 0;
  virtual void Pie(const TVecRect& r, TVecPoint start, TVecPoint end, bool clockwise) = 0;
  virtual void DrawPath(const TVecPath& path, bool fill, bool stroke) = 0;
  // Fills with a colour, no pen.
  virtual void FillRect(const TVecRect& r, TColorRef color) = 0;
  // The area combined with the current brush by the operation (Pattern, Invert, Black, White).
  virtual void PatternRect(const TVecRect& r, TVecRop op) = 0;

  // A UTF-8 run at the reference point. Advances (logical units, one per character) place each
  // character when given. Returns the run's advance in logical units.
  virtual double TextRun(TVecPoint ref, const std::string& utf8, const TVecFont& font, TVecTextH h, TVecTextV v,
                         std::span<const double> advances) = 0;

  // The image stretched into Dst (a corner order that is reversed flips it), combined by the operation.
  virtual void DrawImage(const TVecRect& dst, const TImageData& image, TVecRop op) = 0;

  // The picture drawn so far (white where nothing was drawn).
  virtual TImageData Result() const = 0;
};

// How the formats below the shell get a surface; filled in at start-up (see foundation/services.h).
struct TVectorPainterServices {
  // A white Width x Height picture to draw on; null when it cannot be made.
  std::function<std::unique_ptr<IVectorPainter>(int32_t width, int32_t height)> Create;
};
TVectorPainterServices& VectorPainterServices();
