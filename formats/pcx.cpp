#include "formats/pcx.h"

#include <algorithm>
#include <string>

#include "platform/byte_order.h"

namespace {
// A picture past the pixel or byte cap, refused with its size.
[[noreturn]] void RefuseSize(int width, int height) {
  Refuse("its " + std::to_string(width) + " x " + std::to_string(height) +
         " pixels are more than this program takes in one picture");
}

constexpr size_t HeaderSize = 128, PaletteSize = 768;

// The run-length coded bytes, handed out a row at a time; a run goes on into the next row.
class TPcxRunReader {
 public:
  TPcxRunReader(const uint8_t* p, size_t size) : p_(p), size_(size) {}
  bool Exhausted() const { return pos_ >= size_ && left_ == 0; }
  // Fills the row; what the data do not reach stays 0.
  void Row(uint8_t* row, size_t length) {
    size_t at = 0;
    std::fill(row, row + length, 0);
    while (at < length) {
      if (left_ == 0) {
        if (pos_ >= size_) return;
        const uint8_t b = p_[pos_++];
        if (b >= 192) {
          if (pos_ >= size_) return;
          left_ = b & 63;
          value_ = p_[pos_++];
        } else {
          left_ = 1;
          value_ = b;
        }
        continue;
      }
      const size_t n = std::min(left_, length - at);
      std::fill(row + at, row + at + n, value_);
      at += n;
      left_ -= n;
    }
  }

 private:
  const uint8_t* p_;
  size_t size_, pos_ = 0, left_ = 0;
  uint8_t value_ = 0;
};
}  // namespace

void TPCXImage::LoadFromStream(TStream& stream) {
  std::vector<uint8_t> bytes;
  {
    uint8_t buf[65536];
    for (int64_t n; (n = stream.Read(buf, sizeof buf)) > 0;) bytes.insert(bytes.end(), buf, buf + n);
  }
  if (bytes.size() < HeaderSize) Refuse("it is too short for a PCX picture");
  const uint8_t* h = bytes.data();
  const int version = h[1], bits = h[3], planes = h[65];
  if (h[0] != 10 || (version != 0 && version != 2 && version != 5)) Abort();
  if (planes != 1 && planes != 3 && planes != 4) Abort();
  if (bits != 1 && bits != 2 && bits != 4 && bits != 8) Abort();
  const int xMin = byteorder::LoadLE16(h + 4), yMin = byteorder::LoadLE16(h + 6);
  const int xMax = byteorder::LoadLE16(h + 8), yMax = byteorder::LoadLE16(h + 10);
  if (xMax < xMin || yMax < yMin) Abort();
  const int width = xMax - xMin + 1, height = yMax - yMin + 1;
  const size_t lineBytes = size_t(byteorder::LoadLE16(h + 66));
  // Each plane's row must hold its pixels.
  if (lineBytes < (size_t(width) * size_t(bits) + 7) / 8) Abort();
  if (!SizeAllowed(width, height)) RefuseSize(width, height);

  const int depth = planes * bits;
  const TPixelFormat pf = depth <= 4 ? TPixelFormat::pf4bit : depth <= 8 ? TPixelFormat::pf8bit : TPixelFormat::pf24bit;
  // The cap counts bytes, so it is checked again once the row depth is known.
  if (!SizeAllowed(width, height, pf)) RefuseSize(width, height);
  // Built in place: the header checks are behind us, and a picture near the cap is not copied.
  TBitmap& bmp = *this;
  bmp.SetSize(0, 0);
  bmp.SetPixelFormat(pf);
  bmp.SetSize(width, height);
  bmp.Transparent = false;
  auto& palette = bmp.Palette();
  palette.clear();
  if (pf == TPixelFormat::pf4bit) {
    palette.resize(16);
    for (int i = 0; i < 16; ++i) palette[size_t(i)] = {h[16 + 3 * i], h[17 + 3 * i], h[18 + 3 * i], 0};
  } else if (pf == TPixelFormat::pf8bit) {
    palette.resize(256);
    if (bytes.size() >= HeaderSize + PaletteSize) {
      const uint8_t* p = bytes.data() + bytes.size() - PaletteSize;
      for (int i = 0; i < 256; ++i) palette[size_t(i)] = {p[3 * i], p[3 * i + 1], p[3 * i + 2], 0};
    } else {
      // No room for a palette behind the header: greys.
      for (int i = 0; i < 256; ++i) palette[size_t(i)] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
    }
  }

  TPcxRunReader runs(bytes.data() + HeaderSize, bytes.size() - HeaderSize);
  std::vector<uint8_t> line(lineBytes * size_t(planes));
  const unsigned fieldMask = (1u << bits) - 1;
  // Rows past the end of the data stay black; stopping there keeps the work bounded by the data
  // even for rows far wider than their pixels.
  for (int y = 0; y < height && !runs.Exhausted(); ++y) {
    runs.Row(line.data(), line.size());
    uint8_t* dst = bmp.ScanLine(y);
    for (int x = 0; x < width; ++x) {
      const size_t bit = size_t(x) * size_t(bits);
      const int shift = 8 - bits - int(bit & 7);
      uint32_t value = 0;
      for (int k = 0; k < planes; ++k)
        value |= ((unsigned(line[size_t(k) * lineBytes + bit / 8]) >> shift) & fieldMask) << (k * bits);
      switch (pf) {
        case TPixelFormat::pf4bit: dst[x >> 1] |= uint8_t((x & 1) ? value : value << 4); break;
        case TPixelFormat::pf8bit: dst[x] = uint8_t(value); break;
        default:
          // Plane 0 is red, plane 1 green, plane 2 blue.
          dst[3 * x] = uint8_t(value >> 16);
          dst[3 * x + 1] = uint8_t(value >> 8);
          dst[3 * x + 2] = uint8_t(value);
      }
    }
  }
}

void TPCXImage::SaveToStream(TStream&) { Abort(); }
