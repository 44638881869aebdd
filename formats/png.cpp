/*
 * Reads and writes PNG files through a list of chunk objects that TChunkClasses creates by
 * four-letter type; unknown types are kept as plain TChunk bytes. LoadFromStream checks the
 * signature, reads chunks with ReadChunk, merges every IDAT into the first and validates the
 * header. It then calls Decode on each chunk. IDAT's decode inflates the data, unfilters each row
 * and places it in a palette or 24-bit bitmap, with a separate alpha plane and gamma taken from
 * the last gAMA chunk. SaveToStream repairs the chunk order, and IHDR, PLTE, tRNS and IDAT
 * regenerate their bytes from the bitmap before writing.
 */
#include "formats/png.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <typeinfo>

#include "platform/byte_order.h"

namespace {
// Compared against the first eight bytes in LoadFromStream and written first by SaveToStream.
const uint8_t Signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// Reasons a picture is refused, for the message that names the file.
const char EndsEarly[] = "its data end before the picture does";
const char DamagedHeader[] = "its header is damaged";
const char DamagedGamma[] = "its gamma is damaged";
const char DamagedPalette[] = "its palette is damaged";

// Builds a four-byte chunk type from a literal, dropping its terminating zero.
constexpr TChunkType T(const char (&s)[5]) { return {s[0], s[1], s[2], s[3]}; }
constexpr TChunkType IHDR = T("IHDR"), PLTE = T("PLTE"), IDAT = T("IDAT"), IEND = T("IEND"), GAMA = T("gAMA"),
                     TEXT = T("tEXt"), TRNS = T("tRNS"), SBIT = T("sBIT"), BKGD = T("bKGD"), HIST = T("hIST"),
                     ICCP = T("iCCP");

// Half away from zero, with a 64-bit product.
int MulDiv(int a, int b, int c) {
  // The 64-bit product keeps n * 255 from overflowing; for non-negative inputs the result is p / c
  // rounded half up: MulDiv(1, 255, 3) = (510 + 3) / 6 = 85.
  int64_t p = int64_t(a) * b;
  return int((2 * p + c) / (2 * int64_t(c)));
}

template <class C>
bool IsClass(const TChunk& c) {
  // An exact type match through typeid, so a class derived from C does not count as C.
  return typeid(c) == typeid(C);
}

// The colour types PNG defines with the depths each allows.
bool ValidDepth(int colorType, int depth) {
  switch (colorType) {
    case 0: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2:
    case 4:
    case 6: return depth == 8 || depth == 16;
    default: return false;
  }
}

// Samples per pixel: 3 for RGB, 2 for grey with alpha, 4 for RGBA, and 1 for grey and palette.
int Channels(int colorType) { return colorType == 2 ? 3 : colorType == 4 ? 2 : colorType == 6 ? 4 : 1; }

int64_t RowBytesFor(int colorType, int depth, int64_t width) {
  // Bits rounded up to whole bytes: a 10-pixel row of 2-bit grey takes (20 + 7) / 8 = 3 bytes.
  return (int64_t(Channels(colorType)) * depth * width + 7) / 8;
}

// Ties go to the left byte, then the byte above, then the upper left one.
inline uint8_t Paeth(int a, int b, int c) {
  // With a = 10, b = 20 and c = 15: pa = 5, pb = 5 and pc = 0, so the upper-left byte 15 is the
  // prediction.
  const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
  const int near = pb < pa ? b : a;
  return uint8_t(pc < std::min(pa, pb) ? c : near);
}

// Bpp as a constant lets the compiler keep the bytes of one pixel in registers, so the filters
// that depend on the byte to their left run Bpp chains side by side instead of waiting on memory.
// Before the first pixel the left and upper-left bytes count as 0.
template <size_t Bpp>
void UnfilterRow(int type, uint8_t* row, const uint8_t* prior, size_t n) {
  uint8_t left[Bpp] = {}, upLeft[Bpp] = {};
  // whole is n rounded down to full pixels; the tail loop handles any bytes past it.
  const size_t whole = n - n % Bpp;
  size_t i = 0;
  switch (type) {
    case 0: return;
    case 1:
      for (; i < whole; i += Bpp)
#pragma GCC unroll 8
        for (size_t k = 0; k < Bpp; ++k) row[i + k] = left[k] = uint8_t(row[i + k] + left[k]);
      break;
    case 2:
      // Filter 2 needs no left byte, so it runs byte by byte over the whole row and returns before
      // the tail loop.
      for (; i < n; ++i) row[i] = uint8_t(row[i] + prior[i]);
      return;
    case 3:
      for (; i < whole; i += Bpp)
#pragma GCC unroll 8
        for (size_t k = 0; k < Bpp; ++k) row[i + k] = left[k] = uint8_t(row[i + k] + ((left[k] + prior[i + k]) >> 1));
      break;
    case 4:
      for (; i < whole; i += Bpp)
#pragma GCC unroll 8
        for (size_t k = 0; k < Bpp; ++k) {
          const uint8_t up = prior[i + k];
          row[i + k] = left[k] = uint8_t(row[i + k] + Paeth(left[k], up, upLeft[k]));
          upLeft[k] = up;
        }
      break;
    // Refuse ends the decode, so an unknown filter byte never reaches the tail loop.
    default: Refuse("a row of its pixels names a filter PNG does not have");
  }
  // A row that ends inside a pixel: its last bytes one by one.
  for (; i < n; ++i) {
    // Past the first pixel, the left and upper-left bytes come from Bpp bytes back.
    const int l = i >= Bpp ? row[i - Bpp] : 0, ul = i >= Bpp ? prior[i - Bpp] : 0;
    const int pred = type == 1 ? l : type == 3 ? (l + prior[i]) >> 1 : Paeth(l, prior[i], ul);
    row[i] = uint8_t(row[i] + pred);
  }
}

void Unfilter(int type, uint8_t* row, const uint8_t* prior, size_t n, size_t bpp) {
  // The bpp from TChunkIDAT::Decode is 1, 2, 3, 4, 6 or 8 (16-bit RGBA), and the default case
  // takes 8.
  switch (bpp) {
    case 1: return UnfilterRow<1>(type, row, prior, n);
    case 2: return UnfilterRow<2>(type, row, prior, n);
    case 3: return UnfilterRow<3>(type, row, prior, n);
    case 4: return UnfilterRow<4>(type, row, prior, n);
    case 6: return UnfilterRow<6>(type, row, prior, n);
    default: return UnfilterRow<8>(type, row, prior, n);
  }
}

void Filter(int type, const uint8_t* row, const uint8_t* prior, size_t n, size_t bpp, uint8_t* out) {
  // The encoder's counterpart of UnfilterRow, one byte at a time: each byte minus its prediction,
  // wrapping modulo 256. Type 0 leaves the byte unchanged.
  for (size_t i = 0; i < n; ++i) {
    int left = i >= bpp ? row[i - bpp] : 0, up = prior[i], upLeft = i >= bpp ? prior[i - bpp] : 0;
    int pred = 0;
    switch (type) {
      case 1: pred = left; break;
      case 2: pred = up; break;
      case 3: pred = (left + up) >> 1; break;
      case 4: pred = Paeth(left, up, upLeft); break;
    }
    out[i] = uint8_t(row[i] - pred);
  }
}

// Positions whose byte repeats the byte four before it: rows that repeat compress well.
int Score(const uint8_t* out, size_t n) {
  int score = 0;
  // Higher is better for the filter choice in TChunkIDAT::SaveToStream; a row shorter than five
  // bytes scores 0.
  for (size_t k = 4; k < n; ++k) score += out[k] == out[k - 4];
  return score;
}

// The identity, for pictures without gamma.
const std::array<uint8_t, 256>& Identity() {
  // Built once, on first use.
  static const std::array<uint8_t, 256> t = [] {
    std::array<uint8_t, 256> a{};
    for (int i = 0; i < 256; ++i) a[size_t(i)] = uint8_t(i);
    return a;
  }();
  return t;
}

// The last gAMA chunk in the list decides, and one with a zero or short value counts as none.
const std::array<uint8_t, 256>& DecodingGamma(const TChunkList& list) {
  TChunkGAMA* g = list.Last<TChunkGAMA>();
  return g && g->Valid() ? g->DecodingTable() : Identity();
}

const std::array<uint8_t, 256>& EncodingGamma(const TChunkList& list) {
  TChunkGAMA* g = list.Last<TChunkGAMA>();
  return g && g->Valid() ? g->EncodingTable() : Identity();
}

TPixelFormat FormatFor(int colorType, int depth) {
  // RGB and RGBA become 24-bit bitmaps with alpha kept apart. Grey and palette pictures become
  // palette bitmaps of 1, 4 or 8 bits, 16-bit grey included.
  if (colorType == 2 || colorType == 6) return TPixelFormat::pf24bit;
  if (depth == 1) return TPixelFormat::pf1bit;
  if (depth <= 4) return TPixelFormat::pf4bit;
  return TPixelFormat::pf8bit;
}

void PutIndex(uint8_t* row, TPixelFormat pf, int x, uint8_t v) {
  if (pf == TPixelFormat::pf1bit) {
    // 1-bit rows hold the leftmost pixel in the top bit, so x = 10 is bit 0x20 of byte 1; 4-bit
    // rows keep the even pixel in the high nibble.
    uint8_t mask = uint8_t(0x80 >> (x & 7));
    row[x >> 3] = v & 1 ? (row[x >> 3] | mask) : (row[x >> 3] & ~mask);
  } else if (pf == TPixelFormat::pf4bit) {
    row[x >> 1] = x & 1 ? uint8_t((row[x >> 1] & 0xF0) | (v & 0x0F)) : uint8_t((row[x >> 1] & 0x0F) | (v << 4));
  } else {
    row[x] = v;
  }
}

// Places one unfiltered row of Count pixels at columns Start, Start + Step, ... of bitmap row Y.
struct RowPlacer {
  TBitmap& bmp;
  std::vector<uint8_t>* alpha;
  int colorType, depth;
  const std::array<uint8_t, 256>& gamma;
  bool identityGamma;

