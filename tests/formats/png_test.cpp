// The PNG codec: PngSuite against its decoded values, our output against libpng, the chunk rules
// and hostile files.
#include "formats/png.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "tests/formats/png_test_support.h"
#include "tests/support/test_env.h"
#include "fuzz/fuzz_entries.h"

#if __has_include(<png.h>)
#include <png.h>
// Defined only when the libpng header is found at build time; LibPng below builds its run-time
// loader only then, and otherwise its Ok is always false, so the libpng comparison skips instead
// of failing.
#define QM_HAVE_PNG_H 1
#endif

namespace fs = std::filesystem;
using namespace pngtest;

namespace {
// The suite's root in the test corpus: "png" holds the files and "json" holds, for each file stem,
// the reference pixel values that ValidFilesDecodeToTheirReferencePixels compares against.
fs::path SuiteDir() { return fs::path(qmtest::CorpusDir()) / "pngsuite"; }

// Pulls every run of decimal digits out of the file as a number and skips every other character,
// so keys, brackets and commas vanish and a minus sign is dropped. For example
// {"p":[[255,0,0,255]]} yields 255, 0, 0, 255. Digits inside a key name would be counted too.
std::vector<int> ReadJsonNumbers(const fs::path& p) {
  std::ifstream f(p);
  std::string s((std::istreambuf_iterator<char>(f)), {});
  std::vector<int> v;
  const char* c = s.c_str();
  while (*c) {
    if (*c >= '0' && *c <= '9') {
      char* end;
      // strtol leaves end just past the digits it read, so the scan resumes at the next non-digit.
      v.push_back(int(std::strtol(c, &end, 10)));
      c = end;
    } else {
      ++c;
    }
  }
  return v;
}

// Any error from LoadFromStream propagates out of Load; the refusal tests depend on that exception
// reaching them.
void Load(TPNGImage& png, const std::vector<uint8_t>& bytes) {
  TBytesViewStream s(bytes.data(), bytes.size());
  png.LoadFromStream(s);
}

// Encodes with whatever settings png carries (filters, transparency, kept chunks) and returns the
// whole file.
std::vector<uint8_t> Save(TPNGImage& png) {
  TMemoryStream out;
  png.SaveToStream(out);
  return out.Bytes();
}

// The decoder shows samples through the display gamma of the file's gAMA chunk.
std::array<uint8_t, 256> GammaOf(const std::vector<uint8_t>& file) {
  // Starts as the identity, so a file with no gAMA chunk, or with a gamma of zero, maps each
  // sample to itself.
  std::array<uint8_t, 256> t;
  for (int i = 0; i < 256; ++i) t[size_t(i)] = uint8_t(i);
  // Walks the chunks after the 8-byte signature. Each chunk is a 4-byte length, a 4-byte type, the
  // data and a 4-byte CRC, hence the step of 12 + n. The walk stops once fewer than 12 bytes are
  // left.
  for (size_t i = 8; i + 12 <= file.size();) {
    // Chunk lengths are big-endian.
    uint32_t n = (uint32_t(file[i]) << 24) | (uint32_t(file[i + 1]) << 16) | (uint32_t(file[i + 2]) << 8) | file[i + 3];
    // Needs at least four data bytes before reading the gamma value. A later gAMA overwrites the
    // table built from an earlier one.
    if (std::memcmp(&file[i + 4], "gAMA", 4) == 0 && n >= 4) {
      const uint8_t* d = &file[i + 8];
      // gAMA stores gamma times 100000. The exponent is 1 / (g / 100000 * 2.2). With g = 100000
      // the exponent is 1 / 2.2, and sample 128 becomes pow(0.502, 0.4545) * 255, about 186. With
      // g = 45455 the table stays close to the identity.
      uint32_t g = (uint32_t(d[0]) << 24) | (uint32_t(d[1]) << 16) | (uint32_t(d[2]) << 8) | d[3];
      for (int k = 0; k < 256 && g; ++k)
        t[size_t(k)] = uint8_t(std::nearbyint(std::pow(k / 255.0, 1.0 / (g * 0.00001 * 2.2)) * 255.0));
    }
    i += 12 + size_t(n);
  }
  return t;
}

// Builds decompressed scanlines: each row is its filter-type byte, then rowBytes bytes of seed +
// 3x + 7y, wrapping mod 256. With seed 9, row 0 begins 9, 12, 15, which is the RGB(9, 12, 15) that
// SplitImageDataDecodesAsOne expects at pixel 0,0.
std::vector<uint8_t> RawRows(int rows, int rowBytes, uint8_t filter, uint8_t seed) {
  std::vector<uint8_t> raw;
  for (int y = 0; y < rows; ++y) {
    raw.push_back(filter);
    for (int x = 0; x < rowBytes; ++x) raw.push_back(uint8_t(seed + x * 3 + y * 7));
  }
  return raw;
}

// The zlib stream that goes into an IDAT chunk, or is split across several.
std::vector<uint8_t> Idat(const std::vector<uint8_t>& raw) { return ZCompressBuffer(raw.data(), raw.size()); }

// libpng's simplified reader, loaded at run time so the test builds and skips without it.
struct LibPng {
#ifdef QM_HAVE_PNG_H
  void* lib = nullptr;
  decltype(&png_image_begin_read_from_memory) begin = nullptr;
  decltype(&png_image_finish_read) finish = nullptr;
  decltype(&png_image_free) release = nullptr;
  LibPng() {
    // Loads libpng 1.6 by its soname at run time. If that fails, every pointer stays null and Ok
    // reports false.
    lib = dlopen("libpng16.so.16", RTLD_NOW);
    if (!lib) return;
    // Each dlsym lookup that fails leaves its pointer null.
    begin = reinterpret_cast<decltype(begin)>(dlsym(lib, "png_image_begin_read_from_memory"));
    finish = reinterpret_cast<decltype(finish)>(dlsym(lib, "png_image_finish_read"));
    release = reinterpret_cast<decltype(release)>(dlsym(lib, "png_image_free"));
  }
  bool Ok() const { return begin && finish && release; }
  // RGB bytes, rows top-down; false when libpng rejects the file.
  bool Decode(const std::vector<uint8_t>& f, int& w, int& h, std::vector<uint8_t>& rgb) {
    // Zero-initialised because the simplified API expects a cleared png_image with only version
    // set before begin_read.
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    // begin_read parses only the header, filling in width and height.
    if (!begin(&img, f.data(), f.size())) return false;
    // Asks for 8-bit RGB whatever the file's colour type, so libpng performs every conversion and
    // the comparison stays three bytes a pixel.
    img.format = PNG_FORMAT_RGB;
    w = int(img.width);
    h = int(img.height);
    // With a row stride of 0 the buffer is packed: width * 3 * height bytes.
    rgb.assign(PNG_IMAGE_SIZE(img), 0);
    // A null background, stride 0 (packed rows, top-down) and no colormap.
    bool ok = finish(&img, nullptr, rgb.data(), 0, nullptr) != 0;
    // Bit 1 of warning_or_error marks a warning and bit 2 an error. A warning counts as rejection
    // too, so output that libpng only tolerates still fails the test.
    bool warned = (img.warning_or_error & 3) != 0;
    // Frees libpng's internal state before the result is returned.
    release(&img);
    return ok && !warned;
  }
#else
  // Without the header, both members report failure, and the only caller skips when Ok is false.
  bool Ok() const { return false; }
  bool Decode(const std::vector<uint8_t>&, int&, int&, std::vector<uint8_t>&) { return false; }
#endif
};
}  // namespace

