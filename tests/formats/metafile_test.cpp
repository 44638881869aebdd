// The metafile player: hand-made Windows and enhanced metafiles with known shapes played on the
// Qt surface and checked pixel by pixel, the pictures of the corpus's RTF files, and bad input.
#include "formats/metafile.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <gtest/gtest.h>

#include "tests/support/qt_app.h"
#include "tests/support/test_env.h"
#include "fuzz/fuzz_entries.h"

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

// Builds Windows and enhanced metafiles by hand with two small writer classes, plays them through
// RenderMetafile and RenderMetafilePart, and checks chosen pixels against the colours the records
// carry. Colours here are 0xBBGGRR values, the order the records store them in, and At turns a
// rendered pixel into that order so the two sides compare directly. Further tests pull the
// metafile pictures out of the corpus's RTF files and check that they read and draw something.
// Others feed broken headers and records to the reader, the player and the fuzz entry, and check
// that each case is refused, plays at the asked size, or yields no picture.
constexpr uint32_t Red = 0x0000FF, Green = 0x00FF00, Blue = 0xFF0000, White = 0xFFFFFF, Black = 0;

// ---- A small writer of Windows metafiles ----
class TWmf {
 public:
  using W = std::vector<uint16_t>;
  // Splits a colour into the two 16-bit words a record stores, low word first: Red, 0x0000FF,
  // becomes {0x00FF, 0x0000}.
  static W C(uint32_t colour) { return {uint16_t(colour & 0xFFFF), uint16_t(colour >> 16)}; }
  // Narrowing to int16 first keeps a negative value's two's-complement bits, so -1 becomes 0xFFFF
  // and -720 becomes 0xFD30; values beyond 16 bits keep only their low bits.
  static uint16_t I(int v) { return uint16_t(int16_t(v)); }

  // Appends one record: its size in words (one size pair plus the function word, so three, plus
  // the parameters) as a low and a high word, then the function number, then the parameters as
  // given. Most callers below pass their arguments reversed, because that is the order the file
  // keeps them in.
  TWmf& Rec(uint16_t fn, const W& params) {
    const uint32_t size = uint32_t(3 + params.size());
    Words_.push_back(uint16_t(size & 0xFFFF));
    Words_.push_back(uint16_t(size >> 16));
    Words_.push_back(fn);
    Words_.insert(Words_.end(), params.begin(), params.end());
    MaxRecord_ = std::max(MaxRecord_, size);
    return *this;
  }
  TWmf& MapMode(int m) { return Rec(0x0103, {I(m)}); }
  TWmf& WindowOrg(int x, int y) { return Rec(0x020B, {I(y), I(x)}); }
  TWmf& WindowExt(int x, int y) { return Rec(0x020C, {I(y), I(x)}); }
  TWmf& ViewportOrg(int x, int y) { return Rec(0x020D, {I(y), I(x)}); }
  TWmf& ViewportExt(int x, int y) { return Rec(0x020E, {I(y), I(x)}); }
  // Objects take the lowest free slot; the writer counts them for the header.
  TWmf& Brush(uint32_t colour, int style = 0, int hatch = 0) {
    // Every created object raises the count written into the header; Delete never lowers it, so
    // the header holds the number created, not the number alive.
    ++Objects_;
    // Style, then the colour as two words, then the hatch.
    W w{I(style)};
    for (uint16_t c : C(colour)) w.push_back(c);
    w.push_back(I(hatch));
    return Rec(0x02FC, w);
  }
  TWmf& Pen(int style, int width, uint32_t colour) {
    ++Objects_;
    // Style, width, a zero word, then the colour as two words.
    W w{I(style), I(width), 0};
    for (uint16_t c : C(colour)) w.push_back(c);
    return Rec(0x02FA, w);
  }
  TWmf& Font(int height, const std::string& face, int charset = 0) {
    ++Objects_;
    // Height, then width, escapement and orientation as zero, weight 400, then words that pack
    // byte fields; the charset goes in the high byte of its word.
    W w{I(height), 0, 0, 0, 400, 0, uint16_t(charset << 8), 0, 0};
    std::string f = face;
    // The face name takes exactly 32 bytes: a shorter name is padded with zeros, a longer one is
    // cut, and a name of 32 characters or more has no closing zero.
    f.resize(32, '\0');
    // Two characters per word, the first in the low byte.
    for (size_t i = 0; i < 32; i += 2) w.push_back(uint16_t(uint8_t(f[i]) | uint8_t(f[i + 1]) << 8));
    return Rec(0x02FB, w);
  }
  TWmf& Select(int i) { return Rec(0x012D, {I(i)}); }
  TWmf& Delete(int i) { return Rec(0x01F0, {I(i)}); }
  // Stored as bottom, right, top, left, the reverse of the arguments.
  TWmf& Rect(int l, int t, int r, int b) { return Rec(0x041B, {I(b), I(r), I(t), I(l)}); }
  TWmf& Ellipse(int l, int t, int r, int b) { return Rec(0x0418, {I(b), I(r), I(t), I(l)}); }
  // The end point of the radials is stored first, then the start point, then the bounding box
  // reversed.
  TWmf& Pie(int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    return Rec(0x081A, {I(ye), I(xe), I(ys), I(xs), I(b), I(r), I(t), I(l)});
  }
  TWmf& Polygon(const std::vector<std::pair<int, int>>& pts) {
    // A point count, then x, y pairs in drawing order, not reversed like the rectangle records.
    W w{I(int(pts.size()))};
    for (auto [x, y] : pts) w.push_back(I(x)), w.push_back(I(y));
    return Rec(0x0324, w);
  }
  TWmf& FillMode(int m) { return Rec(0x0106, {I(m)}); }
  TWmf& SaveDC() { return Rec(0x001E, {}); }
  TWmf& RestoreDC(int n) { return Rec(0x0127, {I(n)}); }
  TWmf& TextColor(uint32_t c) { return Rec(0x0209, C(c)); }
  TWmf& BkMode(int m) { return Rec(0x0102, {I(m)}); }
  // The count is in characters, not words. An odd-length string gets a zero byte so the words stay
  // whole, and the position follows the text as y, then x.
  TWmf& TextOut(int x, int y, const std::string& s) {
    W w{I(int(s.size()))};
    std::string p = s;
    if (p.size() % 2) p.push_back('\0');
    for (size_t i = 0; i < p.size(); i += 2) w.push_back(uint16_t(uint8_t(p[i]) | uint8_t(p[i + 1]) << 8));
    w.push_back(I(y));
    w.push_back(I(x));
    return Rec(0x0521, w);
  }
  TWmf& StretchDib(int x, int y, int w, int h, const Bytes& dib, int sw, int sh) {
    // The raster operation as two words, low word first, a zero usage word, source height and
    // width, source origin 0, 0, then destination height, width, y and x. The DIB follows as
    // little-endian words, with one zero byte added when its length is odd.
    W p{0x0020, 0x00CC, 0, I(sh), I(sw), 0, 0, I(h), I(w), I(y), I(x)};
    Bytes d = dib;
    if (d.size() % 2) d.push_back(0);
    for (size_t i = 0; i < d.size(); i += 2) p.push_back(uint16_t(d[i] | d[i + 1] << 8));
    return Rec(0x0F43, p);
  }
  // Appends words exactly as given, with no record header; neither the object count nor the
  // largest-record size takes them into account.
  TWmf& Words(const W& raw) {
    Words_.insert(Words_.end(), raw.begin(), raw.end());
    return *this;
  }

