// The GIF codec: hand-made files for the header, extension and frame rules, damaged LZW data,
// our output against netpbm's decoder, and the GIF suites of the corpus.
#include "formats/gif.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>

#include <gtest/gtest.h>

#include "formats/picture.h"
#include "tests/formats/png_test_support.h"
#include "tests/formats/pnm_oracle.h"
#include "tests/support/test_env.h"
#include "fuzz/fuzz_entries.h"

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {
void Add(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }
void U16(Bytes& b, int v) { b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)}); }

// A header with a global table of 2^bits entries (entry i = (i*40, i*20, 255-i)), or none for 0.
Bytes Header(const char* version, int w, int h, int bits = 2, int background = 0) {
  Bytes b = {'G', 'I', 'F'};
  b.insert(b.end(), version, version + 3);
  U16(b, w);
  U16(b, h);
  b.push_back(bits ? uint8_t(0x80 | ((bits - 1) << 4) | (bits - 1)) : 0);
  b.insert(b.end(), {uint8_t(background), 0});
  for (int i = 0; bits && i < (1 << bits); ++i) b.insert(b.end(), {uint8_t(i * 40), uint8_t(i * 20), uint8_t(255 - i)});
  return b;
}

TColorRef GlobalEntry(int i) { return RGBColor(uint8_t(i * 40), uint8_t(i * 20), uint8_t(255 - i)); }

Bytes Image(int w, int h, const Bytes& pixels, int depth = 2, uint8_t packed = 0, int left = 0, int top = 0) {
  Bytes b = {','};
  U16(b, left);
  U16(b, top);
  U16(b, w);
  U16(b, h);
  b.push_back(packed);
  Add(b, GifEncodePixels(pixels.data(), int(pixels.size()) / std::max(h, 1), h, depth == 1 ? 1 : depth <= 4 ? 4 : 8));
  return b;
}

Bytes Extension(uint8_t label, const std::vector<Bytes>& blocks) {
  Bytes b = {'!', label};
  for (const auto& s : blocks) {
    b.push_back(uint8_t(s.size()));
    Add(b, s);
  }
  b.push_back(0);
  return b;
}

Bytes Loop(const char* id, int count) {
  return Extension(0xFF, {Bytes(id, id + 11), {1, uint8_t(count), uint8_t(count >> 8)}});
}
Bytes Control(uint8_t packed, int delay, uint8_t index) {
  return Extension(0xF9, {{packed, uint8_t(delay), uint8_t(delay >> 8), index}});
}
Bytes Comment(const std::string& s) { return Extension(0xFE, {Bytes(s.begin(), s.end())}); }

Bytes Gif(std::initializer_list<Bytes> parts) {
  Bytes b;
  for (const auto& p : parts) Add(b, p);
  return b;
}

void Load(TGIFImage& gif, const Bytes& bytes) {
  TBytesViewStream s(bytes.data(), bytes.size());
  gif.LoadFromStream(s);
}

Bytes Save(TGIFImage& gif) {
  TMemoryStream out;
  gif.SaveToStream(out);
  return out.Bytes();
}

const Bytes FourPixels = {0, 1, 2, 3};
}  // namespace