TEST(PngSuite, ValidFilesDecodeToTheirReferencePixels) {
  QM_REQUIRE_CORPUS();
  int checked = 0;
  for (const auto& entry : fs::directory_iterator(SuiteDir() / "png")) {
    const std::string name = entry.path().stem().string();
    // Stems starting with 'x' are the suite's corrupt files, which CorruptFilesFailCleanly expects
    // to throw; this test takes every other file.
    if (entry.path().extension() != ".png" || name[0] == 'x') continue;
    fs::path json = SuiteDir() / "json" / (name + ".json");
    // A file with no reference JSON is skipped rather than failed.
    if (!fs::exists(json)) continue;
    SCOPED_TRACE(name);
    auto file = ReadFile(entry.path());
    TPNGImage png;
    ASSERT_NO_THROW(Load(png, file));
    auto ref = ReadJsonNumbers(json);
    // The reference holds four numbers per pixel (RGBA). Only the first three are compared.
    ASSERT_EQ(ref.size(), size_t(png.Width()) * png.Height() * 4);
    // True when the first "16" in the stem is its last two characters, e.g. "basn2c16" (position 6
    // of 8). The reference then holds 16-bit values, and the shift by 8 compares their high byte.
    const bool wide = name.find("16") == name.size() - 2;  // 16-bit samples: the high byte shows
    auto gamma = GammaOf(file);
    int bad = 0;
    // Stops after three mismatching pixels per file so a bad decode does not flood the output.
    for (int y = 0; y < png.Height() && bad < 3; ++y)
      for (int x = 0; x < png.Width() && bad < 3; ++x) {
        const int* p = &ref[(size_t(y) * png.Width() + x) * 4];
        // Takes the reference sample to 8 bits, then through the file's gamma table, matching what
        // the decoder shows.
        auto s = [&](int k) { return gamma[size_t(wide ? p[k] >> 8 : p[k])]; };
        TColorRef want = RGBColor(s(0), s(1), s(2)), got = png.Pixel(x, y);
        if (want != got) {
          ++bad;
          ADD_FAILURE() << "pixel " << x << "," << y << " got " << std::hex << got << " want " << want;
        }
      }
    ++checked;
  }
  // Requires more than 150 checked files, so a wrong path or a missing JSON folder cannot pass by
  // checking nothing.
  EXPECT_GT(checked, 150);
}