  // With a placeable header when Box is given (left, top, right, bottom, units per inch).
  Bytes Finish(std::optional<std::array<int, 5>> box = std::nullopt) const {
    W all;
    if (box) {
      // The placeable header: two key words, a zero handle, the box, the units per inch and two
      // reserved zeros. The checksum appended next is the XOR of these ten words.
      W p{0xCDD7, 0x9AC6, 0, I((*box)[0]), I((*box)[1]), I((*box)[2]), I((*box)[3]), I((*box)[4]), 0, 0};
      uint16_t sum = 0;
      for (uint16_t v : p) sum ^= v;
      p.push_back(sum);
      all = p;
    }
    // The total size in words: nine for the header, the records, and three for the closing record;
    // the placeable header is not counted. RedSquarePicture plus one Rect has records of
    // 4+5+5+7+4+8+4+7 = 44 words, so the total is 56.
    const uint32_t total = uint32_t(9 + Words_.size() + 3);
    // Type 1, a header length of nine words, the version, the total size as two words, the object
    // count cut to 16 bits, the largest record as two words, then a zero.
    W h{1, 9, 0x0300, uint16_t(total & 0xFFFF), uint16_t(total >> 16), uint16_t(Objects_),
        uint16_t(MaxRecord_ & 0xFFFF), uint16_t(MaxRecord_ >> 16), 0};
    all.insert(all.end(), h.begin(), h.end());
    all.insert(all.end(), Words_.begin(), Words_.end());
    // The closing record: a size of three words and function zero.
    all.insert(all.end(), {3, 0, 0});
    Bytes out;
    // Every word is written as two little-endian bytes.
    for (uint16_t v : all) out.push_back(uint8_t(v)), out.push_back(uint8_t(v >> 8));
    return out;
  }

 private:
  W Words_;
  int Objects_ = 0;
  // Starts at three, the size of the closing record, so an empty metafile still reports that
  // record as its largest.
  uint32_t MaxRecord_ = 3;
};

// ---- A small writer of enhanced metafiles ----
class TEmf {
 public:
  // Copies the float's bits into an int32 so the value can travel through Rec unchanged; 1.0f
  // gives 0x3F800000.
  static int32_t F(float f) {
    int32_t v;
    std::memcpy(&v, &f, 4);
    return v;
  }
  // Each parameter becomes four little-endian bytes.
  TEmf& Rec(uint32_t type, const std::vector<int32_t>& params) {
    Bytes b;
    for (int32_t v : params)
      for (int i = 0; i < 4; ++i) b.push_back(uint8_t(uint32_t(v) >> (8 * i)));
    return RecBytes(type, b);
  }
  // Pads the parameters to whole 32-bit units, then writes the type, the size in bytes (which
  // counts the eight bytes of type and size), and the parameters. Records_ feeds the header's
  // record count.
  TEmf& RecBytes(uint32_t type, Bytes params) {
    while (params.size() % 4) params.push_back(0);
    Put(type);
    Put(uint32_t(8 + params.size()));
    Body_.insert(Body_.end(), params.begin(), params.end());
    ++Records_;
    return *this;
  }
  TEmf& Brush(int ih, uint32_t colour) { return Rec(39, {ih, 0, int32_t(colour), 0}); }
  TEmf& NullPen() { return Rec(37, {int32_t(0x80000008)}); }
  TEmf& Select(int ih) { return Rec(37, {ih}); }
  TEmf& Rect(int l, int t, int r, int b) { return Rec(43, {l, t, r, b}); }
  TEmf& World(float m11, float m12, float m21, float m22, float dx, float dy) {
    return Rec(35, {F(m11), F(m12), F(m21), F(m22), F(dx), F(dy)});
  }
  TEmf& Polygon16(const std::vector<std::pair<int, int>>& pts) {
    // Sixteen zero bytes of bounds, a 32-bit point count, then each point as two 16-bit
    // little-endian values; coordinates beyond 16 bits keep only their low bits.
    Bytes b(16, 0);
    Append(b, uint32_t(pts.size()));
    for (auto [x, y] : pts) b.push_back(uint8_t(x)), b.push_back(uint8_t(x >> 8)), b.push_back(uint8_t(y)), b.push_back(uint8_t(y >> 8));
    return RecBytes(86, b);
  }
  // The handle index and height, then width, escapement and orientation as zero and weight 400,
  // then eight zero single-byte fields. The face name is written as 32 UTF-16 characters, each
  // made by widening one byte, so a name longer than 32 characters is cut.
  TEmf& Font(int ih, int height, const std::string& face) {
    Bytes b;
    for (int32_t v : {ih, height, 0, 0, 0, 400}) Append(b, uint32_t(v));
    for (int i = 0; i < 8; ++i) b.push_back(0);
    for (size_t i = 0; i < 32; ++i) {
      const char c = i < face.size() ? face[i] : 0;
      b.push_back(uint8_t(c));
      b.push_back(0);
    }
    return RecBytes(82, b);
  }
  // The string offset of 76 is the byte count before the text: 8 of record header, 16 of bounds,
  // 12 of mode and scales, 8 of reference point, then 4 each for the count, the offset and the
  // options, 16 for the rectangle and 4 for the advances offset. Each character is widened from
  // one byte, so only ASCII text comes out right.
  TEmf& TextOutW(int x, int y, const std::string& ascii) {
    Bytes b(16, 0);                            // bounds
    for (int32_t v : {1, 0, 0, x, y}) Append(b, uint32_t(v));  // mode, scales, reference
    Append(b, uint32_t(ascii.size()));
    Append(b, 76);                             // the string follows the fixed part
    Append(b, 0);                              // options
    for (int i = 0; i < 4; ++i) Append(b, 0);  // rectangle
    Append(b, 0);                              // no advances
    for (char c : ascii) b.push_back(uint8_t(c)), b.push_back(0);
    return RecBytes(84, b);
  }
  // Expects a DIB that starts with a 40-byte header and has no colour table. The fixed part is 8 +
  // 16 + 24 + 32 = 80 bytes, so the header sits at offset 80 and the pixels at 120. The source
  // size is sw x sh and the destination size is w x h.
  TEmf& StretchDibits(int x, int y, int w, int h, const Bytes& dib, int sw, int sh) {
    Bytes b(16, 0);
    const uint32_t bmi = 40;
    for (int32_t v : {x, y, 0, 0, sw, sh}) Append(b, uint32_t(v));
    Append(b, 80);
    Append(b, bmi);
    Append(b, 80 + bmi);
    Append(b, uint32_t(dib.size() - bmi));
    Append(b, 0);
    Append(b, 0xCC0020);
    Append(b, uint32_t(w));
    Append(b, uint32_t(h));
    b.insert(b.end(), dib.begin(), dib.end());
    return RecBytes(81, b);
  }

