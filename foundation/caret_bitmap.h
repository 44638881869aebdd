// The monochrome bitmap of the document windows' slanted caret, shared by all of them: sized to
// the caret, then drawn into (colour 0 black, colour 1 white). Where it is white the caret inverts
// the screen.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "platform/canvas.h"

class TCaretBitmap {
 public:
  // The 40-byte header and its two colour entries, as a 1-bit device-independent bitmap stores them.
  static constexpr size_t BitmapInfoSize = 48;

  TCaretBitmap();

  // A new bitmap of that size when it differs from the header's; the old one is given up. A
  // size of the header's own keeps the bitmap and what was drawn into it.
  void SetSize(int32_t width, int32_t height);
  bool HasBitmap() const { return !Bits_.empty(); }
  int32_t Width() const { return Width_; }
  int32_t Height() const { return Height_; }
  const std::array<uint8_t, BitmapInfoSize>& BitmapInfo() const { return BitmapInfo_; }
  // The rows as the header describes them: bottom-up, one bit a pixel from the high bit, each
  // row padded to four bytes.
  const std::vector<uint8_t>& Bits() const { return Bits_; }
  int32_t RowBytes() const { return ((Width_ + 31) / 32) * 4; }

  // Drawing (rows counted from the top); parts outside the bitmap are left out.
  void Fill(bool white);
  void FillRect(const TRect& r, bool white);
  bool IsWhite(int32_t x, int32_t y) const;
  // Black and white as opaque pixels, for the platform's caret.
  TImageData Image() const;

 private:
  std::array<uint8_t, BitmapInfoSize> BitmapInfo_{};
  int32_t Width_ = 0, Height_ = 0;
  std::vector<uint8_t> Bits_;
};

// Made by the shared-service start-up; null before it and in engine tests, where a view draws its
// caret into a bitmap of its own.
extern TCaretBitmap* CaretBitmap;