TEST(PngSuite, CorruptFilesFailCleanly) {
  QM_REQUIRE_CORPUS();
  int checked = 0;
  for (const auto& entry : fs::directory_iterator(SuiteDir() / "png")) {
    const std::string name = entry.path().stem().string();
    if (entry.path().extension() != ".png" || name[0] != 'x') continue;
    SCOPED_TRACE(name);
    TPNGImage png;
    // Every corrupt file must throw EQuillmarError. Any other exception, or a successful load,
    // fails the test.
    EXPECT_THROW(Load(png, ReadFile(entry.path())), EQuillmarError);
    ++checked;
  }
  // Exactly 14 such files are expected, so one silently dropped from the corpus shows up.
  EXPECT_EQ(checked, 14);
}

TEST(PngSuite, OurOutputDecodesToTheSamePixelsWithLibpng) {
  QM_REQUIRE_CORPUS();
  LibPng libpng;
  if (!libpng.Ok()) GTEST_SKIP() << "libpng not available";
  for (const auto& entry : fs::directory_iterator(SuiteDir() / "png")) {
    const std::string name = entry.path().stem().string();
    if (entry.path().extension() != ".png" || name[0] == 'x') continue;
    SCOPED_TRACE(name);
    TPNGImage source;
    Load(source, ReadFile(entry.path()));
    // A plain bitmap: no gAMA travels along, so libpng shows the stored samples as they are.
    TBitmap plain;
    plain.Assign(source);
    plain.Transparent = false;  // libpng would blend the key colour away
    TPNGImage out;
    // Re-encodes the flattened bitmap with our encoder; libpng is then the independent reader of
    // that output.
    out.Assign(plain);
    auto bytes = Save(out);
    int w, h;
    std::vector<uint8_t> rgb;
    // libpng must accept the file without even a warning.
    ASSERT_TRUE(libpng.Decode(bytes, w, h, rgb));
    ASSERT_EQ(w, plain.Width());
    ASSERT_EQ(h, plain.Height());
    int bad = 0;
    for (int y = 0; y < h && bad < 3; ++y)
      for (int x = 0; x < w && bad < 3; ++x) {
        // Packed RGB, three bytes a pixel, rows top-down.
        const uint8_t* p = &rgb[(size_t(y) * w + x) * 3];
        if (RGBColor(p[0], p[1], p[2]) != plain.Pixel(x, y)) {
          ++bad;
          ADD_FAILURE() << "pixel " << x << "," << y;
        }
      }
  }
}

TEST(PngSuite, OurOutputPassesPngcheck) {
  QM_REQUIRE_CORPUS();
  // Checks for pngcheck through the shell and skips when it is absent.
  if (std::system("command -v pngcheck > /dev/null 2>&1") != 0) GTEST_SKIP() << "pngcheck not installed";
  fs::path dir = qmtest::MakeTempSubdir("pngcheck");
  // A fixed list of suite files, each loaded, re-saved by our encoder and handed to pngcheck.
  for (const char* name : {"basn0g01", "basn0g02", "basn2c16", "basn3p04", "basi6a08", "tbrn2c08", "cs3n2c16",
                           "bgbn4a08", "ch1n3p04", "cm0n0g04", "g03n2c08"}) {
    SCOPED_TRACE(name);
    TPNGImage png;
    Load(png, ReadFile(SuiteDir() / "png" / (std::string(name) + ".png")));
    auto bytes = Save(png);
    fs::path p = dir / (std::string(name) + ".png");
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // pngcheck exits with 0 only when the file passes. Its output is discarded, so only the status
    // counts.
    EXPECT_EQ(std::system(("pngcheck -q '" + p.string() + "' > /dev/null 2>&1").c_str()), 0);
  }
}

// Ihdr(4, 6, 8, 2) is 4 x 6 pixels, 8-bit RGB, so 12 bytes a row, which matches RawRows(6, 12,
// ...). The same zlib stream is cut at bytes 5 and 11 into three IDATs, so the decoder must join
// the chunk data before inflating.
TEST(Png, SplitImageDataDecodesAsOne) {
  auto raw = RawRows(6, 12, 0, 9);
  auto z = Idat(raw);
  std::vector<uint8_t> a(z.begin(), z.begin() + 5), b(z.begin() + 5, z.begin() + 11), c(z.begin() + 11, z.end());
  TPNGImage one, three;
  Load(one, File({Chunk("IHDR", Ihdr(4, 6, 8, 2)), Chunk("IDAT", z), Chunk("IEND", {})}));
  Load(three, File({Chunk("IHDR", Ihdr(4, 6, 8, 2)), Chunk("IDAT", a), Chunk("IDAT", b), Chunk("IDAT", c),
                    Chunk("IEND", {})}));
  ASSERT_EQ(three.Width(), 4);
  // Both decodes must give byte-identical rows.
  for (int y = 0; y < 6; ++y) EXPECT_EQ(std::memcmp(one.ScanLine(y), three.ScanLine(y), 12), 0);
  EXPECT_EQ(three.Pixel(0, 0), RGBColor(9, 12, 15));
}

