/*
 * Reads BMP files and packed DIBs from a stream into a TBitmap, and writes a TBitmap back as a BMP
 * file. ReadBitmapFile wraps ReadInto, which parses the header and refuses sizes beyond the caps
 * or beyond what the remaining data can hold, all before allocating. It then reads the palette and
 * either decodes RLE data through DecodeRle or copies and unpacks the rows one at a time. Every
 * read goes through Input, which bounds it to the bytes after the start position, and Channel
 * scales bit-field masks to 8 bits. The picture is built in a local bitmap and moved into the
 * caller's only at the end. WriteBitmapFile emits a 40-byte info header, the palette and the rows,
 * bottom row first.
 */
#include "formats/bmp.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <string>

#include "platform/byte_order.h"

namespace {
// Values of the header's compression field as this reader matches them.
constexpr uint32_t BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3, BI_ALPHABITFIELDS = 6;

// The reasons a bitmap is refused, for the message that names its file.
const char* const BmpEndsEarly = "its data end before the picture does";
// Given for every compression, plane count or mask layout the switch and the checks below turn
// away.
const char* const NotRead = "its compression or colour layout is of a kind this program does not read";
// Builds the refusal text when the declared size passes the pixel or byte caps of
// TBitmap::SizeAllowed.
std::string PastTheCap(int64_t width, int64_t height) {
  return "its " + std::to_string(width) + " x " + std::to_string(height) +
         " pixels are more than this program takes in one picture";
}
// Builds the refusal text for RLE data too short to account for the declared size.
std::string MoreThanItsData(int64_t width, int64_t height, int64_t bytes) {
  return "its " + std::to_string(width) + " x " + std::to_string(height) + " pixels are far more than its " +
         std::to_string(bytes) + " bytes of data can describe";
}

// One colour channel taken out of a packed pixel through its mask, scaled to 8 bits.
struct Channel {
  // The channel's bits inside the pixel; a zero mask makes Get give 0.
  uint32_t mask = 0;
  // Position of the mask's lowest set bit, used to bring the channel down to bit 0.
  int shift = 0;
  // The channel's largest value once shifted; with a nonzero mask this is never 0, so Get never
  // divides by zero.
  uint32_t max = 0;
  explicit Channel(uint32_t m = 0) : mask(m) {
    if (!m) return;
    shift = std::countr_zero(m);
    max = m >> shift;
  }
  // Rounds to the nearest 8-bit value: for mask 0x7C00 (shift 10, max 31), a raw 31 gives 255 and
  // a raw 16 gives (16·255 + 15) / 31 = 132.
  uint8_t Get(uint32_t pixel) const {
    if (!mask) return 0;
    uint64_t v = (pixel & mask) >> shift;
    return uint8_t((v * 255 + max / 2) / max);
  }
};

// Reads a byte range of the input, failing when it runs past the end.
struct Input {
  // Offsets given to Get count from start, the stream position when reading began, so a DIB inside
  // a larger stream reads correctly.
  TStream& s;
  int64_t start, size;
  // The check compares count with size − offset instead of adding the two, so huge values from a
  // header cannot overflow past it.
  void Get(int64_t offset, void* dst, int64_t count) {
    if (offset < 0 || count < 0 || offset > size || count > size - offset) Refuse(BmpEndsEarly);
    s.SetPosition(start + offset);
    s.ReadBuffer(dst, count);
  }
};

// Absolute-mode bytes are read only after checking they exist; a truncated run pair or delta just
// ends decoding.
void DecodeRle(const std::vector<uint8_t>& data, bool rle4, TBitmap& out) {
  // Rows bottom-up into a cleared bitmap, so the work follows the data, not the picture's size;
  // runs past a row's end are clipped, and running out of data ends the picture where it stands.
  const int width = out.Width(), height = out.Height();
  // x and y count from the bottom-left corner of the file's picture; put flips y into the top-down
  // bitmap.
  int x = 0, y = 0;
  size_t i = 0;
  // Zero values are not written, since the bitmap is already cleared; pixels outside the picture
  // are counted but dropped.
  auto put = [&](uint8_t v) {
    if (x < width && y < height && v) out.SetPixel(x, height - 1 - y, v);
    ++x;
  };
  // Pairs are read two bytes at a time; a lone final byte is ignored.
  while (i + 1 < data.size() && y < height) {
    uint8_t n = data[i], v = data[i + 1];
    i += 2;
    // Encoded run: n pixels of v; in RLE4 they alternate between v's high and low nibble, so n =
    // 3, v = 0x12 gives 1, 2, 1.
    if (n > 0) {
      for (int k = 0; k < n && x < width; ++k) put(rle4 ? ((k & 1) ? v & 0x0F : v >> 4) : v);
      continue;
    }
    // Escape 0 ends the line; the rest of the row stays cleared.
    if (v == 0) {
      x = 0;
      ++y;
    } else if (v == 1) {
      // Escape 1 is the end of the bitmap.
      return;
    } else if (v == 2) {
      // Escape 2 is a delta that jumps right and up by the next two bytes; rows it passes stay
      // cleared.
      if (i + 1 >= data.size()) return;
      x += data[i];
      y += data[i + 1];
      i += 2;
    } else {
      // Any other escape starts v literal pixels, two per byte in RLE4.
      size_t bytes = rle4 ? (v + 1) / 2 : v;
      if (i + bytes > data.size()) Refuse(BmpEndsEarly);
      for (int k = 0; k < v; ++k) {
        uint8_t b = data[i + (rle4 ? k / 2 : k)];
        if (x < width) put(rle4 ? ((k & 1) ? b & 0x0F : b >> 4) : b);
      }
      // The literal bytes are padded to an even count: v = 5 in RLE4 takes 3 bytes and skips 4.
      i += (bytes + 1) & ~size_t(1);
    }
  }
}

// Parses and checks in order: signature, header size, dimensions, compression, masks, palette,
// pixel offset, then the size caps, all before the pixel block is allocated.
void ReadInto(TStream& stream, TBitmap& bitmap) {
  Input in{stream, stream.Position(), 0};
  in.size = stream.Size() - in.start;
  // 16 bytes is less than the smallest header this reads.
  if (in.size < 16) Refuse(BmpEndsEarly);
  uint8_t sig[2];
  in.Get(0, sig, 2);
  int64_t dib = 0;
  int64_t pixelOffset = -1;
  // A "BM" signature means a file header whose bytes 10 to 13 give the pixel data offset;
  // otherwise the stream starts at the info header and the offset is worked out from the palette.
  if (sig[0] == 'B' && sig[1] == 'M') {
    uint8_t fh[14];
    in.Get(0, fh, 14);
    pixelOffset = byteorder::LoadLE32(fh + 10);
    dib = 14;
  }
  // The buffer holds the largest accepted header, 124 bytes; zero-filling it lets shorter headers
  // be read at fixed offsets.
  uint8_t h[124] = {};
  in.Get(dib, h, 4);
  uint32_t headerSize = byteorder::LoadLE32(h);
  bool core = headerSize == 12;
  // Any header size from 16 to 64 that is not one of the standard info sizes is read like an info
  // header, but only without compression.
  bool os2v2 = headerSize >= 16 && headerSize <= 64 && headerSize != 40 && headerSize != 52 && headerSize != 56;
  if (!core && !os2v2 && headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 108 && headerSize != 124)
    Refuse("its header of " + std::to_string(headerSize) + " bytes is of no kind this program reads");
  // headerSize has been checked against the accepted sizes, so this read stays within h.
  in.Get(dib, h, headerSize);

  int64_t width, height;
  uint32_t planes, bpp, compression = BI_RGB, clrUsed = 0;
  if (core) {
    width = byteorder::LoadLE16(h + 4);
    // A negative height means the rows are stored top-down; core headers keep it in a signed
    // 16-bit field.
    height = byteorder::LoadLEInt16(h + 6);
    planes = byteorder::LoadLE16(h + 8);
    bpp = byteorder::LoadLE16(h + 10);
  } else {
    width = byteorder::LoadLEInt32(h + 4);
    height = byteorder::LoadLEInt32(h + 8);
    planes = byteorder::LoadLE16(h + 12);
    bpp = byteorder::LoadLE16(h + 14);
    // Fields past the header's end are left at their defaults, uncompressed with no colour count.
    if (headerSize >= 20) compression = byteorder::LoadLE32(h + 16);
    if (headerSize >= 36) clrUsed = byteorder::LoadLE32(h + 32);
  }
  bool topDown = height < 0;
  if (topDown) height = -height;
  if (width <= 0 || height <= 0) Refuse("it declares no pixels");
  if (planes != 1) Refuse(NotRead);
  // Checking the pixel cap here, before the bits are known, keeps the stride arithmetic below
  // within 64 bits.
  if (!TBitmap::SizeAllowed(width, height)) Refuse(PastTheCap(width, height));
  if (bpp != 1 && bpp != 2 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
    Refuse("pictures of " + std::to_string(bpp) + " bits a pixel are not read");
  if (os2v2 && compression != BI_RGB) Refuse(NotRead);  // OS/2 Huffman and RLE24 are not read
  switch (compression) {
    case BI_RGB: break;
    // RLE data is stored bottom-up only, so top-down RLE is refused.
    case BI_RLE8: if (bpp != 8 || topDown) Refuse(NotRead); break;
    case BI_RLE4: if (bpp != 4 || topDown) Refuse(NotRead); break;
    case BI_BITFIELDS:
    case BI_ALPHABITFIELDS: if (bpp != 16 && bpp != 32) Refuse(NotRead); break;
    default: Refuse(NotRead);  // embedded JPEG or PNG, or unknown
  }

  int64_t pos = dib + headerSize;
  uint32_t masks[4] = {0, 0, 0, 0};
  // An info header of 40 bytes stores the masks after itself; larger headers hold them inside at
  // offset 40, with an alpha mask from 56 bytes up.
  if (compression == BI_BITFIELDS || compression == BI_ALPHABITFIELDS) {
    int count = compression == BI_ALPHABITFIELDS ? 4 : 3;
    if (headerSize == 40) {
      uint8_t m[16];
      in.Get(pos, m, 4 * count);
      for (int i = 0; i < count; ++i) masks[i] = byteorder::LoadLE32(m + 4 * i);
      pos += 4 * count;
    } else if (headerSize >= 52) {
      for (int i = 0; i < 3; ++i) masks[i] = byteorder::LoadLE32(h + 40 + 4 * i);
      if (headerSize >= 56) masks[3] = byteorder::LoadLE32(h + 52);
    } else {
      Refuse(NotRead);
    }
  } else if (bpp == 16) {
    // Uncompressed 16-bit pixels take the 5-5-5 layout, and 32-bit pixels plain blue, green and
    // red bytes with the top byte ignored.
    masks[0] = 0x7C00; masks[1] = 0x03E0; masks[2] = 0x001F;
  } else if (bpp == 32) {
    masks[0] = 0x00FF0000; masks[1] = 0x0000FF00; masks[2] = 0x000000FF;
  }

  std::vector<TPaletteEntry> palette;
  const int entrySize = core ? 3 : 4;
  if (bpp <= 8) {
    // A colour count of 0 means the full 1 << bpp; a 4-bit file with no count has 16 entries of 4
    // bytes, 64 bytes in all.
    int64_t declared = clrUsed ? clrUsed : (int64_t(1) << bpp);
    // The declared count is checked against the bytes left before anything is allocated, so a huge
    // count cannot cost memory.
    if (declared > (in.size - pos) / entrySize) Refuse(BmpEndsEarly);
    // Only the first 1 << bpp entries are kept, but pos below skips every declared entry.
    int64_t take = std::min<int64_t>(declared, int64_t(1) << bpp);
    std::vector<uint8_t> raw(size_t(take) * entrySize);
    in.Get(pos, raw.data(), int64_t(raw.size()));
    palette.resize(size_t(take));
    for (int64_t i = 0; i < take; ++i) {
      const uint8_t* e = raw.data() + i * entrySize;
      palette[size_t(i)] = {e[2], e[1], e[0], 0};
    }
    pos += declared * entrySize;
  } else if (clrUsed && pixelOffset < 0) {
    // With no file header the pixels follow any palette a direct-colour DIB lists, so those
    // entries must be skipped to find them.
    pos += int64_t(clrUsed) * 4;  // an optimisation palette of a direct-colour DIB
  }
  // The file header's offset is used only when it points past the info header and inside the
  // input; otherwise the pixels are taken to start right after the palette.
  if (pixelOffset < dib + headerSize || pixelOffset >= in.size) pixelOffset = pos;

  // Rows are padded to 4 bytes: 10 pixels of 24 bits take (240 + 31) / 32 · 4 = 32 bytes.
  const int64_t stride = (width * bpp + 31) / 32 * 4;
  // 2-bit pixels are held as 4-bit indices and 16-bit ones are widened to 24 bits; the other
  // depths keep theirs.
  TPixelFormat pf = bpp == 1 ? TPixelFormat::pf1bit
                    : bpp <= 4 ? TPixelFormat::pf4bit
                    : bpp == 8 ? TPixelFormat::pf8bit
                    : bpp == 32 ? TPixelFormat::pf32bit
                                : TPixelFormat::pf24bit;
  // The byte cap depends on the target format, so it can only be checked now.
  if (!TBitmap::SizeAllowed(width, height, pf)) Refuse(PastTheCap(width, height));
  const bool rle = compression == BI_RLE8 || compression == BI_RLE4;
  // Uncompressed data must hold every row; checking before SetSize means a short file costs no
  // allocation.
  if (!rle && stride * height > in.size - pixelOffset) Refuse(BmpEndsEarly);
  int64_t rleBytes = 0;
  if (rle) {
    const int64_t avail = in.size - pixelOffset;
    const uint32_t sizeImage = core ? 0 : byteorder::LoadLE32(h + 20);
    // The header's image size is trusted only when nonzero and no larger than the bytes that
    // remain.
    rleBytes = sizeImage && sizeImage <= avail ? sizeImage : avail;
    // Rows the data never reaches stay blank, so a few bytes could declare a picture of any size,
    // which costs its full size once written back. The most a byte of RLE data stands for is a
    // quarter of a delta's jump (255 rows and 255 columns in four bytes); past that, and past a
    // picture small enough to cost nothing, the size is not what the data describe.
    constexpr int64_t PixelsPerByte = 255 * 255 / 4 + 1, FreePixels = int64_t(1) << 20;
    // With 100 bytes of data, 100 · 16257 + 1048576 = 2674276 pixels are the most accepted.
    if (width * height > rleBytes * PixelsPerByte + FreePixels) Refuse(MoreThanItsData(width, height, rleBytes));
  }
  // An RLE picture's data may end long before its last row: the rows it never reaches stay
  // untouched pages of the cleared block, so they take no memory.
  TBitmap out(0, 0, pf);
  // SetSize keeps its default sparse fill, so rows the data never writes take no memory.
  out.SetSize(int(width), int(height));
  out.Palette() = palette;
  // Padding the palette to 4 entries keeps every 2-bit index inside it, so none reads as black for
  // lack of an entry.
  if (bpp == 2) out.Palette().resize(std::max<size_t>(palette.size(), 4));

  if (rle) {
    std::vector<uint8_t> data(static_cast<size_t>(rleBytes));
    in.Get(pixelOffset, data.data(), rleBytes);
    DecodeRle(data, compression == BI_RLE4, out);
  } else {
    if (stride * height > in.size - pixelOffset) Refuse(BmpEndsEarly);
    std::vector<uint8_t> row(static_cast<size_t>(stride));
    Channel r(masks[0]), g(masks[1]), b(masks[2]), a(masks[3]);
    bool plain32 = bpp == 32 && masks[0] == 0x00FF0000 && masks[1] == 0x0000FF00 && masks[2] == 0xFF && masks[3] == 0;
    for (int64_t fy = 0; fy < height; ++fy) {
      in.Get(pixelOffset + fy * stride, row.data(), stride);
      // File row fy lands on bitmap row fy for top-down data, otherwise on height − 1 − fy.
      int y = int(topDown ? fy : height - 1 - fy);
      uint8_t* dst = out.ScanLine(y);
      switch (bpp) {
        case 1:
        case 4:
        case 8:
        // For these depths the file's row and the bitmap's row have the same layout and the same
        // padded length.
        case 24: std::memcpy(dst, row.data(), size_t(std::min<int64_t>(stride, out.RowBytes()))); break;
        case 2:
          // Four 2-bit indices to a byte, high bits first: x = 5 reads byte 1, shifted right by 4.
          for (int x = 0; x < width; ++x) out.SetPixel(x, y, (row[x >> 2] >> (6 - 2 * (x & 3))) & 3);
          break;
        case 16:
        case 32:
          for (int x = 0; x < width; ++x) {
            // Values are little-endian whatever the host's byte order.
            uint32_t v = bpp == 16 ? byteorder::LoadLE16(row.data() + 2 * x) : byteorder::LoadLE32(row.data() + 4 * x);
            // With the default 32-bit masks and no alpha mask the bytes are already blue, green,
            // red in the bitmap's order and are copied as they are.
            if (bpp == 32 && plain32) {
              std::memcpy(dst + 4 * x, row.data() + 4 * x, 4);
              continue;
            }
            // 16-bit pixels go to the 24-bit bitmap at 3 bytes each; alpha is stored only for 32
            // bits.
            uint8_t* p = dst + size_t(x) * (bpp == 32 ? 4 : 3);
            p[0] = b.Get(v);
            p[1] = g.Get(v);
            p[2] = r.Get(v);
            if (bpp == 32) p[3] = a.Get(v);
          }
          break;
      }
    }
  }
  // Moved, not copied: the picture's memory is needed once.
  static_cast<TBitmap&>(bitmap) = std::move(out);
}
}  // namespace

// The caller's bitmap changes only when ReadInto completes, so on any failure it keeps its old
// picture.
void ReadBitmapFile(TStream& stream, TBitmap& bitmap) {
  try {
    ReadInto(stream, bitmap);
  } catch (const EStreamError&) {
    // A stream error while reading means the file is shorter than its headers claim and is refused
    // like any truncated file.
    Refuse(BmpEndsEarly);
  } catch (const std::bad_alloc&) {
    // A failed allocation is turned into the program's out-of-memory error.
    OutOfMemoryError();
  }
}

// The palette count is at least 1 and at most 1 << bpp, so an empty palette still writes one entry
// and missing entries are written as zeros.
void WriteBitmapFile(TStream& stream, const TBitmap& bitmap) {
  const int bpp = BitsPerPixel(bitmap.PixelFormat());
  const uint32_t colours = IsPaletteFormat(bitmap.PixelFormat())
                               ? uint32_t(std::min<size_t>(std::max<size_t>(bitmap.Palette().size(), 1), size_t(1) << bpp))
                               : 0;
  const uint32_t stride = uint32_t(bitmap.RowBytes());
  const uint32_t imageSize = stride * uint32_t(bitmap.Height());
  // An 8-bit bitmap with 256 colours has its pixels at 14 + 40 + 1024 = 1078.
  const uint32_t offBits = 14 + 40 + colours * 4;
  uint8_t head[54] = {'B', 'M'};
  byteorder::StoreLE32(head + 2, offBits + imageSize);
  byteorder::StoreLE32(head + 10, offBits);
  byteorder::StoreLE32(head + 14, 40);
  byteorder::StoreLE32(head + 18, uint32_t(bitmap.Width()));
  // The height is written positive, so the rows must follow bottom-up, as the loop below writes
  // them.
  byteorder::StoreLE32(head + 22, uint32_t(bitmap.Height()));
  byteorder::StoreLE16(head + 26, 1);
  byteorder::StoreLE16(head + 28, uint32_t(bpp));
  byteorder::StoreLE32(head + 34, imageSize);
  byteorder::StoreLE32(head + 38, 3780);  // 96 dots per inch
  byteorder::StoreLE32(head + 42, 3780);
  byteorder::StoreLE32(head + 46, colours);
  // The whole file size is known before writing, so it is reserved at once.
  stream.Reserve(int64_t(offBits) + imageSize);
  stream.WriteBuffer(head, sizeof head);
  for (uint32_t i = 0; i < colours; ++i) {
    TPaletteEntry e = i < bitmap.Palette().size() ? bitmap.Palette()[i] : TPaletteEntry{};
    uint8_t q[4] = {e.Blue, e.Green, e.Red, 0};
    stream.WriteBuffer(q, 4);
  }
  // RowBytes is already padded to 4 bytes, so each scan line is written as it is held.
  for (int y = bitmap.Height() - 1; y >= 0; --y) stream.WriteBuffer(bitmap.ScanLine(y), stride);
}
