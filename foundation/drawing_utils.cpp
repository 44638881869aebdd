/*
 * Geometry helpers, guide-line and outlined-text painting through an ICanvas, and picture
 * encoding. A 24-bit bitmap goes through CollectBitmapColors, whose count chooses between
 * BuildPalettedDib (256 colours or fewer) and Build24BitDib. The resulting TDib is wrapped either
 * as a BMP file by DibToBmpFile or as a three-record enhanced metafile by BitmapToEnhMetafile;
 * both write the header and colour table through PutInfo and size it with InfoSize. The guide
 * lines share GroupEnd, which rounds a run to whole 5-pixel groups.
 */
#include "foundation/drawing_utils.h"

#include <algorithm>
#include <cstring>

#include "platform/byte_order.h"
#include "foundation/int_math.h"

// Top and bottom are clipped only after the horizontal test passes. With r = (0,0,10,10) and b =
// (20,0,30,10), Left becomes 20 and Right 10, so the result is false with Left and Right already
// changed but the top and bottom untouched.
bool ClipRectTo(TRect& r, const TRect& b) {
  r.Left = std::max(r.Left, b.Left);
  r.Right = std::min(r.Right, b.Right);
  if (r.Left >= r.Right) return false;
  r.Top = std::max(r.Top, b.Top);
  r.Bottom = std::min(r.Bottom, b.Bottom);
  return !r.IsEmpty();
}

bool PointsEqual(TPoint p, const TRect& r) { return p.X == r.Left && p.Y == r.Top; }

// For example, 10 at 144 dpi gives 10 * 144 / 96 = 15.
int32_t ScaleToScreenDpi(int32_t n, int32_t dpi) { return MulDiv(n, dpi, 96); }

// On a 1920 x 1080 screen at (0,0), an 800 x 600 window goes to (560, 160): half of the spare 1120
// across and a third of the spare 480 down. A window larger than the screen gets a position before
// the screen's edge.
TPoint CenteredWindowPos(int32_t width, int32_t height, const TRect& screen) {
  return {screen.Left + (screen.Width() - width) / 2, screen.Top + (screen.Height() - height) / 3};
}

namespace {
// The last pixel a run of 5-pixel groups from Start reaches when groups start while <= Stop.
int32_t GroupEnd(int32_t start, int32_t stop, int32_t lastOffset) {
  // Stop is rounded down to the start of its group and the offset is added, so the end may pass
  // Stop. Start 10 and stop 21 give groups at 10, 15 and 20; offset 2 then gives an end of 22, and
  // offset 4 gives 24.
  return start + (stop - start) / 5 * 5 + lastOffset;
}
}  // namespace

void DrawDottedVLine(ICanvas& canvas, int32_t x, int32_t y1, TColorRef color, int32_t y2) {
  // An inverted range draws nothing; y1 == y2 draws one group, ending at y1 + 2.
  if (y1 > y2) return;
  canvas.DottedLine({x, y1}, {x, GroupEnd(y1, y2, 2)}, TDotPattern{5, 0b00101, 0}, color);
}

void DrawPatternHLine(ICanvas& canvas, int32_t x1, int32_t x2, TColorRef color, TColorRef color2, int32_t y) {
  if (x1 > x2) return;
  // Both passes use the same end, so the two runs cover the same groups; the end is the fifth
  // pixel of the last group.
  const int32_t end = GroupEnd(x1, x2, 4);
  canvas.DottedLine({x1, y}, {end, y}, TDotPattern{5, 0b00101, 0}, color2);
  // The two masks are complements within five bits, so this pass in Color fills exactly the pixels
  // the Color2 pass left out.
  canvas.DottedLine({x1, y}, {end, y}, TDotPattern{5, 0b11010, 0}, color);
}

void DrawPatternVLine(ICanvas& canvas, int32_t x, int32_t y1, TColorRef color, TColorRef color2, int32_t y2) {
  if (y1 > y2) return;
  const int32_t end = GroupEnd(y1, y2, 4);
  canvas.DottedLine({x, y1}, {x, end}, TDotPattern{5, 0b00101, 0}, color2);
  canvas.DottedLine({x, y1}, {x, end}, TDotPattern{5, 0b11010, 0}, color);
}