// 0x1B is binary 00 01 10 11, i.e. pixels 0, 1, 2, 3. The 2-bit grey shows as pf4bit, with index =
// value * 5 into a 16-entry grey palette. Value 1 becomes index 5, grey 85; value 3 becomes index
// 15, grey 255.
TEST(Png, TwoBitGreyShowsThroughASixteenEntryPalette) {
  // One row of four pixels 0, 1, 2, 3.
  std::vector<uint8_t> raw = {0, 0x1B};
  TPNGImage png;
  Load(png, File({Chunk("IHDR", Ihdr(4, 1, 2, 0)), Chunk("IDAT", Idat(raw)), Chunk("IEND", {})}));
  EXPECT_EQ(png.PixelFormat(), TPixelFormat::pf4bit);
  ASSERT_EQ(png.Palette().size(), 16u);
  EXPECT_EQ(png.PixelIndex(3, 0), 15);
  EXPECT_EQ(png.PixelIndex(1, 0), 5);
  EXPECT_EQ(png.Pixel(1, 0), RGBColor(85, 85, 85));
  EXPECT_EQ(png.Pixel(3, 0), RGBColor(255, 255, 255));
}

// For colour type 2, tRNS holds three 16-bit samples: 0x00FF, 0x0000, 0x00FF, i.e. key RGB(255, 0,
// 255). Saving twice checks that a save does not add a second tRNS chunk.
TEST(Png, TransparentColourReadsAndWritesOneSixByteChunk) {
  auto file = File({Chunk("IHDR", Ihdr(2, 2, 8, 2)), Chunk("tRNS", {0, 255, 0, 0, 0, 255}),
                    Chunk("IDAT", Idat(RawRows(2, 6, 0, 1))), Chunk("IEND", {})});
  TPNGImage png;
  Load(png, file);
  EXPECT_TRUE(png.Transparent);
  EXPECT_EQ(png.TransparentColor, RGBColor(255, 0, 255));
  for (int round = 0; round < 2; ++round) {
    auto saved = Save(png);
    auto types = ChunkTypes(saved);
    EXPECT_EQ(std::count(types.begin(), types.end(), "tRNS"), 1);
    TPNGImage again;
    Load(again, saved);
    EXPECT_EQ(again.TransparentColor, RGBColor(255, 0, 255));
    // The byte just before the type name is the low byte of the big-endian length, which must be 6
    // for an RGB key.
    auto at = std::search(saved.begin(), saved.end(), "tRNS", "tRNS" + 4) - saved.begin();
    EXPECT_EQ(saved[size_t(at) - 1], 6);  // the chunk length's low byte
  }
  // Clearing Transparent must drop the chunk from the next save.
  png.Transparent = false;
  auto types = ChunkTypes(Save(png));
  EXPECT_EQ(std::count(types.begin(), types.end(), "tRNS"), 0);
}

