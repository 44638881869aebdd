/*
 * Turns an icon, cursor or animated-cursor file into one 24-bit bitmap drawn over a solid
 * background. ReadIconFile dispatches on the kind. ReadDirectory scores the entries whose headers
 * pass ProbeImage, and DrawImage decodes the winner, PNG or bitmap, with its alpha or AND mask.
 * ReadAnimatedCursor walks the RIFF chunks to the first step's embedded cursor and passes it to
 * ReadDirectory. Every refusal raises Abort.
 */
#include "formats/icon_files.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/byte_order.h"
#include "platform/system_colors.h"
#include "foundation/errors.h"
#include "foundation/streams.h"
#include "formats/png.h"

namespace {

constexpr uint8_t PngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Icons are at most 256 pixels a side; a little room beyond that for odd writers.
constexpr int MaxIconSide = 1024;
// Caps on the entries scored and on the chunks and sequence entries walked, so a huge count field
// cannot make a loop run long.
constexpr int MaxEntries = 512;
constexpr int MaxChunks = 65536;

TColorRef Rgb(uint32_t r, uint32_t g, uint32_t b) { return TColorRef(r | g << 8 | b << 16); }

// The size and depth an image says it has, without decoding it; false for no image we read.
bool ProbeImage(const uint8_t* p, size_t n, int& w, int& h, int& bits) {
  // A PNG's width and height are the big-endian words at offsets 16 and 20, in its header chunk.
  // It counts as 32 bits, so it wins ties against any bitmap of the same size.
  if (n >= 24 && std::memcmp(p, PngSignature, 8) == 0) {
    const uint32_t pw = byteorder::LoadBE32(p + 16);
    const uint32_t ph = byteorder::LoadBE32(p + 20);
    if (pw == 0 || ph == 0 || pw > MaxIconSide || ph > MaxIconSide) return false;
    w = int(pw);
    h = int(ph);
    bits = 32;
    return true;
  }
  // Otherwise a bitmap info header: its size field must be at least 40 and lie within the data,
  // since the palette starts right after it.
  if (n < 40 || byteorder::LoadLE32(p) < 40 || byteorder::LoadLE32(p) > n) return false;
  const int32_t width = int32_t(byteorder::LoadLE32(p + 4));
  const int32_t height = int32_t(byteorder::LoadLE32(p + 8));
  const int bpp = byteorder::LoadLE16(p + 14);
  // The stored height covers the colour rows and the mask rows together, so it is twice the
  // picture's; a negative one means top-down rows.
  if (width <= 0 || width > MaxIconSide || height == 0 || height < -2 * MaxIconSide || height > 2 * MaxIconSide) return false;
  if (byteorder::LoadLE32(p + 16) != 0) return false;  // only uncompressed rows in icons
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
  w = width;
  // A stored height of 64 gives 32 rows; a stored height of 1 still gives 1.
  h = std::max(1, std::abs(height) / 2);
  bits = bpp;
  return true;
}

// One image drawn over the background as the desktop draws it: a colour picture with an AND
// mask (where the mask is set the background shows, XORed with the colour), or with alpha.
void DrawImage(const uint8_t* p, size_t n, TColorRef background, TBitmap& out) {
  int w = 0, h = 0, bpp = 0;
  if (!ProbeImage(p, n, w, h, bpp)) Abort();
  const uint32_t bgR = RedOf(background), bgG = GreenOf(background), bgB = BlueOf(background);
  if (std::memcmp(p, PngSignature, 8) == 0) {
    TPNGImage png;
    TBytesViewStream in(p, n);
    png.LoadFromStream(in);
    if (png.Width() <= 0 || png.Height() <= 0) Abort();
    out = TBitmap(png.Width(), png.Height(), TPixelFormat::pf24bit);
    // Alpha counts only when there is one value for each pixel; otherwise the PNG is drawn opaque.
    const bool alpha = png.Alpha.size() == size_t(png.Width()) * size_t(png.Height());
    for (int y = 0; y < png.Height(); ++y)
      for (int x = 0; x < png.Width(); ++x) {
        const TColorRef c = png.Pixel(x, y);
        const uint32_t a = alpha ? png.Alpha[size_t(y) * size_t(png.Width()) + size_t(x)] : 255;
        // Rounded blend: white over black at alpha 128 gives (255 * 128 + 127) / 255 = 128.
        auto mix = [a](uint32_t fg, uint32_t bg) { return (fg * a + bg * (255 - a) + 127) / 255; };
        out.SetPixel(x, y, Rgb(mix(RedOf(c), bgR), mix(GreenOf(c), bgG), mix(BlueOf(c), bgB)));
      }
    return;
  }
  const size_t header = byteorder::LoadLE32(p);
  const bool topDown = int32_t(byteorder::LoadLE32(p + 8)) < 0;
  size_t colours = 0;
  if (bpp <= 8) {
    const uint32_t used = byteorder::LoadLE32(p + 32);
    // The colours-used field counts only when it is nonzero and below the full count; a 4-bit
    // image with 0 there has 16 palette entries.
    colours = used != 0 && used < (1u << bpp) ? used : (1u << bpp);
  }
  const size_t palette = header;
  // Rows are padded to four bytes: a 20-pixel 24-bit row takes (480 + 31) / 32 * 4 = 60 bytes, and
  // its mask row (20 + 31) / 32 * 4 = 4.
  const size_t xorRow = (size_t(w) * size_t(bpp) + 31) / 32 * 4;
  const size_t andRow = (size_t(w) + 31) / 32 * 4;
  const size_t xorAt = palette + colours * 4;
  const size_t andAt = xorAt + xorRow * size_t(h);
  if (andAt > n) Abort();  // the colour picture itself is cut short
  // A mask that is cut short is dropped rather than refused, and the picture is drawn without it.
  const bool hasMask = andAt + andRow * size_t(h) <= n;
  bool useAlpha = false;
  // Alpha is used only if some pixel's alpha byte is nonzero. When all of them are zero, the AND
  // mask decides, as it does at the other depths.
  if (bpp == 32)
    for (int y = 0; y < h && !useAlpha; ++y)
      for (int x = 0; x < w; ++x)
        if (p[xorAt + size_t(y) * xorRow + size_t(x) * 4 + 3] != 0) {
          useAlpha = true;
          break;
        }
  out = TBitmap(w, h, TPixelFormat::pf24bit);
  for (int y = 0; y < h; ++y) {
    const size_t row = size_t(topDown ? y : h - 1 - y);
    const uint8_t* src = p + xorAt + row * xorRow;
    const uint8_t* mask = hasMask ? p + andAt + row * andRow : nullptr;
    for (int x = 0; x < w; ++x) {
      uint32_t r = 0, g = 0, b = 0, a = 255;
      if (bpp <= 8) {
        const size_t bit = size_t(x) * size_t(bpp);
        // Pixels are packed high bits first. At 4 bits, x = 3 is bit 12: byte 1, shifted by 8 - 4
        // - 4 = 0, so the low nibble. An index past the palette stays black.
        const uint32_t index = (src[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
        if (index < colours) {
          const uint8_t* q = p + palette + index * 4;
          b = q[0];
          g = q[1];
          r = q[2];
        }
      } else if (bpp == 16) {
        const uint32_t v = byteorder::LoadLE16(src + size_t(x) * 2);
        r = ((v >> 10) & 31) * 255 / 31;
        g = ((v >> 5) & 31) * 255 / 31;
        b = (v & 31) * 255 / 31;
      } else {
        const uint8_t* q = src + size_t(x) * size_t(bpp / 8);
        b = q[0];
        g = q[1];
        r = q[2];
        if (useAlpha) a = q[3];
      }
      if (useAlpha) {
        auto mix = [a](uint32_t fg, uint32_t bg) { return (fg * a + bg * (255 - a) + 127) / 255; };
        out.SetPixel(x, y, Rgb(mix(r, bgR), mix(g, bgG), mix(b, bgB)));
      } else if (mask && (mask[x / 8] >> (7 - x % 8)) & 1) {
        out.SetPixel(x, y, Rgb(r ^ bgR, g ^ bgG, b ^ bgB));
      } else {
        out.SetPixel(x, y, Rgb(r, g, b));
      }
    }
  }
}

// The image of an icon or cursor directory the desktop would pick.
void ReadDirectory(const uint8_t* data, size_t size, bool cursor, TColorRef background, TBitmap& bitmap) {
  // Either type value is accepted for both icons and cursors.
  if (size < 6 || byteorder::LoadLE16(data) != 0) Abort();
  const int type = byteorder::LoadLE16(data + 2);
  if (type != 1 && type != 2) Abort();
  const int count = std::min<int>(byteorder::LoadLE16(data + 4), MaxEntries);
  int best = -1;
  int64_t bestScore = 0;
  size_t bestAt = 0, bestSize = 0;
  for (int i = 0; i < count; ++i) {
    // Entries are 16 bytes each after the 6-byte header. A list running past the data ends the
    // search; an entry whose image lies outside the data or fails the probe is only skipped.
    const size_t e = 6 + size_t(i) * 16;
    if (e + 16 > size) break;
    const size_t bytes = byteorder::LoadLE32(data + e + 8);
    const size_t at = byteorder::LoadLE32(data + e + 12);
    if (at >= size || bytes == 0 || bytes > size - at) continue;
    int w = 0, h = 0, bits = 0;
    if (!ProbeImage(data + at, bytes, w, h, bits)) continue;
    // Larger is better for an icon; nearer the cursor size for a cursor; then more colours.
    const int64_t fit = cursor ? -(int64_t(std::abs(w - CursorImageSize)) + std::abs(h - CursorImageSize))
                               : int64_t(w) * h;
    // Bits never exceed 32, so they only break ties among equal fits: a 48x48 32-bit icon beats a
    // 48x48 8-bit one by 24, but loses to any larger size. The strict comparison keeps the earlier
    // of two equal scores.
    const int64_t score = fit * 64 + bits;
    if (best < 0 || score > bestScore) {
      best = i;
      bestScore = score;
      bestAt = at;
      bestSize = bytes;
    }
  }
  if (best < 0) Abort();
  TBitmap image;
  DrawImage(data + bestAt, bestSize, background, image);
  // A cursor that is not at CursorImageSize is scaled by nearest pixel: from a 48-pixel image,
  // output x = 31 takes source x = 31 * 48 / 32 = 46.
  if (!cursor || (image.Width() == CursorImageSize && image.Height() == CursorImageSize)) {
    bitmap = std::move(image);
    return;
  }
  TBitmap scaled(CursorImageSize, CursorImageSize, TPixelFormat::pf24bit);
  for (int y = 0; y < CursorImageSize; ++y)
    for (int x = 0; x < CursorImageSize; ++x)
      scaled.SetPixel(x, y, image.Pixel(x * image.Width() / CursorImageSize, y * image.Height() / CursorImageSize));
  bitmap = std::move(scaled);
}

// The cursor of an animated cursor's first step.
void ReadAnimatedCursor(const uint8_t* data, size_t size, TColorRef background, TBitmap& bitmap) {
  if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "ACON", 4) != 0) Abort();
  // The RIFF length counts from byte 8. The walk stops there or at the end of the data, whichever
  // comes first.
  const size_t end = std::min<size_t>(size, size_t(byteorder::LoadLE32(data + 4)) + 8);
  std::vector<std::pair<size_t, size_t>> frames;
  std::vector<uint32_t> sequence;
  bool iconFrames = true;
  // Chunks at the top level, and inside a "fram" list; each walk is bounded by its container.
  auto walk = [&](size_t from, size_t to, auto& self, int depth) -> void {
    int chunks = 0;
    for (size_t at = from; at + 8 <= to && chunks < MaxChunks; ++chunks) {
      const uint8_t* id = data + at;
      const size_t length = byteorder::LoadLE32(data + at + 4);
      const size_t body = at + 8;
      // Body never passes to here, so this subtraction cannot wrap; a chunk claiming more than its
      // container holds ends the walk.
      if (length > to - body) break;
      if (std::memcmp(id, "anih", 4) == 0 && length >= 36) {
        // Bit 0 of the flags at offset 32 marks frames stored as icons; without a header chunk
        // they are taken as icons.
        iconFrames = (byteorder::LoadLE32(data + body + 32) & 1) != 0;
      } else if (std::memcmp(id, "seq ", 4) == 0) {
        for (size_t k = 0; k + 4 <= length && sequence.size() < size_t(MaxChunks); k += 4)
          sequence.push_back(byteorder::LoadLE32(data + body + k));
      } else if (std::memcmp(id, "LIST", 4) == 0 && length >= 4 && depth == 0 &&
                 std::memcmp(data + body, "fram", 4) == 0) {
        self(body + 4, body + length, self, depth + 1);
      } else if (std::memcmp(id, "icon", 4) == 0 && depth == 1) {
        frames.emplace_back(body, length);
      }
      // Chunks are padded to even length: a 5-byte body is followed by one pad byte.
      at = body + length + (length & 1);
    }
  };
  walk(12, end, walk, 0);
  // Frames of raw bitmaps (no icon format) are too rare to be worth a reader.
  if (!iconFrames || frames.empty()) Abort();
  // The first sequence entry names the frame of the first step; when it is missing or out of
  // range, frame 0 is used.
  size_t first = sequence.empty() ? 0 : sequence.front();
  if (first >= frames.size()) first = 0;
  ReadDirectory(data + frames[first].first, frames[first].second, true, background, bitmap);
}

}  // namespace

void ReadIconFile(const uint8_t* data, size_t size, TIconFileKind kind, TColorRef background, TBitmap& bitmap) {
  if (!data) Abort();
  switch (kind) {
    case TIconFileKind::Icon: ReadDirectory(data, size, false, background, bitmap); break;
    case TIconFileKind::Cursor: ReadDirectory(data, size, true, background, bitmap); break;
    case TIconFileKind::AnimatedCursor: ReadAnimatedCursor(data, size, background, bitmap); break;
  }
}

void TCursorImage::LoadFromData(const uint8_t* data, size_t size, bool animated) {
  constexpr int ButtonFace = 15;
  const TColorRef background = WhiteBackground ? TColorRef(0xFFFFFF) : TColorRef(GetSysColor(ButtonFace));
  ReadIconFile(data, size, animated ? TIconFileKind::AnimatedCursor : TIconFileKind::Cursor, background, *this);
}