TEST(GifRead, HeaderVersionsAndLoopBlocks) {
  struct Case {
    const char* what;
    Bytes file;
    bool loads;
    int version, loopCount;
    bool looping;
  };
  const Bytes img = Image(2, 2, FourPixels);
  const Case cases[] = {
      {"87a", Gif({Header("87a", 2, 2), img, {';'}}), true, 1, 1, false},
      {"89A in capitals", Gif({Header("89A", 2, 2), img, {';'}}), true, 2, 1, false},
      {"90a", Gif({Header("90a", 2, 2), img, {';'}}), false, 0, 0, false},
      {"not a GIF", Gif({{'G', 'I', 'X', '8', '9', 'a'}, Header("89a", 2, 2), img}), false, 0, 0, false},
      {"header cut short", Bytes{'G', 'I', 'F', '8', '9', 'a', 2, 0}, false, 0, 0, false},
      {"global table cut short", [] { Bytes b = Header("89a", 2, 2, 8); b.resize(100); return b; }(), false, 0, 0, false},
      {"loop count 0", Gif({Header("89a", 2, 2), Loop("NETSCAPE2.0", 0), img, {';'}}), true, 2, 0, true},
      {"loop count 40000", Gif({Header("89a", 2, 2), Loop("NETSCAPE2.0", 40000), img, {';'}}), true, 2, 30000, true},
      {"the other loop block", Gif({Header("89a", 2, 2), Loop("ANIMEXTS1.0", 7), img, {';'}}), true, 2, 7, true},
      {"another application", Gif({Header("89a", 2, 2), Loop("XMP DataXMP", 7), img, {';'}}), true, 2, 1, false},
      {"unknown extension skipped", Gif({Header("89a", 2, 2), Extension(0x77, {{1, 2, 3}, {4}}), img, {';'}}), true, 2,
       1, false},
      {"unexpected block byte", Gif({Header("89a", 2, 2), {'X'}, img, {';'}}), false, 0, 0, false},
      {"no trailer", Gif({Header("89a", 2, 2), img}), true, 2, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TGIFImage gif;
    if (!c.loads) {
      EXPECT_THROW(Load(gif, c.file), EAbort);
      continue;
    }
    ASSERT_NO_THROW(Load(gif, c.file));
    EXPECT_EQ(gif.Version, c.version);
    EXPECT_EQ(gif.Looping, c.looping);
    EXPECT_EQ(gif.LoopCount, c.loopCount);
    ASSERT_EQ(gif.FrameCount(), 1);
    EXPECT_EQ(gif.GetBitmap().Pixel(1, 1), GlobalEntry(3));
  }
}

TEST(GifRead, FramesTakeTheirFieldsFromDescriptorsAndControlBlocks) {
  const Bytes local = {0x81, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};  // 4 entries
  Bytes localImage = {','};
  U16(localImage, 1);
  U16(localImage, 2);
  U16(localImage, 2);
  U16(localImage, 2);
  localImage.insert(localImage.end(), local.begin(), local.end());
  Add(localImage, GifEncodePixels(FourPixels.data(), 2, 2, 4));
  const Bytes file = Gif({Header("89a", 6, 5, 2, 1), Comment("before"), Control(0x09, 7, 2), Image(0, 0, {}),
                          Control(0x05, 3, 9), Image(2, 2, FourPixels), Control(0x01, 20, 1), Control(0x00, 4, 0),
                          localImage, Comment("first"), Comment("second"), {';'}});
  TGIFImage gif;
  Load(gif, file);
  ASSERT_EQ(gif.FrameCount(), 3);
  EXPECT_EQ(gif.ScreenWidth, 6);
  EXPECT_EQ(gif.BackgroundColor, GlobalEntry(1));
  // A zero-sized frame takes the screen's size; its control block gives colour, delay and disposal.
  TGIFFrame& f0 = gif.Frame(0);
  EXPECT_EQ(f0.Bitmap().Width(), 6);
  EXPECT_EQ(f0.Bitmap().Height(), 5);
  EXPECT_EQ(f0.TransparentColor, GlobalEntry(2));
  EXPECT_EQ(f0.Delay, 70);
  EXPECT_EQ(f0.Disposal, 2);
  EXPECT_EQ(f0.Extensions.size(), 2u);  // the comment before it and its control block
  EXPECT_TRUE(gif.GetTransparent());
  // A transparent index past the table gives no transparent colour.
  EXPECT_EQ(gif.Frame(1).TransparentColor, clNone);
  // Of two control blocks the larger delay and the last disposal count; a local table is the frame's own.
  TGIFFrame& f2 = gif.Frame(2);
  EXPECT_EQ(f2.Delay, 200);
  EXPECT_EQ(f2.Disposal, 0);
  EXPECT_TRUE(f2.LocalColors);
  EXPECT_EQ(f2.Left, 1);
  EXPECT_EQ(f2.Top, 2);
  EXPECT_EQ(f2.Bitmap().Pixel(1, 1), RGBColor(10, 11, 12));
  // Comments after the last image are the image's, and are not written back.
  EXPECT_EQ(gif.Data().Comment, "first\r\n\r\nsecond");
  Bytes saved = Save(gif);
  EXPECT_EQ(std::search(saved.begin(), saved.end(), std::begin("first") , std::begin("first") + 5), saved.end());
  TGIFImage back;
  Load(back, saved);
  EXPECT_EQ(back.FrameCount(), 3);
  EXPECT_EQ(back.Frame(0).Delay, 70);
  EXPECT_EQ(back.Frame(0).TransparentColor, GlobalEntry(2));
  EXPECT_TRUE(back.Data().Comment.empty());
}

// A pipe cannot tell its size and hands out a few bytes at a time; a stream may also hold more
// than it says. Either way the whole file is read.
TEST(GifRead, StreamsThatMisstateTheirSizeAreReadToTheEnd) {
  class TTrickle : public TStream {
   public:
    TTrickle(const Bytes& bytes, int64_t claimed) : Bytes_(bytes), Claimed_(claimed) {}
    int64_t Read(void* buffer, int64_t count) override {
      const int64_t n = std::min<int64_t>({count, 7, int64_t(Bytes_.size()) - At_});
      if (n <= 0) return 0;
      std::memcpy(buffer, Bytes_.data() + At_, size_t(n));
      At_ += n;
      return n;
    }
    int64_t Write(const void*, int64_t) override { return 0; }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override {
      if (Claimed_ < 0) return -1;
      if (origin == TSeekOrigin::soCurrent && offset == 0) return At_;
      return origin == TSeekOrigin::soEnd ? Claimed_ : offset;
    }

   private:
    const Bytes& Bytes_;
    int64_t Claimed_;
    int64_t At_ = 0;
  };
  Bytes pixels(40 * 30);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 7 % 13);
  const Bytes file = Gif({Header("89a", 40, 30, 4), Image(40, 30, pixels, 4), {';'}});
  for (const int64_t claimed : {int64_t(-1), int64_t(0), int64_t(file.size() / 2), int64_t(file.size())}) {
    TTrickle stream(file, claimed);
    TGIFImage gif;
    gif.LoadFromStream(stream);
    ASSERT_EQ(gif.FrameCount(), 1) << claimed;
    EXPECT_FALSE(gif.Frame(0).Corrupted) << claimed;
    EXPECT_EQ(gif.GetBitmap().PixelIndex(39, 29), pixels.back()) << claimed;
  }
}