  // Frame in 0.01 mm; the reference device has 100 pixels an inch, so a frame of 2540 is 100 pixels.
  Bytes Finish(int frameR = 2540, int frameB = 2540, int handles = 8) const {
    Bytes h;
    for (int32_t v : {1, 88, 0, 0, 99, 99, 0, 0, frameR, frameB, 0x464D4520, 0x10000}) Append(h, uint32_t(v));
    // The total in bytes: the 88-byte header, the body and the 20-byte closing record.
    Append(h, uint32_t(88 + Body_.size() + 20));
    // Two more than the drawing records, for the header and the closing record.
    Append(h, uint32_t(Records_ + 2));
    Append(h, uint32_t(handles));
    for (int32_t v : {0, 0, 0, 1000, 1000, 254, 254}) Append(h, uint32_t(v));
    h.insert(h.end(), Body_.begin(), Body_.end());
    // The closing record: type 14, 20 bytes, no palette entries, a palette offset of 16, and its
    // own size repeated last.
    for (int32_t v : {14, 20, 0, 16, 20}) Append(h, uint32_t(v));
    return h;
  }

  // Appends a 32-bit value in little-endian order; Dib2x2 and the hand-built records in the tests
  // use it too.
  static void Append(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
  }

 private:
  void Put(uint32_t v) { Append(Body_, v); }
  Bytes Body_;
  int Records_ = 0;
};

// A 2 x 2 24-bit DIB: red, green on top; blue, white below (rows stored bottom-up).
Bytes Dib2x2() {
  Bytes b;
  // Header size 40, width 2, height 2; the positive height means the first stored row is the
  // bottom one.
  for (int32_t v : {40, 2, 2}) TEmf::Append(b, uint32_t(v));
  // One plane and 24 bits per pixel, as two 16-bit values.
  b.insert(b.end(), {1, 0, 24, 0});
  // Six zero fields, so there is no compression and no colour table.
  for (int i = 0; i < 6; ++i) TEmf::Append(b, 0);
  // Each row is six bytes of pixels padded to eight, because DIB rows fill whole 32-bit units; the
  // DIB is 40 + 16 = 56 bytes in all.
  b.insert(b.end(), {0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0});  // blue, white (BGR)
  b.insert(b.end(), {0, 0, 0xFF, 0, 0xFF, 0, 0, 0});        // red, green
  return b;
}

// Played at Width x Height. With QM_METAFILE_SEEDS set, every fixture is also written there (the
// fuzz target's seeds come from these).
TImageData Render(const Bytes& bits, bool win, int width = 100, int height = 100) {
  // The counter is shared by every call in the process, so the files of both kinds are numbered in
  // call order. Each file is written before the input is played, so input that then fails still
  // leaves its file behind.
  if (const char* dir = std::getenv("QM_METAFILE_SEEDS")) {
    static int n = 0;
    std::ofstream(std::string(dir) + "/" + (win ? "wmf_" : "emf_") + std::to_string(n++), std::ios::binary)
        .write(reinterpret_cast<const char*>(bits.data()), std::streamsize(bits.size()));
  }
  return RenderMetafile(bits, win, TMetafilePict{}, width, height);
}

// 0xBBGGRR of a pixel, like the colours the records carry.
uint32_t At(const TImageData& img, int x, int y) {
  // Pixels are stored row by row, Width to a row, and nothing checks the bounds, so x and y must
  // lie inside the image.
  const uint32_t p = img.Pixels[size_t(y) * size_t(img.Width) + size_t(x)];
  // Reads the pixel as 0xAARRGGBB and swaps the red and blue bytes, dropping alpha: an opaque red
  // pixel 0xFFFF0000 becomes 0x0000FF, which equals Red.
  return (p >> 16 & 0xFF) | (p & 0xFF00) | (p & 0xFF) << 16;
}

// Counts the pixels in the half-open box [l, r) x [t, b) whose three channels sum below 384, that
// is, darker than mid-grey on average.
int DarkPixels(const TImageData& img, int l, int t, int r, int b) {
  int n = 0;
  for (int y = t; y < b; ++y)
    for (int x = l; x < r; ++x) {
      const uint32_t c = At(img, x, y);
      if ((c & 0xFF) + (c >> 8 & 0xFF) + (c >> 16 & 0xFF) < 3 * 128) ++n;
    }
  return n;
}

bool AllWhite(const TImageData& img) {
  // Compares only the colour bits, so alpha plays no part.
  return std::all_of(img.Pixels.begin(), img.Pixels.end(), [](uint32_t p) { return (p & 0xFFFFFF) == 0xFFFFFF; });
}

// A picture 100 units square, drawn in anisotropic mode, with a red brush and no pen selected.
TWmf RedSquarePicture() {
  TWmf w;
  // The red brush takes slot 0 and the pen of style 5 takes slot 1, so the next object goes to
  // slot 2 and Delete(0) frees the brush's slot. The 100-unit window matches the 100-pixel
  // renders, so one unit is one pixel.
  w.MapMode(8).WindowOrg(0, 0).WindowExt(100, 100).Brush(Red).Select(0).Pen(5, 0, 0).Select(1);
  return w;
}

class MetafilePlayer : public ::testing::Test {
 protected:
  // Each test first makes sure the Qt application the player draws with exists.
  void SetUp() override { qmtest::EnsureQtApp(); }
};

struct TPixelCase {
  const char* Name;
  std::function<Bytes()> Make;
  bool Win;
  std::vector<std::pair<int, int>> Filled;  // pixels of the shape's colour
  std::vector<std::pair<int, int>> Empty;   // pixels left white
  // Defaults to red, because most pictures use RedSquarePicture's brush.
  uint32_t Colour = Red;
};

