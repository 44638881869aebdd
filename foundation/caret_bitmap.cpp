/*
 * Keeps the shared caret's 1-bit bitmap in the layout a device-independent bitmap uses. The
 * constructor writes the header's fixed fields, and SetSize writes width and height into it and
 * reallocates the rows. The drawing calls then set and clear bits in rows stored bottom-up. Image
 * turns those bits into opaque black and white pixels for the platform caret.
 */
#include "foundation/caret_bitmap.h"

#include <algorithm>

#include "platform/byte_order.h"

TCaretBitmap* CaretBitmap = nullptr;

TCaretBitmap::TCaretBitmap() {
  uint8_t* h = BitmapInfo_.data();
  byteorder::StoreLE32(h, 40);       // header size
  byteorder::StoreLE16(h + 12, 1);   // planes
  byteorder::StoreLE16(h + 14, 1);   // bits a pixel
  byteorder::StoreLE32(h + 16, 0);   // uncompressed
  byteorder::StoreLE32(h + 40, 0x000000);  // colour 0 black
  byteorder::StoreLE32(h + 44, 0xFFFFFF);  // colour 1 white
}

// Negative sizes clamp to 0, and a zero size leaves no rows, so HasBitmap is false. Example: width
// 10 gives RowBytes 4, and with height 20 that is 80 zero (black) bytes.
void TCaretBitmap::SetSize(int32_t width, int32_t height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == Width_ && height == Height_) return;
  Width_ = width;
  Height_ = height;
  byteorder::StoreLE32(BitmapInfo_.data() + 4, uint32_t(width));
  byteorder::StoreLE32(BitmapInfo_.data() + 8, uint32_t(height));
  Bits_.assign(size_t(RowBytes()) * size_t(height), 0);
}

void TCaretBitmap::Fill(bool white) { std::fill(Bits_.begin(), Bits_.end(), white ? 0xFF : 0x00); }

void TCaretBitmap::FillRect(const TRect& r, bool white) {
  const int32_t left = std::max(r.Left, 0), right = std::min(r.Right, Width_);
  const int32_t top = std::max(r.Top, 0), bottom = std::min(r.Bottom, Height_);
  for (int32_t y = top; y < bottom; ++y) {
    // Rows are stored bottom-up, so top-counted row y sits at Height_-1-y. Pixel x is bit 7-(x mod
    // 8) of byte x/8; x=10, for example, is mask 0x20 in byte 1. The rectangle is clipped first,
    // so an empty or outside rectangle changes nothing.
    uint8_t* row = Bits_.data() + size_t(Height_ - 1 - y) * size_t(RowBytes());
    for (int32_t x = left; x < right; ++x) {
      const uint8_t bit = uint8_t(0x80 >> (x & 7));
      if (white)
        row[x >> 3] |= bit;
      else
        row[x >> 3] &= uint8_t(~bit);
    }
  }
}

bool TCaretBitmap::IsWhite(int32_t x, int32_t y) const {
  // Pixels outside the bitmap read as black, so Image and any caller never index past the rows.
  if (x < 0 || y < 0 || x >= Width_ || y >= Height_) return false;
  const uint8_t* row = Bits_.data() + size_t(Height_ - 1 - y) * size_t(RowBytes());
  return (row[x >> 3] & (0x80 >> (x & 7))) != 0;
}

TImageData TCaretBitmap::Image() const {
  TImageData image;
  image.Width = Width_;
  image.Height = Height_;
  image.Pixels.resize(size_t(Width_) * size_t(Height_));
  for (int32_t y = 0; y < Height_; ++y)
    for (int32_t x = 0; x < Width_; ++x)
      image.Pixels[size_t(y) * size_t(Width_) + size_t(x)] = IsWhite(x, y) ? 0xFFFFFFFFu : 0xFF000000u;
  return image;
}
