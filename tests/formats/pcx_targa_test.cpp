// The PCX and Targa readers: hand-made files for the header rules and run lengths, the corpus
// against netpbm's converters and Pillow's reference pictures, and mutations of the corpus.
#include "formats/pcx.h"

#include <filesystem>
#include <functional>
#include <set>

#include <gtest/gtest.h>

#include "formats/png.h"
#include "formats/targa.h"
#include "tests/formats/png_test_support.h"
#include "tests/formats/pnm_oracle.h"
#include "tests/support/test_env.h"
#include "fuzz/fuzz_entries.h"

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {
void U16At(Bytes& b, size_t at, int v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}

// A PCX header (entry i of the 16-colour palette is (i*16, 255-i*16, i)) and its image data.
Bytes Pcx(int version, int bits, int planes, int width, int height, int lineBytes, const Bytes& data) {
  Bytes b(128);
  b[0] = 10;
  b[1] = uint8_t(version);
  b[2] = 1;
  b[3] = uint8_t(bits);
  U16At(b, 8, width - 1);
  U16At(b, 10, height - 1);
  for (int i = 0; i < 16; ++i) {
    b[size_t(16 + 3 * i)] = uint8_t(i * 16);
    b[size_t(17 + 3 * i)] = uint8_t(255 - i * 16);
    b[size_t(18 + 3 * i)] = uint8_t(i);
  }
  b[65] = uint8_t(planes);
  U16At(b, 66, lineBytes);
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

// A Targa header, optionally followed by a colour map and the pixels.
Bytes Tga(int type, int depth, int width, int height, int descriptor, int mapFirst = 0, int mapLength = 0,
          int entryBits = 0, const Bytes& rest = {}) {
  Bytes b(18);
  b[1] = mapLength ? 1 : 0;
  b[2] = uint8_t(type);
  U16At(b, 3, mapFirst);
  U16At(b, 5, mapLength);
  b[7] = uint8_t(entryBits);
  U16At(b, 12, width);
  U16At(b, 14, height);
  b[16] = uint8_t(depth);
  b[17] = uint8_t(descriptor);
  b.insert(b.end(), rest.begin(), rest.end());
  return b;
}

template <class T>
void Load(T& image, const Bytes& bytes) {
  TBytesViewStream s(bytes.data(), bytes.size());
  image.LoadFromStream(s);
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes b;
  for (const auto& p : parts) b.insert(b.end(), p.begin(), p.end());
  return b;
}

struct Expected {
  int x, y;
  TColorRef color;
};

struct ReadCase {
  const char* what;
  Bytes file;
  bool loads;
  TPixelFormat format;
  std::vector<Expected> pixels;
};

// A case that must not load is refused as a bad file; one that loads has its format and pixels.
template <class TImage, size_t N>
void CheckReadCases(const ReadCase (&cases)[N]) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TImage image;
    if (!c.loads) {
      EXPECT_THROW(Load(image, c.file), EAbort);
      continue;
    }
    ASSERT_NO_THROW(Load(image, c.file));
    EXPECT_EQ(image.PixelFormat(), c.format);
    for (const auto& e : c.pixels) EXPECT_EQ(image.Pixel(e.x, e.y), e.color) << e.x << "," << e.y;
  }
}
}  // namespace

