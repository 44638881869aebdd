/*
 * Writes a picture of the document to a standalone file in one of six types, and renders pictures
 * to plain 24-bit bitmaps. EncodePictureFile first writes the picture's own bytes when they are
 * already of the asked type, or converts between metafile kinds. Failing that, it renders a
 * TBitmap through RenderEnhMetafile or RenderPictureBitmap and encodes it. PlainBytes supplies
 * uncompressed bytes from the stored data or the live form. Transparency is always composited over
 * white. BitmapToEnhancedMetafile and BitmapToWindowsMetafile build one-record metafiles around a
 * bottom-up DIB made by MakeDib.
 */
#include "formats/picture_save.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/byte_order.h"
#include "platform/resources.h"
#include "foundation/compression.h"
#include "foundation/drawing_utils.h"
#include "foundation/streams.h"
#include "document/doc_objects.h"
#include "formats/bitmap.h"
#include "formats/gif.h"
#include "formats/jpeg.h"
#include "formats/metafile.h"
#include "formats/metafile_convert.h"
#include "formats/picture_codecs.h"
#include "formats/png.h"

const char* const SavePictureFilter =
    "Bitmaps (*.bmp)|*.bmp|Enhanced Metafiles (*.emf)|*.emf|Metafiles (*.wmf)|*.wmf|"
    "JPEG Images (*.jpg;*.jpeg;*.jpe;*.jfif)|*.jpg;*.jpeg;*.jpe;*.jfif|CompuServe GIF Images (*.gif)|*.gif|"
    "Portable Network Graphics (*.png)|*.png";