// Shapes, fill modes, mapping modes and extents, and the saved states: each picture is played at
// 100 x 100 pixels, the frame mapped onto it.
TEST_F(MetafilePlayer, ShapesLandOnTheirPixels) {
  // A five-pointed star drawn point to point; its edges cross, so the central pentagon is inside
  // under winding fill and outside under alternate fill.
  const std::vector<std::pair<int, int>> star = {{50, 5}, {79, 95}, {2, 39}, {98, 39}, {21, 95}};
  // One unit is one pixel unless a case changes the mapping. The placeable box of 200 units halves
  // everything, so the 0..50 square covers pixels 0..25 (24 is red, 30 white). A window extent of
  // 200 halves it the same way. A window origin of 50 moves the rectangle 50..100 onto pixels
  // 0..50. The pie runs from the point 100,50 to the point 50,0, leaving only the top-right
  // quarter filled.
  const std::vector<TPixelCase> cases = {
      {"filled rectangle", [] { return RedSquarePicture().Rect(10, 10, 50, 50).Finish(); }, true,
       {{11, 11}, {30, 30}, {48, 48}}, {{5, 5}, {60, 30}, {30, 60}, {90, 90}}},
      {"placeable header's box", [] { return RedSquarePicture().Rect(0, 0, 50, 50).Finish({{0, 0, 200, 200, 1440}}); },
       true, {{10, 10}, {24, 24}}, {{30, 30}, {60, 60}}},
      {"triangle", [] { return RedSquarePicture().Polygon({{10, 90}, {50, 10}, {90, 90}}).Finish(); }, true,
       {{50, 50}, {50, 85}}, {{15, 20}, {85, 20}, {50, 95}}},
      {"star, alternate fill leaves the middle", [&] { return RedSquarePicture().Polygon(star).Finish(); }, true,
       {{50, 20}, {15, 42}}, {{50, 55}, {5, 90}}},
      {"star, winding fill", [&] { return RedSquarePicture().FillMode(2).Polygon(star).Finish(); }, true,
       {{50, 20}, {50, 55}}, {{5, 90}}},
      {"ellipse", [] { return RedSquarePicture().Ellipse(0, 0, 100, 100).Finish(); }, true, {{50, 50}, {50, 5}},
       {{5, 5}, {95, 95}}},
      {"pie runs counter-clockwise from its start", [] { return RedSquarePicture().Pie(0, 0, 100, 100, 100, 50, 50, 0).Finish(); },
       true, {{70, 30}}, {{30, 30}, {30, 70}, {70, 70}}},
      {"window origin moves the picture", [] { return RedSquarePicture().WindowOrg(50, 0).Rect(50, 0, 100, 50).Finish(); },
       true, {{10, 10}, {45, 45}}, {{60, 10}, {10, 60}}},
      {"window extent scales", [] { return RedSquarePicture().WindowExt(200, 200).Rect(0, 0, 100, 100).Finish(); },
       true, {{10, 10}, {45, 45}}, {{60, 60}}},
      {"viewport extent flips y", [] {
         TWmf w;
         // The negative viewport height turns y upside down, so the square at 0..50 lands on pixel
         // rows 50..100: (25, 75) is red and (25, 25) stays white.
         w.MapMode(8).WindowExt(100, 100).ViewportExt(100, -100).Brush(Red).Select(0).Pen(5, 0, 0).Select(1);
         return w.Rect(0, 0, 50, 50).Finish();
       },
       true, {{25, 75}}, {{25, 25}, {75, 75}}},
      {"viewport origin moves later drawing", [] {
         TWmf w;
         w.MapMode(8).WindowExt(100, 100).ViewportExt(100, 100).Brush(Red).Select(0).Pen(5, 0, 0).Select(1);
         // The first square stays at pixels 0..20; the second, drawn after the viewport origin
         // moves to 50, 50, lands at 50..70. Drawing done before the move is not shifted.
         return w.Rect(0, 0, 20, 20).ViewportOrg(50, 50).Rect(0, 0, 20, 20).Finish();
       },
       true, {{10, 10}, {60, 60}}, {{40, 40}, {80, 80}}},
      {"twips count upwards", [] {
         TWmf w;
         // In this mode y grows upwards, so the square reaches to -720. The box runs from 0 to
         // -1440 at 1440 units an inch, so the 720-unit square fills the top-left quarter.
         w.MapMode(6).Brush(Red).Select(0).Pen(5, 0, 0).Select(1).Rect(0, 0, 720, -720);
         return w.Finish({{0, 0, 1440, -1440, 1440}});
       },
       true, {{25, 25}}, {{75, 75}, {25, 75}}},
      {"restored state brings the brush back", [] {
         TWmf w = RedSquarePicture();
         // The blue brush and the window origin are set inside the saved state. Restoring one
         // level brings back the red brush and origin 0, so the square at 0..50 comes out red.
         w.SaveDC().Brush(Blue).Select(2).WindowOrg(50, 50).RestoreDC(-1).Rect(0, 0, 50, 50);
         return w.Finish();
       },
       true, {{10, 10}, {40, 40}}, {{60, 60}}},
      {"saved state keeps the brush of its time", [] {
         TWmf w = RedSquarePicture();
         // The rectangle is drawn while the blue brush is selected, before the restore, so it
         // stays blue.
         w.SaveDC().Brush(Blue).Select(2).Rect(50, 50, 100, 100).RestoreDC(-1);
         return w.Finish();
       },
       true, {{75, 75}}, {{25, 25}}, Blue},
      {"deleted slot is reused by the next object", [] {
         TWmf w = RedSquarePicture();
         // Deleting slot 0 frees it, so the green brush takes slot 0 and Select(0) picks green,
         // not red.
         w.Delete(0).Brush(Green).Select(0).Rect(0, 0, 50, 50);
         return w.Finish();
       },
       true, {{25, 25}}, {{75, 75}}, Green},
      {"enhanced rectangle", [] { return TEmf().Brush(1, Red).Select(1).NullPen().Rect(10, 10, 50, 50).Finish(); },
       false, {{11, 11}, {48, 48}}, {{5, 5}, {60, 60}}},
      {"enhanced frame twice the drawing", [] {
         // A frame of 5080 hundredths of a millimetre is 200 pixels of the reference device, so
         // the 100-unit rectangle fills half the picture each way.
         return TEmf().Brush(1, Red).Select(1).NullPen().Rect(0, 0, 100, 100).Finish(5080, 5080);
       },
       false, {{10, 10}, {45, 45}}, {{60, 60}}},
      {"enhanced world transform", [] {
         // The transform scales by a half and shifts x by 50, so the 0..100 rectangle lands on
         // pixels 50..100 across and 0..50 down.
         return TEmf().World(0.5f, 0, 0, 0.5f, 50, 0).Brush(1, Red).Select(1).NullPen().Rect(0, 0, 100, 100).Finish();
       },
       false, {{60, 10}, {95, 45}}, {{40, 10}, {60, 60}}},
      {"enhanced stock brush", [] { return TEmf().Rec(37, {int32_t(0x80000004)}).NullPen().Rect(0, 0, 50, 50).Finish(); },
       false, {{25, 25}}, {{75, 75}}, Black},
      {"enhanced 16-bit polygon", [] {
         return TEmf().Brush(1, Red).Select(1).NullPen().Polygon16({{10, 90}, {50, 10}, {90, 90}}).Finish();
       },
       false, {{50, 50}}, {{15, 20}, {85, 20}}},
      {"enhanced path fill", [] {
         TEmf e;
         // The points 10,10, 90,10 and 10,90 form a triangle whose slanted edge is x + y = 100, so
         // 40,40 lies inside it and 60,60 outside.
         e.Brush(1, Red).Select(1).NullPen().Rec(59, {});
         e.Rec(27, {10, 10}).Rec(54, {90, 10}).Rec(54, {10, 90}).Rec(61, {}).Rec(60, {});
         return e.Rec(62, {0, 0, 100, 100}).Finish();
       },
       false, {{20, 20}, {40, 40}}, {{80, 80}, {60, 60}}},
      {"enhanced clip rectangle", [] {
         // The clip keeps only x below 50, so the full-picture rectangle is red on the left half
         // only.
         return TEmf().Brush(1, Red).Select(1).NullPen().Rec(30, {0, 0, 50, 100}).Rect(0, 0, 100, 100).Finish();
       },
       false, {{10, 50}, {45, 50}}, {{55, 50}, {90, 50}}},
      {"enhanced restore lifts the clip", [] {
         TEmf e;
         // The clip is set after the save and dropped by restoring one level, so the rectangle
         // covers the whole picture.
         e.Brush(1, Red).Select(1).NullPen().Rec(33, {}).Rec(30, {0, 0, 10, 10}).Rec(34, {-1});
         return e.Rect(0, 0, 100, 100).Finish();
       },
       false, {{50, 50}, {90, 90}}, {}},
  };
  for (const TPixelCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each picture goes through Render, so it also lands in the seed directory when that is set.
    const TImageData img = Render(c.Make(), c.Win);
    ASSERT_EQ(img.Width, 100);
    ASSERT_EQ(img.Height, 100);
    for (auto [x, y] : c.Filled) EXPECT_EQ(At(img, x, y), c.Colour) << x << "," << y;
    for (auto [x, y] : c.Empty) EXPECT_EQ(At(img, x, y), White) << x << "," << y;
  }
}