TEST(PcxRead, HeaderRulesPlanesAndRuns) {
  Bytes palette256(769, 0);
  palette256[0] = 12;
  for (int i = 0; i < 256; ++i) palette256[size_t(1 + 3 * i)] = uint8_t(255 - i), palette256[size_t(3 + 3 * i)] = uint8_t(i);
  const ReadCase cases[] = {
      {"version 3", Pcx(3, 8, 1, 2, 1, 2, {1, 2}), false, {}, {}},
      {"version 4", Pcx(4, 8, 1, 2, 1, 2, {1, 2}), false, {}, {}},
      {"not a PCX", [] { Bytes b = Pcx(5, 8, 1, 2, 1, 2, {1, 2}); b[0] = 11; return b; }(), false, {}, {}},
      {"two planes of 8 bits", Pcx(5, 8, 2, 2, 1, 2, {1, 2, 3, 4}), false, {}, {}},
      {"rows shorter than their pixels", Pcx(5, 8, 1, 10, 1, 9, Bytes(9, 1)), false, {}, {}},
      {"Xmax before Xmin", [] { Bytes b = Pcx(5, 8, 1, 2, 1, 2, {1, 2}); U16At(b, 4, 5); return b; }(), false, {}, {}},
      {"past the pixel cap", Pcx(5, 1, 1, 65536, 65536, 8192, {}), false, {}, {}},
      {"header cut short", [] { Bytes b = Pcx(5, 8, 1, 2, 1, 2, {}); b.resize(100); return b; }(), false, {}, {}},
      {"256 colours from the end of the file", Cat({Pcx(5, 8, 1, 3, 1, 4, {7, 0xC2, 200, 9}), palette256}), true,
       TPixelFormat::pf8bit, {{0, 0, RGBColor(248, 0, 7)}, {1, 0, RGBColor(55, 0, 200)}, {2, 0, RGBColor(55, 0, 200)}}},
      {"three planes: red, green, blue", Pcx(5, 8, 3, 2, 1, 2, {10, 11, 20, 21, 30, 31}), true, TPixelFormat::pf24bit,
       {{0, 0, RGBColor(10, 20, 30)}, {1, 0, RGBColor(11, 21, 31)}}},
      // Pixel 0 has bit 0 from plane 0 and bit 3 from plane 3: index 9.
      {"16 colours in four planes", Pcx(5, 1, 4, 2, 1, 1, {0x80, 0x40, 0x40, 0x80}), true, TPixelFormat::pf4bit,
       {{0, 0, RGBColor(144, 111, 9)}, {1, 0, RGBColor(96, 159, 6)}}},
      {"16 colours packed", Pcx(5, 4, 1, 3, 1, 2, {0x1F, 0x20}), true, TPixelFormat::pf4bit,
       {{0, 0, RGBColor(16, 239, 1)}, {1, 0, RGBColor(240, 15, 15)}, {2, 0, RGBColor(32, 223, 2)}}},
      {"4 colours packed", Pcx(5, 2, 1, 4, 1, 1, {0x1B}), true, TPixelFormat::pf4bit,
       {{0, 0, RGBColor(0, 255, 0)}, {3, 0, RGBColor(48, 207, 3)}}},
      // A run of 5 (of 194, shown grey: the file has no room for a palette) into a 2 x 2
      // picture goes on across the rows and stops at the end.
      {"run past the end", Pcx(5, 8, 1, 2, 2, 2, {0xC5, 0xC2, 200}), true, TPixelFormat::pf8bit,
       {{0, 0, RGBColor(194, 194, 194)}, {1, 1, RGBColor(194, 194, 194)}}},
      {"data ending early", Pcx(5, 8, 3, 2, 2, 2, {0xC3, 90}), true, TPixelFormat::pf24bit,
       {{0, 0, RGBColor(90, 90, 0)}, {1, 0, RGBColor(90, 0, 0)}, {1, 1, RGBColor(0, 0, 0)}}},
      // Rows of 4 x 65535 bytes for one pixel each: the data end at once, and so does the work.
      {"rows far wider than their pixels", Pcx(5, 8, 4, 1, 65535, 65535, {0xC1, 5}), true, TPixelFormat::pf24bit,
       {{0, 0, RGBColor(5, 0, 0)}, {0, 65534, RGBColor(0, 0, 0)}}},
  };
  CheckReadCases<TPCXImage>(cases);
}