namespace {

constexpr uint8_t PngFileSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// The first four bytes of a placeable metafile. EncodePictureFile compares them as a native-endian
// 32-bit value; BitmapToWindowsMetafile writes them as two little-endian words.
constexpr uint32_t PlaceableKey = 0x9AC6CDD7;
// The raster operation written into both stretch records, copying source pixels unchanged.
constexpr uint32_t SrcCopy = 0x00CC0020;

bool IsPng(const std::vector<uint8_t>& b) {
  return b.size() >= sizeof PngFileSignature && std::memcmp(b.data(), PngFileSignature, sizeof PngFileSignature) == 0;
}
bool IsJpegData(const std::vector<uint8_t>& b) { return b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF; }

// The image's bytes as a reader or the live form gives them, uncompressed.
std::vector<uint8_t> PlainBytes(const TDocObjectImage& image) {
  // Stored bytes win over the live form; a negative UncompressedSize is passed to the decompressor
  // as 0.
  if (!image.StoredData.empty()) {
    if (!image.Compressed) return image.StoredData;
    return ZDecompressBuffer(image.StoredData.data(), image.StoredData.size(),
                             size_t(std::max<int64_t>(0, image.UncompressedSize)));
  }
  // With neither stored bytes nor a live form the result is empty, which every caller treats as
  // having no data.
  return image.Live ? image.Live->MakeStoredBytes() : std::vector<uint8_t>();
}

// A JPEG counts as a bitmap whatever its Kind; anything that is neither a bitmap nor a Windows
// metafile is taken as enhanced.
bool IsBitmapImage(const TDocObjectImage& image) { return image.Kind == TStoredKind::Bitmap || image.Jpeg; }
bool IsEnhanced(const TDocObjectImage& image) { return !IsBitmapImage(image) && !image.IsWinMetafile; }

// Appends little-endian values. U16 keeps only the low 16 bits of its argument, and Put32
// overwrites four bytes already written.
class TBytesOut {
 public:
  void U8(uint8_t v) { Bytes.push_back(v); }
  void U16(uint32_t v) { byteorder::AppendLE16(Bytes, uint16_t(v)); }
  void U32(uint32_t v) { byteorder::AppendLE32(Bytes, v); }
  void Append(const std::vector<uint8_t>& b) { Bytes.insert(Bytes.end(), b.begin(), b.end()); }
  void Put32(size_t at, uint32_t v) { byteorder::StoreLE32(Bytes.data() + at, v); }
  std::vector<uint8_t> Bytes;
};

// A bottom-up 24-bit DIB: its info header and its rows.
void MakeDib(const TBitmap& source, std::vector<uint8_t>& info, std::vector<uint8_t>& bits) {
  // Works on a copy so the caller's bitmap keeps its format. The header's height is positive,
  // which marks the rows as stored bottom-up.
  TBitmap b(source);
  if (b.PixelFormat() != TPixelFormat::pf24bit) b.SetPixelFormat(TPixelFormat::pf24bit);
  const int32_t w = b.Width(), h = b.Height();
  const size_t rowBytes = size_t(TBitmap::RowBytesFor(w, TPixelFormat::pf24bit));
  TBytesOut head;
  head.U32(40);
  head.U32(uint32_t(w));
  head.U32(uint32_t(h));
  head.U16(1);
  head.U16(24);
  head.U32(0);
  head.U32(uint32_t(rowBytes * size_t(h)));
  head.U32(3780);  // 96 dpi
  head.U32(3780);
  head.U32(0);
  head.U32(0);
  info = std::move(head.Bytes);
  // The bits are zero-filled first so the padding after each row's w * 3 pixel bytes stays 0;
  // bitmap row y lands at DIB row h - 1 - y.
  bits.assign(rowBytes * size_t(h), 0);
  for (int32_t y = 0; y < h; ++y)
    std::memcpy(bits.data() + size_t(h - 1 - y) * rowBytes, b.ScanLine(y), size_t(w) * 3);
}

bool ToBitmap(const TImageData& image, TBitmap& bitmap) {
  if (image.Width <= 0 || image.Height <= 0) return false;
  bitmap = TBitmap(image.Width, image.Height, TPixelFormat::pf24bit);
  for (int32_t y = 0; y < image.Height; ++y) {
    uint8_t* row = bitmap.ScanLine(y);
    const uint32_t* src = image.Pixels.data() + size_t(y) * size_t(image.Width);
    for (int32_t x = 0; x < image.Width; ++x) {
      // Transparent pixels go over white, as the picture is painted.
      const uint32_t a = src[x] >> 24;
      for (int c = 0; c < 3; ++c) {
        const uint32_t v = (src[x] >> (8 * c)) & 0xFF;
        // Straight alpha composited over white and rounded. v = 0 with a = 128 gives (0 + 255 *
        // 127 + 127) / 255 = 127; a = 255 keeps v, and a = 0 gives 255.
        row[3 * x + c] = uint8_t((v * a + 255 * (255 - a) + 127) / 255);
      }
    }
  }
  return true;
}

// A decoded PNG with transparency goes over white like every other bitmap.
bool FromPng(TPNGImage& png, TBitmap& bitmap) {
  const int32_t w = png.Width(), h = png.Height();
  // Without one alpha byte per pixel the PNG is only converted to 24 bits; its transparent key
  // colour is not applied.
  if (png.Alpha.size() != size_t(w) * size_t(h)) {
    bitmap.Assign(png);
    if (bitmap.PixelFormat() != TPixelFormat::pf24bit) bitmap.SetPixelFormat(TPixelFormat::pf24bit);
    return w > 0 && h > 0;
  }
  TBitmap rgb;
  rgb.Assign(png);
  rgb.SetPixelFormat(TPixelFormat::pf24bit);
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* row = rgb.ScanLine(y);
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t a = png.Alpha[size_t(y) * size_t(w) + size_t(x)];
      // The same blend as ToBitmap, done in place on the blue, green and red bytes.
      for (int c = 0; c < 3; ++c) row[3 * x + c] = uint8_t((row[3 * x + c] * a + 255 * (255 - a) + 127) / 255);
    }
  }
  bitmap = std::move(rgb);
  return w > 0 && h > 0;
}

}  // namespace

std::string PictureFileExtension(int32_t filterIndex) {
  static const char* const extensions[] = {"bmp", "emf", "wmf", "jpg", "gif", "png"};
  // Indices outside 1 to 6 fall back to "bmp", and JPEG always gets "jpg" although the filter
  // lists four extensions.
  return filterIndex >= 1 && filterIndex <= 6 ? extensions[filterIndex - 1] : "bmp";
}