void DrawOutlinedText(ICanvas& canvas, int32_t x, int32_t y, std::string_view text, std::span<const int32_t> advances,
                      TColorRef outlineColor, TColorRef textColor) {
  // The outline colour is set once for all eight offset runs. The centred run is drawn last so the
  // text covers the inner edge of its outline, and the canvas is left with TextColor selected.
  canvas.SetTextColor(outlineColor);
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      if (dx || dy) canvas.TextRun(x + dx, y + dy, text, advances);
  canvas.SetTextColor(textColor);
  canvas.TextRun(x, y, text, advances);
}

// Pictures.

namespace {

constexpr uint32_t WhiteRgb = 0xFFFFFF;

// Only the low 24 bits count on both sides, so a pixel whose top byte differs from the transparent
// colour's still matches. A match is shown as white, which is why CollectBitmapColors adds white
// for a transparent bitmap.
uint32_t ShownColor(const TBitmap24& b, uint32_t c) {
  c &= 0xFFFFFF;
  return b.Transparent && c == (b.TransparentColor & 0xFFFFFF) ? WhiteRgb : c;
}

// The 40-byte header and the colour table.
void PutInfo(std::vector<uint8_t>& out, const TDib& dib) {
  // The fields in order are: header size, width, height, one plane, bit depth, no compression,
  // image size, then two resolutions and two colour counts left zero. The table follows at once,
  // one little-endian word per entry.
  byteorder::AppendLE32(out, 40);
  byteorder::AppendLE32(out, uint32_t(dib.Width));
  byteorder::AppendLE32(out, uint32_t(dib.Height));  // positive: bottom-up
  byteorder::AppendLE16(out, 1);
  byteorder::AppendLE16(out, dib.BitsPerPixel);
  byteorder::AppendLE32(out, 0);  // BI_RGB
  byteorder::AppendLE32(out, uint32_t(dib.Bits.size()));
  byteorder::AppendLE32(out, 0);
  byteorder::AppendLE32(out, 0);
  byteorder::AppendLE32(out, 0);
  byteorder::AppendLE32(out, 0);
  for (uint32_t c : dib.ColorTable) byteorder::AppendLE32(out, c);
}

// A 4-bit DIB's table is padded to 16 entries, giving 40 + 64 = 104 bytes; a 24-bit DIB has no
// table and gives 40.
uint32_t InfoSize(const TDib& dib) { return 40 + 4 * uint32_t(dib.ColorTable.size()); }

}  // namespace

std::vector<uint32_t> CollectBitmapColors(const TBitmap24& b) {
  std::vector<uint32_t> list;
  // Rows are scanned from the bottom and each row from its right end. The linear search keeps the
  // list free of duplicates, in first-seen order.
  for (int32_t row = b.Height - 1; row >= 0; --row) {
    for (int32_t col = b.Width - 1; col >= 0; --col) {
      const uint32_t c = b.Pixels[size_t(row) * size_t(b.Width) + size_t(col)] & 0xFFFFFF;
      if (std::find(list.begin(), list.end(), c) == list.end()) list.push_back(c);
    }
    // The size is tested only after a whole row, so the list may grow well past 257 entries; any
    // size above 256 already selects the 24-bit path.
    if (list.size() > 256) break;
  }
  // White is appended after the cap test, so a transparent bitmap with exactly 256 other colours
  // ends with 257 and is stored at 24 bits.
  if (b.Transparent && std::find(list.begin(), list.end(), WhiteRgb) == list.end()) list.push_back(WhiteRgb);
  return list;
}