TEST(GifRead, InterlacedRowsLandInPassOrder) {
  // Ten rows, each filled with its own stored position; pass order 0,8 | 4 | 2,6 | 1,3,5,7,9.
  const int stored[10] = {0, 8, 4, 2, 6, 1, 3, 5, 7, 9};
  Bytes pixels;
  for (int i = 0; i < 10; ++i) pixels.insert(pixels.end(), 3, uint8_t(stored[i]));
  TGIFImage gif;
  Load(gif, Gif({Header("89a", 3, 10, 4), Image(3, 10, pixels, 4, 0x40), {';'}}));
  for (int y = 0; y < 10; ++y) EXPECT_EQ(gif.GetBitmap().PixelIndex(2, y), y) << y;
}

TEST(GifLzw, DamagedDataKeepWhatDecodedAndMarkTheFrame) {
  const Bytes good = GifEncodePixels(FourPixels.data(), 2, 2, 4);  // code size 4
  auto withCodes = [](uint8_t minSize, const std::vector<std::pair<int, int>>& codes) {
    uint32_t acc = 0;
    int n = 0;
    Bytes data;
    for (auto [code, bits] : codes) {
      acc |= uint32_t(code) << n;
      n += bits;
      while (n >= 8) data.push_back(uint8_t(acc)), acc >>= 8, n -= 8;
    }
    if (n) data.push_back(uint8_t(acc));
    Bytes b = {minSize, uint8_t(data.size())};
    Add(b, data);
    b.push_back(0);
    return b;
  };
  struct Case {
    const char* what;
    Bytes data;
    bool corrupted;
    int decoded;  // leading pixels that must come out right
  };
  const Case cases[] = {
      {"whole", good, false, 4},
      {"code above the next free one", withCodes(2, {{4, 3}, {0, 3}, {1, 3}, {2, 3}, {15, 4}, {5, 4}}), true, 3},
      {"first code after a clear not a pixel", withCodes(2, {{4, 3}, {6, 3}, {5, 3}}), true, 0},
      {"no end code", [&] {
         Bytes b = {good[0], uint8_t(good[1] - 1)};
         b.insert(b.end(), good.begin() + 2, good.begin() + 1 + good[1]);
         b.push_back(0);
         return b;
       }(), true, 3},
      {"minimum code size 12", [&] { Bytes b = good; b[0] = 12; return b; }(), true, 0},
      {"minimum code size 1", [&] { Bytes b = good; b[0] = 1; return b; }(), true, 0},
      {"sub-block cut off", Bytes(good.begin(), good.end() - 3), true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes file = Header("89a", 2, 2, 2);
    Bytes img = {','};
    U16(img, 0), U16(img, 0), U16(img, 2), U16(img, 2);
    img.push_back(0);
    Add(file, img);
    Add(file, c.data);
    TGIFImage gif;
    ASSERT_NO_THROW(Load(gif, file));
    ASSERT_EQ(gif.FrameCount(), 1);
    EXPECT_EQ(gif.Frame(0).Corrupted, c.corrupted);
    for (int i = 0; i < c.decoded; ++i) EXPECT_EQ(gif.GetBitmap().PixelIndex(i % 2, i / 2), FourPixels[size_t(i)]) << i;
  }
}

// Codes run across sub-block boundaries at any bit position; the data ends at the empty
// sub-block even when bytes follow, and a sub-block longer than what is left is read as far as it goes.
TEST(GifLzw, CodesAreReadAcrossSubBlocksOfAnySize) {
  constexpr int W = 37, H = 23;
  std::mt19937 rng(5);
  Bytes pixels(W * H);
  for (auto& px : pixels) px = uint8_t(rng() % 6 == 0 ? rng() : px);  // runs with some noise
  const Bytes encoded = GifEncodePixels(pixels.data(), W, H, 8);
  Bytes codes;  // the LZW bytes without their framing
  for (size_t at = 1; encoded[at] != 0; at += 1 + encoded[at])
    codes.insert(codes.end(), encoded.begin() + long(at) + 1, encoded.begin() + long(at) + 1 + encoded[at]);
  ASSERT_GT(codes.size(), 300u);
  auto reblock = [&](const std::vector<size_t>& sizes) {
    Bytes b = {encoded[0]};
    for (size_t at = 0, k = 0; at < codes.size(); ++k) {
      const size_t n = std::min(sizes[k % sizes.size()], codes.size() - at);
      b.push_back(uint8_t(n));
      b.insert(b.end(), codes.begin() + long(at), codes.begin() + long(at + n));
      at += n;
    }
    b.push_back(0);
    return b;
  };
  auto decode = [&](const Bytes& data, Bytes& out) {
    out.assign(pixels.size(), 0xEE);
    return GifDecodePixels(data.data(), data.size(), W, H, 8, false, out.data(), W);
  };
  Bytes out;
  for (const auto& sizes : std::vector<std::vector<size_t>>{{1}, {2, 1, 3}, {7}, {255}, {254, 1}, {100, 5, 31}}) {
    EXPECT_TRUE(decode(reblock(sizes), out)) << sizes[0];
    EXPECT_EQ(out, pixels) << sizes[0];
  }

  // An empty sub-block halfway: what stands behind it is not image data.
  Bytes halfway = reblock({16});
  const size_t cut = 1 + 17 * (codes.size() / 32);
  halfway[cut] = 0;
  EXPECT_FALSE(decode(halfway, out));
  EXPECT_TRUE(std::equal(out.begin(), out.begin() + 40, pixels.begin()));
  EXPECT_NE(out, pixels);

  // One sub-block that declares more than is there: everything present decodes.
  Bytes longer = {encoded[0], 255};
  longer.insert(longer.end(), codes.begin(), codes.begin() + 200);
  EXPECT_FALSE(decode(longer, out));
  EXPECT_TRUE(std::equal(out.begin(), out.begin() + 100, pixels.begin()));
}

TEST(GifRead, SizesPastThePixelCapFailWithoutAllocating) {
  TGIFImage gif;
  EXPECT_THROW(Load(gif, Gif({Header("89a", 65535, 65535), Image(65535, 65535, {}), {';'}})), EAbort);
  EXPECT_EQ(gif.FrameCount(), 0);  // the frame that could not be decoded is dropped
  // A zero-sized frame would take the screen's size; past the cap it stays without pixels.
  TGIFImage empty;
  Load(empty, Gif({Header("89a", 65535, 65535), Image(0, 0, {}), {';'}}));
  ASSERT_EQ(empty.FrameCount(), 1);
  EXPECT_EQ(empty.Frame(0).Item->Width, 0);
}

// Frames that declare far more pixels than their few bytes of LZW data could ever code are refused
// before their rows are made; frames whose data merely end early still load what they hold. Each
// file is read, every frame decoded and written back as the fuzz entry does, bounded by CPU time
// and memory.
// A frame with no height at an offset: written back, the screen grows to reach the offset, and the
// frame read again must not take a screen's worth of pixels that its few bytes cannot code.
TEST(GifRead, AFrameWithoutPixelsReadsBackAsItWasWritten) {
  const Bytes file = {
      0x47, 0x49, 0x46, 0x38, 0x37, 0x61, 0x01, 0x97, 0x00, 0x00, 0x80, 0xff, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x21, 0xf9, 0x08, 0x04, 0x00, 0x01, 0x04, 0x04, 0x00, 0x21, 0xf9, 0x04, 0x08,
      0x00, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00, 0x00, 0x40, 0xf0, 0x00, 0x00, 0x00, 0x81, 0xff, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08, 0x04, 0x00, 0x01, 0x04, 0x04,
      0x00, 0x3b,
  };
  TGIFImage gif;
  Load(gif, file);
  ASSERT_EQ(gif.FrameCount(), 1);
  TMemoryStream out;
  gif.SaveToStream(out);
  out.SetPosition(0);
  TGIFImage back;
  EXPECT_NO_THROW(back.LoadFromStream(out));
  EXPECT_EQ(back.FrameCount(), gif.FrameCount());
  EXPECT_EQ(qmfuzz::GifReader(file.data(), file.size()), 0);
}

TEST(GifRead, FramesLargerThanTheirDataCanCodeAreRefusedCheaply) {
  Bytes few(64 * 4);
  for (size_t i = 0; i < few.size(); ++i) few[i] = uint8_t(i / 7 % 16);
  auto frame = [&](int w, int h, int left = 0) {
    Bytes b = {','};
    U16(b, left), U16(b, 0), U16(b, w), U16(b, h);
    b.push_back(0);
    Add(b, GifEncodePixels(few.data(), 64, 4, 4));
    return b;
  };
  struct Case {
    const char* what;
    Bytes file;
    bool refused;
  } cases[] = {
      {"data ending early", Gif({Header("89a", 256, 256, 4), frame(256, 256), {';'}}), false},
      {"two frames of 41,203 x 39,884 between them",
       Gif({Header("89a", 41203, 39884, 4), frame(41203, 6500), frame(6700, 39884), {';'}}), true},
      {"the first frame small, the second huge",
       Gif({Header("89a", 41203, 6500, 4), frame(64, 4), frame(41203, 6500), {';'}}), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_LT(c.file.size(), 1024u);
    bool refused = false;
    const pngtest::TCost cost = pngtest::Measure([&] {
      try {
        TGIFImage gif;
        Load(gif, c.file);
        for (int i = 0; i < gif.FrameCount(); ++i) gif.Frame(i).Bitmap();
        qmfuzz::GifReader(c.file.data(), c.file.size());
      } catch (const EAbort&) {
        refused = true;
      }
    });
    EXPECT_EQ(refused, c.refused);
    if (cost.PeakBytes >= 0) {
      EXPECT_LT(cost.PeakBytes, int64_t(32) << 20);
    }
    EXPECT_LT(cost.Milliseconds, 2000);
  }
  TGIFImage partial;
  Load(partial, cases[0].file);
  EXPECT_EQ(partial.GetBitmap().PixelIndex(7, 0), 1);
}

TEST(GifWrite, VersionExtensionsAndLoopBlockFollowTheFrames) {
  TBitmap red(3, 2, TPixelFormat::pf24bit), blue(3, 2, TPixelFormat::pf24bit);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      red.SetPixel(x, y, x == 0 ? RGBColor(255, 0, 0) : RGBColor(0, 0, 0));
      blue.SetPixel(x, y, RGBColor(0, 0, 255));
    }
  auto version = [](const Bytes& b) { return std::string(b.begin() + 3, b.begin() + 6); };
  auto has = [](const Bytes& b, const std::string& s) {
    return std::search(b.begin(), b.end(), s.begin(), s.end()) != b.end();
  };
  {
    TGIFImage gif;
    gif.AddFrame(red);
    EXPECT_EQ(version(Save(gif)), "87a");
  }
  {
    TGIFImage gif;
    gif.AddFrame(red);
    gif.Frame(0).Delay = 150;
    Bytes b = Save(gif);
    EXPECT_EQ(version(b), "89a");
    TGIFImage back;
    Load(back, b);
    EXPECT_EQ(back.Frame(0).Delay, 150);
  }
  {
    TGIFImage gif;
    gif.AddFrame(red);
    gif.Looping = true;
    gif.LoopCount = 0;
    EXPECT_FALSE(has(Save(gif), "NETSCAPE2.0"));  // one frame: no loop block
    red.Transparent = true;
    red.TransparentColor = RGBColor(0, 0, 0);
    EXPECT_EQ(gif.AddFrame(red), 1);
    gif.Frame(1).Left = 4;
    Bytes b = Save(gif);
    EXPECT_EQ(version(b), "89a");
    EXPECT_TRUE(has(b, "NETSCAPE2.0"));
    TGIFImage back;
    Load(back, b);
    ASSERT_EQ(back.FrameCount(), 2);
    EXPECT_TRUE(back.Looping);
    EXPECT_EQ(back.LoopCount, 0);
    EXPECT_EQ(back.ScreenWidth, 7);
    EXPECT_EQ(back.Frame(1).TransparentColor, RGBColor(0, 0, 0));
    EXPECT_EQ(back.Frame(0).TransparentColor, clNone);
    // The second frame has a table of its own beside the global one.
    EXPECT_FALSE(back.Frame(0).LocalColors);
    EXPECT_TRUE(back.Frame(1).LocalColors);
    EXPECT_EQ(back.Frame(1).Bitmap().Pixel(0, 1), RGBColor(255, 0, 0));
  }
}

TEST(GifWrite, ColourReductionKeepsTheMostFrequentColours) {
  // 4096 distinct colours, one of them on half the pixels: counting goes coarser, the palette has
  // 256 entries, and the frequent colour is its first entry.
  TBitmap many(128, 64, TPixelFormat::pf24bit);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 128; ++x)
      many.SetPixel(x, y, x < 64 ? RGBColor(200, 100, 50) : RGBColor(uint8_t(x * 4), uint8_t(y * 4), uint8_t(x ^ y)));
  TBitmap reduced = GifReduceColors(many, false);
  EXPECT_EQ(reduced.PixelFormat(), TPixelFormat::pf8bit);
  EXPECT_EQ(reduced.Palette().size(), 256u);
  EXPECT_EQ(reduced.PixelIndex(0, 0), 0);
  // Coarser counting keeps the high bits of each channel (three dropped at most here).
  EXPECT_NEAR(RedOf(reduced.Pixel(0, 0)), 200, 7);
  EXPECT_NEAR(GreenOf(reduced.Pixel(0, 0)), 100, 7);
  EXPECT_NEAR(BlueOf(reduced.Pixel(0, 0)), 50, 7);
  // Every other pixel takes the entry nearest to it, up to the low bits that coarser counting
  // dropped.
  for (int y = 0; y < 64; y += 7)
    for (int x = 64; x < 128; x += 5) {
      const TColorRef c = many.Pixel(x, y), got = reduced.Pixel(x, y);
      auto distance = [&](TColorRef p) {
        const int dr = RedOf(p) - RedOf(c), dg = GreenOf(p) - GreenOf(c), db = BlueOf(p) - BlueOf(c);
        return std::sqrt(double(dr * dr + dg * dg + db * db));
      };
      for (const auto& e : reduced.Palette())
        ASSERT_LE(distance(got), distance(RGBColor(e.Red, e.Green, e.Blue)) + 2 * std::sqrt(147.0)) << x << "," << y;
    }
  // Grey conversion weighs the channels.
  TBitmap grey = GifReduceColors(many, true);
  EXPECT_EQ(grey.Pixel(0, 0), RGBColor(124, 124, 124));  // (77*200 + 150*100 + 29*50) >> 8
}