bool RenderPictureBitmap(const TDocObject& picture, TBitmap& bitmap) {
  if (!picture.Image) return false;
  const TDocObjectImage& image = *picture.Image;
  const std::vector<uint8_t> bytes = PlainBytes(image);
  if (bytes.empty()) return false;
  TBytesViewStream in(bytes.data(), bytes.size());
  // Bitmap and JPEG bytes are sniffed: JPEG first, then PNG, then the bitmap loader. Each result
  // ends as 24 bits and fails on a zero size.
  if (IsBitmapImage(image)) {
    if (image.Jpeg || IsJpegData(bytes)) {
      TJPEGImage j;
      j.LoadFromStream(in);
      bitmap.Assign(j);
      return bitmap.Width() > 0 && bitmap.Height() > 0;
    }
    if (IsPng(bytes)) {
      TPNGImage png;
      png.LoadFromStream(in);
      return FromPng(png, bitmap);
    }
    bitmap.LoadFromStream(in);
    if (bitmap.PixelFormat() != TPixelFormat::pf24bit) bitmap.SetPixelFormat(TPixelFormat::pf24bit);
    return bitmap.Width() > 0 && bitmap.Height() > 0;
  }
  TMetafileInfo info;
  if (!ReadMetafileInfo(bytes, image.IsWinMetafile, info)) return false;
  // The natural size; without one, the picture's own size in twips at 96 dpi.
  double w = info.Width > 0 ? info.Width : picture.Width / 15.0;
  double h = info.Height > 0 ? info.Height : picture.Height / 15.0;
  if (w < 1 || h < 1) return false;
  // Scaled down to MaxMetafileRenderPixels, keeping the aspect ratio; the sizes are then truncated
  // and held at least 1.
  if (w * h > double(MaxMetafileRenderPixels)) {
    const double k = std::sqrt(double(MaxMetafileRenderPixels) / (w * h));
    w *= k;
    h *= k;
  }
  const TImageData rendered = RenderMetafile(bytes, image.IsWinMetafile, image.MetafilePict,
                                             std::max<int32_t>(1, int32_t(w)), std::max<int32_t>(1, int32_t(h)));
  return ToBitmap(rendered, bitmap);
}

std::vector<uint8_t> BitmapToEnhancedMetafile(const TBitmap& bitmap) {
  std::vector<uint8_t> info, bits;
  MakeDib(bitmap, info, bits);
  const uint32_t w = uint32_t(bitmap.Width()), h = uint32_t(bitmap.Height());
  TBytesOut out;
  // Header: bounds in pixels, frame in hundredths of a millimetre at 96 dpi.
  out.U32(1);
  out.U32(88);
  for (uint32_t v : {0u, 0u, w - 1, h - 1}) out.U32(v);
  // One pixel at 96 dpi is 2540 / 96 hundredths of a millimetre, so 96 pixels give a frame ending
  // at 2539.
  for (uint32_t v : {0u, 0u, uint32_t(std::lround(w * 2540.0 / 96)) - 1, uint32_t(std::lround(h * 2540.0 / 96)) - 1})
    out.U32(v);
  out.U32(0x464D4520);  // " EMF"
  out.U32(0x10000);
  // totalAt remembers where the file size goes. That size is known only after the bits are
  // appended, and Put32 patches it in at the end.
  const size_t totalAt = out.Bytes.size();
  out.U32(0);  // bytes, filled in below
  // The three records are the header, the stretch record and the end of file.
  out.U32(3);  // records
  out.U16(1);  // handles
  out.U16(0);
  out.U32(0);  // description
  out.U32(0);
  out.U32(0);  // palette entries
  // These sizes set the scale that RenderEnhMetafile reads back: 1024 pixels over 271 mm is about
  // 96 dpi.
  out.U32(1024);  // reference device: pixels ...
  out.U32(768);
  out.U32(271);  // ... and millimetres, 96 dpi
  out.U32(203);
  // The bitmap stretched over the picture.
  const uint32_t recordSize = uint32_t(80 + info.size() + bits.size());
  out.U32(81);
  out.U32(recordSize);
  for (uint32_t v : {0u, 0u, w - 1, h - 1}) out.U32(v);
  for (uint32_t v : {0u, 0u, 0u, 0u, w, h}) out.U32(v);  // dest x, y; source x, y, width, height
  out.U32(80);
  out.U32(uint32_t(info.size()));
  out.U32(uint32_t(80 + info.size()));
  out.U32(uint32_t(bits.size()));
  out.U32(0);  // RGB colours
  out.U32(SrcCopy);
  out.U32(w);
  out.U32(h);
  out.Append(info);
  out.Append(bits);
  // End of file.
  for (uint32_t v : {14u, 20u, 0u, 16u, 20u}) out.U32(v);
  out.Put32(totalAt, uint32_t(out.Bytes.size()));
  return std::move(out.Bytes);
}