TDib BuildPalettedDib(const TBitmap24& b, std::vector<uint32_t> colors) {
  // Sorting makes the table independent of the scan order and lets each pixel's index be found by
  // binary search below.
  std::sort(colors.begin(), colors.end());
  TDib dib;
  dib.Width = b.Width;
  dib.Height = b.Height;
  // Up to 2 colours take 1 bit, 3 to 16 take 4, and 17 to 256 take 8. The table is padded with
  // zero entries to 2, 16 or 256.
  dib.BitsPerPixel = colors.size() <= 2 ? 1 : colors.size() <= 16 ? 4 : 8;
  dib.ColorTable = colors;
  dib.ColorTable.resize(size_t(1) << dib.BitsPerPixel, 0);
  // Rows are padded to whole 32-bit words: 10 pixels at 4 bits give (40 + 31) / 32 * 4 = 8 bytes.
  const uint32_t rowSize = dib.RowSize();
  // The zero fill is required because the 1- and 4-bit cases OR their indexes into the bytes.
  dib.Bits.assign(size_t(rowSize) * size_t(b.Height), 0);
  for (int32_t row = 0; row < b.Height; ++row) {
    // Top-down source row 0 is written to the last stored row, giving the bottom-up order that the
    // header's positive height declares.
    uint8_t* out = dib.Bits.data() + size_t(b.Height - 1 - row) * rowSize;
    for (int32_t col = 0; col < b.Width; ++col) {
      const uint32_t c = ShownColor(b, b.Pixels[size_t(row) * size_t(b.Width) + size_t(col)]);
      const auto at = std::lower_bound(colors.begin(), colors.end(), c);
      // A colour missing from the list gets index 0.
      const uint8_t index = at != colors.end() && *at == c ? uint8_t(at - colors.begin()) : 0;
      switch (dib.BitsPerPixel) {
        // Column 0 takes the high bit of its byte. In the 4-bit case an even column takes the high
        // nibble and an odd column the low one.
        case 1: out[col / 8] |= uint8_t(index << (7 - col % 8)); break;
        case 4: out[col / 2] |= uint8_t(col % 2 == 0 ? index << 4 : index); break;
        default: out[col] = index; break;
      }
    }
  }
  return dib;
}

TDib Build24BitDib(const TBitmap24& b) {
  TDib dib;
  dib.Width = b.Width;
  dib.Height = b.Height;
  dib.BitsPerPixel = 24;
  const uint32_t rowSize = dib.RowSize();
  dib.Bits.assign(size_t(rowSize) * size_t(b.Height), 0);
  for (int32_t row = 0; row < b.Height; ++row) {
    uint8_t* out = dib.Bits.data() + size_t(b.Height - 1 - row) * rowSize;
    for (int32_t col = 0; col < b.Width; ++col) {
      const uint32_t c = b.Pixels[size_t(row) * size_t(b.Width) + size_t(col)];
      // Each pixel's low three bytes are stored blue, green, red; with the word padding, 10 pixels
      // take a 32-byte row.
      out[3 * col] = uint8_t(c);
      out[3 * col + 1] = uint8_t(c >> 8);
      out[3 * col + 2] = uint8_t(c >> 16);
    }
  }
  return dib;
}

TDib OptimizeBitmapColorDepth(const TBitmap24& b) {
  std::vector<uint32_t> colors = CollectBitmapColors(b);
  // This uses the same limit as BuildPalettedDib's header comment: above 256 colours the pixels
  // are stored at 24 bits.
  return colors.size() > 256 ? Build24BitDib(b) : BuildPalettedDib(b, std::move(colors));
}

std::vector<uint8_t> DibToBmpFile(const TDib& dib) {
  std::vector<uint8_t> out;
  // For a 4-bit DIB, 14 + 104 = 118 is the offset of the pixel bits; adding their size gives the
  // file size written below.
  const uint32_t headers = 14 + InfoSize(dib);
  out.reserve(headers + dib.Bits.size());
  out.push_back('B');
  out.push_back('M');
  byteorder::AppendLE32(out, headers + uint32_t(dib.Bits.size()));
  byteorder::AppendLE32(out, 0);
  byteorder::AppendLE32(out, headers);
  PutInfo(out, dib);
  out.insert(out.end(), dib.Bits.begin(), dib.Bits.end());
  return out;
}