// The same picture asked at another size is stretched onto it, not cut.
TEST_F(MetafilePlayer, FrameStretchesOntoTheAskedSize) {
  // The square 0..50 of 100 units is stretched onto x 0..150 and y 0..30 of the 300 x 60 picture:
  // (145, 28) is red, while (155, 28) and (145, 32) are white.
  const Bytes wmf = RedSquarePicture().Rect(0, 0, 50, 50).Finish();
  const TImageData img = RenderMetafile(wmf, true, TMetafilePict{}, 300, 60);
  ASSERT_EQ(img.Width, 300);
  ASSERT_EQ(img.Height, 60);
  EXPECT_EQ(At(img, 145, 28), Red);
  EXPECT_EQ(At(img, 155, 28), White);
  EXPECT_EQ(At(img, 145, 32), White);
  // An isotropic placement keeps the aspect, centred.
  const TImageData iso = RenderMetafile(wmf, true, TMetafilePict{7, 0, 0}, 300, 60);
  // The square frame is 60 pixels on a side and centred: (300 - 60) / 2 = 120, so the rectangle
  // covers x 120..150 and y 0..30. Pixel 125 is red, 115 is white.
  EXPECT_EQ(At(iso, 125, 10), Red);
  EXPECT_EQ(At(iso, 115, 10), White);
  EXPECT_EQ(At(iso, 10, 10), White);
}

// A part of a picture is played as the whole shows it there: each pixel of the part is the
// whole's pixel at that place, whichever way the picture maps itself onto the whole.
TEST_F(MetafilePlayer, APartIsThePixelsTheWholeShowsThere) {
  TWmf text;
  // The same text picture TextIsDrawnAtItsPlace builds; the "text" case below appends its TextOut
  // to this writer.
  text.MapMode(8).WindowExt(200, 100).Font(-30, "Liberation Sans").Select(0).TextColor(Black).BkMode(1);
  struct TCase {
    const char* Name;
    Bytes Bits;
    bool Win;
    TMetafilePict Pict;
  };
  const TCase cases[] = {
      {"frame from the window", RedSquarePicture().Rect(0, 0, 50, 50).Finish(), true, {}},
      {"isotropic, centred", RedSquarePicture().Rect(0, 0, 50, 50).Finish(), true, {7, 0, 0}},
      {"placeable box", RedSquarePicture().Ellipse(0, 0, 100, 100).Finish({{0, 0, 200, 200, 1440}}), true, {}},
      {"no frame", TWmf().Brush(Red).Select(0).Rect(10, 10, 120, 40).Finish(), true, {}},
      {"text", text.TextOut(10, 10, "HELLO").Finish(), true, {}},
      {"enhanced, a stretched DIB", TEmf().StretchDibits(0, 0, 100, 100, Dib2x2(), 2, 2).Finish(), false, {}},
      {"enhanced text",
       TEmf().Font(1, -30, "Liberation Sans").Select(1).TextOutW(10, 10, "HELLO").Finish(5080, 2540), false, {}},
  };
  // The part runs from 70,13 to 230,71, a box of 160 x 58 pixels inside the 300 x 80 picture.
  const TRect part{70, 13, 230, 71};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TImageData whole = RenderMetafile(c.Bits, c.Win, c.Pict, 300, 80);
    const TImageData piece = RenderMetafilePart(c.Bits, c.Win, c.Pict, 300, 80, part);
    ASSERT_EQ(whole.Width, 300);
    ASSERT_EQ(piece.Width, part.Width());
    ASSERT_EQ(piece.Height, part.Height());
    int differing = 0;
    // Each pixel of the part is compared with the whole's pixel shifted by the part's left and
    // top.
    for (int y = 0; y < piece.Height; ++y)
      for (int x = 0; x < piece.Width; ++x) differing += At(piece, x, y) != At(whole, part.Left + x, part.Top + y);
    // An outline cut by the part's edge may end a pixel differently at a corner; a part played
    // from the wrong place differs along every edge it has.
    EXPECT_LE(differing, 2);
  }
  // Nothing is made for an empty part or one beyond the bitmap bound.
  const Bytes wmf = RedSquarePicture().Rect(0, 0, 50, 50).Finish();
  // A left edge equal to the right edge gives a width of zero.
  EXPECT_TRUE(RenderMetafilePart(wmf, true, {}, 300, 80, {10, 10, 10, 20}).Pixels.empty());
  // A part 32768 pixels square of a picture 2^30 pixels on a side.
  EXPECT_TRUE(RenderMetafilePart(wmf, true, {}, 1 << 30, 1 << 30, {0, 0, 1 << 15, 1 << 15}).Pixels.empty());
}

