/*
 * Plays Windows metafiles and enhanced metafiles as vector drawing on an IVectorPainter, and reads
 * their size without playing them. A TBytes view bounds every read of the file; header parsers
 * find where the records start; TPlayer walks the records and keeps a device-context state
 * (mapping, world transform, pen, brush, font, clip, current point), a stack of saved states and
 * an object table. State changes only mark the state dirty, and Sync pushes it to the painter just
 * before something is drawn. RenderMetafilePart builds the painter and the player, sets the part
 * and then the frame, plays the records, and returns the painter's result or an empty image.
 */
#include "formats/metafile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <optional>
#include <set>

#include "platform/byte_order.h"
#include "platform/charsets.h"
#include "platform/codepage.h"
#include "platform/vector_painter.h"
#include "foundation/errors.h"
#include "foundation/streams.h"
#include "formats/bitmap.h"
#include "formats/bmp.h"

namespace {

// Bounds on what a hostile file can make the player do.
constexpr int64_t MaxRecords = 500000;
// Per record: a point count above this makes the points helpers return no points, so the record
// draws nothing.
constexpr size_t MaxPointsPerRecord = size_t(1) << 20;
constexpr size_t MaxPathElements = size_t(1) << 20;
// Saves beyond this depth are dropped, so a later restore lands on an older state.
constexpr size_t MaxSavedStates = 256;
// Caps both object-table schemes: Windows metafile slots and enhanced-metafile handle indices at
// or above this are refused.
constexpr size_t MaxObjects = 65536;
// Width times height of one bitmap, checked before any decoding (16,777,216 pixels).
constexpr int64_t MaxDibPixels = int64_t(1) << 24;

constexpr uint32_t PlaceableKey = 0x9AC6CDD7;
constexpr uint32_t EmfSignature = 0x464D4520;  // " EMF"

// Map modes numbered from 1, as the mapping records carry them; the record handlers accept only
// values in MM_TEXT..MM_ANISOTROPIC.
enum : int32_t {
  MM_TEXT = 1, MM_LOMETRIC, MM_HIMETRIC, MM_LOENGLISH, MM_HIENGLISH, MM_TWIPS, MM_ISOTROPIC, MM_ANISOTROPIC
};

// A byte range read little-endian; a read outside it gives 0, though every record checks its
// length first.
struct TBytes {
  const uint8_t* P = nullptr;
  size_t N = 0;
  // Written as len <= N - off after off <= N so that a huge offset or length cannot overflow the
  // sum.
  bool Has(size_t off, size_t len) const { return off <= N && len <= N - off; }
  uint32_t U8(size_t off) const { return Has(off, 1) ? P[off] : 0; }
  uint32_t U16(size_t off) const { return Has(off, 2) ? byteorder::LoadLE16(P + off) : 0; }
  int32_t I16(size_t off) const { return int16_t(U16(off)); }
  uint32_t U32(size_t off) const { return Has(off, 4) ? byteorder::LoadLE32(P + off) : 0; }
  int32_t I32(size_t off) const { return int32_t(U32(off)); }
  // Reinterprets the four little-endian bytes as an IEEE float; memcpy keeps this free of aliasing
  // rules.
  float F32(size_t off) const {
    const uint32_t v = U32(off);
    float f;
    std::memcpy(&f, &v, 4);
    return f;
  }
  // An out-of-range sub-range is empty, so every read from it then gives 0.
  TBytes Sub(size_t off, size_t len) const { return Has(off, len) ? TBytes{P + off, len} : TBytes{}; }
};

TColorRef ColorAt(const TBytes& b, size_t off) {
  // A palette index (flag byte 1) has no palette to look in here: black.
  const uint32_t v = b.U32(off);
  // Only the low 24 bits are kept otherwise, so any other flag byte is dropped and the colour used
  // as given.
  return (v >> 24) == 1 ? 0 : v & 0xFFFFFF;
}

// Rejects NaN and infinity, and also magnitudes of 1e12 or more, so transforms and angles read
// from a file stay within a range later arithmetic can handle.
bool Finite(double v) { return std::isfinite(v) && std::fabs(v) < 1e12; }

// ---- Picture headers ------------------------------------------------------------------------

struct TWmfHeader {
  bool Placeable = false;
  // Inch is units per inch for the placeable box; 1440 stands when the header gives 0.
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0, Inch = 1440;
  // Byte offset of the first record, just after the headers.
  size_t RecordsAt = 0;
  uint32_t Objects = 0;
};

// A placeable header (22 bytes, keyed by PlaceableKey) may come first and gives the picture box;
// the standard 18-byte header must follow, with type 1 or 2 and a header size of 9 words. Its
// object count, at offset 10, sizes the object table.
bool ParseWmfHeader(const TBytes& b, TWmfHeader& h) {
  size_t at = 0;
  if (b.Has(0, 22) && b.U32(0) == PlaceableKey) {
    h.Placeable = true;
    h.Left = b.I16(6);
    h.Top = b.I16(8);
    h.Right = b.I16(10);
    h.Bottom = b.I16(12);
    h.Inch = b.U16(14) ? int32_t(b.U16(14)) : 1440;
    at = 22;
  }
  if (!b.Has(at, 18)) return false;
  const uint32_t type = b.U16(at), words = b.U16(at + 2);
  if ((type != 1 && type != 2) || words != 9) return false;
  h.Objects = b.U16(at + 10);
  h.RecordsAt = at + 18;
  return true;
}

struct TEmfHeader {
  // Bounds are in reference-device pixels and the frame in hundredths of a millimetre, as
  // RenderMetafilePart and ReadMetafileInfo use them.
  int32_t BoundsL = 0, BoundsT = 0, BoundsR = 0, BoundsB = 0;
  int32_t FrameL = 0, FrameT = 0, FrameR = 0, FrameB = 0;
  int32_t DevX = 0, DevY = 0, MmX = 0, MmY = 0;
  uint32_t Handles = 0;
  size_t RecordsAt = 0;
};

// Needs the full 88 bytes, record type 1 and the signature at 40. The header's own size (offset 4)
// must lie between 88 and the file size, and records start right after it, so longer headers are
// skipped whole.
bool ParseEmfHeader(const TBytes& b, TEmfHeader& h) {
  if (!b.Has(0, 88) || b.U32(0) != 1 || b.U32(40) != EmfSignature) return false;
  const uint32_t size = b.U32(4);
  if (size < 88 || size > b.N) return false;
  h.BoundsL = b.I32(8), h.BoundsT = b.I32(12), h.BoundsR = b.I32(16), h.BoundsB = b.I32(20);
  h.FrameL = b.I32(24), h.FrameT = b.I32(28), h.FrameR = b.I32(32), h.FrameB = b.I32(36);
  h.Handles = b.U16(56);
  h.DevX = b.I32(72), h.DevY = b.I32(76), h.MmX = b.I32(80), h.MmY = b.I32(84);
  h.RecordsAt = size;
  return true;
}

// A cheaper check than ParseEmfHeader, used to decide which parser to try before trusting either.
bool LooksEnhanced(const TBytes& b) { return b.Has(0, 44) && b.U32(0) == 1 && b.U32(40) == EmfSignature; }

// ---- Device context state -------------------------------------------------------------------

struct TFontDesc {
  TVecFont Vec;
  int32_t Charset = charsets::ANSI_CHARSET;
  // Stays true for a stock font, so Text picks a 12-pixel size on the picture.
  bool DefaultHeight = true;  // a height of 0: a readable size on the picture
};

// The window-to-viewport mapping, with the reference device's pixels per millimetre for the fixed modes.
struct TMapping {
  int32_t Mode = MM_TEXT;
  // Extents start at 1, so the isotropic and anisotropic modes map one to one until extents are
  // set.
  double WinOrgX = 0, WinOrgY = 0, WinExtX = 1, WinExtY = 1;
  double VpOrgX = 0, VpOrgY = 0, VpExtX = 1, VpExtY = 1;
  // Set only by a valid window-extent record; a non-placeable Windows metafile has a known frame
  // only then.
  bool WindowExtSet = false;

