// The screen device and the shared off-screen bitmap.
#include "foundation/service_bitmap.h"

#include <algorithm>
#include <climits>
#include <stdexcept>

#include "platform/byte_order.h"
#include "foundation/errors.h"

namespace {
// The device and whether it is installed live only in this file; GetScreenDC hands them out by
// reference.
TScreenDevice ScreenDevice;
bool ScreenDeviceSet = false;
}  // namespace

TServiceBitmap* ServiceBitmap = nullptr;

void SetScreenDevice(IFontBackend* fonts, ICanvasFactory* bitmaps) {
  ScreenDevice.Fonts = fonts;
  ScreenDevice.Bitmaps = bitmaps;
  // Without a font backend the resolution falls back to 96 on both axes, and the device counts as
  // not installed even when bitmaps are given.
  ScreenDevice.LogPixelsX = fonts ? fonts->LogPixelsX() : 96;
  ScreenDevice.LogPixelsY = fonts ? fonts->LogPixelsY() : 96;
  ScreenDeviceSet = fonts != nullptr;
}

bool HasScreenDevice() { return ScreenDeviceSet; }

const TScreenDevice& GetScreenDC() {
  if (!ScreenDeviceSet) throw std::logic_error("no screen device installed");
  return ScreenDevice;
}

// The 1 x 1 bitmap is made at once, so Canvas() has something to return before any UpdateBitmap.
TServiceBitmap::TServiceBitmap(ICanvasFactory& factory) : Factory_(factory), Initial_(factory.CreateBitmap(1, 1)) {}

void TServiceBitmap::UpdateBitmap() {
  if (Width > 0 && Height > 0) {
    // A new bitmap replaces the old one on every call, even at an unchanged size, so earlier
    // drawing is not kept.
    Bitmap_ = Factory_.CreateBitmap(Width, Height);
  } else {
    Bitmap_.reset();
  }
}

void ResizeServiceBitmap(int32_t width, int32_t height) {
  if (!ServiceBitmap) return;
  // The maxima start at 0, so until they are set every resize ends with Width 0 and releases the
  // bitmap.
  ServiceBitmap->Width = std::min(width, ServiceBitmap->MaxWidth);
  ServiceBitmap->Height = std::min(height, ServiceBitmap->MaxHeight);
  ServiceBitmap->UpdateBitmap();
}