TEST(GifWrite, OutputDecodesEqualInNetpbm) {
  if (!pnmoracle::HaveTool("giftopnm")) GTEST_SKIP() << "giftopnm (netpbm) not installed";
  std::mt19937 rng(7);
  auto paletteBitmap = [&](int w, int h, TPixelFormat pf, int colours) {
    TBitmap b(w, h, pf);
    b.Palette().resize(size_t(1) << BitsPerPixel(pf));
    for (size_t i = 0; i < b.Palette().size(); ++i) b.Palette()[i] = {uint8_t(i * 7), uint8_t(255 - i), uint8_t(i * 31), 0};
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) b.SetPixel(x, y, TColorRef(rng() % unsigned(colours)));
    return b;
  };
  auto trueColour = [&](int w, int h, int colours) {
    TBitmap b(w, h, TPixelFormat::pf24bit);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        unsigned c = colours > 0 ? rng() % unsigned(colours) : rng();
        b.SetPixel(x, y, colours > 0 ? RGBColor(uint8_t(c * 3), uint8_t(c * 5), uint8_t(c)) : TColorRef(c & 0xFFFFFF));
      }
    return b;
  };
  struct Case {
    const char* what;
    TBitmap bitmap;
    bool grayscale;
  };
  Case cases[] = {
      {"1 bit", paletteBitmap(37, 11, TPixelFormat::pf1bit, 2), false},
      {"4 bits, some entries unused", paletteBitmap(64, 64, TPixelFormat::pf4bit, 11), false},
      // Noise makes the string table fill up and start afresh many times.
      {"8 bits of noise", paletteBitmap(300, 200, TPixelFormat::pf8bit, 256), false},
      {"8 bits, two colours", paletteBitmap(129, 3, TPixelFormat::pf8bit, 2), false},
      {"one pixel", paletteBitmap(1, 1, TPixelFormat::pf8bit, 1), false},
      {"24 bits, 200 colours", trueColour(250, 90, 200), false},
      {"24 bits, many colours", trueColour(120, 80, 0), false},
      {"24 bits as greys", trueColour(50, 50, 0), true},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    TGIFImage gif;
    gif.AddFrame(c.bitmap);
    gif.Frame(0).Grayscale = c.grayscale;
    Bytes file = Save(gif);
    // What was written: the bitmap itself, or its reduction to 8 bits.
    const TBitmap& written = gif.Frame(0).Bitmap();
    if (IsPaletteFormat(c.bitmap.PixelFormat()) || std::string(c.what) == "24 bits, 200 colours") {
      for (int y = 0; y < c.bitmap.Height(); ++y)
        for (int x = 0; x < c.bitmap.Width(); ++x) ASSERT_EQ(written.Pixel(x, y), c.bitmap.Pixel(x, y));
    }
    auto theirs = pnmoracle::Convert("giftopnm", file);
    ASSERT_TRUE(theirs) << "giftopnm refused our file";
    EXPECT_EQ(pnmoracle::CountDifferences(written, *theirs), 0);
    TGIFImage back;
    Load(back, file);
    EXPECT_FALSE(back.Frame(0).Corrupted);
    EXPECT_EQ(pnmoracle::CountDifferences(back.GetBitmap(), *theirs), 0);
  }
}