  // Builds the page transform from logical units to reference-device pixels. Fixed modes scale by
  // millimetres per unit times pixels per millimetre and flip y so it grows upwards. For example
  // MM_LOMETRIC at 96 dpi gives 0.1 x 3.7795 = 0.378 pixels a unit. The scaled modes use viewport
  // extent over window extent. The offset then puts the window origin on the viewport origin: with
  // a window origin of 100, a window extent of 1000 and a viewport extent of 500, sx = 0.5 and Dx
  // = -50, so logical x 100 lands on pixel 0.
  TVecTransform Page(double pxPerMmX, double pxPerMmY) const {
    double sx = 1, sy = 1;
    auto fixed = [&](double mmPerUnit) {
      sx = mmPerUnit * pxPerMmX;
      sy = -mmPerUnit * pxPerMmY;
    };
    switch (Mode) {
      case MM_LOMETRIC: fixed(0.1); break;
      case MM_HIMETRIC: fixed(0.01); break;
      case MM_LOENGLISH: fixed(0.254); break;
      case MM_HIENGLISH: fixed(0.0254); break;
      case MM_TWIPS: fixed(25.4 / 1440); break;
      case MM_ISOTROPIC:
      case MM_ANISOTROPIC: {
        sx = VpExtX / (WinExtX != 0 ? WinExtX : 1);
        sy = VpExtY / (WinExtY != 0 ? WinExtY : 1);
        // Isotropic uses the smaller magnitude on both axes but keeps each axis's sign, so a
        // flipped axis stays flipped.
        if (Mode == MM_ISOTROPIC) {
          const double m = std::min(std::fabs(sx), std::fabs(sy));
          sx = std::copysign(m, sx);
          sy = std::copysign(m, sy);
        }
        break;
      }
      default: break;
    }
    return {sx, 0, 0, sy, VpOrgX - WinOrgX * sx, VpOrgY - WinOrgY * sy};
  }
};

// SaveDC copies all of this, clip and current point included, and RestoreDC puts it back whole.
struct TDcState {
  TMapping Map;
  TVecTransform World;
  TVecPen Pen;
  TVecBrush Brush;
  TFontDesc Font;
  TColorRef TextColor = 0, BkColor = 0xFFFFFF;
  bool Opaque = true;
  // False is alternate filling, true is winding; Sync passes it to the painter.
  bool Winding = false;
  uint32_t TextAlign = 0;
  // Set by the arc-direction record; ClockwiseOnDevice corrects it for mirroring mappings.
  bool ArcClockwise = false;
  // In picture pixels of the painter; no value means no clipping.
  std::optional<TRect> Clip;
  TVecPoint Current;
};

struct TObject {
  // Free marks an unused or deleted slot; Select ignores Free and Other, so selecting them changes
  // nothing.
  enum class TKind : uint8_t { Free, Pen, Brush, Font, Other } Kind = TKind::Free;
  TVecPen Pen;
  TVecBrush Brush;
  TFontDesc Font;
};

// The pen style is split into three fields: the low nibble picks the dash pattern, bits 8..11 the
// cap and bits 12..15 the join. Anything unrecognised becomes solid, round and round. A negative
// width is taken as its magnitude.
TVecPen PenFromStyle(uint32_t style, double width, TColorRef color) {
  TVecPen pen;
  switch (style & 0xF) {
    case 1: pen.Style = TVecPenStyle::Dash; break;
    case 2: pen.Style = TVecPenStyle::Dot; break;
    case 3: pen.Style = TVecPenStyle::DashDot; break;
    case 4: pen.Style = TVecPenStyle::DashDotDot; break;
    case 5: pen.Style = TVecPenStyle::Null; break;
    case 8: pen.Style = TVecPenStyle::Dot; break;  // alternate pixels
    default: pen.Style = TVecPenStyle::Solid; break;
  }
  switch (style & 0xF00) {
    case 0x100: pen.Cap = TVecLineCap::Square; break;
    case 0x200: pen.Cap = TVecLineCap::Flat; break;
    default: pen.Cap = TVecLineCap::Round; break;
  }
  switch (style & 0xF000) {
    case 0x1000: pen.Join = TVecLineJoin::Bevel; break;
    case 0x2000: pen.Join = TVecLineJoin::Miter; break;
    default: pen.Join = TVecLineJoin::Round; break;
  }
  pen.Width = std::fabs(width);
  pen.Color = color;
  return pen;
}

// Style 0 is solid, 1 null and 2 hatched, with the hatch capped at 5 so the enum cast stays in
// range. Every other style becomes solid mid grey; callers use style 3 deliberately to get that
// grey.
TVecBrush BrushFromStyle(uint32_t style, TColorRef color, uint32_t hatch) {
  TVecBrush brush;
  brush.Color = color;
  switch (style) {
    case 1: brush.Style = TVecBrushStyle::Null; break;
    case 2:
      brush.Style = TVecBrushStyle::Hatched;
      brush.Hatch = static_cast<TVecHatch>(std::min<uint32_t>(hatch, 5));
      break;
    case 0: brush.Style = TVecBrushStyle::Solid; break;
    default:  // patterns whose bitmap the record does not carry: a mid grey
      brush.Style = TVecBrushStyle::Solid;
      brush.Color = 0x808080;
      break;
  }
  return brush;
}

// Looks only at byte 2 of the raster operation, its ternary code, and names the common codes
// directly.
TVecRop RopOf(uint32_t rop) {
  switch ((rop >> 16) & 0xFF) {
    case 0xCC: return TVecRop::Copy;
    case 0x88: return TVecRop::And;
    case 0xEE: return TVecRop::Or;
    case 0x66: return TVecRop::Xor;
    case 0x33: return TVecRop::NotCopy;
    case 0xF0: return TVecRop::Pattern;
    case 0x55: return TVecRop::Invert;
    case 0x00: return TVecRop::Black;
    case 0xFF: return TVecRop::White;
    case 0xAA: return TVecRop::Nop;
    default: {
      // Other operations: a copy when they read the source, else the brush.
      const uint32_t r3 = (rop >> 16) & 0xFF;
      // In the ternary code's truth table, bits two places apart differ only in the source input,
      // and mask 0x33 picks one of each such pair. The result is nonzero exactly when the source
      // can change the outcome. For example 0xCC gives (0x33 ^ 0xCC) & 0x33 = 0x33, so Copy; 0xF0
      // gives (0x3C ^ 0xF0) & 0x33 = 0, so Pattern.
      return (((r3 >> 2) ^ r3) & 0x33) ? TVecRop::Copy : TVecRop::Pattern;
    }
  }
}

// A device-independent bitmap (its info header, colours and bits; Bits empty when they follow
// the colours in Info) as pixels, the source rectangle cut out. False when it does not decode.
// Every pixel gets the coverage ConstantAlpha (0..255); with PixelAlpha the fourth byte of 32-bit
// pixels is their own premultiplied coverage as well.
struct TDibAlpha {
  // Multiplies every pixel's coverage; values above 255 are treated as 255.
  uint32_t Constant = 255;
  bool PerPixel = false;
};
// Reads the width and height itself to reject empty or oversized bitmaps before decoding. A
// 12-byte core header has 16-bit fields, other headers 32-bit ones, and a negative height means
// top-down rows. The bitmap is then decoded by ReadBitmapFile from one contiguous buffer.
bool DecodeDib(const TBytes& info, const TBytes& bits, int32_t sx, int32_t sy, int32_t sw, int32_t sh,
               TImageData& out, TDibAlpha alpha = {}) {
  if (!info.Has(0, 12)) return false;
  const uint32_t headerSize = info.U32(0);
  int64_t w, h;
  if (headerSize == 12) {
    w = info.U16(4);
    h = info.I16(6);
  } else {
    if (!info.Has(0, 16)) return false;
    w = info.I32(4);
    h = info.I32(8);
  }
  const bool topDown = h < 0;
  h = std::llabs(h);
  if (w <= 0 || h <= 0 || w * h > MaxDibPixels) return false;
  std::vector<uint8_t> joined;
  const uint8_t* data = info.P;
  size_t size = info.N;
  // When the bits are separate, header, colours and bits are copied into one buffer so the reader
  // sees a whole bitmap.
  if (bits.N) {
    joined.reserve(info.N + bits.N);
    joined.insert(joined.end(), info.P, info.P + info.N);
    joined.insert(joined.end(), bits.P, bits.P + bits.N);
    data = joined.data();
    size = joined.size();
  }
  TBitmap bitmap;
  try {
    TBytesViewStream in(data, size);
    ReadBitmapFile(in, bitmap);
  } catch (const EQuillmarError&) {
    return false;
  }
  if (bitmap.Width() <= 0 || bitmap.Height() <= 0) return false;
  // Source rows count from the bottom of a bottom-up bitmap.
  int64_t x0 = sx, y0 = topDown ? sy : int64_t(bitmap.Height()) - sy - std::abs(int64_t(sh));
  int64_t x1 = x0 + std::abs(int64_t(sw)), y1 = y0 + std::abs(int64_t(sh));
  // A zero source width or height takes the whole bitmap; MeanColour relies on this.
  if (sw == 0 || sh == 0) x0 = 0, y0 = 0, x1 = bitmap.Width(), y1 = bitmap.Height();
  x0 = std::clamp<int64_t>(x0, 0, bitmap.Width());
  x1 = std::clamp<int64_t>(x1, 0, bitmap.Width());
  y0 = std::clamp<int64_t>(y0, 0, bitmap.Height());
  y1 = std::clamp<int64_t>(y1, 0, bitmap.Height());
  // A rectangle wholly outside the bitmap after clamping gives false rather than an empty image.
  if (x1 <= x0 || y1 <= y0) return false;
  out.Width = int32_t(x1 - x0);
  out.Height = int32_t(y1 - y0);
  out.Pixels.resize(size_t(out.Width) * size_t(out.Height));
  const bool perPixel = alpha.PerPixel && bitmap.PixelFormat() == TPixelFormat::pf32bit;
  for (int64_t y = y0; y < y1; ++y)
    for (int64_t x = x0; x < x1; ++x) {
      const TColorRef c = bitmap.Pixel(int(x), int(y));
      uint32_t r = RedOf(c), g = GreenOf(c), b = BlueOf(c), a = 255;
      // With per-pixel alpha the colour is divided back out of premultiplication, capped at 255; a
      // zero alpha leaves the colour as it is, since it is fully transparent anyway.
      if (perPixel) {
        a = bitmap.ScanLine(int(y))[size_t(x) * 4 + 3];
        if (a) {
          r = std::min<uint32_t>(255, r * 255 / a);
          g = std::min<uint32_t>(255, g * 255 / a);
          b = std::min<uint32_t>(255, b * 255 / a);
        }
      }
      a = a * std::min<uint32_t>(alpha.Constant, 255) / 255;
      // Stored as alpha, red, green, blue from the high byte down, row by row from the cut's top
      // left.
      out.Pixels[size_t(y - y0) * size_t(out.Width) + size_t(x - x0)] = a << 24 | r << 16 | g << 8 | b;
    }
  return true;
}

// The mean colour of a pattern brush's bitmap: what the pattern looks like from afar.
std::optional<TColorRef> MeanColour(const TBytes& info, const TBytes& bits) {
  TImageData image;
  if (!DecodeDib(info, bits, 0, 0, 0, 0, image)) return std::nullopt;
  uint64_t r = 0, g = 0, b = 0;
  for (uint32_t p : image.Pixels) r += (p >> 16) & 0xFF, g += (p >> 8) & 0xFF, b += p & 0xFF;
  const uint64_t n = image.Pixels.size();
  // Averages are packed red low, blue high, the TColorRef order, unlike the image's pixel packing.
  return TColorRef(r / n | (g / n) << 8 | (b / n) << 16);
}

// Joins surrogate pairs into one code point and turns a lone low surrogate, or a high one in the
// last unit, into U+FFFD. When unitOfChar is given it gets, for each code point, the index of its
// first UTF-16 unit. For units 0x0041, 0xD83D, 0xDE00 that is 0 and 1, two characters. EMF text
// uses this to add up per-unit advances per character.
std::string Utf16ToUtf8(const TBytes& b, size_t off, size_t units, std::vector<size_t>* unitOfChar = nullptr) {
  std::u32string chars;
  for (size_t i = 0; i < units; ++i) {
    char32_t c = b.U16(off + 2 * i);
    if (unitOfChar) unitOfChar->push_back(i);
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < units) {
      const char32_t lo = b.U16(off + 2 * i + 2);
      if (lo >= 0xDC00 && lo < 0xE000) {
        c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
        ++i;
      }
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    chars.push_back(c);
  }
  return codepage::EncodeUtf8(chars);
}

// ---- The player -----------------------------------------------------------------------------

class TPlayer {
 public:
  // Without SetPart the whole picture is the painter's own size, drawn at its origin.
  TPlayer(IVectorPainter& painter, double pxPerMmX, double pxPerMmY)
      : P_(painter), PxPerMmX_(pxPerMmX), PxPerMmY_(pxPerMmY), WholeWidth_(painter.Width()),
        WholeHeight_(painter.Height()) {}

  // The painter holds only a part of the picture: the whole is Width x Height pixels, and the
  // part's top left corner lies at (Left, Top) in it. Set before the frame.
  void SetPart(double width, double height, double left, double top) {
    WholeWidth_ = width;
    WholeHeight_ = height;
    PartLeft_ = left;
    PartTop_ = top;
    // The whole-to-part offset: a point at (left, top) of the whole lands on the painter's pixel
    // 0,0.
    Ref_ = {1, 0, 0, 1, -left, -top};  // a picture without a frame is drawn as it stands
    Dirty_ = true;
  }

  // Maps the rectangle Frame (in the reference device's units) onto the whole picture; Keep
  // keeps its aspect, centred.
  void SetFrame(double l, double t, double r, double b, bool keep) {
    if (r < l) std::swap(l, r);
    if (b < t) std::swap(t, b);
    if (!(r - l > 0) || !(b - t > 0) || !Finite(l) || !Finite(r) || !Finite(t) || !Finite(b)) return;
    double sx = WholeWidth_ / (r - l), sy = WholeHeight_ / (b - t);
    double ox = 0, oy = 0;
    // Keeping the aspect uses the smaller scale and centres. For a 500 x 400 picture and a 1000 x
    // 1000 frame, sx 0.5 and sy 0.4 become 0.4, with ox = (500 - 400) / 2 = 50 and oy = 0.
    if (keep) {
      const double s = std::min(sx, sy);
      ox = (WholeWidth_ - s * (r - l)) / 2;
      oy = (WholeHeight_ - s * (b - t)) / 2;
      sx = sy = s;
    }
    Ref_ = {sx, 0, 0, sy, ox - l * sx - PartLeft_, oy - t * sy - PartTop_};
    Dirty_ = true;
  }

  // Pre-sizes the table from the header's handle or object count; both object schemes also grow it
  // on demand.
  void SetObjectTableSize(size_t n) { Objects_.resize(std::min(n, MaxObjects)); }

  void PlayWmf(const TBytes& b, size_t at);
  void PlayEmf(const TBytes& b, size_t at);

  // Nothing drawable was played although the file had drawing we cannot play.
  bool NothingPlayable() const { return Drawn_ == 0 && Unplayable_ > 0; }

  // Runs the mapping records of a Windows metafile up to its first drawing record: the mapping
  // its frame is drawn with.
  static TMapping WmfStartMapping(const TBytes& b, size_t at);

  static TVecTransform PageOf(const TMapping& m, double pxPerMmX, double pxPerMmY) { return m.Page(pxPerMmX, pxPerMmY); }

 private:
  // Applies a mapping record; false when the function is not one.
  static bool WmfMappingRecord(uint32_t fn, const TBytes& p, TMapping& m);
  void WmfRecord(uint32_t fn, const TBytes& p, size_t recordWords);
  void EmfRecord(uint32_t type, const TBytes& r);

  // Logical to painter pixels: world transform, then page mapping, then the frame and part
  // transform.
  TVecTransform Full() const { return S_.World.Followed(S_.Map.Page(PxPerMmX_, PxPerMmY_)).Followed(Ref_); }
  // Pushes transform, pen, brush, fill mode, text colour, background and clip to the painter only
  // when Dirty_ is set; every drawing helper calls it first. A state change that skips Touch is
  // not seen by the painter until something else marks the state dirty.
  void Sync();
  void Touch() { Dirty_ = true; }
  void Drew() { ++Drawn_; }
  // A rectangle in logical units as picture pixels (its bounding box under the transform).
  TRect ToPixels(const TVecRect& r) const;
  void IntersectClip(const TRect& pixels);
  void SaveDC();
  void RestoreDC(int32_t n);
  bool ClockwiseOnDevice() const;