namespace {

// The colour table starts right after the 40-byte header.
constexpr size_t kPaletteOffset = 40;
// Width * Height above 2^28 pixels goes to OutOfMemoryError before any canvas or bits are
// allocated.
constexpr int64_t kMaxPixels = int64_t(1) << 28;

// The colours a palette screen reserves: the 16 standard ones, and at 8 bits the 20 static
// entries at both ends of the table. Order: red, green, blue.
constexpr uint8_t kStandard16[16][3] = {
    {0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},   {0, 0, 128},   {128, 0, 128},
    {0, 128, 128},   {192, 192, 192}, {128, 128, 128}, {255, 0, 0}, {0, 255, 0},   {255, 255, 0},
    {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
constexpr uint8_t kStatic20[20][3] = {
    {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
    {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
    {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
    {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};

}  // namespace

TDIBBitmap::TDIBBitmap(ICanvasFactory& factory, int32_t bitsPerPixel)
    : Factory_(factory),
      BitsPerPixel_(bitsPerPixel == 1 || bitsPerPixel == 4 || bitsPerPixel == 8 ? bitsPerPixel : 24) {
  InitBitmapInfo();
}

void TDIBBitmap::InitBitmapInfo() {
  // Header size 40 at offset 0, one plane at 12 and compression 0 at 16. Width, height and depth
  // (offsets 4, 8, 14) are written by UpdateBitmap.
  BitmapInfo_.fill(0);
  byteorder::StoreLE32(&BitmapInfo_[0], 40);
  byteorder::StoreLE16(&BitmapInfo_[12], 1);
  byteorder::StoreLE32(&BitmapInfo_[16], 0);  // uncompressed
  auto setEntry = [&](size_t i, const uint8_t rgb[3]) {
    // Entries are stored blue, green, red, then a zero byte, the reverse of the tables' order.
    uint8_t* q = &BitmapInfo_[kPaletteOffset + 4 * i];
    q[0] = rgb[2];
    q[1] = rgb[1];
    q[2] = rgb[0];
    q[3] = 0;
  };
  if (BitsPerPixel_ == 1) {
    // At 1 bit, entry 0 stays black from the fill above and entry 1 becomes white.
    static constexpr uint8_t kWhite[3] = {255, 255, 255};
    setEntry(1, kWhite);
  } else if (BitsPerPixel_ == 4) {
    for (size_t i = 0; i < 16; ++i) setEntry(i, kStandard16[i]);
  } else if (BitsPerPixel_ == 8) {
    // At 8 bits the static colours fill entries 0..9 and 246..255; the entries in between stay
    // zero.
    for (size_t i = 0; i < 10; ++i) setEntry(i, kStatic20[i]);
    for (size_t i = 0; i < 10; ++i) setEntry(246 + i, kStatic20[10 + i]);
  }
}

int32_t TDIBBitmap::RowBytes() const {
  // In 64 bits: a picture's width comes from its document and may be far wider than a screen.
  const int64_t bits = int64_t(Width) * BitsPerPixel_;
  // Bits are rounded up to whole 32-bit words: width 10 at 4 bits is 40 bits, which gives 8 bytes.
  return int32_t(std::clamp<int64_t>((bits + 31) / 32 * 4, 0, INT32_MAX));
}

void TDIBBitmap::UpdateBitmap() {
  // The header holds the last size taken. An unchanged size returns early once a canvas exists, or
  // when the size is empty; a fresh 0 x 0 request therefore does nothing.
  if (Width == byteorder::LoadLEInt32(&BitmapInfo_[4]) && Height == byteorder::LoadLEInt32(&BitmapInfo_[8]) &&
      (Canvas_ || Width <= 0 || Height <= 0))
    return;
  // The header is written even for an empty size, so repeating that size returns early next time.
  byteorder::StoreLE32(&BitmapInfo_[4], uint32_t(Width));
  byteorder::StoreLE32(&BitmapInfo_[8], uint32_t(Height));
  byteorder::StoreLE16(&BitmapInfo_[14], uint16_t(BitsPerPixel_));
  Canvas_.reset();
  Bits_.clear();
  if (Width <= 0 || Height <= 0) return;
  if (int64_t(Width) * Height > kMaxPixels) OutOfMemoryError();
  Canvas_ = Factory_.CreateBitmap(Width, Height);
  Bits_.assign(size_t(RowBytes()) * size_t(Height), 0);
}

void TDIBBitmap::CaptureBits() {
  if (!Canvas_) return;
  const TImageData image = Canvas_->Snapshot();
  // A snapshot of another size, or with too few pixels, leaves Bits untouched.
  if (image.Width != Width || image.Height != Height || image.Pixels.size() < size_t(Width) * size_t(Height)) return;
  // At 24 bits the colour count is 0 and nearest is never called.
  const int32_t colours = BitsPerPixel_ < 24 ? 1 << BitsPerPixel_ : 0;
  auto nearest = [&](uint32_t argb) {
    const int r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    int best = 0, bestDistance = 1 << 30;
    for (int i = 0; i < colours; ++i) {
      const uint8_t* q = &BitmapInfo_[kPaletteOffset + 4 * size_t(i)];
      const int d = (q[2] - r) * (q[2] - r) + (q[1] - g) * (q[1] - g) + (q[0] - b) * (q[0] - b);
      // Distance is squared RGB distance, and the strict < keeps the lower index on ties.
      if (d < bestDistance) best = i, bestDistance = d;
    }
    return uint8_t(best);
  };
  const size_t stride = size_t(RowBytes());
  for (int32_t y = 0; y < Height; ++y) {
    // Rows are stored bottom-up: with Height 4, image row 0 goes to stored row 3.
    uint8_t* row = Bits_.data() + size_t(Height - 1 - y) * stride;
    // The row is zeroed first because the 4- and 1-bit cases OR their bits in; this also clears
    // the padding.
    std::fill(row, row + stride, 0);
    const uint32_t* src = image.Pixels.data() + size_t(y) * size_t(Width);
    for (int32_t x = 0; x < Width; ++x) {
      const uint32_t p = src[x];
      switch (BitsPerPixel_) {
        case 24:
          // A pixel's low byte is blue, so the bytes go out blue, green, red.
          row[3 * x] = uint8_t(p);
          row[3 * x + 1] = uint8_t(p >> 8);
          row[3 * x + 2] = uint8_t(p >> 16);
          break;
        case 8: row[x] = nearest(p); break;
        // Even x takes the high nibble: x = 3 goes to the low nibble of byte 1.
        case 4: row[x / 2] |= uint8_t(nearest(p) << (x % 2 ? 0 : 4)); break;
        // x = 9 goes to bit 6 of byte 1.
        default: row[x / 8] |= uint8_t(nearest(p) << (7 - x % 8)); break;
      }
    }
  }
}