  void Place(const uint8_t* src, int y, int64_t count, int start, int step) {
    uint8_t* dst = bmp.ScanLine(y);
    // The alpha row for y, or null when the picture has no alpha plane.
    uint8_t* a = alpha && !alpha->empty() ? alpha->data() + size_t(y) * size_t(bmp.Width()) : nullptr;
    const TPixelFormat pf = bmp.PixelFormat();
    // PNG stores samples high byte first, so offset 0 of a 16-bit sample is its high byte, and hi
    // is the sample's width in bytes.
    const int hi = depth == 16 ? 2 : 1;  // 16-bit samples: their high byte
    switch (colorType) {
      case 0:
      // Grey and palette samples are palette indices; their gamma lives in the palette built by
      // Decode, not here.
      case 3:
        if (depth == 16) {
          for (int64_t i = 0; i < count; ++i) dst[start + i * step] = src[2 * i];
        } else if (depth == 8 && step == 1) {
          // An 8-bit row of a non-interlaced pass is copied straight in.
          std::memcpy(dst + start, src, size_t(count));
        } else {
          const int mask = (1 << depth) - 1;
          for (int64_t i = 0; i < count; ++i) {
            int64_t bit = i * depth;
            uint8_t v = uint8_t((src[bit >> 3] >> (8 - depth - (bit & 7))) & mask);
            // 2-bit values go into a 4-bit bitmap as 0, 5, 10 or 15, and Decode fills those
            // indices with copies of entries 0 to 3.
            if (depth == 2) v = uint8_t(5 * v);
            PutIndex(dst, pf, int(start + i * step), v);
          }
        }
        break;
      case 4:
        for (int64_t i = 0; i < count; ++i) {
          dst[start + i * step] = src[2 * hi * i];
          if (a) a[start + i * step] = src[2 * hi * i + hi];
        }
        break;
      case 2:
      case 6: {
        const int px = Channels(colorType) * hi;
        // Fast path for 8-bit RGB in a full row with no gamma: only the byte order changes, from
        // RGB to the bitmap's BGR.
        if (px == 3 && step == 1 && identityGamma) {
          uint8_t* d = dst + 3 * start;
          for (int64_t i = 0; i < count; ++i, d += 3, src += 3) {
            d[0] = src[2];
            d[1] = src[1];
            d[2] = src[0];
          }
          break;
        }
        for (int64_t i = 0; i < count; ++i) {
          const uint8_t* s = src + i * px;
          uint8_t* d = dst + 3 * (start + i * step);
          d[0] = gamma[s[2 * hi]];
          d[1] = gamma[s[hi]];
          d[2] = gamma[s[0]];
          // Alpha is copied without gamma, and a type-2 picture leaves the plane untouched.
          if (a && colorType == 6) a[start + i * step] = s[3 * hi];
        }
        break;
      }
    }
  }
};

struct Pass {
  int row0, rowStep, col0, colStep;
};
// The seven Adam7 passes, each given as first row, row step, first column and column step.
constexpr Pass Adam7[7] = {{0, 8, 0, 8}, {0, 8, 4, 8}, {4, 8, 0, 4}, {0, 4, 2, 4},
                           {2, 4, 0, 2}, {0, 2, 1, 2}, {1, 2, 0, 1}};
}  // namespace