  // Objects: Windows metafiles take the lowest free slot, enhanced ones name theirs.
  TObject* NewWmfObject();
  TObject* EmfSlot(uint32_t index);
  void Select(const TObject& o);
  void SelectStock(uint32_t index);

  // Drawing, or adding to the path while one is open.
  void MoveTo(TVecPoint p);
  void LineTo(TVecPoint p);
  void Polyline(std::span<const TVecPoint> pts);
  void PolylineTo(std::span<const TVecPoint> pts);
  void Polygon(std::span<const TVecPoint> pts);
  void PolyPolygon(std::span<const TVecPoint> pts, std::span<const int32_t> counts, bool closed);
  void PolyBezier(std::span<const TVecPoint> pts, bool fromCurrent);
  void Rectangle(const TVecRect& r);
  void RoundRect(const TVecRect& r, double cw, double ch);
  void Ellipse(const TVecRect& r);
  enum class TArc { Open, Chord, Pie, To };
  // S and E are the points whose directions from the centre bound the arc; the arc direction comes
  // from ClockwiseOnDevice.
  void ArcShape(const TVecRect& r, TVecPoint s, TVecPoint e, TArc kind);
  void Text(TVecPoint ref, const std::string& utf8, std::span<const double> advances, uint32_t options,
            const TVecRect* rect);
  void Image(const TVecRect& dst, const TBytes& info, const TBytes& bits, int32_t sx, int32_t sy, int32_t sw,
             int32_t sh, uint32_t rop, TDibAlpha alpha = {});
  void PatBlt(const TVecRect& dst, uint32_t rop);
  void AddPath(TVecPath::TKind kind, TVecPoint a, TVecPoint b = {}, TVecPoint c = {});
  void EndFigureAt(TVecPoint p);