// One 16-bit RGB pixel whose key equals its samples. The pixel shows the high bytes 0x12, 0x56,
// 0x9A, and the key is reduced the same way, so it still equals the pixel's colour.
TEST(Png, SixteenBitKeyComparesTheHighBytes) {
  // One pixel of samples 0x1234, 0x5678, 0x9ABC and the key of that pixel.
  std::vector<uint8_t> raw = {0, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
  TPNGImage png;
  Load(png, File({Chunk("IHDR", Ihdr(1, 1, 16, 2)), Chunk("tRNS", {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}),
                  Chunk("IDAT", Idat(raw)), Chunk("IEND", {})}));
  EXPECT_EQ(png.Pixel(0, 0), RGBColor(0x12, 0x56, 0x9A));
  EXPECT_EQ(png.TransparentColor, png.Pixel(0, 0));
}

// A 2 x 2 16-bit RGB picture (12 bytes a row, Sub-filtered rows) carrying five ancillary chunks.
// Of these, only tIME must survive a save, and its seven data bytes must come through unchanged.
TEST(Png, ChunkCopyingOnSave) {
  auto file = File({Chunk("IHDR", Ihdr(2, 2, 16, 2)), Chunk("sBIT", {12, 12, 12}), Chunk("tEXt", {'a', 0, 'b'}),
                    Chunk("tIME", {7, 230, 1, 2, 3, 4, 5}), Chunk("bKGD", {0, 1, 0, 2, 0, 3}),
                    Chunk("pHYs", {0, 0, 11, 19, 0, 0, 11, 19, 1}), Chunk("IDAT", Idat(RawRows(2, 12, 1, 3))),
                    Chunk("IEND", {})});
  TPNGImage png;
  Load(png, file);
  auto saved = Save(png);
  EXPECT_EQ(ChunkTypes(saved), (std::vector<std::string>{"IHDR", "tIME", "IDAT", "IEND"}));
  auto at = std::search(saved.begin(), saved.end(), "tIME", "tIME" + 4) - saved.begin();
  // at points at the type name, so its data start 4 bytes later and run for 7 bytes.
  EXPECT_EQ(std::vector<uint8_t>(saved.begin() + at + 4, saved.begin() + at + 11),
            (std::vector<uint8_t>{7, 230, 1, 2, 3, 4, 5}));
  // A palette bitmap gets its PLTE before the image data.
  TPNGImage pal;
  // A palette picture gets its PLTE written between IHDR and IDAT.
  pal.Assign(TBitmap(3, 3, TPixelFormat::pf8bit));
  pal.Palette() = {{1, 2, 3, 0}, {4, 5, 6, 0}};
  EXPECT_EQ(ChunkTypes(Save(pal)), (std::vector<std::string>{"IHDR", "PLTE", "IDAT", "IEND"}));
}

TEST(Png, InterlacedPassStartsAgainstZeros) {
  // 8x8 grey, Adam7; every row unfiltered except the first row of the second pass, which is
  // Up-filtered and so must be added to zeros, not to the first pass's row.
  const int w = 8, h = 8;
  auto value = [](int x, int y) { return uint8_t(10 + x * 8 + y); };
  // r0 and rs are a pass's first row and row step; c0 and cs are its first column and column step.
  // These are the seven Adam7 passes.
  struct P { int r0, rs, c0, cs; };
  const P passes[7] = {{0, 8, 0, 8}, {0, 8, 4, 8}, {4, 8, 0, 4}, {0, 4, 2, 4}, {2, 4, 0, 2}, {0, 2, 1, 2}, {1, 2, 0, 1}};
  std::vector<uint8_t> raw;
  for (int p = 0; p < 7; ++p)
    for (int y = passes[p].r0; y < h; y += passes[p].rs) {
      // Pass 1 covers only pixel (4, 0), so its single row carries filter 2 (Up) over the raw
      // value. The decoded value is right only if Up adds zeros here, not the row of pass 0.
      raw.push_back(p == 1 && y == passes[p].r0 ? 2 : 0);
      for (int x = passes[p].c0; x < w; x += passes[p].cs) raw.push_back(value(x, y));
    }
  TPNGImage png;
  // Ihdr(w, h, 8, 0, 1) is 8-bit grey with interlace method 1.
  Load(png, File({Chunk("IHDR", Ihdr(w, h, 8, 0, 1)), Chunk("IDAT", Idat(raw)), Chunk("IEND", {})}));
  EXPECT_TRUE(png.Interlaced);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) ASSERT_EQ(png.PixelIndex(x, y), value(x, y)) << x << "," << y;
}

// A gamma of 0 must be skipped: samples 10, 20, 30 come through as they are.
TEST(Png, ZeroGammaIsIgnored) {
  TPNGImage png;
  Load(png, File({Chunk("IHDR", Ihdr(2, 1, 8, 2)), Chunk("gAMA", {0, 0, 0, 0}),
                  Chunk("IDAT", Idat({0, 10, 20, 30, 40, 50, 60})), Chunk("IEND", {})}));
  EXPECT_EQ(png.Pixel(0, 0), RGBColor(10, 20, 30));
}

TEST(Png, GammaRoundTripKeepsEveryColour) {
  // Colours that no decoded sample takes must not turn black when an edited picture is saved.
  TPNGImage png;
  // gAMA 0x0000AFC8 is 45000, i.e. gamma 0.45 in the chunk's units of 1/100000.
  Load(png, File({Chunk("IHDR", Ihdr(1, 1, 8, 2)), Chunk("gAMA", {0, 0, 0xAF, 0xC8}),
                  Chunk("IDAT", Idat({0, 10, 20, 30})), Chunk("IEND", {})}));
  // Converted to 24-bit before SetPixel, so the new colour is stored directly and not looked up in
  // a palette.
  png.SetPixelFormat(TPixelFormat::pf24bit);
  png.SetPixel(0, 0, RGBColor(1, 128, 254));
  TPNGImage again;
  Load(again, Save(png));
  TColorRef c = again.Pixel(0, 0);
  // Red may drift by up to 20, because samples this low lose the most precision through the gamma
  // curve and back. Green and blue must stay within 3.
  EXPECT_NEAR(RedOf(c), 1, 20);
  EXPECT_NEAR(GreenOf(c), 128, 3);
  EXPECT_NEAR(BlueOf(c), 254, 3);
}