// ---- TChunk ----

TChunk::TChunk(TChunkList* owner) : List(owner) {}

TPNGImage& TChunk::Image() const { return List->Image(); }

void TChunk::Assign(const TChunk& source) {
  // Copies the bytes and the type only; the copy keeps its own owner list.
  Data.Bytes() = source.Data.Bytes();
  Data.SetPosition(0);
  Type = source.Type;
}

void TChunk::WriteData(TStream& stream) {
  const auto& bytes = Data.Bytes();
  uint8_t head[8];
  byteorder::StoreBE32(head, uint32_t(bytes.size()));
  std::memcpy(head + 4, Type.data(), 4);
  stream.WriteBuffer(head, 8);
  if (!bytes.empty()) stream.WriteBuffer(bytes.data(), int64_t(bytes.size()));
  // The CRC-32 covers the type and data but not the length; an empty chunk writes 12 bytes.
  uint32_t crc = UpdateCrc32(0xFFFFFFFFu, Type.data(), 4);
  crc = UpdateCrc32(crc, bytes.data(), bytes.size()) ^ 0xFFFFFFFFu;
  uint8_t tail[4];
  byteorder::StoreBE32(tail, crc);
  stream.WriteBuffer(tail, 4);
}

void TChunk::SaveToStream(TStream& stream) { WriteData(stream); }

// ---- IHDR ----

TChunkIHDR::TChunkIHDR(TChunkList* owner) : TChunk(owner) { Data.SetSize(13); }

// Big-endian fields of the 13-byte header; callers check its size before reading.
uint32_t TChunkIHDR::Width() const { return byteorder::LoadBE32(Data.Memory()); }
uint32_t TChunkIHDR::Height() const { return byteorder::LoadBE32(Data.Memory() + 4); }

void TChunkIHDR::Set(uint32_t width, uint32_t height, uint8_t depth, uint8_t colorType, uint8_t interlace) {
  Data.SetSize(13);
  uint8_t* p = Data.Memory();
  byteorder::StoreBE32(p, width);
  byteorder::StoreBE32(p + 4, height);
  p[8] = depth;
  p[9] = colorType;
  // Bytes 10 and 11 are always written as 0.
  p[10] = 0;
  p[11] = 0;
  p[12] = interlace;
}

void TChunkIHDR::SaveToStream(TStream& stream) {
  const TPNGImage& img = Image();
  // A palette bitmap is written as colour type 3 at its own bit depth, every other format as 8-bit
  // RGB, and interlacing is never written.
  if (IsPaletteFormat(img.PixelFormat()))
    Set(uint32_t(img.Width()), uint32_t(img.Height()), uint8_t(BitsPerPixel(img.PixelFormat())), 3, 0);
  else
    Set(uint32_t(img.Width()), uint32_t(img.Height()), 8, 2, 0);
  WriteData(stream);
}

// ---- PLTE ----

