#include "formats/bitmap.h"

#include <algorithm>
#include <cstring>
#include <sys/mman.h>

#include "formats/bmp.h"

TBitmap::TBitmap(int width, int height, TPixelFormat pf) : format_(pf) { SetSize(width, height); }

void TBitmap::LoadFromStream(TStream& stream) { ReadBitmapFile(stream, *this); }

void TBitmap::SaveToStream(TStream& stream) { WriteBitmapFile(stream, *this); }

void TBitmap::Assign(const TBitmap& source) {
  if (&source == this) return;
  const size_t bytes = size_t(source.rowBytes_) * size_t(source.height_);
  std::unique_ptr<uint8_t[], FreeBlock> copy(bytes ? static_cast<uint8_t*>(std::malloc(bytes)) : nullptr);
  if (bytes && !copy) OutOfMemoryError();
  if (bytes) std::memcpy(copy.get(), source.pixels_.get(), bytes);
  palette_ = source.palette_;
  pixels_ = std::move(copy);
  width_ = source.width_;
  height_ = source.height_;
  rowBytes_ = source.rowBytes_;
  format_ = source.format_;
  Transparent = source.Transparent;
  TransparentColor = source.TransparentColor;
}

namespace {
// A large picture's pages come in 2 MiB pieces where the system allows it: the first write to each
// 4 KiB page would otherwise cost a page fault, which for a photo takes longer than decoding it.
// Only for rows that will all be written: one pixel in a large page takes all of it.
void PreferLargePages(uint8_t* block, size_t bytes) {
  constexpr size_t Large = size_t(2) << 20, Page = 4096;
  if (bytes < 2 * Large) return;
  const auto begin = (reinterpret_cast<uintptr_t>(block) + Page - 1) & ~uintptr_t(Page - 1);
  const auto end = (reinterpret_cast<uintptr_t>(block) + bytes) & ~uintptr_t(Page - 1);
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}
}  // namespace

void TBitmap::SetSize(int width, int height, TRowFill fill) {
  if (!SizeAllowed(width, height, format_)) throw EOutOfMemory();
  const int64_t row = RowBytesFor(width, format_);
  const size_t bytes = size_t(row) * size_t(height);
  // calloc, not a cleared vector: the system's fresh pages are zero already and stay untouched
  // until a row is written, so a picture whose data ends early takes memory only for its rows.
  std::unique_ptr<uint8_t[], FreeBlock> fresh(bytes ? static_cast<uint8_t*>(std::calloc(bytes, 1)) : nullptr);
  if (bytes && !fresh) OutOfMemoryError();
  if (fill == TRowFill::Dense) PreferLargePages(fresh.get(), bytes);
  pixels_ = std::move(fresh);
  width_ = width;
  height_ = height;
  rowBytes_ = static_cast<int>(row);
}

int TBitmap::PixelIndex(int x, int y) const {
  const uint8_t* row = ScanLine(y);
  switch (format_) {
    case TPixelFormat::pf1bit: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case TPixelFormat::pf4bit: return (x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4;
    case TPixelFormat::pf8bit: return row[x];
    default: return 0;
  }
}

TColorRef TBitmap::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  if (IsPaletteFormat(format_)) {
    size_t i = size_t(PixelIndex(x, y));
    if (i >= palette_.size()) return 0;
    return RGBColor(palette_[i].Red, palette_[i].Green, palette_[i].Blue);
  }
  const uint8_t* p = ScanLine(y) + size_t(x) * (BitsPerPixel(format_) / 8);
  return RGBColor(p[2], p[1], p[0]);
}

void TBitmap::SetPixel(int x, int y, TColorRef color) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  uint8_t* row = ScanLine(y);
  switch (format_) {
    case TPixelFormat::pf1bit: {
      uint8_t mask = uint8_t(0x80 >> (x & 7));
      row[x >> 3] = (color & 1) ? (row[x >> 3] | mask) : (row[x >> 3] & ~mask);
      break;
    }
    case TPixelFormat::pf4bit:
      if (x & 1)
        row[x >> 1] = (row[x >> 1] & 0xF0) | (color & 0x0F);
      else
        row[x >> 1] = uint8_t((row[x >> 1] & 0x0F) | ((color & 0x0F) << 4));
      break;
    case TPixelFormat::pf8bit: row[x] = uint8_t(color); break;
    default: {
      uint8_t* p = row + size_t(x) * (BitsPerPixel(format_) / 8);
      p[0] = BlueOf(color);
      p[1] = GreenOf(color);
      p[2] = RedOf(color);
      if (format_ == TPixelFormat::pf32bit) p[3] = 0;
    }
  }
}

void TBitmap::SetPixelFormat(TPixelFormat pf) {
  if (pf == format_) return;
  TBitmap old(std::move(*this));
  palette_ = old.palette_;
  format_ = pf;
  try {
    SetSize(old.width_, old.height_);
  } catch (...) {
    *this = std::move(old);
    throw;
  }
  if (IsPaletteFormat(pf)) {
    // Between palette formats the indices carry over; from direct colour the pixels are dropped
    // (colour reduction is the business of the writer that needs it).
    size_t count = size_t(1) << BitsPerPixel(pf);
    if (palette_.size() > count) palette_.resize(count);
    if (IsPaletteFormat(old.format_)) {
      for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) SetPixel(x, y, TColorRef(std::min<size_t>(old.PixelIndex(x, y), count - 1)));
    }
    return;
  }
  for (int y = 0; y < height_; ++y) {
    uint8_t* dst = ScanLine(y);
    const int step = BitsPerPixel(pf) / 8;
    if (!IsPaletteFormat(old.format_)) {
      const uint8_t* src = old.ScanLine(y);
      const int oldStep = BitsPerPixel(old.format_) / 8;
      for (int x = 0; x < width_; ++x) {
        dst[x * step] = src[x * oldStep];
        dst[x * step + 1] = src[x * oldStep + 1];
        dst[x * step + 2] = src[x * oldStep + 2];
        if (step == 4) dst[x * step + 3] = oldStep == 4 ? src[x * oldStep + 3] : 0;
      }
    } else {
      for (int x = 0; x < width_; ++x) {
        TColorRef c = old.Pixel(x, y);
        dst[x * step] = BlueOf(c);
        dst[x * step + 1] = GreenOf(c);
        dst[x * step + 2] = RedOf(c);
      }
    }
  }
  palette_.clear();
}