TEST(Png, FilterChoiceRoundTripsEveryFilterSet) {
  TBitmap bmp(37, 23, TPixelFormat::pf24bit);
  for (int y = 0; y < 23; ++y)
    for (int x = 0; x < 37; ++x) bmp.SetPixel(x, y, RGBColor(uint8_t(x * 7), uint8_t(y * 11), uint8_t((x ^ y) * 5)));
  // Tries no filters, each single filter and all five bits together. Every set must round-trip
  // pixel for pixel.
  for (TPNGFilters set : {TPNGFilters(0), FilterBit(pfSub), FilterBit(pfUp), FilterBit(pfAverage), FilterBit(pfPaeth),
                          TPNGFilters(0x1F)}) {
    TPNGImage png;
    png.Assign(bmp);
    png.SetFilters(set);
    // After SetFilters the None filter is always present in the set, even for an empty set.
    EXPECT_TRUE(png.Filters() & FilterBit(pfNone));
    TPNGImage back;
    Load(back, Save(png));
    for (int y = 0; y < 23; ++y)
      for (int x = 0; x < 37; ++x) ASSERT_EQ(back.Pixel(x, y), bmp.Pixel(x, y)) << int(set);
  }
}

TEST(Png, HostileFilesFailCleanly) {
  auto goodIdat = Chunk("IDAT", Idat(RawRows(2, 6, 0, 1)));
  // An IDAT whose length field says 0x7FFFFFFF but which has only three bytes left, so the reader
  // must notice that the data end early.
  auto hugeLength = File({Chunk("IHDR", Ihdr(2, 2, 8, 2))});
  hugeLength.insert(hugeLength.end(), {0x7F, 0xFF, 0xFF, 0xFF, 'I', 'D', 'A', 'T', 1, 2, 3});
  // 16 MiB of zeros, used both for the 65535 x 65535 case and for the bomb below.
  std::vector<uint8_t> zeros(1 << 24, 0);
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    const char* says;  // the reason given for the file, never a bare "aborted"
  } cases[] = {
      {"length past the end", hugeLength, "its data end before the picture does"},
      {"short IHDR", File({Chunk("IHDR", {0, 0, 0, 2, 0, 0, 0, 2, 8}), goodIdat, Chunk("IEND", {})}),
       "its header is damaged"},
      {"short tRNS", File({Chunk("IHDR", Ihdr(2, 2, 8, 2)), Chunk("tRNS", {0, 1}), goodIdat, Chunk("IEND", {})}),
       "its transparent colour is damaged"},
      {"short gAMA", File({Chunk("IHDR", Ihdr(2, 2, 8, 2)), Chunk("gAMA", {0, 1}), goodIdat, Chunk("IEND", {})}),
       "its gamma is damaged"},
      {"long PLTE", File({Chunk("IHDR", Ihdr(2, 2, 8, 3)), Chunk("PLTE", std::vector<uint8_t>(771, 1)),
                          Chunk("IDAT", Idat(RawRows(2, 2, 0, 0))), Chunk("IEND", {})}), "its palette is damaged"},
      {"PLTE not whole entries", File({Chunk("IHDR", Ihdr(2, 2, 8, 3)), Chunk("PLTE", {1, 2, 3, 4}),
                                       Chunk("IDAT", Idat(RawRows(2, 2, 0, 0))), Chunk("IEND", {})}), "its palette is damaged"},
      {"no PLTE", File({Chunk("IHDR", Ihdr(2, 2, 8, 3)), Chunk("IDAT", Idat(RawRows(2, 2, 0, 0))), Chunk("IEND", {})}),
       "its palette is missing"},
      {"palette at 16 bits", File({Chunk("IHDR", Ihdr(2, 2, 16, 3)), Chunk("PLTE", {1, 2, 3}), goodIdat}),
       "its colour type 3 does not come with 16 bits a sample"},
      {"RGB at 4 bits", File({Chunk("IHDR", Ihdr(2, 2, 4, 2)), goodIdat, Chunk("IEND", {})}),
       "its colour type 2 does not come with 4 bits a sample"},
      {"colour type 5", File({Chunk("IHDR", Ihdr(2, 2, 8, 5)), goodIdat, Chunk("IEND", {})}),
       "its colour type 5 is none that PNG has"},
      {"interlace 2", File({Chunk("IHDR", Ihdr(2, 2, 8, 2, 2)), goodIdat, Chunk("IEND", {})}),
       "its interlace method 2 is none that PNG has"},
      {"65535 x 65535", File({Chunk("IHDR", Ihdr(65535, 65535, 8, 6)), Chunk("IDAT", ZCompressBuffer(zeros.data(), zeros.size())),
                              Chunk("IEND", {})}), "more than this program takes"},
      {"zero width", File({Chunk("IHDR", Ihdr(0, 2, 8, 2)), goodIdat, Chunk("IEND", {})}), "it declares no pixels"},
      {"truncated image data", File({Chunk("IHDR", Ihdr(2, 9, 8, 2)), goodIdat, Chunk("IEND", {})}),
       "its data end before the picture does"},
      {"bad filter type", File({Chunk("IHDR", Ihdr(2, 2, 8, 2)), Chunk("IDAT", Idat(RawRows(2, 6, 7, 0))), Chunk("IEND", {})}),
       "names a filter PNG does not have"},
      {"damaged zlib", File({Chunk("IHDR", Ihdr(2, 2, 8, 2)), Chunk("IDAT", {0x78, 0x9C, 0xFF, 0xFF, 0xFF}), Chunk("IEND", {})}),
       "its image data are damaged"},
      {"no IDAT", File({Chunk("IHDR", Ihdr(2, 2, 8, 2)), Chunk("IEND", {})}),
       "its header or its image data are missing"},
      {"IHDR not first", File({Chunk("tIME", {1, 2, 3, 4, 5, 6, 7}), Chunk("IHDR", Ihdr(2, 2, 8, 2)), goodIdat}),
       "its header or its image data are missing"},
  };
  // Every case must throw ERefusedData whose message contains its reason. Loading successfully
  // adds a failure; another exception type escapes and fails the test.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TPNGImage png;
    try {
      Load(png, c.file);
      ADD_FAILURE() << "loaded";
    } catch (const ERefusedData& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
  }
  // A bomb that the picture's size does not need is never inflated past what it needs.
  TPNGImage small;
  // The bomb inflates to 16 MiB, but a 4 x 4 grey picture needs only 4 * (1 + 4) = 20 bytes. The
  // load must succeed, stopping inflation once those bytes are in.
  auto bomb = ZCompressBuffer(zeros.data(), zeros.size());
  Load(small, File({Chunk("IHDR", Ihdr(4, 4, 8, 0)), Chunk("IDAT", bomb), Chunk("IEND", {})}));
  EXPECT_EQ(small.Width(), 4);
}