void TChunkPLTE::SaveToStream(TStream& stream) {
  const TPNGImage& img = Image();
  // Only palette bitmaps write a palette; for other bitmaps this chunk writes nothing at all.
  if (!IsPaletteFormat(img.PixelFormat())) return;
  const auto& enc = EncodingGamma(*List);
  const size_t max = size_t(1) << BitsPerPixel(img.PixelFormat());
  // A palette bitmap always gets a PLTE: without one the file would be invalid. Missing
  // entries are black, as the bitmap shows them.
  size_t count = std::clamp<size_t>(img.Palette().size(), 1, max);
  // A 4-bit bitmap with 20 entries writes 16, and one with no entries writes a single black entry.
  Data.SetSize(int64_t(count * 3));
  uint8_t* p = Data.Memory();
  for (size_t i = 0; i < count; ++i) {
    TPaletteEntry e = i < img.Palette().size() ? img.Palette()[i] : TPaletteEntry{};
    // Entries are gamma-encoded so that a reader applying the file's gamma gets back the bitmap's
    // colours.
    p[3 * i] = enc[e.Red];
    p[3 * i + 1] = enc[e.Green];
    p[3 * i + 2] = enc[e.Blue];
  }
  WriteData(stream);
}

// ---- tRNS ----

void TChunkTRNS::SaveToStream(TStream& stream) {
  const TPNGImage& img = Image();
  // Only the RGB key form is written: 6 bytes as three 16-bit samples whose high bytes are 0. A
  // palette bitmap writes no tRNS here.
  if (IsPaletteFormat(img.PixelFormat())) return;
  const auto& enc = EncodingGamma(*List);
  TColorRef c = img.TransparentColor;
  uint8_t d[6] = {0, enc[RedOf(c)], 0, enc[GreenOf(c)], 0, enc[BlueOf(c)]};
  Data.SetSize(0);
  Data.SetPosition(0);
  Data.WriteBuffer(d, 6);
  WriteData(stream);
}

// ---- gAMA ----

TChunkGAMA::TChunkGAMA(TChunkList* owner) : TChunk(owner) { Data.SetSize(4); }

void TChunkGAMA::Assign(const TChunk& source) {
  TChunk::Assign(source);
  // The tables belong to the old bytes, so they are rebuilt on next use.
  built_ = false;
}

void TChunkGAMA::Decode() {
  if (Data.Size() < 4) Refuse(DamagedGamma);
  // A short value is refused at load, while Build itself just treats it as invalid.
  Build();
}

bool TChunkGAMA::Valid() {
  Build();
  return valid_;
}

const std::array<uint8_t, 256>& TChunkGAMA::DecodingTable() {
  Build();
  return decoding_;
}

const std::array<uint8_t, 256>& TChunkGAMA::EncodingTable() {
  Build();
  return encoding_;
}

void TChunkGAMA::Build() {
  // The tables are built lazily, once per data. Valid, DecodingTable and EncodingTable each
  // trigger the build, so the order of Decode calls among chunks does not matter.
  if (built_) return;
  built_ = true;
  valid_ = false;
  if (Data.Size() < 4) return;
  uint32_t g = byteorder::LoadBE32(Data.Memory());
  if (g == 0) return;  // would divide by zero: no gamma at all
  valid_ = true;
  std::array<bool, 256> hit{};
  encoding_.fill(0);
  for (int i = 0; i < 256; ++i) {
    // Decoding raises each sample to 1 / (g / 100000 * 2.2). With g = 100000, sample 128 becomes
    // round(255 * 0.502^(1/2.2)) = 186.
    double t = std::nearbyint(std::pow(i / 255.0, 1.0 / (g * 0.00001 * 2.2)) * 255.0);  // ties to even
    int v = int(std::clamp(t, 0.0, 255.0));
    decoding_[size_t(i)] = uint8_t(v);
    // Where several inputs decode to the same output, the largest input wins that encoding entry.
    encoding_[size_t(v)] = uint8_t(i);
    hit[size_t(v)] = true;
  }
  // Values no decoded sample can take still occur in edited pictures: give them the nearest
  // lower value that has an inverse instead of black.
  int first = 0;
  while (first < 256 && !hit[size_t(first)]) ++first;
  // Outputs below the first hit value take its inverse, and every later gap takes the inverse of
  // the last hit below it.
  uint8_t carry = first < 256 ? encoding_[size_t(first)] : 0;
  for (int v = 0; v < 256; ++v) {
    if (hit[size_t(v)])
      carry = encoding_[size_t(v)];
    else
      encoding_[size_t(v)] = carry;
  }
}

// ---- tEXt ----

TChunkTEXT::TChunkTEXT(TChunkList* owner) : TChunk(owner) { Data.SetSize(2); }

// ---- IDAT ----

