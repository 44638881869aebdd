/*
 * Turns an image's stored bytes into a live picture that can draw itself and rebuild its stored
 * bytes. MakeLivePicture sends JPEG and bitmap kinds to DecodeBitmap, which checks the leading
 * bytes to pick the JPEG, PNG or bitmap reader. FromBitmap then converts the result to 0xAARRGGBB
 * rows held by a TLiveBitmap. Metafiles are checked with ReadMetafileInfo and wrapped in a
 * TLiveMetafile, which plays only the part the canvas shows. Decoder exceptions become a null
 * result. InstallPictureCodecs sets this entry point into PictureCodecs().MakeLive.
 */
#include "formats/picture_codecs.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>

#include "document/document.h"
#include "formats/bitmap.h"
#include "formats/jpeg.h"
#include "formats/metafile.h"
#include "formats/png.h"

namespace {

// The eight bytes every PNG file begins with; DecodeBitmap compares them before it picks the PNG
// reader over the bitmap loader.
constexpr uint8_t PngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

bool StartsWith(const std::vector<uint8_t>& b, const uint8_t* sig, size_t n) {
  return b.size() >= n && std::memcmp(b.data(), sig, n) == 0;
}
// Three leading bytes are enough to send bytes to the JPEG reader in DecodeBitmap, even for an
// image not flagged as JPEG.
bool IsJpeg(const std::vector<uint8_t>& b) { return b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF; }

// A decoded bitmap kept as the canvas draws it: 0xAARRGGBB rows; a JPEG picture also keeps the
// file it came from, which paper takes as it is.
class TLiveBitmap : public TLivePicture {
 public:
  // Jpeg_ decides which encoder MakeStoredBytes uses when no JPEG file is kept.
  TLiveBitmap(TImageData pixels, bool jpeg) : Pixels_(std::move(pixels)), Jpeg_(jpeg) {}
  void KeepJpegFile(std::vector<uint8_t> bytes) { JpegFile_ = std::move(bytes); }
  int32_t Width() const override { return Pixels_.Width; }
  int32_t Height() const override { return Pixels_.Height; }
  // The pixels: the JPEG file is a copy of the stored bytes the image keeps beside its live form.
  int64_t LiveSize() const override { return int64_t(Pixels_.Pixels.size()) * 4; }
  void Draw(ICanvas& canvas, const TRect& dst, bool) const override {
    // With no kept file the canvas gets only the decoded pixels.
    if (JpegFile_.empty())
      canvas.DrawImage(dst, Pixels_);
    else
      canvas.DrawJpegImage(dst, Pixels_, JpegFile_);
  }

  std::vector<uint8_t> MakeStoredBytes() const override {
    // The kept file is returned unchanged, so a JPEG is not re-encoded. Otherwise the pixels are
    // rebuilt as a 24-bit bitmap, blue byte first, and their alpha is dropped.
    if (!JpegFile_.empty()) return JpegFile_;
    TBitmap b(Pixels_.Width, Pixels_.Height, TPixelFormat::pf24bit);
    for (int32_t y = 0; y < Pixels_.Height; ++y) {
      uint8_t* row = b.ScanLine(y);
      const uint32_t* src = Pixels_.Pixels.data() + size_t(y) * size_t(Pixels_.Width);
      for (int32_t x = 0; x < Pixels_.Width; ++x) {
        row[3 * x] = uint8_t(src[x]);
        row[3 * x + 1] = uint8_t(src[x] >> 8);
        row[3 * x + 2] = uint8_t(src[x] >> 16);
      }
    }
    // Jpeg_ set without a kept file re-encodes as JPEG; every other bitmap becomes PNG at the
    // fastest level.
    if (Jpeg_) {
      TJPEGImage j;
      j.Assign(b);
      TMemoryStream out;
      j.SaveToStream(out);
      return out.Bytes();
    }
    return EncodePicturePng(b);
  }

 private:
  TImageData Pixels_;
  bool Jpeg_;
  std::vector<uint8_t> JpegFile_;
};

// Metafile bits, played at the size they are drawn.
class TLiveMetafile : public TLivePicture {
 public:
  TLiveMetafile(std::vector<uint8_t> bits, bool win, const TMetafilePict& pict, const TMetafileInfo& info)
      : Bits_(std::move(bits)), Win_(win), Pict_(pict), Info_(info) {}
  int32_t Width() const override { return Info_.Width; }
  int32_t Height() const override { return Info_.Height; }
  int64_t LiveSize() const override { return int64_t(Bits_.size()); }