std::vector<uint8_t> BitmapToWindowsMetafile(const TBitmap& bitmap) {
  const int32_t w = bitmap.Width(), h = bitmap.Height();
  // Coordinates of a 16-bit metafile are 16-bit.
  if (w <= 0 || h <= 0 || w > 32767 || h > 32767) return {};
  std::vector<uint8_t> info, bits;
  MakeDib(bitmap, info, bits);
  TBytesOut out;
  // The placeable header that metafile files carry: the picture's box at 96 units an inch.
  const uint16_t words[] = {uint16_t(PlaceableKey & 0xFFFF), uint16_t(PlaceableKey >> 16), 0, 0, 0,
                            uint16_t(w), uint16_t(h), 96, 0, 0};
  // The checksum is the XOR of the ten header words before it.
  uint16_t checksum = 0;
  for (uint16_t v : words) {
    out.U16(v);
    checksum ^= v;
  }
  out.U16(checksum);
  // Record sizes in this format count 16-bit words, so dibWords halves the DIB's byte count.
  const size_t dibWords = (info.size() + bits.size()) / 2;
  // 14 words cover the stretch record's own fields: size (2), function (1), raster operation (2),
  // colour usage (1) and eight coordinates.
  const uint32_t stretchWords = uint32_t(14 + dibWords);
  // The file size in words: the 9-word header, two 5-word window records, the stretch record and a
  // 3-word end record.
  const uint32_t totalWords = 9 + 5 + 5 + stretchWords + 3;
  out.U16(1);  // in memory
  out.U16(9);
  out.U16(0x0300);
  out.U32(totalWords);
  out.U16(0);
  // The header's largest-record field takes the stretch record's size, the biggest of the four
  // records.
  out.U32(stretchWords);
  out.U16(0);
  for (uint32_t function : {0x020Bu, 0x020Cu}) {  // window origin 0, 0; extent w, h
    out.U32(5);
    out.U16(function);
    // Parameters go y before x, so the extent is written h before w.
    out.U16(function == 0x020B ? 0 : uint32_t(h));
    out.U16(function == 0x020B ? 0 : uint32_t(w));
  }
  out.U32(stretchWords);
  out.U16(0x0F43);
  out.U32(SrcCopy);
  out.U16(0);  // RGB colours
  for (int32_t v : {h, w, 0, 0, h, w, 0, 0}) out.U16(uint32_t(v));  // source h, w, y, x; dest h, w, y, x
  out.Append(info);
  out.Append(bits);
  // The end record: a size of 3 words and function 0.
  out.U32(3);
  out.U16(0);
  return std::move(out.Bytes);
}