void TChunkIDAT::Decode() {
  TPNGImage& img = Image();
  TChunkList& list = *List;
  // IHDR must be the list's first chunk; LoadFromStream checks that before any Decode runs.
  TChunkIHDR* header = list.Count() ? dynamic_cast<TChunkIHDR*>(&list.Item(0)) : nullptr;
  if (!header || header->Data.Size() < 13) Refuse(DamagedHeader);
  const int64_t width = header->Width(), height = header->Height();
  const int depth = header->BitDepth(), colorType = header->ColorType(), interlace = header->Interlace();
  if (!ValidDepth(colorType, depth)) {
    if (colorType != 0 && colorType != 2 && colorType != 3 && colorType != 4 && colorType != 6)
      Refuse("its colour type " + std::to_string(colorType) + " is none that PNG has");
    Refuse("its colour type " + std::to_string(colorType) + " does not come with " + std::to_string(depth) +
           " bits a sample");
  }
  if (interlace > 1) Refuse("its interlace method " + std::to_string(interlace) + " is none that PNG has");
  if (width <= 0 || height <= 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF) Refuse("it declares no pixels");
  const TPixelFormat pf = FormatFor(colorType, depth);
  const bool hasAlpha = colorType == 4 || colorType == 6;
  // The pixel and byte caps, with the alpha plane counted among the bytes.
  const std::string size = std::to_string(width) + " x " + std::to_string(height) + " pixels";
  // The alpha plane adds one byte a pixel on top of the bitmap's rows, and both together must stay
  // within MaxBitmapBytes.
  if (!TBitmap::SizeAllowed(width, height, pf) ||
      (hasAlpha && TBitmap::RowBytesFor(width, pf) * height + width * height > MaxBitmapBytes))
    Refuse("its " + size + " are more than this program takes in one picture");

  // What the rows inflate to, filter bytes included. Deflate cannot expand data more than 1032
  // times (a 258-byte match in two bits), so data too short to fill the declared rows is refused
  // before anything is allocated for them.
  int64_t inflated = 0;
  auto passBytes = [&](int row0, int rowStep, int col0, int colStep) -> int64_t {
    // Columns in a pass: width 10 with col0 4 and colStep 8 gives (10 + 8 - 4 - 1) / 8 = 1, column
    // 4 alone. Empty passes of a tiny picture add nothing.
    const int64_t passWidth = (width + colStep - col0 - 1) / colStep;
    if (passWidth <= 0 || row0 >= height) return 0;
    // Each row adds one filter byte in front of its samples.
    return (height - row0 + rowStep - 1) / rowStep * (RowBytesFor(colorType, depth, passWidth) + 1);
  };
  if (interlace == 1)
    for (const Pass& p : Adam7) inflated += passBytes(p.row0, p.rowStep, p.col0, p.colStep);
  else
    inflated = passBytes(0, 1, 0, 1);
  if (inflated > ZDefaultOutputLimit) Refuse("its " + size + " are more than this program takes in one picture");
  // With 100 bytes of data, anything above 103,264 inflated bytes is refused.
  if (inflated > Data.Size() * 1032 + 64)
    Refuse("its " + size + " are far more than its " + std::to_string(Data.Size()) + " bytes of data can describe");

  const auto& gamma = DecodingGamma(list);
  std::vector<TPaletteEntry> palette;
  if (colorType == 0 || colorType == 4) {
    // Grey pictures get a ramp. 16-bit grey is placed by its high byte, so it needs 256 entries
    // like 8-bit grey.
    int count = depth == 16 ? 256 : 1 << depth;
    palette.resize(size_t(count));
    for (int n = 0; n < count; ++n) {
      // Entry n is n * 255 / (count - 1) rounded, so depth 2 gives 0, 85, 170 and 255, each then
      // gamma-decoded.
      uint8_t v = gamma[size_t(MulDiv(n, 255, count - 1))];
      palette[size_t(n)] = {v, v, v, PC_NOCOLLAPSE};
    }
  } else if (colorType == 3) {
    TChunkPLTE* plte = list.Last<TChunkPLTE>();
    if (!plte) Refuse("its palette is missing");
    int64_t size = plte->Data.Size();
    // At most 256 entries of three bytes each.
    if (size % 3 != 0 || size > 768) Refuse(DamagedPalette);
    const uint8_t* p = plte->Data.Memory();
    palette.resize(size_t(size / 3));
    for (size_t i = 0; i < palette.size(); ++i)
      palette[i] = {gamma[p[3 * i]], gamma[p[3 * i + 1]], gamma[p[3 * i + 2]], 0};
  }
  // 2-bit pictures sit in a 4-bit bitmap; entries 4 to 15 repeat 0 to 3, so placed values 5, 10
  // and 15 show entries 1, 2 and 3.
  if (depth == 2 && palette.size() < 16) {
    palette.resize(16);
    for (int k = 4; k < 16; ++k) palette[size_t(k)] = palette[size_t(k % 4)];
  }

  TBitmap bmp(0, 0, pf);
  bmp.SetSize(int(width), int(height), TBitmap::TRowFill::Dense);
  bmp.Palette() = std::move(palette);
  std::vector<uint8_t> alpha;
  // Alpha starts opaque, and only colour types 4 and 6 have a plane at all.
  if (hasAlpha) alpha.assign(size_t(width * height), 0xFF);

  // Bytes per whole pixel for filtering, at least 1 for depths below 8.
  const size_t bpp = std::max(1, Channels(colorType) * depth / 8);
  const int64_t fullRow = RowBytesFor(colorType, depth, width);
  // Two buffers, each one filter byte plus a full row, serve every pass; narrower passes use only
  // their front.
  std::vector<uint8_t> a(size_t(fullRow) + 1), b(size_t(fullRow) + 1);
  Data.SetPosition(0);
  TZDecompressionStream z(Data);
  // identityGamma compares addresses, so it is true only when no valid gAMA chunk chose a table.
  RowPlacer placer{bmp, &alpha, colorType, depth, gamma, &gamma == &Identity()};

  auto runPass = [&](int row0, int rowStep, int col0, int colStep) {
    const int64_t passWidth = (width + colStep - col0 - 1) / colStep;
    if (passWidth <= 0 || row0 >= height) return;
    const size_t n = size_t(RowBytesFor(colorType, depth, passWidth));
    uint8_t* cur = a.data();
    uint8_t* prior = b.data();
    // Each pass starts with a zero prior row, as the picture's first row does.
    std::memset(prior, 0, n + 1);
    for (int64_t y = row0; y < height; y += rowStep) {
      // The inflater must deliver every row in full; a short read ends the load.
      if (z.Read(cur, int64_t(n + 1)) != int64_t(n + 1)) Refuse(EndsEarly);
      Unfilter(cur[0], cur + 1, prior + 1, n, bpp);
      placer.Place(cur + 1, int(y), passWidth, col0, colStep);
      // The row just placed becomes the prior row without copying.
      std::swap(cur, prior);
    }
  };
  if (interlace == 1)
    for (const Pass& p : Adam7) runPass(p.row0, p.rowStep, p.col0, p.colStep);
  else
    runPass(0, 1, 0, 1);

  // The finished picture moves into the image: copying it would need its memory twice.
  static_cast<TBitmap&>(img) = std::move(bmp);
  img.Alpha = std::move(alpha);
  img.Interlaced = interlace == 1;
}