TEST(TargaRead, HeaderRulesMapsAndRows) {
  Bytes map300;  // entries 250..549 of 24 bits: entry k is (k, 2k, 3k) as blue, green, red bytes
  for (int k = 250; k < 550; ++k) map300.insert(map300.end(), {uint8_t(3 * k), uint8_t(2 * k), uint8_t(k)});
  const ReadCase cases[] = {
      {"image type 5", Tga(5, 8, 1, 1, 0, 0, 0, 0, {0}), false, {}, {}},
      {"depth 4", Tga(1, 4, 2, 1, 0, 0, 0, 0, {0}), false, {}, {}},
      {"depth 15", Tga(2, 15, 1, 1, 0, 0, 0, 0, {0, 0}), false, {}, {}},
      {"header cut short", Bytes(10, 0), false, {}, {}},
      {"past the pixel cap", Tga(2, 24, 65535, 65535, 0), false, {}, {}},
      {"grey without a map", Tga(3, 8, 2, 1, 32, 0, 0, 0, {0, 255}), true, TPixelFormat::pf8bit,
       {{0, 0, RGBColor(0, 0, 0)}, {1, 0, RGBColor(255, 255, 255)}}},
      // Red is bits 10-14 of a 16-bit entry.
      {"16-bit colour map", Tga(1, 8, 2, 1, 32, 0, 2, 16, {0x00, 0x7C, 0x1F, 0x00, 0, 1}), true, TPixelFormat::pf8bit,
       {{0, 0, RGBColor(255, 0, 0)}, {1, 0, RGBColor(0, 0, 255)}}},
      // Entries past index 255 are not kept, and the pixels still follow the whole map.
      {"map running past 256 entries", Tga(1, 8, 2, 1, 32, 250, 300, 24, Cat({map300, {250, 255}})), true,
       TPixelFormat::pf8bit, {{0, 0, RGBColor(250, uint8_t(500), uint8_t(750))}, {1, 0, RGBColor(255, uint8_t(510), uint8_t(765))}}},
      {"bottom-up rows shown upright", Tga(2, 24, 1, 2, 0, 0, 0, 0, {1, 2, 3, 4, 5, 6}), true, TPixelFormat::pf24bit,
       {{0, 1, RGBColor(3, 2, 1)}, {0, 0, RGBColor(6, 5, 4)}}},
      {"right to left", Tga(2, 32, 2, 1, 48, 0, 0, 0, {1, 2, 3, 0, 4, 5, 6, 0}), true, TPixelFormat::pf24bit,
       {{1, 0, RGBColor(3, 2, 1)}, {0, 0, RGBColor(6, 5, 4)}}},
      {"16-bit pixels", Tga(2, 16, 1, 1, 32, 0, 0, 0, {0xE0, 0x03}), true, TPixelFormat::pf24bit,
       {{0, 0, RGBColor(0, 255, 0)}}},
      {"grey and alpha", Tga(3, 16, 1, 1, 32, 0, 0, 0, {77, 0}), true, TPixelFormat::pf24bit,
       {{0, 0, RGBColor(77, 77, 77)}}},
      {"1 bit", Tga(3, 1, 9, 1, 32, 0, 0, 0, {0x80, 0x80}), true, TPixelFormat::pf1bit,
       {{0, 0, RGBColor(255, 255, 255)}, {1, 0, RGBColor(0, 0, 0)}, {8, 0, RGBColor(255, 255, 255)}}},
      // A repeat packet of 3 in 2-pixel rows goes on into the next row; then a raw packet.
      {"run across rows", Tga(11, 8, 2, 2, 32, 0, 0, 0, {0x82, 40, 0x00, 90}), true, TPixelFormat::pf8bit,
       {{0, 0, RGBColor(40, 40, 40)}, {1, 0, RGBColor(40, 40, 40)}, {0, 1, RGBColor(40, 40, 40)},
        {1, 1, RGBColor(90, 90, 90)}}},
      {"stream ending early", Tga(10, 24, 2, 2, 32, 0, 0, 0, {0x81, 1, 2, 3}), true, TPixelFormat::pf24bit,
       {{1, 0, RGBColor(3, 2, 1)}, {0, 1, RGBColor(0, 0, 0)}}},
  };
  CheckReadCases<TTargaImage>(cases);
}