std::vector<uint8_t> BitmapToEnhMetafile(const TBitmap24& b) {
  std::vector<uint32_t> colors = CollectBitmapColors(b);
  // The depth is chosen exactly as in OptimizeBitmapColorDepth.
  const TDib dib = colors.size() > 256 ? Build24BitDib(b) : BuildPalettedDib(b, std::move(colors));
  // The reference device: a screen of 96 dots per inch.
  const int32_t devW = 1920, devH = 1080, mmW = 508, mmH = 286;
  // These are record sizes in bytes. The total goes into the header before the later records are
  // written, so blitSize must match what the blit record appends: its 80 fixed bytes, the header
  // and table, then the bits.
  const uint32_t headerSize = 88, blitHead = 80, eofSize = 20;
  const uint32_t info = InfoSize(dib);
  const uint32_t blitSize = blitHead + info + uint32_t(dib.Bits.size());
  const uint32_t total = headerSize + blitSize + eofSize;
  std::vector<uint8_t> out;
  out.reserve(total);
  auto putRect = [&](int32_t l, int32_t t, int32_t r, int32_t btm) {
    for (int32_t v : {l, t, r, btm}) byteorder::AppendLE32(out, uint32_t(v));
  };
  // EMR_HEADER
  byteorder::AppendLE32(out, 1);
  byteorder::AppendLE32(out, headerSize);
  // Bounds are in device pixels, inclusive at both ends. The frame that follows is in hundredths
  // of a millimetre at 96 pixels per inch, so 96 pixels give 2540 and a right edge of 2539.
  putRect(0, 0, b.Width - 1, b.Height - 1);
  putRect(0, 0, MulDiv(b.Width, 2540, 96) - 1, MulDiv(b.Height, 2540, 96) - 1);  // 0.01 mm
  byteorder::AppendLE32(out, 0x464D4520);  // " EMF"
  byteorder::AppendLE32(out, 0x10000);
  byteorder::AppendLE32(out, total);
  byteorder::AppendLE32(out, 3);  // records
  byteorder::AppendLE16(out, 1);  // handles: the metafile's own
  byteorder::AppendLE16(out, 0);
  byteorder::AppendLE32(out, 0);  // no description
  byteorder::AppendLE32(out, 0);
  byteorder::AppendLE32(out, 0);  // no palette
  byteorder::AppendLE32(out, uint32_t(devW));
  byteorder::AppendLE32(out, uint32_t(devH));
  byteorder::AppendLE32(out, uint32_t(mmW));
  byteorder::AppendLE32(out, uint32_t(mmH));
  // EMR_STRETCHDIBITS
  byteorder::AppendLE32(out, 81);
  byteorder::AppendLE32(out, blitSize);
  putRect(0, 0, b.Width - 1, b.Height - 1);
  for (int32_t v : {0, 0, 0, 0, b.Width, b.Height}) byteorder::AppendLE32(out, uint32_t(v));  // dest x, y; src x, y, cx, cy
  // Offsets are measured from the start of this record: the header and table come right after the
  // 80 fixed bytes, and the bits right after the table.
  byteorder::AppendLE32(out, blitHead);
  byteorder::AppendLE32(out, info);
  byteorder::AppendLE32(out, blitHead + info);
  byteorder::AppendLE32(out, uint32_t(dib.Bits.size()));
  byteorder::AppendLE32(out, 0);           // DIB_RGB_COLORS
  byteorder::AppendLE32(out, 0x00CC0020);  // SRCCOPY
  // The destination size equals the source size, so the copy is drawn at its own size.
  byteorder::AppendLE32(out, uint32_t(b.Width));
  byteorder::AppendLE32(out, uint32_t(b.Height));
  PutInfo(out, dib);
  out.insert(out.end(), dib.Bits.begin(), dib.Bits.end());
  // EMR_EOF
  byteorder::AppendLE32(out, 14);
  byteorder::AppendLE32(out, eofSize);
  // There are no palette entries; 16 is the offset at which they would start, and the record ends
  // by repeating its own size.
  byteorder::AppendLE32(out, 0);
  byteorder::AppendLE32(out, 16);
  byteorder::AppendLE32(out, eofSize);
  return out;
}

std::vector<uint8_t> RotateBitmap90CCW(std::span<const uint8_t> pixels, int32_t width, int32_t height) {
  std::vector<uint8_t> out(pixels.size());
  // A non-positive size or too few pixels gives an empty result; a buffer longer than width *
  // height keeps zeros past that count. With width 3 and height 2, source (column 0, row 0) lands
  // at index 2 * 2 + 0 = 4, the first pixel of the new last row.
  if (width <= 0 || height <= 0 || pixels.size() < size_t(width) * size_t(height)) return {};
  // The new bitmap is Height wide and Width high: (column j, row i) goes to (column i, row Width - 1 - j).
  for (int32_t i = 0; i < height; ++i)
    for (int32_t j = 0; j < width; ++j)
      out[size_t(width - 1 - j) * size_t(height) + size_t(i)] = pixels[size_t(i) * size_t(width) + size_t(j)];
  return out;
}
