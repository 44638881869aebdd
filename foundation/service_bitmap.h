// The screen device kept for the whole run and the shared off-screen bitmap of all painting.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/canvas.h"
#include "platform/font_backend.h"

// What the screen device context stood for: the reference for fonts and compatible bitmaps.
struct TScreenDevice {
  IFontBackend* Fonts = nullptr;
  ICanvasFactory* Bitmaps = nullptr;
  int32_t LogPixelsX = 96;
  int32_t LogPixelsY = 96;
};

// Installed once by the program entry (the Qt backends) or by a test (the fakes), before the
// font manager and the service bitmap are made; the resolution is read here, once.
void SetScreenDevice(IFontBackend* fonts, ICanvasFactory* bitmaps);
// The installed device; a program that uses it before installing one has a fault (logic_error).
const TScreenDevice& GetScreenDC();
bool HasScreenDevice();

class TServiceBitmap {
 public:
  explicit TServiceBitmap(ICanvasFactory& factory);

  // Width > 0 and Height > 0: a new bitmap of that size replaces the own one; otherwise the own
  // bitmap is released and the small initial one is drawn on again.
  void UpdateBitmap();
  // The canvas to draw on: the own bitmap, or the initial 1 x 1 one when there is none.
  ICanvas& Canvas() { return Bitmap_ ? *Bitmap_ : *Initial_; }
  bool HasBitmap() const { return Bitmap_ != nullptr; }

  int32_t MaxWidth = 0;
  int32_t MaxHeight = 0;
  int32_t Width = 0;
  int32_t Height = 0;

 private:
  ICanvasFactory& Factory_;
  std::unique_ptr<ICanvas> Initial_;
  std::unique_ptr<ICanvas> Bitmap_;
};

extern TServiceBitmap* ServiceBitmap;

// Sizes the shared bitmap within its maxima; a size of 0 or less releases it.
void ResizeServiceBitmap(int32_t width, int32_t height);

// A device-independent bitmap of a chosen colour depth for rendering pictures: drawn on through
// Canvas(), then captured into Bits in the stored layout (a 40-byte header and 257 colour
// entries in BitmapInfo; rows bottom-up, each padded to four bytes).
class TDIBBitmap {
 public:
  static constexpr size_t BitmapInfoSize = 1068;

  // 16 and 32 bits per pixel (and any depth other than 1, 4 and 8) become 24.
  TDIBBitmap(ICanvasFactory& factory, int32_t bitsPerPixel);

  // Takes Width and Height when they differ from the header: a new white canvas and zeroed bits.
  void UpdateBitmap();
  ICanvas* Canvas() { return Canvas_.get(); }
  // Converts the canvas' pixels into Bits (colour-table indexes below 24 bits: the nearest entry).
  void CaptureBits();

  int32_t BitsPerPixel() const { return BitsPerPixel_; }
  int32_t RowBytes() const;
  const std::array<uint8_t, BitmapInfoSize>& BitmapInfo() const { return BitmapInfo_; }
  const std::vector<uint8_t>& Bits() const { return Bits_; }

  int32_t Width = 0;
  int32_t Height = 0;

 private:
  void InitBitmapInfo();
  ICanvasFactory& Factory_;
  int32_t BitsPerPixel_;
  std::array<uint8_t, BitmapInfoSize> BitmapInfo_{};
  std::unique_ptr<ICanvas> Canvas_;
  std::vector<uint8_t> Bits_;
};