namespace {
std::vector<fs::path> CorpusFiles(std::initializer_list<const char*> dirs, const char* ext) {
  std::vector<fs::path> files;
  const fs::path corpus = qmtest::CorpusDir();
  for (const char* d : dirs)
    if (fs::is_directory(corpus / d))
      for (const auto& e : fs::directory_iterator(corpus / d))
        if (e.path().extension() == ext) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<fs::path> PcxFiles() {
  return CorpusFiles({"generated-images/pcx", "zigimg/pcx", "pillow/pcx", "tika/images"}, ".pcx");
}
std::vector<fs::path> TgaFiles() {
  return CorpusFiles({"generated-images/tga", "zigimg/tga", "pillow/tga", "pillow/tga/common"}, ".tga");
}

// Files the converter reads and we read too, compared pixel for pixel. Refused lists the files
// we refuse by rule; Skipped those the converter shows differently by its own limits.
template <class T>
void CompareWithConverter(const std::vector<fs::path>& files, const std::string& tool, const std::set<std::string>& refused,
                          const std::set<std::string>& skipped) {
  int compared = 0;
  for (const auto& path : files) {
    const std::string name = path.filename().string();
    SCOPED_TRACE(name);
    const Bytes file = pngtest::ReadFile(path);
    T image;
    bool loaded = true;
    try {
      Load(image, file);
    } catch (const EAbort&) {
      loaded = false;
    }
    EXPECT_EQ(loaded, !refused.count(name));
    if (!loaded || skipped.count(name)) continue;
    auto theirs = pnmoracle::Convert(tool, file);
    if (!theirs) continue;
    EXPECT_EQ(pnmoracle::CountDifferences(image, *theirs), 0);
    ++compared;
  }
  EXPECT_GT(compared, int(files.size()) / 2);
}
}  // namespace

TEST(PcxFiles, CorpusMatchesNetpbm) {
  QM_REQUIRE_CORPUS();
  if (!pnmoracle::HaveTool("pcxtoppm")) GTEST_SKIP() << "pcxtoppm (netpbm) not installed";
  // Two planes are refused by the plane rule; the others are damaged.
  CompareWithConverter<TPCXImage>(PcxFiles(), "pcxtoppm",
                                  {"netpbm-pal4-planes.pcx", "01r_00.pcx", "ossfuzz-4836216264589312.pcx"}, {});
}

TEST(TargaFiles, CorpusMatchesNetpbmAndPillowReferences) {
  QM_REQUIRE_CORPUS();
  if (pnmoracle::HaveTool("tgatoppm")) {
    // netpbm reads grey-and-alpha pixels as 15-bit colour and ignores right-to-left rows; those
    // files are checked against the references below.
    CompareWithConverter<TTargaImage>(TgaFiles(), "tgatoppm", {},
                                      {"la.tga", "200x32_la_bl_raw.tga", "200x32_la_bl_rle.tga", "200x32_la_tl_raw.tga",
                                       "200x32_la_tl_rle.tga", "rgb32rle_bottom_right.tga", "rgb32rle_top_right.tga"});
  }
  const fs::path dir = fs::path(qmtest::CorpusDir()) / "pillow" / "tga";
  auto load = [](const fs::path& p) {
    auto t = std::make_unique<TTargaImage>();
    Load(*t, pngtest::ReadFile(p));
    return t;
  };
  // Every origin and coding of Pillow's pictures gives its reference picture.
  for (const auto& path : CorpusFiles({"pillow/tga/common"}, ".tga")) {
    SCOPED_TRACE(path.filename().string());
    std::string stem = path.stem().string();  // e.g. 200x32_la_bl_raw
    stem = stem.substr(0, stem.rfind('_'));
    stem = stem.substr(0, stem.rfind('_'));
    TPNGImage ref;
    Load(ref, pngtest::ReadFile(dir / "common" / (stem + ".png")));
    auto tga = load(path);
    ASSERT_EQ(tga->Width(), ref.Width());
    ASSERT_EQ(tga->Height(), ref.Height());
    int bad = 0;
    for (int y = 0; y < ref.Height(); ++y)
      for (int x = 0; x < ref.Width(); ++x) {
        const bool clear = !ref.Alpha.empty() && ref.Alpha[size_t(y) * size_t(ref.Width()) + size_t(x)] == 0;
        if (!clear && tga->Pixel(x, y) != ref.Pixel(x, y) && ++bad <= 3)
          ADD_FAILURE() << x << "," << y << std::hex << ": " << tga->Pixel(x, y) << " vs " << ref.Pixel(x, y);
      }
  }
  // The same stored pixels under other origins: mirrored, and turned half round.
  auto upright = load(dir / "rgb32rle.tga");
  const int w = upright->Width(), h = upright->Height();
  const std::tuple<const char*, bool, bool> origins[] = {{"rgb32rle_bottom_right.tga", true, false},
                                                         {"rgb32rle_top_right.tga", true, true}};
  for (auto [name, mirrored, flipped] : origins) {
    SCOPED_TRACE(name);
    auto other = load(dir / name);
    ASSERT_EQ(other->Width(), w);
    int bad = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) bad += other->Pixel(mirrored ? w - 1 - x : x, flipped ? h - 1 - y : y) != upright->Pixel(x, y);
    EXPECT_EQ(bad, 0);
  }
}