  void Draw(ICanvas& canvas, const TRect& dst, bool printing) const override {
    if (dst.IsEmpty()) return;
    // Only what the canvas shows of the picture is played: one that declares a size far beyond
    // the page costs no more than the page.
    TRect shown = IntersectRects(dst, {0, 0, canvas.Width(), canvas.Height()});
    if (const std::optional<TRegion> clip = canvas.GetClip()) shown = IntersectRects(shown, clip->Bounds());
    if (shown.IsEmpty()) return;
    // Played pixels per canvas pixel.
    double kx = 1, ky = 1;
    // At 600 dpi on paper with a 96-dpi screen, kx = 0.16, so a target 6000 pixels wide is played
    // 960 pixels wide and stretched.
    if (printing && canvas.DpiX() > 0 && canvas.DpiY() > 0) {
      // Played at the layout size, as the screen shows it, then stretched onto the paper.
      const int32_t dpi = DocumentEnvironment().ScreenDpi ? DocumentEnvironment().ScreenDpi() : 96;
      kx = double(dpi) / canvas.DpiX();
      ky = double(dpi) / canvas.DpiY();
    }
    const double shownPixels = shown.Width() * kx * shown.Height() * ky;
    // Both scales shrink by the same factor so the played area lands at the cap: 8000 x 8000 shown
    // pixels make 64,000,000, k = 0.512, and 4096 x 4096 are played.
    if (shownPixels > double(MaxMetafileRenderPixels)) {
      const double k = std::sqrt(double(MaxMetafileRenderPixels) / shownPixels);
      kx *= k;
      ky *= k;
    }
    const auto played = [](double v) { return int32_t(std::clamp(v, 1.0, double(INT32_MAX))); };
    const int32_t w = played(dst.Width() * kx), h = played(dst.Height() * ky);
    // floor and ceil widen the part to whole played pixels so it covers the shown rectangle;
    // clipping to w x h keeps it inside the played picture.
    const TRect part = IntersectRects(
        {int32_t(std::floor((shown.Left - dst.Left) * kx)), int32_t(std::floor((shown.Top - dst.Top) * ky)),
         int32_t(std::ceil((shown.Right - dst.Left) * kx)), int32_t(std::ceil((shown.Bottom - dst.Top) * ky))},
        {0, 0, w, h});
    if (part.IsEmpty()) return;
    const TImageData image = RenderMetafilePart(Bits_, Win_, Pict_, w, h, part);
    if (image.Width <= 0 || image.Height <= 0) return;
    // The part's place on the canvas.
    const double ux = double(dst.Width()) / w, uy = double(dst.Height()) / h;
    canvas.DrawImage({dst.Left + int32_t(std::lround(part.Left * ux)), dst.Top + int32_t(std::lround(part.Top * uy)),
                      dst.Left + int32_t(std::lround(part.Right * ux)), dst.Top + int32_t(std::lround(part.Bottom * uy))},
                     image);
  }
  std::vector<uint8_t> MakeStoredBytes() const override { return Bits_; }

 private:
  std::vector<uint8_t> Bits_;
  bool Win_;
  TMetafilePict Pict_;
  TMetafileInfo Info_;
};

// Returns null for an empty bitmap or one above MaxLivePicturePixels. Alpha is used only when it
// has exactly one byte per pixel; otherwise every pixel is opaque 0xFF.
std::unique_ptr<TLivePicture> FromBitmap(const TBitmap& b, const std::vector<uint8_t>& alpha, bool jpeg) {
  const int64_t w = b.Width(), h = b.Height();
  if (w <= 0 || h <= 0 || w * h > MaxLivePicturePixels) return nullptr;
  TImageData d;
  d.Width = int32_t(w);
  d.Height = int32_t(h);
  d.Pixels.resize(size_t(w * h));
  const bool withAlpha = alpha.size() == size_t(w * h);
  uint32_t* out = d.Pixels.data();
  const TPixelFormat pf = b.PixelFormat();
  // Bytes per pixel for the direct formats, read as blue, green, red from the scan line; palette
  // formats go through Pixel instead.
  const int step = BitsPerPixel(pf) / 8;
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* row = b.ScanLine(y);
    for (int32_t x = 0; x < w; ++x, ++out) {
      uint32_t rgb;
      if (IsPaletteFormat(pf)) {
        const TColorRef c = b.Pixel(x, y);
        rgb = uint32_t(RedOf(c)) << 16 | uint32_t(GreenOf(c)) << 8 | BlueOf(c);
      } else {
        const uint8_t* p = row + size_t(x) * size_t(step);
        rgb = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
      }
      const uint32_t a = withAlpha ? alpha[size_t(y) * size_t(w) + size_t(x)] : 0xFF;
      *out = a << 24 | rgb;
    }
  }
  return std::make_unique<TLiveBitmap>(std::move(d), jpeg);
}

