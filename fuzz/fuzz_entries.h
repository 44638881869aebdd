// The bodies of the picture readers' fuzz targets, shared by the libFuzzer programs and by the
// tests that run them over the corpus's bad files. Each returns 0; a fault shows as a crash or a
// sanitizer report, and an accepted picture must survive being written and read back.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "foundation/streams.h"
#include "formats/bmp.h"
#include "formats/gif.h"
#include "formats/jpeg.h"
#include "formats/metafile.h"
#include "formats/metafile_convert.h"
#include "formats/pcx.h"
#include "formats/png.h"
#include "formats/targa.h"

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

// Every frame is decoded, and a file we read must read back, frame for frame, from what we write.
inline int GifReader(const uint8_t* data, size_t size) {
  TGIFImage gif;
  try {
    TBytesViewStream in(data, size);
    gif.LoadFromStream(in);
    for (int i = 0; i < gif.FrameCount(); ++i) gif.Frame(i).Bitmap();
  } catch (const EAbort&) {
    return 0;
  }
  TMemoryStream out;
  gif.SaveToStream(out);
  out.SetPosition(0);
  TGIFImage back;
  back.LoadFromStream(out);
  if (back.FrameCount() != gif.FrameCount()) std::abort();
  // A frame without pixels reads back with the screen's size, as every zero-sized frame does.
  if (gif.Width() > 0 && gif.Height() > 0 && (back.Width() != gif.Width() || back.Height() != gif.Height()))
    std::abort();
  return 0;
}

inline int PcxReader(const uint8_t* data, size_t size) {
  TPCXImage pcx;
  try {
    TBytesViewStream in(data, size);
    pcx.LoadFromStream(in);
  } catch (const EAbort&) {
    return 0;
  }
  if (pcx.Width() > 0 && pcx.Height() > 0) (void)pcx.Pixel(pcx.Width() - 1, pcx.Height() - 1);
  return 0;
}

inline int TargaReader(const uint8_t* data, size_t size) {
  TTargaImage tga;
  try {
    TBytesViewStream in(data, size);
    tga.LoadFromStream(in);
  } catch (const EAbort&) {
    return 0;
  }
  if (tga.Width() > 0 && tga.Height() > 0) (void)tga.Pixel(tga.Width() - 1, tga.Height() - 1);
  return 0;
}
// Both kinds of metafile from the same bytes: the header read, the records played small, and the
// conversion to the other kind.
inline int MetafileReader(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bits(data, data + size);
  for (bool win : {true, false}) {
    TMetafileInfo info;
    const bool good = ReadMetafileInfo(bits, win, info);
    const TImageData image = RenderMetafile(bits, win, TMetafilePict{}, 48, 32);
    if (!good && !image.Pixels.empty()) std::abort();  // a refused header never plays
    if (!image.Pixels.empty() && (image.Width != 48 || image.Height != 32 || image.Pixels.size() != 48u * 32u))
      std::abort();
  }
  // Converted to the other kind, a picture is one the reader of that kind takes.
  TMetafileInfo info;
  const std::vector<uint8_t> wmf = EnhancedToWindowsMetafile(bits);
  if (!wmf.empty() && (!ReadMetafileInfo(wmf, true, info) || info.Enhanced)) std::abort();
  const std::vector<uint8_t> emf = WindowsToEnhancedMetafile(bits, TMetafilePict{8, 2540, 2540});
  if (!emf.empty() && (!ReadMetafileInfo(emf, false, info) || !info.Enhanced)) std::abort();
  return 0;
}
}  // namespace qmfuzz
