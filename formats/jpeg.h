// JPEG pictures through libjpeg: decoding into a 24-bit bitmap and encoding one, over our streams.
#pragma once
#include <string>

#include "foundation/errors.h"
#include "formats/bitmap.h"

// Every error of the JPEG library, and every warning that means lost image data.
class EJPEGError : public EQuillmarError {
 public:
  explicit EJPEGError(int code);
  int Code() const { return code_; }

 private:
  int code_;
};

class TJPEGImage : public TBitmap {
 public:
  // Decodes from the stream's position; the bitmap becomes 24 bits a pixel.
  void LoadFromStream(TStream& stream) override;
  // Encodes the bitmap (any pixel format) as a baseline JFIF at CompressionQuality.
  void SaveToStream(TStream& stream) override;

  int CompressionQuality = 90;  // 1..100
  bool Grayscale = false;       // encode as one grey channel
};