// The jpeg flag or the JPEG start bytes choose the JPEG reader, and the PNG signature chooses the
// PNG reader, whose alpha plane is passed on. Anything else goes to the bitmap loader.
std::unique_ptr<TLivePicture> DecodeBitmap(const std::vector<uint8_t>& bytes, bool jpeg) {
  TBytesViewStream in(bytes.data(), bytes.size());
  if (jpeg || IsJpeg(bytes)) {
    TJPEGImage j;
    j.LoadFromStream(in);
    std::unique_ptr<TLivePicture> live = FromBitmap(j, {}, true);
    // FromBitmap makes only TLiveBitmap objects, so the cast holds; the whole file is kept for
    // drawing and storing.
    if (live) static_cast<TLiveBitmap&>(*live).KeepJpegFile(bytes);
    return live;
  }
  if (StartsWith(bytes, PngSignature, sizeof PngSignature)) {
    TPNGImage png;
    png.LoadFromStream(in);
    return FromBitmap(png, png.Alpha, false);
  }
  // A BMP file, or a DIB without its file header.
  TBitmap b;
  b.LoadFromStream(in);
  return FromBitmap(b, {}, false);
}

}  // namespace

std::unique_ptr<TLivePicture> MakeLivePicture(const TDocObjectImage& image, const std::vector<uint8_t>& bytes) {
  if (bytes.empty()) return nullptr;
  try {
    // The Jpeg flag wins over Kind. A metafile needs readable info before a live form is made, and
    // a failed read gives null without playing anything.
    if (image.Jpeg || image.Kind == TStoredKind::Bitmap) return DecodeBitmap(bytes, image.Jpeg);
    TMetafileInfo info;
    if (!ReadMetafileInfo(bytes, image.IsWinMetafile, info)) return nullptr;
    return std::make_unique<TLiveMetafile>(bytes, image.IsWinMetafile, image.MetafilePict, info);
  } catch (const std::exception&) {
    // Every decoder failure (the silent abort of a bad file included) leaves the picture stored.
    return nullptr;
  }
}

std::unique_ptr<TLivePicture> MakeLiveBitmap(const TBitmap& bitmap, const std::vector<uint8_t>& alpha) {
  return FromBitmap(bitmap, alpha, false);
}

// Every mode other than 2 gives pfNone alone.
uint8_t PngFiltersForMode(int32_t mode) {
  if (mode == 2)
    return FilterBit(pfNone) | FilterBit(pfSub) | FilterBit(pfUp) | FilterBit(pfAverage) | FilterBit(pfPaeth);
  return FilterBit(pfNone);
}

std::vector<uint8_t> EncodePicturePng(const TBitmap& bitmap) {
  TPNGImage png;
  png.Assign(bitmap);
  png.SetFilters(PngFiltersForMode(ChoosePngFilterMode(BitsPerPixel(bitmap.PixelFormat()), bitmap.Width(), bitmap.Height())));
  // Fastest compression here, while EncodePictureFile uses the maximum level for a PNG the user
  // saves.
  png.CompressionLevel = TZCompressionLevel::zclFastest;
  TMemoryStream out;
  png.SaveToStream(out);
  return out.Bytes();
}

void InstallPictureCodecs() { PictureCodecs().MakeLive = MakeLivePicture; }

// The codecs are installed before the object hooks.
void InstallPictureServices() {
  InstallPictureCodecs();
  InstallObjectHooks();
}