namespace {
std::vector<fs::path> SuiteGifs() {
  std::vector<fs::path> files;
  const fs::path corpus = qmtest::CorpusDir();
  for (const char* dir : {"gif-pygif-suite", "gif-peterdn-suite", "pillow/gif"})
    if (fs::is_directory(corpus / dir))
      for (const auto& e : fs::directory_iterator(corpus / dir))
        if (e.path().extension() == ".gif") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}

// The "key = value" lines of a test description of the PyGIF suite.
std::map<std::string, std::string> ReadConf(const fs::path& p) {
  std::map<std::string, std::string> conf;
  std::ifstream f(p);
  for (std::string line, section; std::getline(f, line);) {
    if (line.rfind('[', 0) == 0) section = line;
    const size_t eq = line.find(" = ");
    if (section == "[config]" && eq != std::string::npos) conf[line.substr(0, eq)] = line.substr(eq + 3);
  }
  return conf;
}
}  // namespace

TEST(GifSuites, FirstFramesMatchNetpbmAndDescriptionsHold) {
  QM_REQUIRE_CORPUS();
  const bool oracle = pnmoracle::HaveTool("giftopnm");
  int compared = 0;
  for (const auto& path : SuiteGifs()) {
    SCOPED_TRACE(path.string());
    const Bytes file = pngtest::ReadFile(path);
    TGIFImage gif;
    bool loaded = true;
    try {
      Load(gif, file);
    } catch (const EAbort&) {
      loaded = false;
    }
    const fs::path conf = fs::path(path).replace_extension(".conf");
    if (fs::exists(conf)) {
      auto c = ReadConf(conf);
      if (loaded && gif.FrameCount() > 0) {
        EXPECT_EQ(gif.ScreenWidth, std::stoi(c["width"]));
        EXPECT_EQ(gif.ScreenHeight, std::stoi(c["height"]));
        EXPECT_EQ(gif.Version, c["version"] == "GIF87a" ? 1 : 2);
      }
    }
    if (!oracle) continue;
    auto theirs = pnmoracle::Convert("giftopnm", file);
    if (!theirs) continue;  // a file netpbm refuses may go either way with us
    ASSERT_TRUE(loaded) << "netpbm reads it, we do not";
    if (gif.FrameCount() == 0 || gif.Frame(0).Corrupted) continue;
    const TBitmap& ours = gif.GetBitmap();
    if (ours.Width() != theirs->Width || ours.Height() != theirs->Height) continue;  // netpbm shows the screen
    EXPECT_EQ(pnmoracle::CountDifferences(ours, *theirs), 0);
    ++compared;
  }
  if (oracle) {
    EXPECT_GT(compared, 60);
  }
}