// Text leaves dark pixels where it is written and nowhere else, in both kinds.
TEST_F(MetafilePlayer, TextIsDrawnAtItsPlace) {
  TWmf w;
  // The 200 x 100 window is played at 200 x 100 pixels, so units are pixels. Text 30 high written
  // at 10,10 should stay inside 0..120 by 0..50, and rows from 60 down and columns from 130 right
  // stay light.
  w.MapMode(8).WindowExt(200, 100).Font(-30, "Liberation Sans").Select(0).TextColor(Black).BkMode(1);
  const Bytes wmf = w.TextOut(10, 10, "HELLO").Finish();
  const TImageData a = Render(wmf, true, 200, 100);
  EXPECT_GT(DarkPixels(a, 0, 0, 120, 50), 40);
  EXPECT_EQ(DarkPixels(a, 0, 60, 200, 100), 0);
  EXPECT_EQ(DarkPixels(a, 130, 0, 200, 100), 0);

  // A frame of 5080 x 2540 is 200 x 100 pixels at the reference device's 100 an inch, so the
  // enhanced text sits on the same pixels.
  const Bytes emf = TEmf().Font(1, -30, "Liberation Sans").Select(1).TextOutW(10, 10, "HELLO").Finish(5080, 2540);
  const TImageData b = Render(emf, false, 200, 100);
  EXPECT_GT(DarkPixels(b, 0, 0, 120, 50), 40);
  EXPECT_EQ(DarkPixels(b, 0, 60, 200, 100), 0);
  EXPECT_EQ(DarkPixels(b, 130, 0, 200, 100), 0);
}

// A DIB stretched over the picture keeps its rows the right way up, from either kind.
TEST_F(MetafilePlayer, DibDrawnUprightAndStretched) {
  // The 2 x 2 DIB stretched over 100 x 100 gives each source pixel a 50-pixel quadrant. Its first
  // stored row is the bottom one, so blue and white must come out below.
  const Bytes wmf = TWmf().MapMode(8).WindowExt(100, 100).StretchDib(0, 0, 100, 100, Dib2x2(), 2, 2).Finish();
  const Bytes emf = TEmf().StretchDibits(0, 0, 100, 100, Dib2x2(), 2, 2).Finish();
  for (const auto& [bits, win] : {std::pair{wmf, true}, std::pair{emf, false}}) {
    SCOPED_TRACE(win ? "windows" : "enhanced");
    const TImageData img = Render(bits, win);
    ASSERT_EQ(img.Width, 100);
    EXPECT_EQ(At(img, 25, 25), Red);
    EXPECT_EQ(At(img, 75, 25), Green);
    EXPECT_EQ(At(img, 25, 75), Blue);
    EXPECT_EQ(At(img, 75, 75), White);
  }
}

// An alpha blend keeps what lies under transparent pixels (premultiplied 32-bit pixels).
TEST_F(MetafilePlayer, AlphaBlendShowsThroughTransparentPixels) {
  TEmf e;
  // Red covers the whole picture first; the blend then lays a 2 x 1 bitmap stretched to 100 x 100
  // over it.
  e.Brush(1, Red).Select(1).NullPen().Rect(0, 0, 100, 100);
  // Bounds, the destination origin 0,0 and size 100 x 100, the blend value, then the source origin
  // 0,0.
  std::vector<int32_t> p = {0, 0, 0, 0, 0, 0, 100, 100, 0x01FF0000, 0, 0};
  p.insert(p.end(), {0x3F800000, 0, 0, 0x3F800000, 0, 0, 0, 0});  // identity source transform, colour, usage
  // The 8 + 16 + 16 + 4 + 8 + 24 + 4 + 4 = 84 bytes before these six values, plus their own 24,
  // put the bitmap header at 108. Its 40 bytes put the pixels at 148, and two 32-bit pixels take 8
  // bytes; the source is 2 x 1.
  p.insert(p.end(), {108, 40, 148, 8, 2, 1});
  // Planes and bits per pixel share one 32-bit value, the plane count in the low half.
  p.insert(p.end(), {40, 2, 1, 0x00200001, 0, 0, 0, 0, 0, 0});  // 2 x 1, 32 bits
  // The zero pixel is fully transparent, so the red beneath it stays on the left half; the pixel
  // with full alpha and full blue replaces the red on the right.
  p.insert(p.end(), {0, int32_t(0xFF0000FF)});                 // transparent, opaque blue
  const TImageData img = Render(e.Rec(114, p).Finish(), false);
  ASSERT_EQ(img.Width, 100);
  EXPECT_EQ(At(img, 25, 50), Red);
  EXPECT_EQ(At(img, 75, 50), Blue);
}

TEST(MetafileInfo, NaturalSizeAt96Dpi) {
  TMetafileInfo info;
  // Natural sizes count 96 pixels an inch: a box of 1440 x 720 at 1440 units an inch is 1 x 0.5
  // inch, so 96 x 48.
  ASSERT_TRUE(ReadMetafileInfo(RedSquarePicture().Finish({{0, 0, 1440, 720, 1440}}), true, info));
  EXPECT_FALSE(info.Enhanced);
  EXPECT_EQ(info.Width, 96);
  EXPECT_EQ(info.Height, 48);
  // Without a box, the 100-unit window extent gives 100 x 100.
  ASSERT_TRUE(ReadMetafileInfo(RedSquarePicture().Finish(), true, info));
  EXPECT_EQ(info.Width, 100);
  EXPECT_EQ(info.Height, 100);
  // A window of 2880 x 1440 twips is 2 x 1 inches, so 192 x 96.
  ASSERT_TRUE(ReadMetafileInfo(TWmf().MapMode(6).WindowExt(2880, 1440).Finish(), true, info));
  EXPECT_EQ(info.Width, 192);
  EXPECT_EQ(info.Height, 96);
  // A frame of 2540 x 5080 hundredths of a millimetre is 1 x 2 inches, so 96 x 192.
  ASSERT_TRUE(ReadMetafileInfo(TEmf().Finish(2540, 5080), false, info));
  EXPECT_TRUE(info.Enhanced);
  EXPECT_EQ(info.Width, 96);
  EXPECT_EQ(info.Height, 192);
}

// ---- Pictures of the corpus's RTF files ----

struct TRtfPicture {
  std::string File;
  bool Win = false;
  // Taken from the parameter of \wmetafile; enhanced pictures keep 8.
  int32_t MappingMode = 8;
  Bytes Bits;
};

