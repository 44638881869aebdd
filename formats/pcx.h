// PCX pictures (read only): 1, 2, 4 and 8 bits a pixel in one or more planes, run-length coded.
#pragma once
#include "formats/bitmap.h"

class TPCXImage : public TBitmap {
 public:
  // Reads from the stream's position to its end. A header that is not a PCX header, a size past
  // the pixel cap or rows shorter than their pixels raise the silent abort; image data that end
  // early leave the rest of the picture black.
  void LoadFromStream(TStream& stream) override;
  // Writing is not supported: raises the silent abort.
  void SaveToStream(TStream& stream) override;
};
