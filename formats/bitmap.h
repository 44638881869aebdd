// A headless bitmap: 1, 4, 8, 24 or 32 bits a pixel, rows top-down, palette and transparency.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/color_ref.h"
#include "foundation/streams.h"

enum class TPixelFormat { pf1bit = 1, pf4bit = 4, pf8bit = 8, pf24bit = 24, pf32bit = 32 };
constexpr int BitsPerPixel(TPixelFormat pf) { return static_cast<int>(pf); }
constexpr bool IsPaletteFormat(TPixelFormat pf) { return BitsPerPixel(pf) <= 8; }

constexpr uint8_t PC_NOCOLLAPSE = 4;
struct TPaletteEntry {
  uint8_t Red = 0, Green = 0, Blue = 0, Flags = 0;
  bool operator==(const TPaletteEntry&) const = default;
};

// The most pixels a file may make us allocate, and the most bytes their rows may take.
constexpr int64_t MaxBitmapPixels = int64_t(1) << 28;
constexpr int64_t MaxBitmapBytes = int64_t(1) << 29;

// A picture that can be read from and written to a stream.
class TGraphic {
 public:
  virtual ~TGraphic() = default;
  virtual void LoadFromStream(TStream& stream) = 0;
  virtual void SaveToStream(TStream& stream) = 0;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  bool Empty() const { return Width() == 0 || Height() == 0; }
};

class TBitmap : public TGraphic {
 public:
  TBitmap() = default;
  TBitmap(int width, int height, TPixelFormat pf);
  TBitmap(const TBitmap& source) { Assign(source); }
  TBitmap& operator=(const TBitmap& source) {
    Assign(source);
    return *this;
  }
  // Moving hands the pixel block over: how a reader gives its finished picture away without a copy.
  TBitmap(TBitmap&& source) noexcept = default;
  TBitmap& operator=(TBitmap&& source) noexcept = default;

  // Reads a BMP file, or a DIB without its file header; a bad file raises the silent abort.
  void LoadFromStream(TStream& stream) override;
  // Writes a BMP file.
  void SaveToStream(TStream& stream) override;
  virtual void Assign(const TBitmap& source);

  int Width() const override { return width_; }
  int Height() const override { return height_; }
  TPixelFormat PixelFormat() const { return format_; }
  // Converts the pixels: to 24 or 32 bits from anything, between palette formats by index.
  void SetPixelFormat(TPixelFormat pf);
  // How a reader will fill the rows it asks for.
  enum class TRowFill {
    Sparse,  // maybe only some rows: memory is taken in small pages, as rows are written
    Dense,   // every row: large pages where the system has them, for fewer page faults
  };
  // New size, pixels cleared to 0. Raises EOutOfMemory beyond MaxBitmapPixels or MaxBitmapBytes, for
  // a negative size, or when the memory is not there. The block comes cleared from the system, so a
  // large picture takes memory only for the rows that are written.
  void SetSize(int width, int height, TRowFill fill = TRowFill::Sparse);
  static bool SizeAllowed(int64_t width, int64_t height) {
    return width >= 0 && height >= 0 && width * height <= MaxBitmapPixels;
  }
  // The pixel cap and the byte cap for a picture of this format.
  static bool SizeAllowed(int64_t width, int64_t height, TPixelFormat pf) {
    return SizeAllowed(width, height) && RowBytesFor(width, pf) * height <= MaxBitmapBytes;
  }
  static int64_t RowBytesFor(int64_t width, TPixelFormat pf) { return (width * BitsPerPixel(pf) + 31) / 32 * 4; }

  // Bytes per row, rounded up to 4 bytes as a DIB has them.
  int RowBytes() const { return rowBytes_; }
  uint8_t* ScanLine(int y) { return pixels_.get() + size_t(y) * size_t(rowBytes_); }
  const uint8_t* ScanLine(int y) const { return pixels_.get() + size_t(y) * size_t(rowBytes_); }

  std::vector<TPaletteEntry>& Palette() { return palette_; }
  const std::vector<TPaletteEntry>& Palette() const { return palette_; }

  // The colour of a pixel; a palette index past the palette gives black.
  TColorRef Pixel(int x, int y) const;
  // Sets a pixel of a 24- or 32-bit bitmap, or the index of a palette bitmap (low bits of Color).
  void SetPixel(int x, int y, TColorRef color);
  // The palette index of a pixel of a 1-, 4- or 8-bit bitmap.
  int PixelIndex(int x, int y) const;

  bool Transparent = false;
  TColorRef TransparentColor = 0;

 private:
  int width_ = 0, height_ = 0, rowBytes_ = 0;
  TPixelFormat format_ = TPixelFormat::pf24bit;
  struct FreeBlock {
    void operator()(uint8_t* p) const { std::free(p); }
  };
  std::unique_ptr<uint8_t[], FreeBlock> pixels_;
  std::vector<TPaletteEntry> palette_;
};