// A frame without a width at a far offset: what we write must read back, though the screen we
// write grows with the offset and a zero width takes the screen's.
TEST(GifFuzzEntry, ZeroWidthFrameAtAFarOffsetReadsBack) {
  const Bytes gif = {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0x20, 0, 0xF1, 3, 0, 0, 0, 0, 0xFF, 0, 0, 0xFF, 0xFF, 0,
                     0xFF, 0xFF, 0xFF, 0x21, 0xF9, 4, 0xC9, 0, 0, 0, 0, 0x2C, 0, 0xC2, 1, 0, 0, 0, 0, 0xFF,
                     0, 0, 0x29, 5, 0, 0x8F};
  TGIFImage first;
  TBytesViewStream in(gif.data(), gif.size());
  first.LoadFromStream(in);
  ASSERT_EQ(first.FrameCount(), 1);
  TMemoryStream out;
  first.SaveToStream(out);
  out.SetPosition(0);
  TGIFImage back;
  ASSERT_NO_THROW(back.LoadFromStream(out));
  EXPECT_EQ(back.FrameCount(), 1);
  EXPECT_EQ(back.Frame(0).Item->Width, 0);
}

TEST(GifFuzzEntry, SurvivesMutationsOfTheSuites) {
  QM_REQUIRE_CORPUS();
  uint32_t seed = 4321;
  auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  for (const auto& path : SuiteGifs()) {
    Bytes f = pngtest::ReadFile(path);
    if (f.size() < 14 || f.size() > 200000) continue;
    qmfuzz::GifReader(f.data(), f.size());
    for (size_t cut : {f.size() / 2, f.size() - 2}) qmfuzz::GifReader(f.data(), cut);
    for (int round = 0; round < 4; ++round) {
      Bytes m = f;
      for (int k = 0; k < 1 + round; ++k) m[6 + next() % (m.size() - 6)] ^= uint8_t(1u << (next() % 8));
      qmfuzz::GifReader(m.data(), m.size());
    }
  }
}

TEST(PictureFormats, GifPcxAndTargaAreRegistered) {
  const std::tuple<const char*, const char*> cases[] = {
      {"gif", "CompuServe GIF Image"}, {"PCX", "PCX Image"}, {".tga", "Targa Image"}};
  for (auto [ext, description] : cases) {
    const TFileFormat* f = TPicture::FindFileFormat(ext);
    ASSERT_TRUE(f) << ext;
    EXPECT_EQ(f->Description, description);
  }
  EXPECT_TRUE(dynamic_cast<TGIFImage*>(TPicture::CreateGraphic("GIF").get()));
  EXPECT_TRUE(dynamic_cast<TPCXImage*>(TPicture::CreateGraphic("pcx").get()));
  EXPECT_TRUE(dynamic_cast<TTargaImage*>(TPicture::CreateGraphic("tga").get()));
}
