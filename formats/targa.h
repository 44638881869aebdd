// Targa pictures (read only): colour-mapped, true-colour and grey, raw or run-length coded.
#pragma once
#include "formats/bitmap.h"

class TTargaImage : public TBitmap {
 public:
  // Reads from the stream's position. An unknown image type or pixel depth, or a size past the
  // pixel cap, raises the silent abort; pixels past the end of the stream stay black.
  void LoadFromStream(TStream& stream) override;
  // Writing is not supported: raises the silent abort.
  void SaveToStream(TStream& stream) override;
};