// The \wmetafile and \emfblip pictures of an RTF file: the hex (or \bin bytes) at the top level
// of each \pict group, nested groups skipped.
std::vector<TRtfPicture> PicturesIn(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string s((std::istreambuf_iterator<char>(in)), {});
  std::vector<TRtfPicture> out;
  for (size_t at = s.find("\\pict"); at != std::string::npos; at = s.find("\\pict", at + 5)) {
    // A match followed by a letter belongs to a longer control word and is skipped; a match at the
    // very end of the file is kept.
    if (at + 5 < s.size() && std::isalpha(static_cast<unsigned char>(s[at + 5]))) continue;
    TRtfPicture pic;
    pic.File = fs::path(path).filename().string();
    bool metafile = false;
    // The walk starts just after \pict at depth 1 and ends when the group holding \pict closes.
    // nibble holds a pending high hex digit, or -1 when none is pending.
    int depth = 1, nibble = -1;
    size_t i = at + 5;
    while (i < s.size() && depth > 0) {
      const char c = s[i];
      if (c == '{') {
        ++depth, ++i;
      } else if (c == '}') {
        --depth, ++i;
      } else if (c == '\\') {
        // A control word is its letters, then an optional sign and digits as its parameter, then
        // one space that ends it and is consumed.
        size_t j = i + 1;
        while (j < s.size() && std::isalpha(static_cast<unsigned char>(s[j]))) ++j;
        const std::string word = s.substr(i + 1, j - i - 1);
        size_t k = j;
        if (k < s.size() && (s[k] == '-' || std::isdigit(static_cast<unsigned char>(s[k])))) ++k;
        while (k < s.size() && std::isdigit(static_cast<unsigned char>(s[k]))) ++k;
        const long param = k > j ? std::strtol(s.substr(j, k - j).c_str(), nullptr, 10) : 0;
        if (k < s.size() && s[k] == ' ') ++k;
        // A backslash followed by a non-letter is a two-character control symbol.
        if (word.empty()) k = i + 2;
        // \wmetafile with no number sets mapping mode 0, because an absent parameter reads as 0.
        if (depth == 1 && word == "wmetafile") metafile = pic.Win = true, pic.MappingMode = int32_t(param);
        if (depth == 1 && word == "emfblip") metafile = true, pic.Win = false;
        // The bytes after \bin are taken raw, not as hex. They are passed over inside nested
        // groups too, so braces among them never change the depth. A count reaching past the file
        // is ignored, and those bytes are then scanned as text.
        if (word == "bin" && param > 0 && k + size_t(param) <= s.size()) {
          if (depth == 1) pic.Bits.insert(pic.Bits.end(), s.begin() + long(k), s.begin() + long(k + size_t(param)));
          k += size_t(param);
        }
        i = k;
      } else {
        // Only hex digits at the top level become data: line breaks and other characters are
        // passed over, and a final unpaired digit is dropped.
        if (depth == 1 && std::isxdigit(static_cast<unsigned char>(c))) {
          const int v = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (std::tolower(c) - 'a' + 10);
          if (nibble < 0) {
            nibble = v;
          } else {
            pic.Bits.push_back(uint8_t(nibble << 4 | v));
            nibble = -1;
          }
        }
        ++i;
      }
    }
    // Pictures of other kinds, and those with no bytes, are left out.
    if (metafile && !pic.Bits.empty()) out.push_back(std::move(pic));
  }
  return out;
}

TEST_F(MetafilePlayer, CorpusPicturesRenderNonBlank) {
  QM_REQUIRE_CORPUS();
  std::vector<TRtfPicture> pictures;
  for (const auto& e : fs::recursive_directory_iterator(qmtest::CorpusDir())) {
    if (e.path().extension() != ".rtf") continue;
    for (TRtfPicture& p : PicturesIn(e.path().string())) pictures.push_back(std::move(p));
  }
  // Requiring more than 20 pictures catches a scan that finds almost nothing.
  ASSERT_GT(pictures.size(), 20u);
  for (const TRtfPicture& p : pictures) {
    SCOPED_TRACE(p.File + (p.Win ? " wmf" : " emf"));
    TMetafileInfo info;
    // This file's picture is ten bytes standing in for one.
    if (p.File == "testBinControlWord.rtf") {
      EXPECT_FALSE(ReadMetafileInfo(p.Bits, p.Win, info));
      continue;
    }
    ASSERT_TRUE(ReadMetafileInfo(p.Bits, p.Win, info));
    EXPECT_EQ(info.Enhanced, !p.Win);
    // Played with the mapping mode from the RTF control word; one pixel that is not white is
    // enough.
    const TImageData img = RenderMetafile(p.Bits, p.Win, TMetafilePict{p.MappingMode, 0, 0}, 160, 120);
    ASSERT_EQ(img.Width, 160);
    ASSERT_EQ(img.Height, 120);
    EXPECT_FALSE(AllWhite(img));
  }
}

// ---- Bad input ----

Bytes Truncated(Bytes b, size_t n) {
  // Never grows the buffer: an n at or beyond the size returns it unchanged.
  b.resize(std::min(n, b.size()));
  return b;
}

Bytes Patched(Bytes b, size_t at, std::initializer_list<uint8_t> bytes) {
  // Grows with zero bytes when the patch reaches past the end, then overwrites in place.
  if (b.size() < at + bytes.size()) b.resize(at + bytes.size());
  std::copy(bytes.begin(), bytes.end(), b.begin() + long(at));
  return b;
}

enum class TOutcome {
  Refused,        // a bad header: no picture
  Plays,          // a picture of the asked size
  NothingToPlay,  // a good header but no drawing we can play: no picture, so the placeholder shows
};
struct TBadCase {
  const char* Name;
  Bytes Bits;
  bool Win;
  TOutcome Outcome;
};