// Small files that declare the largest pictures the caps allow: each loads or fails at once, and
// never takes more memory than its data can fill. Time is only checked loosely, since a loaded
// machine stretches it; memory is the real check.
TEST(Png, SmallFilesDeclaringTheLargestPicturesCostLittle) {
  const std::vector<uint8_t> row(16385, 0);  // one grey row of 16384 pixels and its filter byte
  std::vector<uint8_t> rows;
  // Four filtered rows, 65540 bytes before compression.
  for (int k = 0; k < 4; ++k) rows.insert(rows.end(), row.begin(), row.end());
  const auto fourRows = Idat(rows);
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
  } cases[] = {
      {"16384 x 16384 grey, 4 rows of data",
       File({Chunk("IHDR", Ihdr(16384, 16384, 8, 0)), Chunk("IDAT", fourRows), Chunk("IEND", {})})},
      {"16384 x 16384 grey with alpha", File({Chunk("IHDR", Ihdr(16384, 16384, 8, 4)), Chunk("IDAT", fourRows)})},
      {"16384 x 16384 interlaced", File({Chunk("IHDR", Ihdr(16384, 16384, 8, 0, 1)), Chunk("IDAT", fourRows)})},
      {"16384 x 16384 at 16 bits RGBA, past the inflate cap",
       File({Chunk("IHDR", Ihdr(16384, 16384, 16, 6)), Chunk("IDAT", fourRows)})},
      {"2^28 x 1", File({Chunk("IHDR", Ihdr(1u << 28, 1, 8, 0)), Chunk("IDAT", fourRows)})},
      {"16384 x 16384 RGB, past the byte cap", File({Chunk("IHDR", Ihdr(16384, 16384, 8, 2)), Chunk("IDAT", fourRows)})},
  };
  for (const auto& c : cases) {
    // Every file stays under 1 KiB, so any large allocation would come from the declared size, not
    // from the data.
    ASSERT_LT(c.file.size(), 1024u) << c.what;
    TPNGImage png;
    // Measure runs the load and reports its peak memory and time. Every case must throw.
    const TCost cost = Measure([&] { EXPECT_THROW(Load(png, c.file), EQuillmarError) << c.what; });
    // A width of 0 shows the failed load left the picture empty.
    EXPECT_EQ(png.Width(), 0) << c.what;
    // A negative PeakBytes means memory could not be measured; only then is the 64 MiB check
    // skipped.
    if (cost.PeakBytes >= 0) {
      EXPECT_LT(cost.PeakBytes, int64_t(64) << 20) << c.what;
    }
    EXPECT_LT(cost.Milliseconds, 2000) << c.what;
  }
  // The same rows in a picture of their own size still load.
  TPNGImage fits;
  // 16384 x 4 grey needs exactly the four rows supplied, so the same data load once the declared
  // size matches them.
  Load(fits, File({Chunk("IHDR", Ihdr(16384, 4, 8, 0)), Chunk("IDAT", fourRows), Chunk("IEND", {})}));
  EXPECT_EQ(fits.Height(), 4);
}

