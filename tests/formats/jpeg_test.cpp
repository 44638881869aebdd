// JPEG through libjpeg: round trips, library errors as the picture error, the Pillow JPEG files.
#include "formats/jpeg.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>
#include <jpeglib.h>

#include "formats/picture.h"
#include "formats/png.h"
#include "tests/formats/png_test_support.h"
#include "tests/support/test_env.h"
#include "fuzz/fuzz_entries.h"

namespace fs = std::filesystem;

namespace {
// Red climbs with x and green with y, by integer division, so neither reaches 255: at width 160, x
// = 80 gives 80*255/160 = 127. Blue stays at 128.
TBitmap Gradient(int w, int h) {
  TBitmap b(w, h, TPixelFormat::pf24bit);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.SetPixel(x, y, RGBColor(uint8_t(x * 255 / w), uint8_t(y * 255 / h), 128));
  return b;
}

// The quality must be set before SaveToStream, because the saved bytes are the only result.
std::vector<uint8_t> Encode(const TBitmap& b, int quality) {
  TJPEGImage j;
  j.Assign(b);
  j.CompressionQuality = quality;
  TMemoryStream s;
  j.SaveToStream(s);
  return s.Bytes();
}

// Takes the mean absolute channel difference over a's size, so b must be at least as large; every
// channel off by 3 gives 3.0.
double MeanError(const TBitmap& a, const TBitmap& b) {
  double sum = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) {
      TColorRef p = a.Pixel(x, y), q = b.Pixel(x, y);
      sum += std::abs(RedOf(p) - RedOf(q)) + std::abs(GreenOf(p) - GreenOf(q)) +
             std::abs(BlueOf(p) - BlueOf(q));
    }
  return sum / (3.0 * a.Width() * a.Height());
}

// A progressive grey JPEG made by the library itself, with its first scan repeated Repeats more
// times: each repeat is a valid scan that the decoder must run over the whole picture.
std::vector<uint8_t> ProgressiveJpeg(int size, int repeats) {
  // Builds the file with libjpeg's own compressor, so every scan in it, including the copies added
  // below, is one the library wrote.
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* mem = nullptr;
  unsigned long length = 0;
  // libjpeg allocates the output with malloc and grows it as it writes; it is copied into f and
  // released with std::free once compression is done.
  jpeg_mem_dest(&c, &mem, &length);
  c.image_width = JDIMENSION(size);
  c.image_height = JDIMENSION(size);
  c.input_components = 1;
  c.in_color_space = JCS_GRAYSCALE;
  // jpeg_set_defaults reads in_color_space, so it has to come after the size and colour space are
  // set.
  jpeg_set_defaults(&c);
  // Switches to a progressive script, so the file holds several scans rather than one.
  jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  std::vector<JSAMPLE> row(static_cast<size_t>(size));
  for (int y = 0; y < size; ++y) {
    // The sample is x + y, so pixel (5, 9) holds 14; that value is what ProgressivePicturesDecode
    // checks.
    for (int x = 0; x < size; ++x) row[size_t(x)] = JSAMPLE(x + y);
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::vector<uint8_t> f(mem, mem + length);
  std::free(mem);
  // The first scan runs from its SOS marker to the next marker (not a stuffed 0 or a restart).
  size_t sos = 0;
  while (sos + 1 < f.size() && !(f[sos] == 0xFF && f[sos + 1] == 0xDA)) ++sos;
  // The search starts past the SOS marker's two bytes, and stops at the first 0xFF followed by a
  // byte that is neither 0 nor a restart code.
  size_t end = sos + 2;
  while (end + 1 < f.size() && !(f[end] == 0xFF && f[end + 1] != 0 && (f[end + 1] < 0xD0 || f[end + 1] > 0xD7))) ++end;
  // The copy keeps the SOS header, so each repeat is a complete scan of its own.
  const std::vector<uint8_t> scan(f.begin() + std::ptrdiff_t(sos), f.begin() + std::ptrdiff_t(end));
  // Every copy goes in at the same place, right after the original scan; because the copies are
  // identical, their order does not matter.
  for (int k = 0; k < repeats; ++k) f.insert(f.begin() + std::ptrdiff_t(end), scan.begin(), scan.end());
  return f;
}

void Decode(TJPEGImage& j, const std::vector<uint8_t>& bytes) {
  TBytesViewStream s(bytes.data(), bytes.size());
  j.LoadFromStream(s);
}
}  // namespace

