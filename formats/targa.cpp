#include "formats/targa.h"

#include <algorithm>
#include <string>

#include "platform/byte_order.h"

namespace {
// A picture past the pixel or byte cap, refused with its size.
[[noreturn]] void RefuseSize(int width, int height) {
  Refuse("its " + std::to_string(width) + " x " + std::to_string(height) +
         " pixels are more than this program takes in one picture");
}

constexpr size_t HeaderSize = 18;

// Five bits to eight, so that 31 is full intensity.
uint8_t Five(int v) { return uint8_t(((v & 31) << 3) | ((v & 31) >> 2)); }

// The pixel values of the image, raw or in run-length packets; a packet may go on past the end
// of a row into the next one. Values past the end of the data are 0.
class PixelReader {
 public:
  PixelReader(const uint8_t* p, size_t size, size_t valueBytes, bool runs)
      : p_(p), size_(size), n_(valueBytes), runs_(runs) {}
  bool Exhausted() const { return pos_ >= size_ && (left_ == 0 || !repeat_); }
  void Next(uint8_t* value) {
    if (runs_ && left_ == 0) {
      if (pos_ >= size_) {
        std::fill(value, value + n_, 0);
        return;
      }
      const uint8_t h = p_[pos_++];
      left_ = (h & 127) + 1;
      repeat_ = (h & 128) != 0;
      if (repeat_) Take(held_);
    }
    if (runs_) {
      --left_;
      if (repeat_) {
        std::copy(held_, held_ + n_, value);
        return;
      }
    }
    Take(value);
  }

 private:
// GCC 12 takes n_ for unbounded once this is inlined and warns of writes past the 4-byte value;
// the header checks keep n_ at 1 to 4.
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#endif
  void Take(uint8_t* value) {
    for (size_t i = 0; i < n_; ++i) value[i] = pos_ < size_ ? p_[pos_++] : 0;
  }
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif
  const uint8_t* p_;
  size_t size_, n_, pos_ = 0, left_ = 0;
  bool runs_, repeat_ = false;
  uint8_t held_[4] = {};
};
}  // namespace

void TTargaImage::LoadFromStream(TStream& stream) {
  std::vector<uint8_t> bytes;
  {
    uint8_t buf[65536];
    for (int64_t n; (n = stream.Read(buf, sizeof buf)) > 0;) bytes.insert(bytes.end(), buf, buf + n);
  }
  if (bytes.size() < HeaderSize) Refuse("it is too short for a Targa picture");
  const uint8_t* h = bytes.data();
  const int idLength = h[0], mapType = h[1], type = h[2];
  const int mapFirst = byteorder::LoadLE16(h + 3), mapLength = byteorder::LoadLE16(h + 5), entryBits = h[7];
  const int width = byteorder::LoadLE16(h + 12), height = byteorder::LoadLE16(h + 14);
  const int depth = h[16], descriptor = h[17];
  if (type != 1 && type != 2 && type != 3 && type != 9 && type != 10 && type != 11) Abort();
  // Depth 4 has no row layout of its own; it is refused with the depths Targa does not know.
  if (depth != 1 && depth != 8 && depth != 16 && depth != 24 && depth != 32) Abort();
  if (!SizeAllowed(width, height)) RefuseSize(width, height);

  size_t at = std::min(bytes.size(), HeaderSize + size_t(idLength));
  std::vector<TPaletteEntry> map(256);
  if (mapType != 0) {
    // Entries from the first index on; only those that fall in the 256-entry palette are kept.
    const size_t entryBytes = size_t(entryBits + 7) / 8;
    for (int i = 0; i < mapLength; ++i, at += entryBytes) {
      if (bytes.size() - at < entryBytes) {
        at = bytes.size();
        break;
      }
      const int index = mapFirst + i;
      if (index >= 256) continue;
      const uint8_t* e = bytes.data() + at;
      TPaletteEntry& p = map[size_t(index)];
      if (entryBits == 15 || entryBits == 16) {
        const int v = byteorder::LoadLE16(e);
        p = {Five(v >> 10), Five(v >> 5), Five(v), 0};
      } else if (entryBits == 24 || entryBits == 32) {
        p = {e[2], e[1], e[0], 0};
      }
    }
  }

  const bool grey = type == 3 || type == 11;
  TPixelFormat pf;
  std::vector<TPaletteEntry> palette;
  if (depth == 1) {
    pf = TPixelFormat::pf1bit;
    palette = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  } else if (depth == 8) {
    pf = TPixelFormat::pf8bit;
    if (mapType != 0) {
      palette = map;
    } else {
      palette.resize(256);
      for (int i = 0; i < 256; ++i) palette[size_t(i)] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
    }
  } else {
    pf = TPixelFormat::pf24bit;
  }
  // The cap counts bytes, so it is checked again once the row depth is known.
  if (!SizeAllowed(width, height, pf)) RefuseSize(width, height);
  // Built in place: the header checks are behind us, and a picture near the cap is not copied.
  TBitmap& bmp = *this;
  bmp.SetSize(0, 0);
  bmp.SetPixelFormat(pf);
  bmp.SetSize(width, height);
  bmp.Palette() = palette;
  bmp.Transparent = false;

  const size_t valueBytes = depth <= 8 ? 1 : size_t(depth) / 8;
  const size_t values = depth == 1 ? size_t(width + 7) / 8 : size_t(width);
  PixelReader reader(bytes.data() + at, bytes.size() - at, valueBytes, type >= 9);
  const bool topDown = (descriptor & 32) != 0, rightToLeft = (descriptor & 16) != 0;
  uint8_t v[4];
  // Rows past the end of the data stay black.
  for (int r = 0; r < height && !reader.Exhausted(); ++r) {
    uint8_t* row = bmp.ScanLine(topDown ? r : height - 1 - r);
    for (size_t i = 0; i < values; ++i) {
      reader.Next(v);
      switch (depth) {
        case 1:
        case 8: row[i] = v[0]; break;
        case 16:
          if (grey) {
            // Grey and alpha: the grey byte comes first.
            row[3 * i] = row[3 * i + 1] = row[3 * i + 2] = v[0];
          } else {
            const int c = byteorder::LoadLE16(v);
            row[3 * i] = Five(c);
            row[3 * i + 1] = Five(c >> 5);
            row[3 * i + 2] = Five(c >> 10);
          }
          break;
        default:
          row[3 * i] = v[0];
          row[3 * i + 1] = v[1];
          row[3 * i + 2] = v[2];
      }
    }
    if (rightToLeft) {
      if (depth == 8) {
        std::reverse(row, row + width);
      } else if (depth == 1) {
        for (int x = 0; x < width / 2; ++x) {
          const int a = bmp.PixelIndex(x, topDown ? r : height - 1 - r);
          const int b = bmp.PixelIndex(width - 1 - x, topDown ? r : height - 1 - r);
          bmp.SetPixel(x, topDown ? r : height - 1 - r, TColorRef(b));
          bmp.SetPixel(width - 1 - x, topDown ? r : height - 1 - r, TColorRef(a));
        }
      } else {
        for (int x = 0; x < width / 2; ++x) std::swap_ranges(row + 3 * x, row + 3 * x + 3, row + 3 * (width - 1 - x));
      }
    }
  }
}

void TTargaImage::SaveToStream(TStream&) { Abort(); }