void TChunkIDAT::SaveToStream(TStream& stream) {
  TPNGImage& img = Image();
  const TPixelFormat pf = img.PixelFormat();
  const bool palette = IsPaletteFormat(pf);
  const int width = img.Width(), height = img.Height();
  const size_t n = palette ? (size_t(width) * BitsPerPixel(pf) + 7) / 8 : size_t(width) * 3;
  const size_t bpp = palette ? 1 : 3;
  const int srcStep = BitsPerPixel(pf) / 8;
  const auto& enc = EncodingGamma(*List);
  const TPNGFilters filters = img.Filters();

  TMemoryStream packed;
  {
    // The compression stream fills packed and is finished inside this block before packed's bytes
    // are taken.
    TZCompressionStream z(packed, img.CompressionLevel);
    // prior starts at zero for the first row, and the picture is written in one non-interlaced
    // pass.
    std::vector<uint8_t> row(n), prior(n, 0), best(n + 1), trial(n);
    for (int y = 0; y < height; ++y) {
      const uint8_t* src = img.ScanLine(y);
      if (palette) {
        // Palette rows are copied as they are; RGB rows are gamma-encoded and reordered from the
        // bitmap's BGR to RGB.
        std::memcpy(row.data(), src, n);
      } else {
        for (int x = 0; x < width; ++x) {
          row[3 * size_t(x)] = enc[src[x * srcStep + 2]];
          row[3 * size_t(x) + 1] = enc[src[x * srcStep + 1]];
          row[3 * size_t(x) + 2] = enc[src[x * srcStep]];
        }
      }
      // A row where no allowed filter scores above 0 is written with filter 0, and ties keep the
      // lower filter number.
      int chosen = 0, bestScore = 0;
      if (filters != FilterBit(pfNone)) {
        for (int f = 0; f <= 4; ++f) {
          if (!(filters & (1u << f))) continue;
          Filter(f, row.data(), prior.data(), n, bpp, trial.data());
          int s = Score(trial.data(), n);
          if (s > bestScore) {
            bestScore = s;
            chosen = f;
          }
        }
      }
      best[0] = uint8_t(chosen);
      Filter(chosen, row.data(), prior.data(), n, bpp, best.data() + 1);
      z.Write(best.data(), int64_t(n + 1));
      // After the swap, prior holds the raw row just written, which the next row's filters predict
      // from.
      std::swap(row, prior);
    }
    z.Finish();
  }
  Data.Bytes() = std::move(packed.Bytes());
  Data.SetPosition(0);
  WriteData(stream);
}

// ---- registry ----

const std::vector<TChunkClass>& TChunkClasses::Items() {
  // Built once on first use; ByType searches it by type, and Insert by exact class.
  static const std::vector<TChunkClass> items = {
      {IEND, [](TChunkList* o) { return std::unique_ptr<TChunk>(new TChunkIEND(o)); }, IsClass<TChunkIEND>},
      {IHDR, [](TChunkList* o) { return std::unique_ptr<TChunk>(new TChunkIHDR(o)); }, IsClass<TChunkIHDR>},
      {GAMA, [](TChunkList* o) { return std::unique_ptr<TChunk>(new TChunkGAMA(o)); }, IsClass<TChunkGAMA>},
      {IDAT, [](TChunkList* o) { return std::unique_ptr<TChunk>(new TChunkIDAT(o)); }, IsClass<TChunkIDAT>},
      {PLTE, [](TChunkList* o) { return std::unique_ptr<TChunk>(new TChunkPLTE(o)); }, IsClass<TChunkPLTE>},
      {TEXT, [](TChunkList* o) { return std::unique_ptr<TChunk>(new TChunkTEXT(o)); }, IsClass<TChunkTEXT>},
      {TRNS, [](TChunkList* o) { return std::unique_ptr<TChunk>(new TChunkTRNS(o)); }, IsClass<TChunkTRNS>},
  };
  return items;
}

const TChunkClass* TChunkClasses::ByType(const TChunkType& type) {
  for (const auto& c : Items())
    if (c.Type == type) return &c;
  return nullptr;
}

std::unique_ptr<TChunk> TChunkClasses::Create(TChunkList* owner, const TChunkType& type) {
  const TChunkClass* c = ByType(type);
  // A type with no class becomes a plain TChunk that keeps its bytes, and the chunk always carries
  // the type it was asked for.
  std::unique_ptr<TChunk> chunk = c ? c->Create(owner) : std::make_unique<TChunk>(owner);
  chunk->Type = type;
  return chunk;
}

// ---- TChunkList ----

TChunk& TChunkList::Item(int index) const {
  // Out-of-range indices abort instead of reading past the list.
  if (index < 0 || index >= Count()) Abort();
  return *items_[size_t(index)];
}

