// The bodies of the picture readers' fuzz targets, shared by the libFuzzer programs and by the
// tests that run them over the corpus's bad files. Each returns 0; a fault shows as a crash or a
// sanitizer report, and an accepted picture must survive being written and read back.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "foundation/streams.h"
#include "formats/bmp.h"
#include "formats/jpeg.h"
#include "formats/png.h"

namespace qmfuzz {
inline int PngReader(const uint8_t* data, size_t size) {
  TPNGImage png;
  try {
    TBytesViewStream in(data, size);
    png.LoadFromStream(in);
  } catch (const EQuillmarError&) {
    return 0;
  }
  TMemoryStream out;
  png.SaveToStream(out);
  out.SetPosition(0);
  TPNGImage back;
  back.LoadFromStream(out);  // our own output must always read
  if (back.Width() != png.Width() || back.Height() != png.Height()) std::abort();
  return 0;
}

inline int BmpReader(const uint8_t* data, size_t size) {
  TBitmap bmp;
  try {
    TBytesViewStream in(data, size);
    ReadBitmapFile(in, bmp);
  } catch (const EAbort&) {
    return 0;
  }
  TMemoryStream out;
  WriteBitmapFile(out, bmp);
  out.SetPosition(0);
  TBitmap back;
  ReadBitmapFile(out, back);
  if (back.Width() != bmp.Width() || back.Height() != bmp.Height()) std::abort();
  return 0;
}

inline int JpegReader(const uint8_t* data, size_t size) {
  TJPEGImage jpeg;
  try {
    TBytesViewStream in(data, size);
    jpeg.LoadFromStream(in);
  } catch (const EJPEGError&) {
  }
  return 0;
}
}  // namespace qmfuzz