bool EncodePictureFile(const TDocObject& picture, int32_t filterIndex, std::vector<uint8_t>& bytes) {
  bytes.clear();
  if (!picture.Image) return false;
  const TDocObjectImage& image = *picture.Image;
  try {
    // The picture's own bytes where they are already of the type asked for.
    if ((filterIndex == pftEmf && IsEnhanced(image)) || (filterIndex == pftJpeg && image.Jpeg)) {
      bytes = PlainBytes(image);
      TMetafileInfo info;
      if (filterIndex == pftJpeg ? !IsJpegData(bytes) : !ReadMetafileInfo(bytes, false, info) || !info.Enhanced)
        bytes.clear();
      if (!bytes.empty()) return true;
    }
    // The other kind of metafile: the drawing converted record by record where it can be.
    if (filterIndex == pftWmf && IsEnhanced(image)) {
      // An empty conversion result falls through to the bitmap route below, as do the other
      // branches here.
      bytes = EnhancedToWindowsMetafile(PlainBytes(image));
      if (!bytes.empty()) return true;
    }
    if (filterIndex == pftEmf && image.IsWinMetafile && !IsBitmapImage(image)) {
      bytes = WindowsToEnhancedMetafile(PlainBytes(image), image.MetafilePict);
      if (!bytes.empty()) return true;
    }
    // A Windows metafile is written as it is only when its bytes already start with the placeable
    // key; otherwise it is rendered and rebuilt by BitmapToWindowsMetafile.
    if (filterIndex == pftWmf && image.IsWinMetafile && !IsBitmapImage(image)) {
      std::vector<uint8_t> own = PlainBytes(image);
      uint32_t key = 0;
      if (own.size() >= 4) std::memcpy(&key, own.data(), 4);
      if (key == PlaceableKey) {
        bytes = std::move(own);
        return true;
      }
    }
    TBitmap bitmap;
    // An enhanced metafile renders at the size it was made for, in as few colours as it has.
    const bool enhancedBitmap = IsEnhanced(image) && filterIndex != pftEmf && filterIndex != pftWmf;
    const std::vector<uint8_t> own = enhancedBitmap ? PlainBytes(image) : std::vector<uint8_t>();
    // An enhanced metafile bound for a bitmap type tries RenderEnhMetafile first. When that fails,
    // or for any other picture, RenderPictureBitmap decides, and false from both means nothing is
    // written.
    if (!(enhancedBitmap && RenderEnhMetafile(own, bitmap)) && !RenderPictureBitmap(picture, bitmap)) return false;
    TMemoryStream out;
    switch (filterIndex) {
      case pftEmf: bytes = BitmapToEnhancedMetafile(bitmap); return !bytes.empty();
      case pftWmf: bytes = BitmapToWindowsMetafile(bitmap); return !bytes.empty();
      case pftJpeg: {
        TJPEGImage j;
        j.Assign(bitmap);
        j.SaveToStream(out);
        break;
      }
      case pftGif: {
        TGIFImage g;
        g.Assign(bitmap);
        g.SaveToStream(out);
        break;
      }
      case pftPng: {
        TPNGImage png;
        png.Assign(bitmap);
        // Saved files get maximum compression, while EncodePicturePng uses the fastest level for
        // pictures kept in the document.
        png.CompressionLevel = TZCompressionLevel::zclMax;
        png.SaveToStream(out);
        break;
      }
      // Any index not listed, pftBmp included, writes a BMP file.
      default: bitmap.SaveToStream(out); break;
    }
    bytes = out.Bytes();
    return !bytes.empty();
  } catch (const std::exception&) {
    // Damaged picture data: nothing to write.
    bytes.clear();
    return false;
  }
}

namespace {

// The bitmap as the foundation's picture routines take it: 24-bit values, blue in the low byte.
TBitmap24 ToBitmap24(const TBitmap& source) {
  // Copied to 24 bits so that each scan line can be read as blue, green, red byte triples.
  TBitmap b(source);
  if (b.PixelFormat() != TPixelFormat::pf24bit) b.SetPixelFormat(TPixelFormat::pf24bit);
  TBitmap24 out;
  out.Width = b.Width();
  out.Height = b.Height();
  out.Pixels.resize(size_t(out.Width) * size_t(out.Height));
  for (int32_t y = 0; y < out.Height; ++y) {
    const uint8_t* row = b.ScanLine(y);
    for (int32_t x = 0; x < out.Width; ++x)
      out.Pixels[size_t(y) * size_t(out.Width) + size_t(x)] =
          uint32_t(row[3 * x]) | uint32_t(row[3 * x + 1]) << 8 | uint32_t(row[3 * x + 2]) << 16;
  }
  out.Transparent = source.Transparent;
  const TColorRef t = source.TransparentColor;  // 0x00BBGGRR
  // TColorRef keeps red in the low byte and TBitmap24 keeps blue there, so the red and blue
  // channels swap places.
  out.TransparentColor = uint32_t(RedOf(t)) << 16 | uint32_t(GreenOf(t)) << 8 | BlueOf(t);
  return out;
}

// Rebuilt at the smallest depth that holds its colours, through a BMP file in memory.
void ReduceColorDepth(TBitmap& bitmap) {
  // The reduced picture comes back as a BMP file and is reloaded, so the caller's bitmap takes
  // whatever depth and palette that file has.
  const std::vector<uint8_t> file = DibToBmpFile(OptimizeBitmapColorDepth(ToBitmap24(bitmap)));
  TBytesViewStream in(file.data(), file.size());
  TBitmap reduced;
  reduced.LoadFromStream(in);
  bitmap = std::move(reduced);
}

}  // namespace