// Headers whose pixel count is under the cap but whose 24-bit rows are not: a bad file, refused
// as one, not an out-of-memory failure the caller does not expect from a reader.
TEST(PcxTargaReaders, RefuseHeadersPastTheByteCap) {
  Bytes tga(18 + 16, 0);
  tga[2] = 2;  // true colour
  tga[12] = 0x01, tga[13] = 0x10;  // 4097 wide
  tga[14] = 0x01, tga[15] = 0xC5;  // 50433 high
  tga[16] = 32;
  Bytes pcx(128 + 16, 0);
  pcx[0] = 10, pcx[1] = 5, pcx[2] = 1, pcx[3] = 8;
  pcx[8] = 0x1F, pcx[9] = 0x4E;    // 19999: 20000 wide
  pcx[10] = 0x0F, pcx[11] = 0x27;  // 9999: 10000 high
  pcx[65] = 3;
  pcx[66] = 0x20, pcx[67] = 0x4E;  // 20000 bytes a plane row
  struct Case {
    const char* name;
    const Bytes& bytes;
    std::function<void(TStream&)> read;
  } cases[] = {
      {"targa", tga, [](TStream& in) { TTargaImage().LoadFromStream(in); }},
      {"pcx", pcx, [](TStream& in) { TPCXImage().LoadFromStream(in); }},
  };
  for (const auto& c : cases) {
    TBytesViewStream in(c.bytes.data(), c.bytes.size());
    EXPECT_THROW(c.read(in), EAbort) << c.name;
  }
}

TEST(PcxTargaFuzzEntries, SurviveMutationsOfTheCorpus) {
  QM_REQUIRE_CORPUS();
  uint32_t seed = 99;
  auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  auto mutate = [&](const std::vector<fs::path>& files, int (*reader)(const uint8_t*, size_t)) {
    for (const auto& path : files) {
      Bytes f = pngtest::ReadFile(path);
      if (f.size() < 20 || f.size() > 300000) continue;
      reader(f.data(), f.size());
      for (size_t cut : {size_t(18), size_t(130), f.size() / 2}) reader(f.data(), std::min(cut, f.size()));
      for (int round = 0; round < 6; ++round) {
        Bytes m = f;
        // Most rounds change the header, where the sizes and counts are.
        const size_t span = round % 2 ? m.size() : std::min<size_t>(m.size(), 128);
        for (int k = 0; k < 1 + round % 3; ++k) m[next() % span] ^= uint8_t(1u << (next() % 8));
        reader(m.data(), m.size());
      }
    }
  };
  mutate(PcxFiles(), qmfuzz::PcxReader);
  mutate(TgaFiles(), qmfuzz::TargaReader);
}