// A bad header is refused; bad records are skipped or end the picture, never more.
TEST_F(MetafilePlayer, BadInputFailsCleanly) {
  const Bytes wmf = RedSquarePicture().Rect(10, 10, 50, 50).Finish();
  const Bytes emf = TEmf().Brush(1, Red).Select(1).Rect(10, 10, 50, 50).Finish();
  // The Windows header is nine words, 18 bytes, and has no placeable header in front, so the first
  // record starts at 18. The enhanced header is 88 bytes, and the first record's size field lies
  // four bytes past it.
  const size_t wmfFirst = 18, emfFirst = 88;
  TWmf manySaves = RedSquarePicture();
  for (int i = 0; i < 5000; ++i) manySaves.SaveDC();
  TWmf manyObjects;
  // 70000 brushes: the header's 16-bit object count then holds 70000 cut to 16 bits, which is
  // 4464.
  for (int i = 0; i < 70000; ++i) manyObjects.Brush(Red);
  // Sets the width at offset 4 and the height at offset 8 to 65535 each, while the pixel data
  // stays 16 bytes.
  const Bytes hugeDib = Patched(Dib2x2(), 4, {0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00});
  // Windows offset 0 is the type field and offset 2 the header size; 12 bytes stop inside the
  // 18-byte header; 22 bytes are the eleven-word placeable header alone. Enhanced byte 40 is the
  // first byte of the signature (ten 32-bit values in), and byte 4 is the header size.
  const std::vector<TBadCase> cases = {
      {"empty as windows", {}, true, TOutcome::Refused},
      {"empty as enhanced", {}, false, TOutcome::Refused},
      {"placeable header alone", Truncated(RedSquarePicture().Finish({{0, 0, 10, 10, 96}}), 22), true, TOutcome::Refused},
      {"header of unknown type", Patched(wmf, 0, {7, 0}), true, TOutcome::Refused},
      {"header size not nine words", Patched(wmf, 2, {5, 0}), true, TOutcome::Refused},
      {"header cut short", Truncated(wmf, 12), true, TOutcome::Refused},
      {"enhanced signature wrong", Patched(emf, 40, {'X'}), false, TOutcome::Refused},
      {"enhanced header longer than the file", Patched(emf, 4, {0xFF, 0xFF, 0, 0}), false, TOutcome::Refused},
      {"enhanced header too short", Patched(emf, 4, {40, 0, 0, 0}), false, TOutcome::Refused},
      {"record of zero words", Patched(wmf, wmfFirst, {0, 0, 0, 0}), true, TOutcome::Plays},
      {"record reaching past the file", Patched(wmf, wmfFirst, {0xFF, 0xFF, 0xFF, 0xFF}), true, TOutcome::Plays},
      {"file cut inside a record", Truncated(wmf, wmf.size() - 3), true, TOutcome::Plays},
      {"polygon claiming more points than it has", TWmf().Rec(0x0324, {32767, 1, 2}).Finish(), true, TOutcome::Plays},
      {"poly-polygon counts past its points", TWmf().Rec(0x0538, {2, 30000, 30000, 0, 0}).Finish(), true, TOutcome::Plays},
      {"object index past the table", RedSquarePicture().Select(60000).Select(-1).Rect(0, 0, 9, 9).Finish(), true, TOutcome::Plays},
      {"restore without saves", TWmf().RestoreDC(-100).RestoreDC(5).RestoreDC(0).Finish(), true, TOutcome::Plays},
      {"deep saves", manySaves.Rect(0, 0, 9, 9).Finish(), true, TOutcome::Plays},
      {"more objects than slots", manyObjects.Finish(), true, TOutcome::Plays},
      {"dib claiming a huge size", TWmf().StretchDib(0, 0, 10, 10, hugeDib, 2, 2).Finish(), true, TOutcome::NothingToPlay},
      {"dib cut short", TWmf().StretchDib(0, 0, 10, 10, Truncated(Dib2x2(), 45), 2, 2).Finish(), true, TOutcome::NothingToPlay},
      {"text longer than its record", TWmf().Rec(0x0521, {500, 0x4141}).Rec(0x0A32, {0, 0, 900, 6, 0}).Finish(), true, TOutcome::Plays},
      {"extreme mapping and wide pen",
       TWmf().MapMode(8).WindowExt(1, 1).ViewportExt(32767, 32767).Pen(1, 32767, 0).Select(0).Rect(-32768, -32768, 32767, 32767).Finish(),
       true, TOutcome::Plays},
      {"window extent zero", TWmf().MapMode(8).WindowExt(0, 0).Rect(0, 0, 5, 5).Finish(), true, TOutcome::Plays},
      {"enhanced record of size zero", Patched(emf, emfFirst + 4, {0, 0, 0, 0}), false, TOutcome::Plays},
      {"enhanced record past the file", Patched(emf, emfFirst + 4, {0xF0, 0xFF, 0xFF, 0x7F}), false, TOutcome::Plays},
      {"enhanced polygon count huge", TEmf().Rec(86, {0, 0, 0, 0, 0x7FFFFFFF, 0}).Finish(), false, TOutcome::Plays},
      {"enhanced poly-polygon counts lie", TEmf().Rec(91, {0, 0, 0, 0, 2, 3, 1, 1, 0, 0}).Finish(), false, TOutcome::Plays},
      {"enhanced objects out of range",
       TEmf().Rec(39, {-1, 0, 0, 0}).Rec(37, {0x7FFFFFFF}).Rec(37, {int32_t(0x80001234)}).Rec(40, {-1}).Finish(), false, TOutcome::Plays},
      {"enhanced transform not finite",
       TEmf().World(1e30f, 0, 0, 1e30f, 0, 0).Rect(0, 0, 5, 5).Rec(36, {0x7FC00000, 0, 0, 0, 0, 0, 2}).Finish(), false, TOutcome::Plays},
      {"enhanced folding transform", TEmf().World(0, 0, 0, 0, 0, 0).Rect(0, 0, 5, 5).Finish(), false, TOutcome::Plays},
      {"enhanced dib offsets outside", TEmf().Rec(81, {0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 9999, 40, 80, 16, 0, 0xCC0020, 9, 9}).Finish(), false, TOutcome::NothingToPlay},
      {"enhanced text offsets outside", TEmf().Rec(84, {0, 0, 0, 0, 1, 0, 0, 0, 0, 100000, 76, 0, 0, 0, 0, 0, 0}).Finish(), false, TOutcome::Plays},
      {"enhanced path never ended", TEmf().Rec(59, {}).Rec(54, {5, 5}).Rec(64, {0, 0, 0, 0}).Finish(), false, TOutcome::Plays},
      {"enhanced nothing but extended records", TEmf().Rec(70, {8, 0x2B464D45, 0}).Finish(), false, TOutcome::NothingToPlay},
  };
  for (const TBadCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TMetafileInfo info;
    // Only Refused cases fail the header read; NothingToPlay input still has a good header.
    EXPECT_EQ(ReadMetafileInfo(c.Bits, c.Win, info), c.Outcome != TOutcome::Refused);
    const TImageData img = Render(c.Bits, c.Win, 40, 30);
    if (c.Outcome == TOutcome::Plays) {
      EXPECT_EQ(img.Width, 40);
      EXPECT_EQ(img.Pixels.size(), 40u * 30u);
    } else {
      EXPECT_TRUE(img.Pixels.empty());
    }
    // The fuzz entry runs on every case as well; its result is not checked, it only has to return.
    qmfuzz::MetafileReader(c.Bits.data(), c.Bits.size());
  }
  // What was drawn before a broken record stays.
  EXPECT_EQ(At(Render(Truncated(wmf, wmf.size() - 3), true), 30, 30), Red);
  // No picture at all for a size nobody can hold.
  EXPECT_TRUE(RenderMetafile(wmf, true, TMetafilePict{}, 0, 10).Pixels.empty());
  // 65536 squared is 2^32 pixels.
  EXPECT_TRUE(RenderMetafile(wmf, true, TMetafilePict{}, 1 << 16, 1 << 16).Pixels.empty());
}

// Found by fuzzing: text under a transform that stretches its glyphs thousands of times in one
// direction made the toolkit's glyph cache read through a null bitmap. Such text is filled as
// outlines now.
TEST_F(MetafilePlayer, TextUnderALopsidedTransformDraws) {
  const std::string hex =
      "0100000058000000000000000000000063000000630000000000000000000000d81300006366660020454d4600000100"
      "380100000500000008000020000000000000000000000000e8030000e8030000fe000000fe0000005200000068000000"
      "01000000e2ffffff0000000000000000000000009001000000000000000000004c006900620065007200610074006900"
      "6f006e002000530061006e00730000000000000000000000000000000000000000000000000000000000000000000000"
      "250000000c00000001000000540000005800000000000000000000000000000000000000010000000000000000000000"
      "000028000a0000000a000000050000004c00000000747275657479700100000058000000000000000000000063000000"
      "630000652d650000000000000000000000000000ec";
  Bytes bits;
  // Two hex digits make each byte; the i + 1 bound would pass over an unpaired final digit.
  for (size_t i = 0; i + 1 < hex.size(); i += 2) bits.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
  // The bytes only go through the fuzz entry; the test passes when that call returns.
  qmfuzz::MetafileReader(bits.data(), bits.size());
}

}  // namespace