bool RenderEnhMetafile(const std::vector<uint8_t>& emf, TBitmap& bitmap) {
  TMetafileInfo info;
  if (!ReadMetafileInfo(emf, false, info) || !info.Enhanced || emf.size() < 88) return false;
  auto i32 = [&](size_t at) {
    int32_t v;
    std::memcpy(&v, emf.data() + at, 4);
    return double(v);
  };
  // The frame (hundredths of a millimetre) in the reference device's pixels.
  const double devX = i32(72), devY = i32(76), mmX = i32(80), mmY = i32(84);
  const bool device = devX > 0 && devY > 0 && mmX > 0 && mmY > 0;
  double w = std::fabs(i32(32) - i32(24)), h = std::fabs(i32(36) - i32(28));
  // A frame 2540 wide (one inch) on a 1024-pixel, 271-mm device gives 2540 * 1024 / 27100, about
  // 96 pixels; without device sizes, 96 dpi is assumed.
  w = device ? w * devX / (mmX * 100) : w * 96 / 2540;
  h = device ? h * devY / (mmY * 100) : h * 96 / 2540;
  // The negated test also refuses NaN, and sizes below half a pixel would round to nothing.
  if (!(w >= 0.5 && h >= 0.5) || !std::isfinite(w * h)) return false;
  if (w * h > double(MaxMetafileRenderPixels)) {
    const double k = std::sqrt(double(MaxMetafileRenderPixels) / (w * h));
    w *= k;
    h *= k;
  }
  const TImageData rendered = RenderMetafile(emf, false, TMetafilePict{}, std::max<int32_t>(1, int32_t(std::lround(w))),
                                             std::max<int32_t>(1, int32_t(std::lround(h))));
  TBitmap out;
  if (!ToBitmap(rendered, out)) return false;
  // The bitmap is replaced only after every step succeeds, so a false return leaves it as it was.
  ReduceColorDepth(out);
  bitmap = std::move(out);
  return true;
}

bool EnhMetafileToJpeg(const std::vector<uint8_t>& emf, TJPEGImage& jpeg) {
  TBitmap b;
  if (!RenderEnhMetafile(emf, b)) return false;
  jpeg.Assign(b);
  return true;
}

std::vector<uint8_t> GifToEnhMetafile(TGIFImage& gif) {
  try {
    TBitmap frame;
    gif.AssignTo(frame);
    if (frame.Width() <= 0 || frame.Height() <= 0) return {};
    // Transparency is set only when the GIF names a real transparent colour, so ToBitmap24 carries
    // a key only then.
    frame.Transparent = gif.Transparent && gif.GetTransparentColor() != clNone;
    if (frame.Transparent) frame.TransparentColor = gif.GetTransparentColor();
    return BitmapToEnhMetafile(ToBitmap24(frame));
  } catch (const std::exception&) {
    return {};
  }
}

bool LoadJpegResource(std::string_view name, TJPEGImage& jpeg) {
  const TResourceData res = LoadNamedResource(name, "JPEG");
  // A missing or empty resource fails before any decoding; decoder exceptions and a zero-size
  // image also give false.
  if (!res.Data || res.Size == 0) return false;
  try {
    TBytesViewStream in(res.Data, res.Size);
    jpeg.LoadFromStream(in);
    return jpeg.Width() > 0 && jpeg.Height() > 0;
  } catch (const std::exception&) {
    return false;
  }
}