TEST(Jpeg, RoundTripAtTwoQualities) {
  TBitmap src = Gradient(160, 90);
  // The same picture is encoded at 95 and at 20, so any difference comes from quality alone.
  auto high = Encode(src, 95), low = Encode(src, 20);
  EXPECT_LT(low.size(), high.size());
  double errors[2];
  int i = 0;
  for (const auto* bytes : {&high, &low}) {
    TJPEGImage back;
    Decode(back, *bytes);
    ASSERT_EQ(back.Width(), 160);
    ASSERT_EQ(back.Height(), 90);
    EXPECT_EQ(back.PixelFormat(), TPixelFormat::pf24bit);
    errors[i++] = MeanError(src, back);
  }
  // High quality must stay within 2 levels on average, lose less than low quality, and even low
  // quality must stay under 12.
  EXPECT_LT(errors[0], 2.0);
  EXPECT_LT(errors[0], errors[1]);
  EXPECT_LT(errors[1], 12.0);
}

TEST(Jpeg, PaletteAndGreyPicturesEncode) {
  // A two-entry palette: index 0 fills the left half and index 1 the right half.
  TBitmap pal(20, 20, TPixelFormat::pf4bit);
  pal.Palette() = {{255, 0, 0, 0}, {0, 0, 255, 0}};
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) pal.SetPixel(x, y, x < 10 ? 0 : 1);
  TJPEGImage back;
  Decode(back, Encode(pal, 90));
  // The samples sit well away from the colour edge at x = 10, where JPEG smears the two colours
  // together.
  EXPECT_GT(RedOf(back.Pixel(2, 2)), 200);
  EXPECT_GT(BlueOf(back.Pixel(17, 17)), 200);

  TJPEGImage grey;
  grey.Assign(Gradient(32, 32));
  // With Grayscale set, the decoded pixel must have equal red, green and blue.
  grey.Grayscale = true;
  TMemoryStream s;
  grey.SaveToStream(s);
  TJPEGImage g2;
  Decode(g2, s.Bytes());
  TColorRef c = g2.Pixel(16, 16);
  EXPECT_EQ(RedOf(c), GreenOf(c));
  EXPECT_EQ(GreenOf(c), BlueOf(c));
}

TEST(Jpeg, LibraryErrorsBecomeThePictureError) {
  auto bytes = Encode(Gradient(64, 64), 80);
  // Cutting at half the bytes leaves the header whole but the entropy data short.
  auto truncated = std::vector<uint8_t>(bytes.begin(), bytes.begin() + bytes.size() / 2);
  const std::pair<const char*, std::vector<uint8_t>> cases[] = {
      {"truncated", truncated},
      {"not a JPEG", std::vector<uint8_t>(100, 'x')},
      {"empty", {}},
      {"header only", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4)},
      // Each scan costs a pass over the whole picture, so a small file of endless scans would
      // keep the reader busy for minutes.
      {"thousands of scans", ProgressiveJpeg(64, 3000)},
  };
  for (const auto& [what, f] : cases) {
    TJPEGImage j;
    try {
      // Any case that decodes without throwing is a failure. An exception other than EJPEGError
      // also fails the test, because nothing catches it.
      Decode(j, f);
      ADD_FAILURE() << what << " decoded";
    } catch (const EJPEGError& e) {
      // The message must be exactly "JPEG error #" followed by the code, and the code must be
      // positive.
      EXPECT_EQ(std::string(e.what()), "JPEG error #" + std::to_string(e.Code())) << what;
      EXPECT_GT(e.Code(), 0) << what;
    }
  }
}

TEST(Jpeg, ProgressivePicturesDecode) {
  // With 0 repeats the file is plain progressive; 20 repeats stay well below the 3000 that must
  // fail.
  for (int repeats : {0, 20}) {
    TJPEGImage j;
    Decode(j, ProgressiveJpeg(64, repeats));
    EXPECT_EQ(j.Width(), 64) << repeats;
    // The expected value is x + y = 14, with a margin of 4 for lossy coding.
    EXPECT_NEAR(RedOf(j.Pixel(5, 9)), 14, 4) << repeats;
  }
}