// The caps themselves: pixels and bytes, checked before anything is allocated.
TEST(Bitmap, SizeCapsCountPixelsAndBytes) {
  // 16384 * 16384 is 2^28 pixels. At one byte a pixel that is 256 MiB, which is allowed; at three
  // bytes it is refused, so a byte cap lies between. A width of 16385 is refused even at 1 bit, so
  // pixels are capped separately.
  EXPECT_TRUE(TBitmap::SizeAllowed(16384, 16384, TPixelFormat::pf8bit));
  EXPECT_FALSE(TBitmap::SizeAllowed(16384, 16384, TPixelFormat::pf24bit));
  EXPECT_FALSE(TBitmap::SizeAllowed(16385, 16384, TPixelFormat::pf1bit));
  EXPECT_FALSE(TBitmap::SizeAllowed(-1, 1, TPixelFormat::pf1bit));
  // A refused size leaves the bitmap as it was, palette included.
  TBitmap bmp(2, 2, TPixelFormat::pf8bit);
  bmp.Palette() = {{10, 20, 30, 0}};
  TBitmap wide(0, 0, TPixelFormat::pf32bit);
  // 16384 * 10000 is 163,840,000 pixels, within the pixel cap shown above, but at four bytes each
  // it is 655,360,000 bytes, past the byte cap.
  EXPECT_THROW(wide.SetSize(16384, 10000), EOutOfMemory) << "within the pixel cap, past the byte cap";
  EXPECT_THROW(bmp.SetSize(20000, 20000), EOutOfMemory);
  // A refused SetSize must leave the old size in place.
  ASSERT_EQ(bmp.Width(), 2);
  bmp.SetPixelFormat(TPixelFormat::pf24bit);
  // The pixel at 1,1 must still map through the kept one-entry palette, so it must come out as
  // RGB(10, 20, 30) after the conversion to 24-bit.
  EXPECT_EQ(bmp.Pixel(1, 1), RGBColor(10, 20, 30));
}

// Rewrites every chunk's CRC so that a mutation reaches the chunk's decoder.
static void FixCrcs(std::vector<uint8_t>& f) {
  // Starts after the 8-byte signature.
  size_t i = 8;
  while (i + 12 <= f.size()) {
    uint32_t n = (uint32_t(f[i]) << 24) | (uint32_t(f[i + 1]) << 16) | (uint32_t(f[i + 2]) << 8) | f[i + 3];
    // Stops at the first length that runs past the end, so no write goes outside the buffer.
    if (n > f.size() - i - 12) return;
    // PNG's CRC covers the type and the data, starting from 0xFFFFFFFF with a final inversion.
    uint32_t crc = UpdateCrc32(0xFFFFFFFFu, &f[i + 4], size_t(n) + 4) ^ 0xFFFFFFFFu;
    // Written big-endian straight after the chunk data.
    for (int k = 0; k < 4; ++k) f[i + 8 + n + k] = uint8_t(crc >> (24 - 8 * k));
    i += 12 + size_t(n);
  }
}

TEST(PngFuzzEntry, SurvivesTheBadFilesAndMutationsOfTheSuite) {
  QM_REQUIRE_CORPUS();
  const fs::path corpus = qmtest::CorpusDir();
  // Each file is fed raw, with nothing checked; the test passes as long as the reader neither
  // crashes nor lets an exception escape.
  for (const auto& e : fs::directory_iterator(corpus / "pillow" / "png")) {
    auto f = ReadFile(e.path());
    qmfuzz::PngReader(f.data(), f.size());
  }
  uint32_t seed = 12345;
  // A fixed-seed linear congruential generator (mod 2^32 through unsigned wraparound), so every
  // run makes the same mutations.
  auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  for (const auto& e : fs::directory_iterator(SuiteDir() / "png")) {
    if (e.path().extension() != ".png") continue;
    auto f = ReadFile(e.path());
    qmfuzz::PngReader(f.data(), f.size());
    // Truncated copies. For a file shorter than 13 bytes, size - 13 wraps around, and std::min
    // brings that cut back to the full size.
    for (size_t cut : {f.size() / 3, f.size() / 2, f.size() - 13, f.size() - 1})
      qmfuzz::PngReader(f.data(), std::min(cut, f.size()));
    for (int round = 0; round < 12; ++round) {
      auto m = f;
      // Flips 1 to 4 random bits per round, never inside the 8-byte signature, so the reader gets
      // past the signature check.
      for (int k = 0; k < 1 + round % 4; ++k) m[8 + next() % (m.size() - 8)] ^= uint8_t(1u << (next() % 8));
      FixCrcs(m);
      qmfuzz::PngReader(m.data(), m.size());
    }
  }
}