TChunk& TChunkList::Insert(int index, std::unique_ptr<TChunk> chunk) {
  // An index past either end inserts at that end.
  index = std::clamp(index, 0, Count());
  chunk->List = this;
  if (chunk->Type == TChunkType{}) {
    // A chunk made by its class takes the type registered for that class.
    for (const auto& c : TChunkClasses::Items())
      if (c.Is(*chunk)) {
        // The first registered class whose Is accepts the chunk wins, and a chunk matching none
        // keeps its empty type.
        chunk->Type = c.Type;
        break;
      }
  }
  TChunk& ref = *chunk;
  items_.insert(items_.begin() + index, std::move(chunk));
  return ref;
}

void TChunkList::Move(int from, int to) {
  if (from < 0 || from >= Count() || to < 0 || to >= Count()) Abort();
  // The chunk is taken out first, so to counts positions in the list without it.
  auto c = std::move(items_[size_t(from)]);
  items_.erase(items_.begin() + from);
  items_.insert(items_.begin() + to, std::move(c));
}

int TChunkList::IndexOf(const TChunk& chunk) const {
  for (int i = 0; i < Count(); ++i)
    if (items_[size_t(i)].get() == &chunk) return i;
  return -1;
}

void TChunkList::Remove(TChunk& chunk) {
  int i = IndexOf(chunk);
  // A chunk not in the list is ignored.
  if (i >= 0) Delete(i);
}

void TChunkList::Delete(int index) {
  if (index < 0 || index >= Count()) Abort();
  items_.erase(items_.begin() + index);
}

TChunk& TChunkList::ReadChunk(TStream& stream) {
  uint8_t head[8];
  stream.ReadBuffer(head, 8);
  const uint32_t length = byteorder::LoadBE32(head);
  TChunkType type;
  std::memcpy(type.data(), head + 4, 4);
  // The length comes from the file: it must fit in what remains, data and CRC, before any
  // allocation.
  if (length > 0x7FFFFFFFu || int64_t(length) + 4 > stream.Remaining()) Refuse(EndsEarly);
  auto chunk = TChunkClasses::Create(this, type);
  chunk->Data.SetSize(0);
  std::vector<uint8_t> data(length);
  if (length) stream.ReadBuffer(data.data(), length);
  uint8_t crcBytes[4];
  stream.ReadBuffer(crcBytes, 4);
  // A critical chunk with a wrong CRC is damaged; ancillary ones may be passed over by readers, so
  // their CRC is not held against the picture.
  if (!(type[0] & 0x20)) {
    // zlib's CRC-32 is the same function, several times faster than the table walk.
    uLong crc = ::crc32(0, reinterpret_cast<const Bytef*>(type.data()), 4);
    if (!data.empty()) crc = ::crc32_z(crc, data.data(), data.size());  // a null buffer would restart it
    if (crc != byteorder::LoadBE32(crcBytes)) Refuse("a part of its data is damaged (a checksum does not match)");
  }
  // Only after the CRC check does the chunk get its bytes and join the list.
  chunk->Data.Bytes() = std::move(data);
  chunk->Data.SetPosition(0);
  return Insert(Count(), std::move(chunk));
}

// ---- TPNGImage ----

TPNGImage::TPNGImage() : Chunks(this) { ResetChunks(); }

void TPNGImage::ResetChunks() {
  Chunks.Clear();
  // A fresh image holds an empty header, one IDAT and an IEND, the skeleton that SaveToStream
  // fills in.
  Chunks.Add<TChunkIHDR>().Set(0, 0, 2, 3, 0);
  Chunks.Add<TChunkIDAT>();
  Chunks.Add<TChunkIEND>();
}

void TPNGImage::Assign(const TBitmap& source) {
  if (&source == this) return;
  // From another PNG every chunk is cloned, known types into their own classes, so unknown chunks
  // and the file's settings survive. Any other bitmap starts from the empty skeleton with no
  // alpha.
  if (const auto* png = dynamic_cast<const TPNGImage*>(&source)) {
    Chunks.Clear();
    for (int i = 0; i < png->Chunks.Count(); ++i) {
      const TChunk& c = png->Chunks.Item(i);
      const TChunkClass* cls = TChunkClasses::ByType(c.Type);
      std::unique_ptr<TChunk> copy = cls && cls->Is(c) ? cls->Create(&Chunks) : std::make_unique<TChunk>(&Chunks);
      copy->Assign(c);
      Chunks.Insert(Chunks.Count(), std::move(copy));
    }
    filters_ = png->filters_;
    Interlaced = png->Interlaced;
    CompressionLevel = png->CompressionLevel;
    Alpha = png->Alpha;
  } else {
    ResetChunks();
    Alpha.clear();
  }
  // In both cases the pixels and palette then come from the bitmap base, after the chunks.
  TBitmap::Assign(source);
}