  IVectorPainter& P_;
  double PxPerMmX_, PxPerMmY_;
  double WholeWidth_, WholeHeight_, PartLeft_ = 0, PartTop_ = 0;
  TVecTransform Ref_;
  TDcState S_;
  std::vector<TDcState> Saved_;
  std::vector<TObject> Objects_;
  // Freed Windows-metafile slots, kept ordered so the lowest is reused first.
  std::set<size_t> FreeSlots_;
  // The next never-used slot once no freed ones are left.
  size_t NextSlot_ = 0;
  // True when the painter may hold stale state; the constructor starts it true so the first
  // drawing syncs.
  bool Dirty_ = true;
  // Set by the path bracket records; while it is set the drawing helpers add to Path_ instead of
  // drawing.
  bool InPath_ = false;
  TVecPath Path_;
  // Drawn_ counts painter calls made; Unplayable_ counts records or bitmaps that could not be
  // shown.
  int64_t Drawn_ = 0, Unplayable_ = 0;
  // Scratch buffer for decoded points; a span from the points helpers stays valid only until the
  // next record reuses it.
  std::vector<TVecPoint> Pts_;
};

void TPlayer::Sync() {
  if (!Dirty_) return;
  Dirty_ = false;
  P_.SetTransform(Full());
  P_.SetPen(S_.Pen);
  P_.SetBrush(S_.Brush);
  P_.SetFillMode(S_.Winding ? TVecFillMode::Winding : TVecFillMode::Alternate);
  P_.SetTextColor(S_.TextColor);
  P_.SetBackground(S_.Opaque, S_.BkColor);
  P_.SetClipRect(S_.Clip ? &*S_.Clip : nullptr);
}

TRect TPlayer::ToPixels(const TVecRect& r) const {
  const TVecTransform t = Full();
  const TVecPoint c[4] = {t.Map({r.Left, r.Top}), t.Map({r.Right, r.Top}), t.Map({r.Left, r.Bottom}),
                          t.Map({r.Right, r.Bottom})};
  double l = c[0].X, rr = c[0].X, tt = c[0].Y, b = c[0].Y;
  // Takes the bounding box of all four mapped corners, since a rotating or mirroring transform can
  // turn any corner into the top left.
  for (const TVecPoint& p : c) l = std::min(l, p.X), rr = std::max(rr, p.X), tt = std::min(tt, p.Y), b = std::max(b, p.Y);
  // Rounds to whole pixels, clamps to +-1e8 so the int32 cast cannot overflow, and maps non-finite
  // values to 0.
  auto px = [](double v) { return int32_t(std::clamp(std::round(Finite(v) ? v : 0), -1e8, 1e8)); };
  return {px(l), px(tt), px(rr), px(b)};
}

void TPlayer::IntersectClip(const TRect& pixels) {
  S_.Clip = S_.Clip ? IntersectRects(*S_.Clip, pixels) : pixels;
  // An empty intersection becomes the zero rectangle rather than no clip, so everything after it
  // stays hidden until a restore or a region reset.
  if (S_.Clip->IsEmpty()) S_.Clip = TRect{0, 0, 0, 0};
  Touch();
}

void TPlayer::SaveDC() {
  if (Saved_.size() < MaxSavedStates) Saved_.push_back(S_);
}

void TPlayer::RestoreDC(int32_t n) {
  // Negative: that many levels back; positive: the n-th saved state.
  int64_t keep;
  // With five states saved, -1 restores the fifth and leaves four saved. A positive 2 restores the
  // second and leaves one saved below it. Zero and any level not on the stack are ignored.
  if (n < 0)
    keep = int64_t(Saved_.size()) + n;
  else if (n > 0)
    keep = int64_t(n) - 1;
  else
    return;
  if (keep < 0 || keep >= int64_t(Saved_.size())) return;
  S_ = Saved_[size_t(keep)];
  Saved_.resize(size_t(keep));
  Touch();
}

bool TPlayer::ClockwiseOnDevice() const {
  // Arc directions hold as the picture is seen: a mapping that mirrors one axis turns them round.
  const TVecTransform t = Full();
  // A negative determinant of the full transform means one axis is mirrored, which reverses how a
  // clockwise arc looks.
  return S_.ArcClockwise != (t.M11 * t.M22 - t.M12 * t.M21 < 0);
}

TObject* TPlayer::NewWmfObject() {
  size_t slot;
  if (!FreeSlots_.empty()) {
    slot = *FreeSlots_.begin();
    FreeSlots_.erase(FreeSlots_.begin());
  } else {
    // At the cap a create record makes no object.
    if (NextSlot_ >= MaxObjects) return nullptr;
    slot = NextSlot_++;
  }
  // Grows the table by doubling, bounded by MaxObjects, and resets the slot so no old pen, brush
  // or font survives in it.
  if (slot >= Objects_.size()) Objects_.resize(std::min(MaxObjects, std::max(slot + 1, Objects_.size() * 2)));
  Objects_[slot] = TObject{};
  return &Objects_[slot];
}

TObject* TPlayer::EmfSlot(uint32_t index) {
  // Index 0 is refused, and only indices below MaxObjects are accepted.
  if (index == 0 || index >= MaxObjects) return nullptr;
  if (index >= Objects_.size()) Objects_.resize(index + 1);
  return &Objects_[index];
}

void TPlayer::Select(const TObject& o) {
  switch (o.Kind) {
    case TObject::TKind::Pen: S_.Pen = o.Pen; break;
    case TObject::TKind::Brush: S_.Brush = o.Brush; break;
    case TObject::TKind::Font: S_.Font = o.Font; break;
    default: return;
  }
  Touch();
}

// Stock indices 0..4 are solid brushes from white to black, 5 a null brush, 6 and 7 white and
// black pens, 8 a null pen. The listed font indices reset the font. Index 9, 15 and any others
// change nothing and skip Touch.
void TPlayer::SelectStock(uint32_t index) {
  auto brush = [&](TColorRef c) { S_.Brush = TVecBrush{TVecBrushStyle::Solid, c, TVecHatch::Horizontal}; };
  switch (index) {
    case 0: brush(0xFFFFFF); break;
    case 1: brush(0xC0C0C0); break;
    case 2: brush(0x808080); break;
    case 3: brush(0x404040); break;
    case 4: brush(0); break;
    case 5: S_.Brush.Style = TVecBrushStyle::Null; break;
    case 6: S_.Pen = TVecPen{TVecPenStyle::Solid, 0, 0xFFFFFF}; break;
    case 7: S_.Pen = TVecPen{TVecPenStyle::Solid, 0, 0}; break;
    case 8: S_.Pen.Style = TVecPenStyle::Null; break;
    case 10: case 11: case 12: case 13: case 14: case 16: case 17: S_.Font = TFontDesc{}; break;
    default: return;
  }
  Touch();
}

void TPlayer::AddPath(TVecPath::TKind kind, TVecPoint a, TVecPoint b, TVecPoint c) {
  // Past the cap further elements are dropped silently.
  if (Path_.Elements.size() >= MaxPathElements) return;
  // A draw element on an empty path starts from the current point with an implied move.
  if (kind != TVecPath::Move && kind != TVecPath::Close && Path_.Empty())
    Path_.Elements.push_back({TVecPath::Move, {S_.Current, {}, {}}});
  Path_.Elements.push_back({kind, {a, b, c}});
}

// Inside a path a move starts a new figure; outside one only the current point changes.
void TPlayer::MoveTo(TVecPoint p) {
  S_.Current = p;
  if (InPath_) AddPath(TVecPath::Move, p);
}

void TPlayer::LineTo(TVecPoint p) {
  if (InPath_) {
    AddPath(TVecPath::Line, p);
  } else {
    Sync();
    P_.MoveTo(S_.Current);
    P_.LineTo(p);
    Drew();
  }
  S_.Current = p;
}

// Neither Polyline nor Polygon moves the current point; PolylineTo does.
void TPlayer::Polyline(std::span<const TVecPoint> pts) {
  if (pts.empty()) return;
  if (InPath_) {
    AddPath(TVecPath::Move, pts[0]);
    for (size_t i = 1; i < pts.size(); ++i) AddPath(TVecPath::Line, pts[i]);
    return;
  }
  Sync();
  P_.Polyline(pts);
  Drew();
}

void TPlayer::PolylineTo(std::span<const TVecPoint> pts) {
  if (pts.empty()) return;
  if (InPath_) {
    for (const TVecPoint& p : pts) AddPath(TVecPath::Line, p);
    S_.Current = pts.back();
    return;
  }
  // Draws from the current point through every given point, then leaves the current point on the
  // last one.
  std::vector<TVecPoint> all;
  all.reserve(pts.size() + 1);
  all.push_back(S_.Current);
  all.insert(all.end(), pts.begin(), pts.end());
  S_.Current = pts.back();
  Sync();
  P_.Polyline(all);
  Drew();
}

void TPlayer::Polygon(std::span<const TVecPoint> pts) {
  if (pts.empty()) return;
  if (InPath_) {
    AddPath(TVecPath::Move, pts[0]);
    for (size_t i = 1; i < pts.size(); ++i) AddPath(TVecPath::Line, pts[i]);
    AddPath(TVecPath::Close, {});
    return;
  }
  Sync();
  P_.Polygon(pts);
  Drew();
}

// Filled sets outside a path go to the painter in one call so the fill mode sees all polygons
// together. Open sets, and any set inside a path, are split by the counts. The counts must not add
// up to more than the points given.
void TPlayer::PolyPolygon(std::span<const TVecPoint> pts, std::span<const int32_t> counts, bool closed) {
  if (InPath_ || !closed) {
    size_t at = 0;
    for (int32_t n : counts) {
      const auto part = pts.subspan(at, size_t(n));
      if (closed)
        Polygon(part);
      else
        Polyline(part);
      at += size_t(n);
    }
    return;
  }
  Sync();
  P_.PolyPolygon(pts, counts);
  Drew();
}

// Each curve takes three points, its two control points and its end, so trailing points that do
// not make a full curve are ignored. Without fromCurrent the first point is the start: seven
// points make two curves from pts[0]. Outside a path the curves are stroked only, never filled.
void TPlayer::PolyBezier(std::span<const TVecPoint> pts, bool fromCurrent) {
  size_t i = 0;
  if (!fromCurrent) {
    if (pts.empty()) return;
    S_.Current = pts[0];
    i = 1;
  }
  TVecPath local;
  TVecPath& path = InPath_ ? Path_ : local;
  if (InPath_) {
    if (!fromCurrent) AddPath(TVecPath::Move, S_.Current);
  } else {
    path.Elements.push_back({TVecPath::Move, {S_.Current, {}, {}}});
  }
  for (; i + 3 <= pts.size(); i += 3) {
    if (InPath_)
      AddPath(TVecPath::Bezier, pts[i], pts[i + 1], pts[i + 2]);
    else
      path.Elements.push_back({TVecPath::Bezier, {pts[i], pts[i + 1], pts[i + 2]}});
    S_.Current = pts[i + 2];
  }
  if (InPath_) return;
  Sync();
  P_.DrawPath(path, false, true);
  Drew();
}

void TPlayer::Rectangle(const TVecRect& r) {
  if (InPath_) {
    AddPath(TVecPath::Move, {r.Left, r.Top});
    AddPath(TVecPath::Line, {r.Right, r.Top});
    AddPath(TVecPath::Line, {r.Right, r.Bottom});
    AddPath(TVecPath::Line, {r.Left, r.Bottom});
    AddPath(TVecPath::Close, {});
    return;
  }
  Sync();
  P_.Rectangle(r);
  Drew();
}

void TPlayer::RoundRect(const TVecRect& r, double cw, double ch) {
  // A round rectangle inside a path is added as a plain rectangle.
  if (InPath_) return Rectangle(r);
  Sync();
  P_.RoundRect(r, cw, ch);
  Drew();
}

void TPlayer::Ellipse(const TVecRect& r) {
  if (InPath_) {
    // Four quarter arcs as cubic pieces.
    const double k = 0.5522847498;
    const double cx = (r.Left + r.Right) / 2, cy = (r.Top + r.Bottom) / 2;
    const double rx = (r.Right - r.Left) / 2, ry = (r.Bottom - r.Top) / 2;
    AddPath(TVecPath::Move, {cx + rx, cy});
    AddPath(TVecPath::Bezier, {cx + rx, cy + k * ry}, {cx + k * rx, cy + ry}, {cx, cy + ry});
    AddPath(TVecPath::Bezier, {cx - k * rx, cy + ry}, {cx - rx, cy + k * ry}, {cx - rx, cy});
    AddPath(TVecPath::Bezier, {cx - rx, cy - k * ry}, {cx - k * rx, cy - ry}, {cx, cy - ry});
    AddPath(TVecPath::Bezier, {cx + k * rx, cy - ry}, {cx + rx, cy - k * ry}, {cx + rx, cy});
    AddPath(TVecPath::Close, {});
    return;
  }
  Sync();
  P_.Ellipse(r);
  Drew();
}

void TPlayer::ArcShape(const TVecRect& r, TVecPoint s, TVecPoint e, TArc kind) {
  const bool clockwise = ClockwiseOnDevice();
  const double cx = (r.Left + r.Right) / 2, cy = (r.Top + r.Bottom) / 2;
  // Radii are magnitudes, so a rectangle given with swapped corners still gives the same ellipse.
  const double rx = std::fabs(r.Right - r.Left) / 2, ry = std::fabs(r.Bottom - r.Top) / 2;
  if (InPath_ || kind == TArc::To) {
    // In a path (and for ArcTo, which also draws the line to its start) the arc is a polyline.
    auto angle = [&](TVecPoint p) { return std::atan2((p.Y - cy) / (ry > 0 ? ry : 1), (p.X - cx) / (rx > 0 ? rx : 1)); };
    const double a0 = angle(s);
    double sweep = angle(e) - a0;
    // Logical angles run with y downwards here, so counter-clockwise is a falling angle.
    if (clockwise) {
      while (sweep <= 0) sweep += 2 * M_PI;
    } else {
      while (sweep >= 0) sweep -= 2 * M_PI;
    }
    // 64 segments, so 65 points, whatever the arc's size.
    const int steps = 64;
    std::vector<TVecPoint> pts;
    for (int i = 0; i <= steps; ++i) {
      const double a = a0 + sweep * i / steps;
      pts.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
    }
    if (InPath_) {
      // A pie adds a move to the centre and a line to the start, an ArcTo a line from the current
      // point, a plain arc a move; pies and chords are closed.
      if (kind == TArc::Pie) AddPath(TVecPath::Move, {cx, cy}), AddPath(TVecPath::Line, pts[0]);
      else if (kind == TArc::To) AddPath(TVecPath::Line, pts[0]);
      else AddPath(TVecPath::Move, pts[0]);
      for (size_t i = 1; i < pts.size(); ++i) AddPath(TVecPath::Line, pts[i]);
      if (kind == TArc::Pie || kind == TArc::Chord) AddPath(TVecPath::Close, {});
    } else {
      // Outside a path only ArcTo comes here, so the line from the current point to the arc's
      // start is drawn with it.
      pts.insert(pts.begin(), S_.Current);
      Sync();
      P_.Polyline(pts);
      Drew();
    }
    S_.Current = pts.back();
    return;
  }
  Sync();
  if (kind == TArc::Open) P_.Arc(r, s, e, clockwise);
  if (kind == TArc::Chord) P_.Chord(r, s, e, clockwise);
  if (kind == TArc::Pie) P_.Pie(r, s, e, clockwise);
  Drew();
}

// Skipped inside a path, so text does not become path outline.
void TPlayer::Text(TVecPoint ref, const std::string& utf8, std::span<const double> advances, uint32_t options,
                   const TVecRect* rect) {
  if (InPath_) return;
  Sync();
  // Kept so that a clip from a clipped text rectangle lasts only for this call.
  const std::optional<TRect> clip = S_.Clip;
  if (rect && (options & 2)) P_.FillRect(*rect, S_.BkColor);  // opaque rectangle
  if (rect && (options & 4)) {
    IntersectClip(ToPixels(*rect));
    Sync();
  }
  const uint32_t align = S_.TextAlign;
  const bool updateCp = align & 1;
  // With the update flag the text starts at the current point, and the given reference point is
  // ignored.
  if (updateCp) ref = S_.Current;
  // Bits 1..2 pick the horizontal alignment and bits 3..4 the vertical one; any other combination
  // means left and top.
  const TVecTextH h = (align & 6) == 6 ? TVecTextH::Center : (align & 6) == 2 ? TVecTextH::Right : TVecTextH::Left;
  const TVecTextV v = (align & 24) == 24 ? TVecTextV::Baseline : (align & 24) == 8 ? TVecTextV::Bottom : TVecTextV::Top;
  TVecFont font = S_.Font.Vec;
  // A zero height becomes 12 pixels on the picture: the height in logical units is 12 divided by
  // the y scale of the full transform. At a scale of 0.5 that is 24 units.
  if (S_.Font.DefaultHeight) {
    const TVecTransform t = Full();
    const double sy = std::hypot(t.M21, t.M22);
    font.Height = sy > 0 ? 12 / sy : 12;
    font.CellHeight = true;
  }
  if (!utf8.empty()) {
    const double width = P_.TextRun(ref, utf8, font, h, v, advances);
    // The current point moves on only for left-aligned text, by the run's width as the painter
    // measured it.
    if (updateCp && h == TVecTextH::Left) S_.Current.X = ref.X + width;
    Drew();
  }
  if (rect && (options & 4)) {
    S_.Clip = clip;
    Touch();
  }
}

// Operations that read the source decode the bitmap; the others fill the destination from the
// brush without decoding it.
void TPlayer::Image(const TVecRect& dst, const TBytes& info, const TBytes& bits, int32_t sx, int32_t sy, int32_t sw,
                    int32_t sh, uint32_t rop, TDibAlpha alpha) {
  const TVecRop op = RopOf(rop);
  if (InPath_) return;
  Sync();
  if (op == TVecRop::Copy || op == TVecRop::And || op == TVecRop::Or || op == TVecRop::Xor || op == TVecRop::NotCopy) {
    TImageData image;
    if (!DecodeDib(info, bits, sx, sy, sw, sh, image, alpha)) {
      // A bitmap that does not decode counts as unplayable and draws nothing.
      ++Unplayable_;
      return;
    }
    P_.DrawImage(dst, image, op);
  } else {
    P_.PatternRect(dst, op);
  }
  Drew();
}

void TPlayer::PatBlt(const TVecRect& dst, uint32_t rop) {
  if (InPath_) return;
  Sync();
  TVecRop op = RopOf(rop);
  if (op == TVecRop::Copy || op == TVecRop::And || op == TVecRop::Or || op == TVecRop::Xor || op == TVecRop::NotCopy)
    op = TVecRop::Pattern;  // no source: the brush
  P_.PatternRect(dst, op);
  Drew();
}

// ---- Windows metafile records ---------------------------------------------------------------

enum : uint32_t {
  // Windows metafile function numbers as the records carry them.
  META_EOF = 0x0000, META_SAVEDC = 0x001E, META_CREATEPALETTE = 0x00F7, META_SETBKMODE = 0x0102,
  META_SETMAPMODE = 0x0103, META_SETPOLYFILLMODE = 0x0106, META_SETSTRETCHBLTMODE = 0x0107, META_RESTOREDC = 0x0127,
  META_SELECTOBJECT = 0x012D, META_SETTEXTALIGN = 0x012E, META_DIBCREATEPATTERNBRUSH = 0x0142,
  META_DELETEOBJECT = 0x01F0, META_CREATEPATTERNBRUSH = 0x01F9, META_SETBKCOLOR = 0x0201,
  META_SETTEXTCOLOR = 0x0209, META_SETWINDOWORG = 0x020B, META_SETWINDOWEXT = 0x020C, META_SETVIEWPORTORG = 0x020D,
  META_SETVIEWPORTEXT = 0x020E, META_OFFSETWINDOWORG = 0x020F, META_OFFSETVIEWPORTORG = 0x0211, META_LINETO = 0x0213,
  META_MOVETO = 0x0214, META_CREATEPENINDIRECT = 0x02FA, META_CREATEFONTINDIRECT = 0x02FB,
  META_CREATEBRUSHINDIRECT = 0x02FC, META_POLYGON = 0x0324, META_POLYLINE = 0x0325, META_SCALEWINDOWEXT = 0x0410,
  META_SCALEVIEWPORTEXT = 0x0412, META_INTERSECTCLIPRECT = 0x0416, META_ELLIPSE = 0x0418, META_RECTANGLE = 0x041B,
  META_TEXTOUT = 0x0521, META_POLYPOLYGON = 0x0538, META_ROUNDRECT = 0x061C, META_PATBLT = 0x061D,
  META_ESCAPE = 0x0626, META_CREATEREGION = 0x06FF, META_ARC = 0x0817, META_PIE = 0x081A, META_CHORD = 0x0830,
  META_DIBBITBLT = 0x0940, META_EXTTEXTOUT = 0x0A32, META_DIBSTRETCHBLT = 0x0B41, META_STRETCHDIB = 0x0F43,
  META_BITBLT = 0x0922, META_STRETCHBLT = 0x0B23, META_SETDIBTODEV = 0x0D33,
};

// Reports true for every mapping function even when the record is too short or holds zeros, so the
// caller treats it as handled either way. Zero extents are refused, which keeps Page from dividing
// by zero.
bool TPlayer::WmfMappingRecord(uint32_t fn, const TBytes& p, TMapping& m) {
  switch (fn) {
    case META_SETMAPMODE:
      if (p.Has(0, 2) && p.U16(0) >= MM_TEXT && p.U16(0) <= MM_ANISOTROPIC) m.Mode = int32_t(p.U16(0));
      return true;
    case META_SETWINDOWORG:
      // Windows metafile records store y before x.
      if (p.Has(0, 4)) m.WinOrgY = p.I16(0), m.WinOrgX = p.I16(2);
      return true;
    case META_SETWINDOWEXT:
      if (p.Has(0, 4) && p.I16(0) != 0 && p.I16(2) != 0) m.WinExtY = p.I16(0), m.WinExtX = p.I16(2), m.WindowExtSet = true;
      return true;
    case META_SETVIEWPORTORG:
      if (p.Has(0, 4)) m.VpOrgY = p.I16(0), m.VpOrgX = p.I16(2);
      return true;
    case META_SETVIEWPORTEXT:
      if (p.Has(0, 4) && p.I16(0) != 0 && p.I16(2) != 0) m.VpExtY = p.I16(0), m.VpExtX = p.I16(2);
      return true;
    case META_OFFSETWINDOWORG:
      if (p.Has(0, 4)) m.WinOrgY += p.I16(0), m.WinOrgX += p.I16(2);
      return true;
    case META_OFFSETVIEWPORTORG:
      if (p.Has(0, 4)) m.VpOrgY += p.I16(0), m.VpOrgX += p.I16(2);
      return true;
    case META_SCALEWINDOWEXT:
    case META_SCALEVIEWPORTEXT: {
      if (!p.Has(0, 8)) return true;
      // Each extent is multiplied by its numerator and divided by its denominator; any zero factor
      // leaves both extents unchanged.
      const int32_t yDen = p.I16(0), yNum = p.I16(2), xDen = p.I16(4), xNum = p.I16(6);
      if (yDen == 0 || xDen == 0 || yNum == 0 || xNum == 0) return true;
      double& ex = fn == META_SCALEWINDOWEXT ? m.WinExtX : m.VpExtX;
      double& ey = fn == META_SCALEWINDOWEXT ? m.WinExtY : m.VpExtY;
      ex = ex * xNum / xDen;
      ey = ey * yNum / yDen;
      return true;
    }
    default: return false;
  }
}

// Runs mapping records into a fresh mapping and steps over the other state-only records, stopping
// at the first record that draws, at the end record or at a malformed size. The frame of a
// non-placeable file is read from the mapping found here.
TMapping TPlayer::WmfStartMapping(const TBytes& b, size_t at) {
  TMapping m;
  int64_t played = 0;
  while (b.Has(at, 6) && played++ < MaxRecords) {
    // The size field counts 16-bit words and includes the 6-byte record header.
    const uint64_t bytes = uint64_t(b.U32(at)) * 2;
    const uint32_t fn = b.U16(at + 4);
    if (bytes < 6 || bytes > b.N - at || fn == META_EOF) break;
    const TBytes p = b.Sub(at + 6, size_t(bytes - 6));
    // Create records are recognised by a low byte of FA, FB or FC, and any function below 0x200
    // also counts as state.
    const bool state = WmfMappingRecord(fn, p, m) || fn == META_SAVEDC || fn == META_RESTOREDC ||
                       (fn & 0xFF) == 0xFA || (fn & 0xFF) == 0xFB || (fn & 0xFF) == 0xFC || fn == META_SELECTOBJECT ||
                       fn == META_DELETEOBJECT || fn == META_CREATEPALETTE || fn == META_SETBKMODE ||
                       fn == META_SETBKCOLOR || fn == META_SETTEXTCOLOR || fn == META_SETTEXTALIGN ||
                       fn == META_SETPOLYFILLMODE || fn == META_SETSTRETCHBLTMODE || fn == META_ESCAPE ||
                       (fn >> 8) <= 1;
    if (!state) break;
    at += size_t(bytes);
  }
  return m;
}

// Plays records from At until the end record, a malformed size or MaxRecords.
void TPlayer::PlayWmf(const TBytes& b, size_t at) {
  int64_t played = 0;
  while (b.Has(at, 6) && played++ < MaxRecords) {
    const uint64_t bytes = uint64_t(b.U32(at)) * 2;
    const uint32_t fn = b.U16(at + 4);
    // A record that reaches past the file ends the picture.
    if (bytes < 6 || bytes > b.N - at || fn == META_EOF) break;
    // The parameters follow the 6-byte header; the size is passed in words so the bitmap records
    // can tell their two layouts apart.
    WmfRecord(fn, b.Sub(at + 6, size_t(bytes - 6)), size_t(bytes / 2));
    at += size_t(bytes);
  }
}

void TPlayer::WmfRecord(uint32_t fn, const TBytes& p, size_t recordWords) {
  // Reads a point stored y first; the polyline and polygon points read by the points lambda are
  // stored x first.
  auto pt = [&](size_t off) { return TVecPoint{double(p.I16(off + 2)), double(p.I16(off))}; };  // y, x
  // Four words bottom, right, top, left.
  auto rect = [&](size_t off) {
    return TVecRect{double(p.I16(off + 6)), double(p.I16(off + 4)), double(p.I16(off + 2)), double(p.I16(off))};
  };
  auto points = [&](size_t off, size_t n) -> std::span<const TVecPoint> {
    Pts_.clear();
    // Too many points, or too few bytes to hold them, give no points, and the record is skipped.
    if (n > MaxPointsPerRecord || !p.Has(off, n * 4)) return {};
    Pts_.reserve(n);
    for (size_t i = 0; i < n; ++i) Pts_.push_back({double(p.I16(off + 4 * i)), double(p.I16(off + 4 * i + 2))});
    return Pts_;
  };
  // Mapping records change only the page transform, so marking the state dirty is enough.
  if (WmfMappingRecord(fn, p, S_.Map)) {
    Touch();
    return;
  }
  switch (fn) {
    case META_SAVEDC: SaveDC(); break;
    case META_RESTOREDC:
      if (p.Has(0, 2)) RestoreDC(p.I16(0));
      break;
    case META_SETBKMODE:
      // Mode 2 is opaque; any other value is transparent.
      if (p.Has(0, 2)) S_.Opaque = p.U16(0) == 2, Touch();
      break;
    case META_SETPOLYFILLMODE:
      if (p.Has(0, 2)) S_.Winding = p.U16(0) == 2, Touch();
      break;
    // Takes no Touch, since Text reads the alignment directly and Sync does not send it.
    case META_SETTEXTALIGN:
      if (p.Has(0, 2)) S_.TextAlign = p.U16(0);
      break;
    case META_SETTEXTCOLOR:
      if (p.Has(0, 4)) S_.TextColor = ColorAt(p, 0), Touch();
      break;
    case META_SETBKCOLOR:
      if (p.Has(0, 4)) S_.BkColor = ColorAt(p, 0), Touch();
      break;
    case META_SETSTRETCHBLTMODE:
    case META_ESCAPE: break;

    case META_CREATEPENINDIRECT:
      if (TObject* o = NewWmfObject()) {
        o->Kind = TObject::TKind::Pen;
        // Style, then width, then colour at byte 6.
        o->Pen = PenFromStyle(p.U16(0), p.I16(2), ColorAt(p, 6));
      }
      break;
    case META_CREATEBRUSHINDIRECT:
      if (TObject* o = NewWmfObject()) {
        o->Kind = TObject::TKind::Brush;
        o->Brush = BrushFromStyle(p.U16(0), ColorAt(p, 2), p.U16(6));
      }
      break;
    case META_DIBCREATEPATTERNBRUSH:
      if (TObject* o = NewWmfObject()) {
        o->Kind = TObject::TKind::Brush;
        // Skips the first four bytes of the parameters to reach the bitmap, whose bits follow its
        // colours. A bitmap that does not decode gives a solid grey.
        o->Brush = BrushFromStyle(0, MeanColour(p.Sub(4, p.N > 4 ? p.N - 4 : 0), {}).value_or(0x808080), 0);
      }
      break;
    case META_CREATEFONTINDIRECT:
      if (TObject* o = NewWmfObject()) {
        o->Kind = TObject::TKind::Font;
        TFontDesc& f = o->Font;
        // A negative height asks for a character height and a positive one for a cell height; zero
        // means the readable default.
        const int32_t h = p.I16(0);
        f.DefaultHeight = h == 0;
        f.Vec.Height = std::abs(h);
        f.Vec.CellHeight = h > 0;
        f.Vec.Escapement = p.I16(4);
        f.Vec.Weight = p.I16(8);
        f.Vec.Italic = p.U8(10) != 0;
        f.Vec.Underline = p.U8(11) != 0;
        f.Vec.StrikeOut = p.U8(12) != 0;
        f.Charset = int32_t(p.U8(13));
        const uint32_t pf = p.U8(17);
        // The pitch is in the low two bits and the family in the high nibble, capped at 5 to stay
        // within the enum.
        f.Vec.FixedPitch = (pf & 3) == 1;
        f.Vec.Family = static_cast<TVecFont::TFamily>(std::min<uint32_t>(pf >> 4, 5));
        std::string face;
        // The face name is at most 32 bytes and ends at the first zero byte; it is converted from
        // the font's charset code page.
        for (size_t i = 18; i < 18 + 32 && p.Has(i, 1) && p.P[i]; ++i) face.push_back(char(p.P[i]));
        f.Vec.Face = codepage::ToUtf8(face, charsets::CodePageOfCharset(f.Charset));
      }
      break;
    case META_CREATEPALETTE:
    case META_CREATEPATTERNBRUSH:
    case META_CREATEREGION:
      // They take a slot whether we use them or not.
      if (TObject* o = NewWmfObject()) {
        o->Kind = fn == META_CREATEPATTERNBRUSH ? TObject::TKind::Brush : TObject::TKind::Other;
        o->Brush = BrushFromStyle(3, 0, 0);
      }
      break;
    case META_SELECTOBJECT:
      if (p.Has(0, 2) && p.U16(0) < Objects_.size()) Select(Objects_[p.U16(0)]);
      break;
    case META_DELETEOBJECT:
      // Deleting a slot that is already free does nothing, so the free set and the kinds stay in
      // step.
      if (p.Has(0, 2) && p.U16(0) < Objects_.size() && Objects_[p.U16(0)].Kind != TObject::TKind::Free) {
        Objects_[p.U16(0)].Kind = TObject::TKind::Free;
        FreeSlots_.insert(p.U16(0));
      }
      break;

    case META_MOVETO:
      if (p.Has(0, 4)) MoveTo(pt(0));
      break;
    case META_LINETO:
      if (p.Has(0, 4)) LineTo(pt(0));
      break;
    case META_POLYLINE:
    case META_POLYGON: {
      const auto pts = points(2, p.U16(0));
      if (pts.empty()) break;
      if (fn == META_POLYLINE)
        Polyline(pts);
      else
        Polygon(pts);
      break;
    }
    case META_POLYPOLYGON: {
      const size_t n = p.U16(0);
      if (!p.Has(2, n * 2)) break;
      std::vector<int32_t> counts;
      size_t total = 0;
      // The point total is the sum of the polygon counts, so the points read match the counts
      // exactly.
      for (size_t i = 0; i < n; ++i) counts.push_back(int32_t(p.U16(2 + 2 * i))), total += counts.back();
      const auto pts = points(2 + 2 * n, total);
      if (total && !pts.empty()) PolyPolygon(pts, counts, true);
      break;
    }
    case META_RECTANGLE:
      if (p.Has(0, 8)) Rectangle(rect(0));
      break;
    case META_ELLIPSE:
      if (p.Has(0, 8)) Ellipse(rect(0));
      break;
    case META_ROUNDRECT:
      if (p.Has(0, 12)) RoundRect(rect(4), p.I16(2), p.I16(0));
      break;
    case META_ARC:
    case META_PIE:
    case META_CHORD:
      if (p.Has(0, 16))
        ArcShape(rect(8), pt(4), pt(0), fn == META_ARC ? TArc::Open : fn == META_PIE ? TArc::Pie : TArc::Chord);
      break;
    case META_INTERSECTCLIPRECT:
      if (p.Has(0, 8)) IntersectClip(ToPixels(rect(0)));
      break;

    case META_TEXTOUT: {
      const size_t n = p.U16(0);
      // The string is padded to an even byte count, and the y and x of the start point follow it.
      const size_t padded = (n + 1) & ~size_t(1);
      if (!p.Has(2, padded + 4)) break;
      const std::string bytes(reinterpret_cast<const char*>(p.P + 2), n);
      Text(pt(2 + padded), codepage::ToUtf8(bytes, charsets::CodePageOfCharset(S_.Font.Charset)), {}, 0, nullptr);
      break;
    }
    case META_EXTTEXTOUT: {
      if (!p.Has(0, 8)) break;
      const TVecPoint ref = pt(0);
      const size_t n = p.U16(4);
      const uint32_t options = p.U16(6);
      size_t at = 8;
      TVecRect box;
      // Options bits 1 and 2 both bring a rectangle of four words before the string.
      const bool hasRect = options & 6;
      if (hasRect) {
        if (!p.Has(at, 8)) break;
        box = {double(p.I16(at)), double(p.I16(at + 2)), double(p.I16(at + 4)), double(p.I16(at + 6))};
        at += 8;
      }
      if (!p.Has(at, n)) break;
      const std::string bytes(reinterpret_cast<const char*>(p.P + at), n);
      at += (n + 1) & ~size_t(1);
      std::vector<double> dx;
      // Per-character advances are used only when all of them are present.
      if (p.Has(at, n * 2))
        for (size_t i = 0; i < n; ++i) dx.push_back(p.I16(at + 2 * i));
      Text(ref, codepage::ToUtf8(bytes, charsets::CodePageOfCharset(S_.Font.Charset)), dx, options,
           hasRect ? &box : nullptr);
      break;
    }

    case META_PATBLT:
      if (p.Has(0, 12)) {
        // Height, width, y and x follow the 32-bit raster operation, last field first.
        const double h = p.I16(4), w = p.I16(6), y = p.I16(8), x = p.I16(10);
        PatBlt({x, y, x + w, y + h}, p.U32(0));
      }
      break;
    case META_DIBBITBLT: {
      // A record whose size in words equals the high byte of its function number plus 3 header
      // words has no bitmap; its fields then sit one word later. For function 0x0940 that is 9 + 3
      // = 12 words.
      const bool noBitmap = recordWords == (fn >> 8) + 3;
      const size_t o = noBitmap ? 2 : 0;
      if (!p.Has(0, 16 + o)) break;
      const double ys = p.I16(4 + o), xs = p.I16(6 + o), h = p.I16(8 + o), w = p.I16(10 + o);
      const double yd = p.I16(12 + o), xd = p.I16(14 + o);
      const TVecRect dst{xd, yd, xd + w, yd + h};
      if (noBitmap)
        PatBlt(dst, p.U32(0));
      else
        Image(dst, p.Sub(16, p.N - 16), {}, int32_t(xs), int32_t(ys), int32_t(w), int32_t(h), p.U32(0));
      break;
    }
    case META_DIBSTRETCHBLT: {
      const bool noBitmap = recordWords == (fn >> 8) + 3;
      const size_t o = noBitmap ? 2 : 0;
      if (!p.Has(0, 20 + o)) break;
      const int32_t sh = p.I16(4 + o), sw = p.I16(6 + o), ys = p.I16(8 + o), xs = p.I16(10 + o);
      const double dh = p.I16(12 + o), dw = p.I16(14 + o), yd = p.I16(16 + o), xd = p.I16(18 + o);
      const TVecRect dst{xd, yd, xd + dw, yd + dh};
      if (noBitmap)
        PatBlt(dst, p.U32(0));
      else
        Image(dst, p.Sub(20, p.N - 20), {}, xs, ys, sw, sh, p.U32(0));
      break;
    }
    case META_STRETCHDIB: {
      if (!p.Has(0, 22)) break;
      const int32_t sh = p.I16(6), sw = p.I16(8), ys = p.I16(10), xs = p.I16(12);
      const double dh = p.I16(14), dw = p.I16(16), yd = p.I16(18), xd = p.I16(20);
      // The 16-bit word after the operation is skipped here; source height, width, y, x and then
      // the destination follow, with the bitmap at byte 22.
      Image({xd, yd, xd + dw, yd + dh}, p.Sub(22, p.N - 22), {}, xs, ys, sw, sh, p.U32(0));
      break;
    }
    case META_BITBLT:
    case META_STRETCHBLT:
    case META_SETDIBTODEV:
      // Counted so that a picture drawn only with these yields an empty result rather than a blank
      // one.
      ++Unplayable_;  // device bitmaps of 16-bit Windows, and an operation nobody writes any more
      break;
    default: break;  // unknown or without visible effect here
  }
}

// ---- Enhanced metafile records --------------------------------------------------------------

enum : uint32_t {
  // Enhanced metafile record types.
  EMR_POLYBEZIER = 2, EMR_POLYGON = 3, EMR_POLYLINE = 4, EMR_POLYBEZIERTO = 5, EMR_POLYLINETO = 6,
  EMR_POLYPOLYLINE = 7, EMR_POLYPOLYGON = 8, EMR_SETWINDOWEXTEX = 9, EMR_SETWINDOWORGEX = 10,
  EMR_SETVIEWPORTEXTEX = 11, EMR_SETVIEWPORTORGEX = 12, EMR_EOF = 14, EMR_SETMAPMODE = 17, EMR_SETBKMODE = 18,
  EMR_SETPOLYFILLMODE = 19, EMR_SETTEXTALIGN = 22, EMR_SETTEXTCOLOR = 24, EMR_SETBKCOLOR = 25, EMR_MOVETOEX = 27,
  EMR_EXCLUDECLIPRECT = 29, EMR_INTERSECTCLIPRECT = 30, EMR_SCALEVIEWPORTEXTEX = 31, EMR_SCALEWINDOWEXTEX = 32,
  EMR_SAVEDC = 33, EMR_RESTOREDC = 34, EMR_SETWORLDTRANSFORM = 35, EMR_MODIFYWORLDTRANSFORM = 36,
  EMR_SELECTOBJECT = 37, EMR_CREATEPEN = 38, EMR_CREATEBRUSHINDIRECT = 39, EMR_DELETEOBJECT = 40,
  EMR_ANGLEARC = 41, EMR_ELLIPSE = 42, EMR_RECTANGLE = 43, EMR_ROUNDRECT = 44, EMR_ARC = 45, EMR_CHORD = 46,
  EMR_PIE = 47, EMR_LINETO = 54, EMR_ARCTO = 55, EMR_SETARCDIRECTION = 57, EMR_BEGINPATH = 59, EMR_ENDPATH = 60,
  EMR_CLOSEFIGURE = 61, EMR_FILLPATH = 62, EMR_STROKEANDFILLPATH = 63, EMR_STROKEPATH = 64,
  EMR_SELECTCLIPPATH = 67, EMR_ABORTPATH = 68, EMR_GDICOMMENT = 70, EMR_EXTSELECTCLIPRGN = 75, EMR_BITBLT = 76,
  EMR_STRETCHBLT = 77, EMR_SETDIBITSTODEVICE = 80, EMR_STRETCHDIBITS = 81, EMR_EXTCREATEFONTINDIRECTW = 82,
  EMR_EXTTEXTOUTA = 83, EMR_EXTTEXTOUTW = 84, EMR_POLYBEZIER16 = 85, EMR_POLYGON16 = 86, EMR_POLYLINE16 = 87,
  EMR_POLYBEZIERTO16 = 88, EMR_POLYLINETO16 = 89, EMR_POLYPOLYLINE16 = 90, EMR_POLYPOLYGON16 = 91,
  EMR_CREATEMONOBRUSH = 93, EMR_CREATEDIBPATTERNBRUSHPT = 94, EMR_EXTCREATEPEN = 95, EMR_ALPHABLEND = 114,
};

void TPlayer::PlayEmf(const TBytes& b, size_t at) {
  int64_t played = 0;
  // Each record starts with its 32-bit type and its size in bytes; records are at least 8 bytes
  // and must fit in the file.
  while (b.Has(at, 8) && played++ < MaxRecords) {
    const uint32_t type = b.U32(at), size = b.U32(at + 4);
    if (size < 8 || size > b.N - at || type == EMR_EOF) break;
    // The record is passed with its header, so every field offset in EmfRecord counts from the
    // record's start.
    EmfRecord(type, b.Sub(at, size));
    at += size;
  }
}

void TPlayer::EmfRecord(uint32_t type, const TBytes& r) {
  auto pt = [&](size_t off) { return TVecPoint{double(r.I32(off)), double(r.I32(off + 4))}; };
  auto rect = [&](size_t off) {
    return TVecRect{double(r.I32(off)), double(r.I32(off + 4)), double(r.I32(off + 8)), double(r.I32(off + 12))};
  };
  // Points of 32 or 16 bits each coordinate.
  auto points = [&](size_t off, size_t n, bool small) -> std::span<const TVecPoint> {
    Pts_.clear();
    const size_t each = small ? 4 : 8;
    if (n > MaxPointsPerRecord || !r.Has(off, n * each)) return {};
    Pts_.reserve(n);
    for (size_t i = 0; i < n; ++i) {
      const size_t o = off + i * each;
      Pts_.push_back(small ? TVecPoint{double(r.I16(o)), double(r.I16(o + 2))}
                           : TVecPoint{double(r.I32(o)), double(r.I32(o + 4))});
    }
    return Pts_;
  };
  // The six floats are M11, M12, M21, M22, Dx, Dy; a matrix with any non-finite or huge entry is
  // refused.
  auto transform = [&](size_t off, TVecTransform& t) {
    t = {r.F32(off), r.F32(off + 4), r.F32(off + 8), r.F32(off + 12), r.F32(off + 16), r.F32(off + 20)};
    return Finite(t.M11) && Finite(t.M12) && Finite(t.M21) && Finite(t.M22) && Finite(t.Dx) && Finite(t.Dy);
  };
  // A zero in either extent leaves both unchanged.
  auto ext = [&](double& x, double& y) {
    if (r.Has(8, 8) && r.I32(8) != 0 && r.I32(12) != 0) x = r.I32(8), y = r.I32(12);
    Touch();
  };
  auto org = [&](double& x, double& y) {
    if (r.Has(8, 8)) x = r.I32(8), y = r.I32(12);
    Touch();
  };
  // A bitmap at (offBmi, cbBmi, offBits, cbBits) inside the record.
  auto dib = [&](size_t offAt, TBytes& info, TBytes& bits) {
    const uint32_t offBmi = r.U32(offAt), cbBmi = r.U32(offAt + 4), offBits = r.U32(offAt + 8),
                   cbBits = r.U32(offAt + 12);
    if (cbBmi == 0 || !r.Has(offBmi, cbBmi) || !r.Has(offBits, cbBits)) return false;
    info = r.Sub(offBmi, cbBmi);
    bits = r.Sub(offBits, cbBits);
    return true;
  };

  switch (type) {
    case EMR_SETWINDOWEXTEX: ext(S_.Map.WinExtX, S_.Map.WinExtY); break;
    case EMR_SETWINDOWORGEX: org(S_.Map.WinOrgX, S_.Map.WinOrgY); break;
    case EMR_SETVIEWPORTEXTEX: ext(S_.Map.VpExtX, S_.Map.VpExtY); break;
    case EMR_SETVIEWPORTORGEX: org(S_.Map.VpOrgX, S_.Map.VpOrgY); break;
    case EMR_SCALEVIEWPORTEXTEX:
    case EMR_SCALEWINDOWEXTEX: {
      if (!r.Has(8, 16)) break;
      const int32_t xNum = r.I32(8), xDen = r.I32(12), yNum = r.I32(16), yDen = r.I32(20);
      if (xNum == 0 || xDen == 0 || yNum == 0 || yDen == 0) break;
      double& ex = type == EMR_SCALEWINDOWEXTEX ? S_.Map.WinExtX : S_.Map.VpExtX;
      double& ey = type == EMR_SCALEWINDOWEXTEX ? S_.Map.WinExtY : S_.Map.VpExtY;
      ex = ex * xNum / xDen;
      ey = ey * yNum / yDen;
      Touch();
      break;
    }
    case EMR_SETMAPMODE:
      if (r.U32(8) >= MM_TEXT && r.U32(8) <= MM_ANISOTROPIC) S_.Map.Mode = int32_t(r.U32(8)), Touch();
      break;
    case EMR_SETBKMODE: S_.Opaque = r.U32(8) == 2, Touch(); break;
    case EMR_SETPOLYFILLMODE: S_.Winding = r.U32(8) == 2, Touch(); break;
    case EMR_SETTEXTALIGN: S_.TextAlign = r.U32(8); break;
    case EMR_SETTEXTCOLOR: S_.TextColor = ColorAt(r, 8), Touch(); break;
    case EMR_SETBKCOLOR: S_.BkColor = ColorAt(r, 8), Touch(); break;
    // Value 2 means clockwise. There is no Touch, since ClockwiseOnDevice reads the flag when an
    // arc is drawn.
    case EMR_SETARCDIRECTION: S_.ArcClockwise = r.U32(8) == 2; break;
    case EMR_SAVEDC: SaveDC(); break;
    case EMR_RESTOREDC: RestoreDC(r.I32(8)); break;
    case EMR_SETWORLDTRANSFORM: {
      TVecTransform t;
      if (r.Has(8, 24) && transform(8, t)) S_.World = t, Touch();
      break;
    }
    case EMR_MODIFYWORLDTRANSFORM: {
      TVecTransform t;
      if (!r.Has(8, 28) || !transform(8, t)) break;
      // Mode 1 resets to identity, 2 puts the given matrix before the current one, 3 after it, and
      // 4 replaces it; other modes leave the world transform unchanged.
      switch (r.U32(32)) {
        case 1: S_.World = {}; break;
        case 2: S_.World = t.Followed(S_.World); break;
        case 3: S_.World = S_.World.Followed(t); break;
        case 4: S_.World = t; break;
        default: break;
      }
      Touch();
      break;
    }

    case EMR_SELECTOBJECT: {
      const uint32_t ih = r.U32(8);
      // The top bit marks a stock object; the rest of the value is its index.
      if (ih & 0x80000000u)
        SelectStock(ih & 0x7FFFFFFF);
      else if (ih < Objects_.size())
        Select(Objects_[ih]);
      break;
    }
    case EMR_DELETEOBJECT:
      if (r.U32(8) < Objects_.size()) Objects_[r.U32(8)].Kind = TObject::TKind::Free;
      break;
    case EMR_CREATEPEN:
      if (r.Has(8, 20))
        if (TObject* o = EmfSlot(r.U32(8))) o->Kind = TObject::TKind::Pen, o->Pen = PenFromStyle(r.U32(12), r.I32(16), ColorAt(r, 24));
      break;
    case EMR_EXTCREATEPEN:
      if (r.Has(8, 44))
        if (TObject* o = EmfSlot(r.U32(8))) {
          const uint32_t style = r.U32(28);
          // A cosmetic pen is one pixel wide whatever it says.
          const double width = (style & 0xF0000) == 0 ? 0 : double(r.U32(32) & 0x7FFFFFFF);
          o->Kind = TObject::TKind::Pen;
          o->Pen = PenFromStyle(style, width, ColorAt(r, 40));
          // A brush style of 1 makes the pen draw nothing.
          if (r.U32(36) == 1) o->Pen.Style = TVecPenStyle::Null;
        }
      break;
    case EMR_CREATEBRUSHINDIRECT:
      if (r.Has(8, 16))
        if (TObject* o = EmfSlot(r.U32(8))) o->Kind = TObject::TKind::Brush, o->Brush = BrushFromStyle(r.U32(12), ColorAt(r, 16), r.U32(20));
      break;
    case EMR_CREATEDIBPATTERNBRUSHPT:
    case EMR_CREATEMONOBRUSH:
      if (TObject* o = EmfSlot(r.U32(8))) {
        TBytes info, bits;
        // The pattern's bitmap is given by the offsets from byte 16; without a decodable one the
        // brush is grey.
        const std::optional<TColorRef> mean = dib(16, info, bits) ? MeanColour(info, bits) : std::nullopt;
        o->Kind = TObject::TKind::Brush;
        o->Brush = BrushFromStyle(0, mean.value_or(0x808080), 0);
      }
      break;
    case EMR_EXTCREATEFONTINDIRECTW:
      if (r.Has(12, 28))
        if (TObject* o = EmfSlot(r.U32(8))) {
          o->Kind = TObject::TKind::Font;
          TFontDesc& f = o->Font;
          // The font description starts at byte 12; the height rules match the Windows metafile
          // font record.
          const int32_t h = r.I32(12);
          f.DefaultHeight = h == 0;
          f.Vec.Height = std::fabs(double(h));
          f.Vec.CellHeight = h > 0;
          f.Vec.Escapement = r.I32(20);
          f.Vec.Weight = r.I32(28);
          f.Vec.Italic = r.U8(32) != 0;
          f.Vec.Underline = r.U8(33) != 0;
          f.Vec.StrikeOut = r.U8(34) != 0;
          f.Charset = int32_t(r.U8(35));
          const uint32_t pf = r.U8(39);
          f.Vec.FixedPitch = (pf & 3) == 1;
          f.Vec.Family = static_cast<TVecFont::TFamily>(std::min<uint32_t>(pf >> 4, 5));
          size_t units = 0;
          while (units < 32 && r.Has(40 + 2 * units, 2) && r.U16(40 + 2 * units)) ++units;
          f.Vec.Face = Utf16ToUtf8(r, 40, units);
        }
      break;

    case EMR_MOVETOEX: MoveTo(pt(8)); break;
    case EMR_LINETO: LineTo(pt(8)); break;
    case EMR_POLYBEZIER:
    case EMR_POLYGON:
    case EMR_POLYLINE:
    case EMR_POLYBEZIERTO:
    case EMR_POLYLINETO:
    case EMR_POLYBEZIER16:
    case EMR_POLYGON16:
    case EMR_POLYLINE16:
    case EMR_POLYBEZIERTO16:
    case EMR_POLYLINETO16: {
      const bool small = type >= EMR_POLYBEZIER16;
      // The 16-bit record types follow the 32-bit ones in the same order, so subtracting gives the
      // matching kind: 87 - 85 + 2 = 4, a polyline.
      const uint32_t kind = small ? type - EMR_POLYBEZIER16 + EMR_POLYBEZIER : type;
      // The count sits at 24 and the points at 28, after the record header and a bounds rectangle.
      const auto pts = points(28, r.U32(24), small);
      if (pts.empty()) break;
      switch (kind) {
        case EMR_POLYBEZIER: PolyBezier(pts, false); break;
        case EMR_POLYGON: Polygon(pts); break;
        case EMR_POLYLINE: Polyline(pts); break;
        case EMR_POLYBEZIERTO: PolyBezier(pts, true); break;
        default: PolylineTo(pts); break;
      }
      break;
    }
    case EMR_POLYPOLYLINE:
    case EMR_POLYPOLYGON:
    case EMR_POLYPOLYLINE16:
    case EMR_POLYPOLYGON16: {
      const bool small = type >= EMR_POLYPOLYLINE16;
      const size_t n = r.U32(24), total = r.U32(28);
      if (n > MaxPointsPerRecord || !r.Has(32, n * 4)) break;
      std::vector<int32_t> counts;
      uint64_t sum = 0;
      // Counts are masked to 31 bits, and their sum must equal the stated total or the record is
      // skipped. This keeps the counts within the points that were read.
      for (size_t i = 0; i < n; ++i) counts.push_back(int32_t(r.U32(32 + 4 * i) & 0x7FFFFFFF)), sum += counts.back();
      if (sum != total) break;
      const auto pts = points(32 + 4 * n, total, small);
      if (pts.empty()) break;
      PolyPolygon(pts, counts, type == EMR_POLYPOLYGON || type == EMR_POLYPOLYGON16);
      break;
    }
    case EMR_RECTANGLE:
      if (r.Has(8, 16)) Rectangle(rect(8));
      break;
    case EMR_ELLIPSE:
      if (r.Has(8, 16)) Ellipse(rect(8));
      break;
    case EMR_ROUNDRECT:
      if (r.Has(8, 24)) RoundRect(rect(8), r.I32(24), r.I32(28));
      break;
    case EMR_ARC:
    case EMR_CHORD:
    case EMR_PIE:
    case EMR_ARCTO:
      if (r.Has(8, 32))
        ArcShape(rect(8), pt(24), pt(32),
                 type == EMR_ARC ? TArc::Open : type == EMR_CHORD ? TArc::Chord : type == EMR_PIE ? TArc::Pie : TArc::To);
      break;
    case EMR_ANGLEARC: {
      if (!r.Has(8, 20)) break;
      const TVecPoint c = pt(8);
      // Angles are in degrees, and a radius above 1e9 is refused.
      const double radius = r.U32(16), a0 = r.F32(20), sweep = r.F32(24);
      if (!Finite(a0) || !Finite(sweep) || radius > 1e9) break;
      // Angles count counter-clockwise with y upwards, so y falls as they grow.
      const double rad0 = a0 * M_PI / 180, rad1 = (a0 + sweep) * M_PI / 180;
      const TVecPoint s{c.X + radius * std::cos(rad0), c.Y - radius * std::sin(rad0)};
      const TVecPoint e{c.X + radius * std::cos(rad1), c.Y - radius * std::sin(rad1)};
      const bool saved = S_.ArcClockwise;
      // The sweep's sign sets the arc's direction for this record only; the saved direction is put
      // back after.
      S_.ArcClockwise = sweep < 0;
      // The line from the current point to the arc's start is part of this record's drawing.
      LineTo(s);
      if (std::fabs(sweep) > 0) ArcShape({c.X - radius, c.Y - radius, c.X + radius, c.Y + radius}, s, e, TArc::To);
      S_.ArcClockwise = saved;
      S_.Current = e;
      break;
    }
    case EMR_INTERSECTCLIPRECT:
      if (r.Has(8, 16)) IntersectClip(ToPixels(rect(8)));
      break;
    case EMR_EXTSELECTCLIPRGN: {
      const uint32_t cb = r.U32(8), mode = r.U32(12);
      // Mode 5 replaces the clip and mode 1 intersects with it; any other mode is ignored.
      if (mode == 5 && cb == 0) {  // copy of no region: no clipping
        S_.Clip.reset();
        Touch();
      } else if ((mode == 1 || mode == 5) && cb >= 32 && r.Has(16, 32)) {
        // The region's bounding box, in the reference device's pixels.
        const TVecPoint a = Ref_.Map(pt(32)), z = Ref_.Map(pt(40));
        auto px = [](double v) { return int32_t(std::clamp(std::round(v), -1e8, 1e8)); };
        const TRect box{px(std::min(a.X, z.X)), px(std::min(a.Y, z.Y)), px(std::max(a.X, z.X)), px(std::max(a.Y, z.Y))};
        if (mode == 5) S_.Clip.reset();
        IntersectClip(box);
      }
      break;
    }
    case EMR_EXCLUDECLIPRECT: break;

    case EMR_BEGINPATH:
      // The previous path is dropped when a new bracket opens.
      Path_.Elements.clear();
      InPath_ = true;
      break;
    // Ends recording but keeps the path for the fill, stroke or clip record that follows.
    case EMR_ENDPATH: InPath_ = false; break;
    case EMR_ABORTPATH:
      Path_.Elements.clear();
      InPath_ = false;
      break;
    case EMR_CLOSEFIGURE:
      if (InPath_ && !Path_.Empty()) AddPath(TVecPath::Close, {});
      break;
    case EMR_FILLPATH:
    case EMR_STROKEPATH:
    case EMR_STROKEANDFILLPATH:
      // Filling needs the second DrawPath flag and stroking the third; the path is drawn once and
      // then dropped.
      InPath_ = false;
      if (!Path_.Empty()) {
        Sync();
        P_.DrawPath(Path_, type != EMR_STROKEPATH, type != EMR_FILLPATH);
        Drew();
      }
      Path_.Elements.clear();
      break;
    case EMR_SELECTCLIPPATH:
      // Only the path's bounding box clips: each element's first point, and all three points of a
      // curve, are taken into it.
      if (!Path_.Empty()) {
        double l = 1e300, t = 1e300, rr = -1e300, b = -1e300;
        for (const auto& e : Path_.Elements)
          if (e.Kind != TVecPath::Close)
            for (const TVecPoint& q : e.P)
              if (&q == &e.P[0] || e.Kind == TVecPath::Bezier)
                l = std::min(l, q.X), t = std::min(t, q.Y), rr = std::max(rr, q.X), b = std::max(b, q.Y);
        if (l <= rr && t <= b) IntersectClip(ToPixels({l, t, rr, b}));
      }
      Path_.Elements.clear();
      InPath_ = false;
      break;

    case EMR_EXTTEXTOUTA:
    case EMR_EXTTEXTOUTW: {
      // The reference point is at 36, the count at 44, the string offset at 48, the options at 52,
      // the rectangle at 56 and the advances offset at 72.
      if (!r.Has(8, 68)) break;
      const TVecPoint ref = pt(36);
      const size_t n = r.U32(44), offString = r.U32(48), offDx = r.U32(72);
      const uint32_t options = r.U32(52);
      const TVecRect box = rect(56);
      const bool wide = type == EMR_EXTTEXTOUTW;
      if (n > MaxPointsPerRecord || !r.Has(offString, n * (wide ? 2 : 1))) break;
      // Bit 4 means the string holds glyph indices rather than characters, which cannot be mapped
      // to text.
      if (options & 0x10) {  // glyph indices of a font we do not have
        ++Unplayable_;
        break;
      }
      const size_t step = (options & 0x2000) ? 8 : 4;  // with vertical advances too
      std::vector<size_t> unitOfChar;
      std::string utf8;
      if (wide) {
        utf8 = Utf16ToUtf8(r, offString, n, &unitOfChar);
      } else {
        utf8 = codepage::ToUtf8(std::string(reinterpret_cast<const char*>(r.P + offString), n),
                                charsets::CodePageOfCharset(S_.Font.Charset));
        for (size_t i = 0; i < n; ++i) unitOfChar.push_back(i);
      }
      std::vector<double> dx;
      // Advances are used only when all n are present. Each character gets the sum of its units'
      // advances, so a surrogate pair counts as one character with both advances added.
      if (offDx && r.Has(offDx, n * step)) {
        for (size_t c = 0; c < unitOfChar.size(); ++c) {
          const size_t end = c + 1 < unitOfChar.size() ? unitOfChar[c + 1] : n;
          double a = 0;
          for (size_t u = unitOfChar[c]; u < end; ++u) a += r.I32(offDx + u * step);
          dx.push_back(a);
        }
      }
      // The rectangle counts only with an opaque or clip option and a positive width and height.
      const bool hasRect = (options & 6) && box.Right > box.Left && box.Bottom > box.Top;
      Text(ref, utf8, dx, options, hasRect ? &box : nullptr);
      break;
    }

    case EMR_BITBLT: {
      if (!r.Has(8, 92)) break;
      const double x = r.I32(24), y = r.I32(28), w = r.I32(32), h = r.I32(36);
      const uint32_t rop = r.U32(40);
      TBytes info, bits;
      // A zero bitmap-header size, or a bitmap that does not fit, means the operation uses only
      // the brush.
      if (r.U32(88) == 0 || !dib(84, info, bits))
        PatBlt({x, y, x + w, y + h}, rop);
      else
        Image({x, y, x + w, y + h}, info, bits, r.I32(44), r.I32(48), int32_t(w), int32_t(h), rop);
      break;
    }
    case EMR_STRETCHBLT: {
      if (!r.Has(8, 100)) break;
      const double x = r.I32(24), y = r.I32(28), w = r.I32(32), h = r.I32(36);
      const uint32_t rop = r.U32(40);
      TBytes info, bits;
      if (r.U32(88) == 0 || !dib(84, info, bits))
        PatBlt({x, y, x + w, y + h}, rop);
      else
        Image({x, y, x + w, y + h}, info, bits, r.I32(44), r.I32(48), r.I32(100), r.I32(104), rop);
      break;
    }
    case EMR_ALPHABLEND: {
      // Laid out as a stretched blit; the operation's place holds the blend: its constant alpha
      // in byte 2 and, in byte 3, whether the pixels carry their own.
      if (!r.Has(8, 100)) break;
      const double x = r.I32(24), y = r.I32(28), w = r.I32(32), h = r.I32(36);
      const uint32_t blend = r.U32(40);
      TBytes info, bits;
      if (dib(84, info, bits)) {
        // The operation passed has 0xCC in byte 2, which RopOf reads as Copy, so the bitmap is
        // always drawn with its blend alpha.
        Image({x, y, x + w, y + h}, info, bits, r.I32(44), r.I32(48), r.I32(100), r.I32(104), 0xCC0020,
              TDibAlpha{(blend >> 16) & 0xFF, ((blend >> 24) & 1) != 0});
      }
      break;
    }
    case EMR_STRETCHDIBITS: {
      if (!r.Has(8, 72)) break;
      // The destination size comes after the bitmap offsets and the operation, at 72 and 76.
      const double x = r.I32(24), y = r.I32(28), w = r.I32(72), h = r.I32(76);
      TBytes info, bits;
      if (dib(48, info, bits))
        Image({x, y, x + w, y + h}, info, bits, r.I32(32), r.I32(36), r.I32(40), r.I32(44), r.U32(68));
      else
        ++Unplayable_;
      break;
    }
    case EMR_SETDIBITSTODEVICE: {
      if (!r.Has(8, 68)) break;
      // No stretching: the destination takes the source's width and height.
      const double x = r.I32(24), y = r.I32(28), w = r.I32(40), h = r.I32(44);
      TBytes info, bits;
      if (dib(48, info, bits))
        Image({x, y, x + w, y + h}, info, bits, r.I32(32), r.I32(36), int32_t(w), int32_t(h), 0xCC0020);
      break;
    }
    case EMR_GDICOMMENT:
      // Records of the extended format ride in comments; the records around them draw the same.
      if (r.Has(12, 4) && r.U32(12) == 0x2B464D45) ++Unplayable_;
      break;
    default: break;
  }
}

// ---- Entry points ---------------------------------------------------------------------------

constexpr double WmfPxPerMm = 96 / 25.4;

}  // namespace