TEST(Jpeg, StreamErrorsPassThroughTheLibrary) {
  // A stream that fails mid-read: its own error comes out, not a jump through C++ frames.
  struct Failing : TBytesViewStream {
    using TBytesViewStream::TBytesViewStream;
    // Every read throws, so the stream's error has to leave through the JPEG library's read
    // callback.
    int64_t Read(void*, int64_t) override { throw EStreamError("disk gone"); }
  };
  auto bytes = Encode(Gradient(8, 8), 80);
  Failing s(bytes.data(), bytes.size());
  TJPEGImage j;
  // The stream's own exception type must come out, not EJPEGError.
  EXPECT_THROW(j.LoadFromStream(s), EStreamError);
}

TEST(Jpeg, PillowFilesDecodeOrFailCleanly) {
  QM_REQUIRE_CORPUS();
  fs::path dir = fs::path(qmtest::CorpusDir()) / "pillow" / "jpeg";
  int decoded = 0;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().stem().string();
    TJPEGImage j;
    try {
      // EJPEGError is tolerated for any file; only crashes and other exceptions fail.
      Decode(j, pngtest::ReadFile(e.path()));
      ++decoded;
      EXPECT_GT(j.Width(), 0) << name;
      // Decoding truncated_jpeg without an error counts as a failure.
      EXPECT_NE(name, "truncated_jpeg") << "a truncated picture was shown as whole";
    } catch (const EJPEGError&) {
    }
  }
  // At least 12 files must decode, so a reader that rejects everything cannot pass.
  EXPECT_GE(decoded, 12);
  // A CMYK picture comes out in colour, not inverted.
  TJPEGImage cmyk, rgb;
  Decode(cmyk, pngtest::ReadFile(dir / "pil_sample_cmyk.jpg"));
  Decode(rgb, pngtest::ReadFile(dir / "pil_sample_rgb.jpg"));
  ASSERT_EQ(cmyk.Width(), rgb.Width());
  // The CMYK version must match the RGB one within 20 levels on average.
  EXPECT_LT(MeanError(cmyk, rgb), 20.0);
}

TEST(PictureFormats, RegistryFindsEveryExtensionWithoutRegardToCase) {
  // Lookup must ignore case and a leading dot.
  for (const char* ext : {"jpg", "JPEG", ".jpe", "jfif"}) {
    auto g = TPicture::CreateGraphic(ext);
    EXPECT_TRUE(dynamic_cast<TJPEGImage*>(g.get())) << ext;
  }
  EXPECT_TRUE(dynamic_cast<TPNGImage*>(TPicture::CreateGraphic("png").get()));
  EXPECT_EQ(TPicture::FindFileFormat("PNG")->Description, "Portable Network Graphics");
  EXPECT_TRUE(TPicture::CreateGraphic("bmp"));
  EXPECT_FALSE(TPicture::CreateGraphic("xyz"));
  // The factory only has to return some TGraphic; the test checks that lookup finds the new
  // extension in upper case.
  TPicture::RegisterFileFormat("xyz", "Test", [] { return std::unique_ptr<TGraphic>(new TBitmap); });
  EXPECT_TRUE(TPicture::CreateGraphic("XYZ"));
  // Unregistering removes the format again, so "xyz" is unknown once more.
  TPicture::UnregisterFileFormat("xyz");
  EXPECT_FALSE(TPicture::CreateGraphic("xyz"));
}

TEST(JpegFuzzEntry, SurvivesMutationsOfThePillowFiles) {
  QM_REQUIRE_CORPUS();
  uint32_t seed = 99;
  // A linear congruential generator with a fixed seed, so every run flips the same bits.
  auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  for (const auto& e : fs::directory_iterator(fs::path(qmtest::CorpusDir()) / "pillow" / "jpeg")) {
    auto f = pngtest::ReadFile(e.path());
    if (f.size() > 200000) continue;  // keep the run short under the sanitizers
    for (int round = 0; round < 6; ++round) {
      auto m = f;
      // Round r flips r + 1 single bits, each at a random byte and bit position.
      for (int k = 0; k < 1 + round; ++k) m[next() % m.size()] ^= uint8_t(1u << (next() % 8));
      // Nothing is checked: the entry only has to return without crashing under the sanitizers.
      qmfuzz::JpegReader(m.data(), m.size());
    }
  }
}