void TPNGImage::LoadFromStream(TStream& stream) {
  // The chunks are emptied before reading, so a failed load leaves an empty list and no alpha.
  ResetChunks();
  Chunks.Clear();
  Alpha.clear();
  try {
    uint8_t sig[8];
    stream.ReadBuffer(sig, 8);
    if (std::memcmp(sig, Signature, 8) != 0) Refuse("it is not a PNG file");
    TChunkIDAT* firstIdat = nullptr;
    const int64_t size = stream.Size();
    // Reads until the stream ends or an IEND chunk arrives, whichever comes first.
    while (stream.Position() < size) {
      TChunk& c = Chunks.ReadChunk(stream);
      if (c.Type == IDAT) {
        if (!firstIdat) {
          firstIdat = static_cast<TChunkIDAT*>(&c);
        } else {
          // The IDAT data of a file form one zlib stream.
          auto& all = firstIdat->Data.Bytes();
          const auto& more = c.Data.Bytes();
          all.insert(all.end(), more.begin(), more.end());
          // Later IDATs are removed once their bytes are appended, so one IDAT chunk decodes the
          // whole image.
          Chunks.Remove(c);
          continue;
        }
      }
      if (c.Type == IEND) break;
    }
    // IHDR must come first and image data must exist; these checks and the size checks below all
    // run before any Decode.
    if (Chunks.Count() == 0 || !dynamic_cast<TChunkIHDR*>(&Chunks.Item(0)) || !firstIdat)
      Refuse("its header or its image data are missing");
    auto* header = static_cast<TChunkIHDR*>(&Chunks.Item(0));
    if (header->Data.Size() < 13) Refuse(DamagedHeader);
    if (auto* gamma = Chunks.Last<TChunkGAMA>(); gamma && gamma->Data.Size() < 4) Refuse(DamagedGamma);
    TChunkTRNS* trns = Chunks.Last<TChunkTRNS>();
    if (trns && header->ColorType() == 2 && trns->Data.Size() < 6) Refuse("its transparent colour is damaged");
    if (TChunkPLTE* plte = Chunks.Last<TChunkPLTE>(); plte && plte->Data.Size() > 768) Refuse(DamagedPalette);

    // Chunks decode in list order. IDAT's decode reads gAMA and PLTE through Last, and the gamma
    // tables build on demand, so a gAMA after the image data still applies.
    for (int i = 0; i < Chunks.Count(); ++i) Chunks.Item(i).Decode();

    if (trns && header->ColorType() == 2) {
      // The key in the bytes the decoded pixels hold: the high byte of a 16-bit sample.
      const uint8_t* t = trns->Data.Memory();
      // Each 16-bit tRNS sample is stored high byte first, so offset 0 holds what the pixels kept
      // of a 16-bit picture, and offset 1 the value for an 8-bit one.
      const int at = header->BitDepth() == 16 ? 0 : 1;
      const auto& gamma = DecodingGamma(Chunks);
      TransparentColor = RGBColor(gamma[t[at]], gamma[t[2 + at]], gamma[t[4 + at]]);
      Transparent = true;
    } else {
      Transparent = false;
    }
  } catch (const EStreamError&) {
    // Any read past the end, in a chunk or while inflating, is reported as data ending early.
    Refuse(EndsEarly);
  } catch (const EZLibError& e) {
    // Memory errors from the inflater are reported as a picture too big, and every other zlib
    // error as damaged data.
    if (e.Code() == Z_MEM_ERROR) Refuse("its image data unpack to more than this program takes in one picture");
    Refuse("its image data are damaged (they do not unpack)");
  } catch (const std::bad_alloc&) {
    OutOfMemoryError();
  }
}

void TPNGImage::SaveToStream(TStream& stream) {
  stream.WriteBuffer(Signature, 8);
  // An empty list is rebuilt so that there is always an item 0 to inspect.
  if (Chunks.Count() == 0) ResetChunks();
  const TChunkIHDR* old = dynamic_cast<TChunkIHDR*>(&Chunks.Item(0));
  // The colour type the file had before, or -1 without a full header, decides below whether an ICC
  // profile still fits.
  const int oldColorType = old && old->Data.Bytes().size() >= 13 ? old->ColorType() : -1;
  if (!old) Chunks.Insert(0, std::make_unique<TChunkIHDR>(&Chunks));
  // Only the first IHDR is kept; later copies are removed from the back so that the remaining
  // indices stay valid.
  for (int i = Chunks.Count() - 1; i > 0; --i)
    if (IsClass<TChunkIHDR>(Chunks.Item(i))) Chunks.Delete(i);
  if (Chunks.IndexOfLast<TChunkIEND>() < 0) Chunks.Add<TChunkIEND>();
  // New chunks go before the image data, where PNG wants PLTE and tRNS.
  if (Chunks.IndexOfLast<TChunkIDAT>() < 0)
    Chunks.Insert(Chunks.IndexOfLast<TChunkIEND>(), std::make_unique<TChunkIDAT>(&Chunks));
  auto firstIdat = [&] {
    for (int i = 0; i < Chunks.Count(); ++i)
      if (IsClass<TChunkIDAT>(Chunks.Item(i))) return i;
    return Chunks.Count();
  };
  const bool palette = IsPaletteFormat(PixelFormat());
  // A palette picture without a PLTE gets one before the first IDAT.
  if (palette && Chunks.IndexOfLast<TChunkPLTE>() < 0)
    Chunks.Insert(firstIdat(), std::make_unique<TChunkPLTE>(&Chunks));
  if (Transparent) {
    if (Chunks.IndexOfLast<TChunkTRNS>() < 0) Chunks.Insert(firstIdat(), std::make_unique<TChunkTRNS>(&Chunks));
  } else {
    // Every tRNS is removed when the bitmap is not transparent.
    for (int i; (i = Chunks.IndexOfLast<TChunkTRNS>()) >= 0;) Chunks.Delete(i);
  }
  const int newColorType = palette ? 3 : 2;

  for (int i = 0; i < Chunks.Count(); ++i) {
    TChunk& c = Chunks.Item(i);
    if (c.SafeToCopy()) continue;
    // These describe the old header's depths, palette or colour type, which the rebuilt one
    // may no longer have.
    if (c.Type == SBIT || c.Type == BKGD || c.Type == HIST) continue;
    // An ICC profile is kept only when the colour type stays the same, for example 2 before and
    // after for an RGB file.
    if (c.Type == ICCP && oldColorType != newColorType) continue;
    c.SaveToStream(stream);
  }
}