// The size in 96-dpi pixels. An enhanced metafile, tried first when not declared a Windows one or
// when it looks enhanced, measures its frame, given in hundredths of a millimetre: a 21000-unit
// width gives 21000 x 96 / 2540 = 794 pixels, capped at a million. A file declared a Windows one
// that fails the enhanced header is then tried as one.
bool ReadMetafileInfo(const std::vector<uint8_t>& bits, bool isWinMetafile, TMetafileInfo& info) {
  const TBytes b{bits.data(), bits.size()};
  info = {};
  if (!isWinMetafile || LooksEnhanced(b)) {
    TEmfHeader h;
    if (ParseEmfHeader(b, h)) {
      info.Enhanced = true;
      info.Width = int32_t(std::lround(std::min(std::fabs(double(h.FrameR) - h.FrameL) * 96 / 2540, 1e6)));
      info.Height = int32_t(std::lround(std::min(std::fabs(double(h.FrameB) - h.FrameT) * 96 / 2540, 1e6)));
      return true;
    }
    if (!isWinMetafile) return false;
  }
  TWmfHeader h;
  if (!ParseWmfHeader(b, h)) return false;
  // The placeable box is in units of Inch per inch: 2880 units at 1440 a inch give 192 pixels.
  if (h.Placeable) {
    info.Width = int32_t(std::lround(std::fabs(double(h.Right) - h.Left) * 96 / h.Inch));
    info.Height = int32_t(std::lround(std::fabs(double(h.Bottom) - h.Top) * 96 / h.Inch));
    return true;
  }
  const TMapping m = TPlayer::WmfStartMapping(b, h.RecordsAt);
  // Without a window extent the size stays 0 x 0, yet the file still counts as read. Fixed map
  // modes turn the extent into pixels through the page scale; other modes take extent units as
  // pixels.
  if (m.WindowExtSet) {
    double w = std::fabs(m.WinExtX), hh = std::fabs(m.WinExtY);
    if (m.Mode >= MM_LOMETRIC && m.Mode <= MM_TWIPS) {
      const TVecTransform page = m.Page(WmfPxPerMm, WmfPxPerMm);
      w *= std::fabs(page.M11);
      hh *= std::fabs(page.M22);
    }
    info.Width = int32_t(std::lround(w));
    info.Height = int32_t(std::lround(hh));
  }
  return true;
}

TImageData RenderMetafile(const std::vector<uint8_t>& bits, bool isWinMetafile, const TMetafilePict& pict,
                          int32_t width, int32_t height) {
  return RenderMetafilePart(bits, isWinMetafile, pict, width, height, {0, 0, width, height});
}

// Renders the rectangle Part of a Width x Height picture into a painter of Part's size. Any
// failure, from a bad header or a missing painter factory to allocation or our own errors, gives
// an empty image.
TImageData RenderMetafilePart(const std::vector<uint8_t>& bits, bool isWinMetafile, const TMetafilePict& pict,
                              int32_t width, int32_t height, const TRect& part) {
  if (width <= 0 || height <= 0 || part.IsEmpty() || int64_t(part.Width()) * part.Height() > MaxBitmapPixels)
    return {};
  const TBytes b{bits.data(), bits.size()};
  const bool enhanced = !isWinMetafile || LooksEnhanced(b);
  TEmfHeader eh;
  TWmfHeader wh;
  if (enhanced ? !ParseEmfHeader(b, eh) : !ParseWmfHeader(b, wh)) return {};
  const auto& create = VectorPainterServices().Create;
  if (!create) return {};
  try {
    std::unique_ptr<IVectorPainter> painter = create(part.Width(), part.Height());
    if (!painter) return {};
    if (enhanced) {
      // The reference device's pixels per millimetre, from the header when it is sane.
      const bool device = eh.DevX > 0 && eh.DevY > 0 && eh.MmX > 0 && eh.MmY > 0;
      const double pmx = device ? double(eh.DevX) / eh.MmX : WmfPxPerMm;
      const double pmy = device ? double(eh.DevY) / eh.MmY : WmfPxPerMm;
      TPlayer player(*painter, pmx, pmy);
      player.SetPart(width, height, part.Left, part.Top);
      player.SetObjectTableSize(eh.Handles);
      // The frame, in hundredths of a millimetre, becomes reference pixels by pixels per
      // millimetre over 100. An empty frame falls back to the bounds, whose right and bottom edges
      // are inclusive, hence the + 1.
      if (eh.FrameR != eh.FrameL && eh.FrameB != eh.FrameT)
        player.SetFrame(eh.FrameL * pmx / 100, eh.FrameT * pmy / 100, eh.FrameR * pmx / 100, eh.FrameB * pmy / 100,
                        false);
      else
        player.SetFrame(eh.BoundsL, eh.BoundsT, double(eh.BoundsR) + 1, double(eh.BoundsB) + 1, false);
      player.PlayEmf(b, eh.RecordsAt);
      if (player.NothingPlayable()) return {};
    } else {
      TPlayer player(*painter, WmfPxPerMm, WmfPxPerMm);
      player.SetPart(width, height, part.Left, part.Top);
      player.SetObjectTableSize(wh.Objects);
      // A Windows metafile's frame is the placeable box, or else the window, both in logical units
      // of the start mapping, so they are mapped through its page transform before SetFrame.
      const TMapping start = TPlayer::WmfStartMapping(b, wh.RecordsAt);
      const TVecTransform page = TPlayer::PageOf(start, WmfPxPerMm, WmfPxPerMm);
      // The frame: the placeable header's box, else the window, in the mapping drawing starts with.
      TVecRect frame;
      bool known = true;
      if (wh.Placeable)
        frame = {double(wh.Left), double(wh.Top), double(wh.Right), double(wh.Bottom)};
      else if (start.WindowExtSet)
        frame = {start.WinOrgX, start.WinOrgY, start.WinOrgX + start.WinExtX, start.WinOrgY + start.WinExtY};
      else
        known = false;
      if (known) {
        const TVecPoint a = page.Map({frame.Left, frame.Top}), z = page.Map({frame.Right, frame.Bottom});
        // The aspect is kept only when the picture's own mapping mode asks for isotropic mapping.
        player.SetFrame(a.X, a.Y, z.X, z.Y, pict.MappingMode == MM_ISOTROPIC);
      }
      player.PlayWmf(b, wh.RecordsAt);
      if (player.NothingPlayable()) return {};
    }
    // Reached only when something was drawn, or when nothing unplayable was met.
    return painter->Result();
  } catch (const std::bad_alloc&) {
    return {};
  } catch (const EQuillmarError&) {
    return {};
  }
}
