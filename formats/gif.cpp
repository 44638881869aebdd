/*
 * Reads and writes GIF pictures. LoadFromStream parses the whole file from one buffer into the
 * shared TGIFData (screen, global colours, comment) and one TGIFFrame per image block. Each frame
 * keeps its LZW data verbatim in its TGIFItem, and its bitmap is only made, by GifDecodePixels,
 * when Bitmap is first asked for. SaveToStream goes the other way: it encodes each frame that has
 * no data yet (GifReduceColors for a direct-colour bitmap, then GifEncodePixels), brings the
 * graphic control extensions in line with the frame's fields, and builds the file in one block.
 * Frame copies share their TGIFItem and image copies share TGIFData, so Encode gives a frame a new
 * item rather than changing the shared one.
 */
#include "formats/gif.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/byte_order.h"

namespace {
// The size of the LZW string table, which is also the number of codes that twelve-bit codes can
// name; MostPixelsCoded takes it as the longest string one code stands for.
constexpr int MaxCodes = 4096;
// The loop count read from an application extension is capped at this.
constexpr int MaxLoopCount = 30000;

// Compares N bytes with a text, ASCII letters without regard to case, so a "gif89A" header is
// accepted like "GIF89a".
bool SameText(const uint8_t* p, const char* s, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    uint8_t a = p[i], b = uint8_t(s[i]);
    if (a >= 'A' && a <= 'Z') a = uint8_t(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = uint8_t(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

// The smallest b >= 1 with 2^b >= count.
int BitsFor(int count) {
  // For example, 256 gives 8, 5 gives 3 and 1 gives 1; the loop stops at 8, so any count above 256
  // also gives 8.
  int b = 1;
  while (b < 8 && (1 << b) < count) ++b;
  return b;
}

// Reads the sub-blocks at At up to and including their terminator. False when the data end
// first; At is then the end.
bool ReadSubBlocks(const uint8_t* p, size_t size, size_t& at, std::vector<std::string>* blocks) {
  // A sub-block is a length byte and that many bytes; a zero length byte ends the list and is
  // consumed.
  while (at < size) {
    const size_t n = p[at];
    if (n == 0) {
      ++at;
      return true;
    }
    // Written as a subtraction so that it cannot overflow: at < size holds here, so size - at - 1
    // is never negative.
    if (n > size - at - 1) {
      at = size;
      return false;
    }
    // With Blocks null the sub-blocks are only skipped.
    if (blocks) blocks->emplace_back(reinterpret_cast<const char*>(p + at + 1), n);
    at += 1 + n;
  }
  return false;
}

// Each string is cut into pieces of at most 255 bytes, each behind its length byte, with one
// terminator after all of them. A 600-byte string becomes pieces of 255, 255 and 90; an empty
// string writes nothing.
void PutSubBlocks(std::vector<uint8_t>& out, const std::vector<std::string>& blocks) {
  for (const auto& s : blocks)
    for (size_t i = 0; i < s.size(); i += 255) {
      const size_t n = std::min<size_t>(255, s.size() - i);
      out.push_back(uint8_t(n));
      out.insert(out.end(), s.begin() + long(i), s.begin() + long(i + n));
    }
  out.push_back(0);
}

// Writes Entries RGB triples from the map's array, whatever the map's Count says.
void PutColorMap(std::vector<uint8_t>& out, const TGIFColorMap& map, int entries) {
  for (int i = 0; i < entries; ++i)
    out.insert(out.end(), map.Colors[size_t(i)].begin(), map.Colors[size_t(i)].end());
}

// Rows in the order a frame stores them: all of them, or the four interlace passes.
class RowOrder {
 public:
  // An interlaced order settles at once, so that a height below 1 is already Done before the first
  // row.
  RowOrder(int height, bool interlaced) : height_(height), interlaced_(interlaced) {
    if (interlaced_) Settle();
  }
  // An interlaced walk ends only when all four passes are used up, not at the last row.
  bool Done() const { return interlaced_ ? pass_ >= 4 : row_ >= height_; }
  int Row() const { return row_; }
  // Example, interlaced height 3: row 0, then 8 is past the end and so is pass 1's start 4, so
  // pass 2 gives row 2; then 6 is past it, so pass 3 gives row 1; then 3 ends the walk.
  void Next() {
    if (!interlaced_) {
      ++row_;
      return;
    }
    row_ += Step[pass_];
    Settle();
  }

 private:
  // Pass 0 takes every 8th row from row 0, pass 1 every 8th from row 4, pass 2 every 4th from row
  // 2 and pass 3 every 2nd from row 1.
  static constexpr int Start[4] = {0, 4, 2, 1}, Step[4] = {8, 8, 4, 2};
  // Moves to the first pass that still has a row at or past the current one.
  void Settle() {
    // A pass whose start row is already past the height is skipped as well, which happens for
    // pictures of fewer than five rows.
    while (pass_ < 4 && row_ >= height_) {
      if (++pass_ < 4) row_ = Start[pass_];
    }
  }
  int height_, row_ = 0, pass_ = 0;
  bool interlaced_;
};

// Codes of growing width, least significant bit first, read straight from the sub-blocks: joining
// their data first would copy the whole image data once more. The data ends at the empty sub-block
// or at the end of the bytes; a sub-block that runs past the end is taken as far as it goes.
class CodeReader {
 public:
  // The bytes start at the first sub-block's length byte, after the code size byte.
  CodeReader(const uint8_t* blocks, size_t size) : at_(blocks), end_(blocks + size) {}
  // False when fewer than Bits bits are left.
  bool Read(int bits, int& code) {
    while (count_ < bits) {
      if (left_ == 0 && !NextBlock()) return false;
      acc_ |= uint32_t(*at_++) << count_;
      --left_;
      count_ += 8;
    }
    // Bits go out lowest first. For example, with 3 bits and acc_ holding 10110 in binary the code
    // is 110 (6), and 10 stays behind. Codes are at most 12 bits, so fewer than 20 bits are ever
    // held.
    code = int(acc_ & ((1u << bits) - 1));
    acc_ >>= bits;
    count_ -= bits;
    return true;
  }

 private:
  // Moves to the next sub-block with data; its length is cut to the bytes that are there.
  bool NextBlock() {
    while (left_ == 0) {
      // A zero length or the end of the bytes ends the data; at_ stays on the terminator, so
      // further reads fail as well.
      if (at_ >= end_ || *at_ == 0) return false;  // the terminator stays where it is
      const size_t n = *at_++;
      left_ = std::min(n, size_t(end_ - at_));
    }
    return true;
  }

  const uint8_t* at_;
  const uint8_t* end_;
  // left_ counts down the current sub-block; at zero the next length byte is read.
  size_t left_ = 0;  // bytes left in the current sub-block
  // acc_ holds count_ bits not yet handed out, the oldest in the low bits.
  uint32_t acc_ = 0;
  int count_ = 0;
};

// The string table of the encoder: (prefix code, pixel) to code, emptied in constant time by
// moving to a new generation.
class StringTable {
 public:
  // Between clears the encoder adds at most MaxCodes entries, so at most half of the slots are
  // live and each probe reaches a free slot.
  static constexpr int Slots = 1 << 13;
  // The key packs the prefix code (at most twelve bits) above the pixel byte. A slot of an older
  // generation counts as empty, so probing stops there.
  int Find(int prefix, int pixel) const {
    const uint32_t key = (uint32_t(prefix) << 8) | uint32_t(pixel);
    for (uint32_t h = Hash(key);; h = (h + 1) & (Slots - 1)) {
      const Slot& s = slots_[h];
      if (s.Generation != generation_) return -1;
      if (s.Key == key) return s.Code;
    }
  }
  // Only called after Find failed for the same pair, so the key is never present twice.
  void Add(int prefix, int pixel, int code) {
    const uint32_t key = (uint32_t(prefix) << 8) | uint32_t(pixel);
    uint32_t h = Hash(key);
    while (slots_[h].Generation == generation_) h = (h + 1) & (Slots - 1);
    slots_[h] = {key, uint16_t(code), generation_};
  }
  // Every live slot turns stale at once, without the 8192 slots being touched.
  void Clear() { ++generation_; }

 private:
  struct Slot {
    uint32_t Key = 0;
    uint16_t Code = 0;
    uint32_t Generation = 0;
  };
  // Multiplicative hashing; the top 13 bits of the product index the 8192 slots.
  static uint32_t Hash(uint32_t key) { return (key * 2654435761u) >> (32 - 13); }
  std::vector<Slot> slots_ = std::vector<Slot>(Slots);
  // Starts at 1 so that the default slots, of generation 0, read as empty.
  uint32_t generation_ = 1;
};

// The counterpart of CodeReader: codes packed lowest bit first into whole bytes, without
// sub-blocks.
class CodeWriter {
 public:
  // The code must fit in Bits bits; the bits above count_ are still zero, so OR is enough.
  void Put(int code, int bits) {
    acc_ |= uint32_t(code) << count_;
    count_ += bits;
    while (count_ >= 8) {
      bytes.push_back(uint8_t(acc_));
      acc_ >>= 8;
      count_ -= 8;
    }
  }
  // The last partial byte goes out with its high bits zero.
  void Flush() {
    if (count_ > 0) bytes.push_back(uint8_t(acc_));
    acc_ = 0;
    count_ = 0;
  }
  std::vector<uint8_t> bytes;

 private:
  uint32_t acc_ = 0;
  int count_ = 0;
};

// Entries past the end of the palette keep the map's default colours.
TGIFColorMap ColorMapOf(const std::vector<TPaletteEntry>& palette, int entries) {
  TGIFColorMap map;
  map.Count = entries;
  for (int i = 0; i < entries && size_t(i) < palette.size(); ++i)
    map.Colors[size_t(i)] = {palette[size_t(i)].Red, palette[size_t(i)].Green, palette[size_t(i)].Blue};
  return map;
}

// The reasons a picture is refused, for the message that names its file.
const char* const NotGif = "it is not a GIF file";
// Messages for the refusals of this file; FrameSize formats the size of a frame for them.
const char* const GifEndsEarly = "its data end before the picture does";
std::string FrameSize(int width, int height) { return std::to_string(width) + " x " + std::to_string(height); }

// The most pixels LZW data of this many bytes can code: every code takes at least one bit more
// than the minimum code size, and none stands for more than MaxCodes pixels. A frame that declares
// more cannot be filled by its data, however damaged, and is refused before its rows are made.
int64_t MostPixelsCoded(const std::vector<uint8_t>& data) {
  // Example: 101 bytes with a minimum code size of 8 leave 100 * 8 / 9 = 88 codes, so at most 89 *
  // 4096 = 364544 pixels.
  if (data.empty()) return 0;
  const int minSize = std::clamp<int>(data[0], 2, 11);
  // The first byte is the code size; it is clamped as the decoder clamps it.
  const int64_t codes = int64_t(data.size() - 1) * 8 / (minSize + 1);
  return (codes + 1) * MaxCodes;
}

// The entry of the palette nearest to the colour: the smallest sum of squared differences,
// ties to the lower index.
int NearestEntry(const std::vector<TPaletteEntry>& palette, TColorRef c) {
  // A bestDistance of -1 marks that no entry has been seen yet; an empty palette gives 0.
  int best = 0;
  int64_t bestDistance = -1;
  for (size_t i = 0; i < palette.size(); ++i) {
    const int dr = palette[i].Red - RedOf(c), dg = palette[i].Green - GreenOf(c), db = palette[i].Blue - BlueOf(c);
    const int64_t d = int64_t(dr) * dr + int64_t(dg) * dg + int64_t(db) * db;
    if (bestDistance < 0 || d < bestDistance) {
      best = int(i);
      bestDistance = d;
    }
  }
  return best;
}
}  // namespace

// The first entry with exactly this colour, or -1 when there is none.
int TGIFColorMap::IndexOf(TColorRef color) const {
  for (int i = 0; i < Count && i < 256; ++i)
    if (Color(i) == color) return i;
  return -1;
}

// The extension labels of the GIF format; the fallback after the switch gives the comment label.
uint8_t TExtension::Label() const {
  switch (Kind) {
    case TExtensionKind::ekGraphicControl: return 0xF9;
    case TExtensionKind::ekPlainText: return 0x01;
    case TExtensionKind::ekApplication: return 0xFF;
    case TExtensionKind::ekComment: return 0xFE;
  }
  return 0xFE;
}

// ---- LZW ----

bool GifDecodePixels(const uint8_t* data, size_t size, int width, int height, int bits, bool interlaced,
                     uint8_t* pixels, size_t stride, int* rowsWritten) {
  // Report's destructor writes the count of rows begun to RowsWritten on every return, the early
  // ones included; the 1- and 4-bit path of Bitmap packs that many rows.
  int sequence = 0;  // rows begun, in storage order
  struct Report {
    int* to;
    int& n;
    ~Report() {
      if (to) *to = n;
    }
  } report{rowsWritten, sequence};
  // A frame without pixels has nothing to decode and counts as read.
  if (width <= 0 || height <= 0) return true;
  if (size == 0) return false;
  bool ok = true;
  // Eleven is the largest minimum that leaves room for codes of at most twelve bits; some
  // encoders use it for 8-bit pixels.
  int minSize = data[0];
  // A code size out of range marks the data as damaged, but decoding goes on with the clamped
  // size, so that whatever pixels are there still appear.
  if (minSize < 2 || minSize > 11) {
    ok = false;
    minSize = std::clamp(minSize, 2, 11);
  }
  // The reader starts after the code size byte.
  CodeReader reader(data + 1, size - 1);

  // The clear code follows the root codes and the end code follows the clear code; codes for
  // strings start at clear + 2.
  const int clear = 1 << minSize, end = clear + 1;
  // Keeps each pixel inside the frame's depth. In a 4-bit frame with a code size of 8, the root
  // code 200 writes 200 & 15 = 8.
  const uint8_t mask = uint8_t((1 << std::clamp(bits, 1, 8)) - 1);
  std::vector<uint16_t> prefix(MaxCodes);
  std::vector<uint8_t> suffix(MaxCodes), firstOf(MaxCodes);
  // Each root code stands for its own pixel: it is its own suffix and its own first pixel.
  for (int i = 0; i < clear && i < MaxCodes; ++i) firstOf[size_t(i)] = suffix[size_t(i)] = uint8_t(i);
  // The stack holds one string, pixels pushed last first, with one slot more for the extra first
  // pixel of the code that is not yet in the table.
  std::vector<uint8_t> stack(MaxCodes + 1);

  RowOrder rows(height, interlaced);
  // The first row in storage order: row 0 in both orders.
  uint8_t* row = pixels + size_t(rows.Row()) * stride;
  int x = 0;
  // Writes the string on the stack (top last) to the next pixels; false when the rows are full.
  auto emit = [&](const uint8_t* top, const uint8_t* bottom) {
    while (top > bottom) {
      // A row counts as begun at its first pixel, so a row cut short still counts.
      if (x == 0) ++sequence;
      // A string may run over the end of a row; the loop goes on in the next row of the order.
      int run = std::min<int>(int(top - bottom), width - x);
      for (int i = 0; i < run; ++i) row[x++] = uint8_t(*--top & mask);
      if (x == width) {
        x = 0;
        rows.Next();
        if (rows.Done()) return false;
        row = pixels + size_t(rows.Row()) * stride;
      }
    }
    return true;
  };

  // prev is -1 until the first code after a clear, which adds no table entry.
  int codeSize = minSize + 1, next = clear + 2, prev = -1;
  for (;;) {
    int code;
    // The data ended before an end code. The frame is damaged, but the rows already written stay.
    if (!reader.Read(codeSize, code)) {
      ok = false;  // no end code
      break;
    }
    // A clear empties the table back to the roots and resets the code width.
    if (code == clear) {
      codeSize = minSize + 1;
      next = clear + 2;
      prev = -1;
      continue;
    }
    if (code == end) break;
    uint8_t* top = stack.data();
    // A clear code was handled above, so only root codes pass here.
    if (prev < 0) {
      // The first code after a clear must stand for one pixel.
      if (code > clear) {
        ok = false;
        break;
      }
      *top++ = uint8_t(code);
      prev = code;
      if (!emit(top, stack.data())) return ok;
      continue;
    }
    // Only codes already in the table, or the one about to be added, can stand; a full table has
    // no code about to be added.
    if (code > next || (code == next && next >= MaxCodes)) {
      ok = false;  // a code that does not exist yet
      break;
    }
    int c = code;
    // The code is the one being added. With prev standing for AB, it stands for ABA: the first
    // pixel is pushed now and the walk goes on from prev.
    if (code == next) {
      // The previous string plus its own first pixel.
      *top++ = firstOf[size_t(prev)];
      c = prev;
    }
    // Walks the prefix chain down to a root, pushing each suffix on the way.
    while (c >= clear) {
      *top++ = suffix[size_t(c)];
      c = prefix[size_t(c)];
    }
    *top++ = uint8_t(c);
    // The root of the string is its first pixel, and it becomes the suffix of the new entry prev +
    // first.
    const uint8_t first = uint8_t(c);
    // Once the table is full, no entry is added and the codes stay twelve bits wide until a clear.
    if (next < MaxCodes) {
      prefix[size_t(next)] = uint16_t(prev);
      suffix[size_t(next)] = first;
      firstOf[size_t(next)] = firstOf[size_t(prev)];
      ++next;
      // Example, code size 2: codes start 3 bits wide, and when next reaches 8 they become 4 bits
      // wide. The width never passes 12.
      if (next == (1 << codeSize) && codeSize < 12) ++codeSize;
    }
    prev = code;
    if (!emit(top, stack.data())) return ok;
  }
  return ok;
}

// Pixels are one byte each, row after row, with no padding; depth sets the code size.
std::vector<uint8_t> GifEncodePixels(const uint8_t* pixels, int width, int height, int depth) {
  // Depth 1 uses a minimum code size of 2 (codes of 3 bits), since GIF has no smaller one; any
  // other depth is its own minimum. Depth 8 gives clear 256 and end 257.
  const int initialSize = depth == 1 ? 3 : depth + 1;
  const int clear = 1 << (initialSize - 1), end = clear + 1;
  CodeWriter w;
  StringTable table;
  int codeSize = initialSize, next = clear + 2, current = -1;
  // The data starts with a clear code.
  w.Put(clear, codeSize);
  // Negative sizes count as zero, which writes only the clear and end codes.
  const size_t count = size_t(std::max(width, 0)) * size_t(std::max(height, 0));
  for (size_t i = 0; i < count; ++i) {
    const int pixel = pixels[i];
    // The first pixel after a clear starts a new string without a lookup.
    if (current < 0) {
      current = pixel;
      continue;
    }
    // The current string is extended as long as the table knows it plus this pixel.
    const int found = table.Find(current, pixel);
    if (found >= 0) {
      current = found;
      continue;
    }
    // The longest known string goes out, and that string plus the pixel becomes the next code.
    w.Put(current, codeSize);
    const int code = next++;
    table.Add(current, pixel, code);
    // The decoder adds each entry one code later than the encoder, so both widen after the same
    // code. Example: the encoder adds 512 after a 9-bit code; the decoder adds 511 on reading that
    // code, and next reaches 512; both read the following code at 10 bits.
    if (code == (1 << codeSize)) {
      ++codeSize;
    } else if (code > 4093) {
      // The table is full: the pixel goes out alone, then everything starts afresh.
      w.Put(pixel, codeSize);
      // The clear goes out at the current width, which the decoder is still reading at.
      w.Put(clear, codeSize);
      table.Clear();
      codeSize = initialSize;
      next = clear + 2;
      current = -1;
      continue;
    }
    current = pixel;
  }
  // The string still open goes out.
  if (current >= 0) {
    w.Put(current, codeSize);
    // The decoder adds an entry for this last code and may widen its codes before the end code.
    if (next == (1 << codeSize) && codeSize < 12) ++codeSize;
  }
  // Flush pads the last byte, then the codes are cut into sub-blocks behind the code size byte.
  w.Put(end, codeSize);
  w.Flush();

  std::vector<uint8_t> out;
  // One length byte per 255 data bytes, plus the code size byte, one length byte more and the
  // terminator.
  out.reserve(w.bytes.size() + w.bytes.size() / 255 + 3);
  // The minimum code size, one less than the starting code width.
  out.push_back(uint8_t(initialSize - 1));
  for (size_t i = 0; i < w.bytes.size(); i += 255) {
    const size_t n = std::min<size_t>(255, w.bytes.size() - i);
    out.push_back(uint8_t(n));
    out.insert(out.end(), w.bytes.begin() + long(i), w.bytes.begin() + long(i + n));
  }
  out.push_back(0);
  return out;
}

// ---- Colour reduction ----

TBitmap GifReduceColors(const TBitmap& source, bool grayscale) {
  // The result is always 8-bit with a 256-entry palette; grey fills the entries no colour takes.
  const int width = source.Width(), height = source.Height();
  TBitmap out(width, height, TPixelFormat::pf8bit);
  auto& palette = out.Palette();
  palette.assign(256, TPaletteEntry{128, 128, 128, 0});
  // A direct-colour source is read from its rows as blue, green and red bytes, each pixel Step
  // bytes long; a palette source goes through Pixel.
  const bool direct = !IsPaletteFormat(source.PixelFormat());
  const int step = direct ? BitsPerPixel(source.PixelFormat()) / 8 : 0;
  auto colorAt = [&](int x, int y) -> TColorRef {
    if (!direct) return source.Pixel(x, y);
    const uint8_t* p = source.ScanLine(y) + size_t(x) * size_t(step);
    return RGBColor(p[2], p[1], p[0]);
  };

  // Grayscale maps each pixel to the grey level of its brightness, with the identity palette.
  if (grayscale) {
    for (int i = 0; i < 256; ++i) palette[size_t(i)] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
    for (int y = 0; y < height; ++y) {
      uint8_t* dst = out.ScanLine(y);
      for (int x = 0; x < width; ++x) {
        const TColorRef c = colorAt(x, y);
        // The weights add up to 256, so white (255, 255, 255) gives (256 * 255) >> 8 = 255.
        dst[x] = uint8_t((77 * RedOf(c) + 150 * GreenOf(c) + 29 * BlueOf(c)) >> 8);
      }
    }
    return out;
  }

  // Count the colours; past 2048 of them, count again with one more low bit dropped from a channel.
  constexpr int MaxEntries = 2048, HashSlots = 5191;
  // A distinct colour after masking, how often it occurs and the palette entry it will take (-1
  // until chosen).
  struct Entry {
    uint8_t R, G, B;
    uint32_t Count;
    int Index;
  };
  // Entries hold at most 2048 colours; the 5191 slots of the open-address table, which holds the
  // index of an entry or -1, are more than that, so each probe reaches a free slot.
  std::vector<Entry> entries;
  std::vector<int> slots(HashSlots);
  // The masks drop low bits of each channel, so near colours fall together.
  uint8_t maskR = 255, maskG = 255, maskB = 255;
  // Returns the slot itself: -1 where the colour is new, for the caller to fill in.
  auto slotOf = [&](uint8_t r, uint8_t g, uint8_t b) -> int& {
    int h = int(((unsigned(r) + g) * (unsigned(b) + g) * (unsigned(r) + b)) % HashSlots);
    for (;; h = (h + 1) % HashSlots) {
      int& s = slots[size_t(h)];
      if (s < 0) return s;
      const Entry& e = entries[size_t(s)];
      if (e.R == r && e.G == g && e.B == b) return s;
    }
  };
  for (;;) {
    entries.clear();
    std::fill(slots.begin(), slots.end(), -1);
    // On the 2049th distinct colour the counting stops and begins again from the start with
    // coarser masks.
    bool overflow = false;
    for (int y = 0; y < height && !overflow; ++y)
      for (int x = 0; x < width; ++x) {
        const TColorRef c = colorAt(x, y);
        const uint8_t r = RedOf(c) & maskR, g = GreenOf(c) & maskG, b = BlueOf(c) & maskB;
        int& s = slotOf(r, g, b);
        if (s >= 0) {
          ++entries[size_t(s)].Count;
          continue;
        }
        // The full table stops the row; the outer loop stops on Overflow.
        if (int(entries.size()) == MaxEntries) {
          overflow = true;
          break;
        }
        s = int(entries.size());
        entries.push_back({r, g, b, 1, -1});
      }
    // A bitmap whose colours all fit is counted only once.
    if (!overflow) break;
    // The masks grow coarser in turn: blue, then red, then green. From 255, 255, 255 blue becomes
    // 254, then red 254, then green 254, then blue 252, and so on.
    if (maskB == maskR && maskR == maskG)
      maskB = uint8_t(maskB << 1);
    else if (maskB < maskR)
      maskR = uint8_t(maskR << 1);
    else
      maskG = uint8_t(maskG << 1);
  }

  // The most frequent colours make the palette; the others go to their nearest entry.
  std::vector<int> order(entries.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = int(i);
  // The most frequent colours come first; ties keep the order in which the colours were first met.
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return entries[size_t(a)].Count > entries[size_t(b)].Count; });
  // At most 256 colours are chosen; every other colour takes its nearest chosen entry.
  const size_t used = std::min<size_t>(256, order.size());
  std::vector<TPaletteEntry> chosen(used);
  for (size_t i = 0; i < used; ++i) {
    Entry& e = entries[size_t(order[i])];
    e.Index = int(i);
    chosen[i] = {e.R, e.G, e.B, 0};
  }
  // Only the colours left out of the palette still have Index -1 here.
  for (auto& e : entries)
    if (e.Index < 0) e.Index = NearestEntry(chosen, RGBColor(e.R, e.G, e.B));
  std::copy(chosen.begin(), chosen.end(), palette.begin());

  // Every pixel's masked colour was counted in the last pass, so its slot holds an entry.
  for (int y = 0; y < height; ++y) {
    uint8_t* dst = out.ScanLine(y);
    for (int x = 0; x < width; ++x) {
      const TColorRef c = colorAt(x, y);
      // The same masks as the last count, so the lookup lands on that colour's entry.
      dst[x] = uint8_t(entries[size_t(slotOf(RedOf(c) & maskR, GreenOf(c) & maskG, BlueOf(c) & maskB))].Index);
    }
  }
  return out;
}

// ---- Frames ----

TGIFFrame::TGIFFrame(TGIFImage* owner) : Owner(owner), Item(std::make_shared<TGIFItem>()) {}

// The bitmap is decoded on first use and kept; an item of zero width or height gives an empty
// bitmap.
TBitmap& TGIFFrame::Bitmap() {
  if (bitmap_) return *bitmap_;
  auto bmp = std::make_unique<TBitmap>();
  const int width = Item->Width, height = Item->Height;
  // The checks below come before anything is allocated: an unknown depth, a size past the
  // program's cap, and a size the data could never fill.
  if (width > 0 && height > 0) {
    const int bits = Item->BitsPerPixel;
    if (bits < 1 || bits > 8)
      Refuse("a frame has pixels of " + std::to_string(bits) + " bits, which GIF does not know");
    // 1 bit per pixel gives a 1-bit bitmap, 2 to 4 bits a 4-bit one, and 5 to 8 bits an 8-bit one.
    const TPixelFormat pf = bits == 1 ? TPixelFormat::pf1bit : bits <= 4 ? TPixelFormat::pf4bit : TPixelFormat::pf8bit;
    if (!TBitmap::SizeAllowed(width, height))
      Refuse("a frame of " + FrameSize(width, height) + " pixels is more than this program takes in one picture");
    // Example: 101 bytes of data can fill at most 364544 pixels, so a frame declared as 1000 x
    // 1000 is refused.
    if (int64_t(width) * height > MostPixelsCoded(Item->ImageData.Bytes()))
      Refuse("a frame of " + FrameSize(width, height) + " pixels is far more than its " +
             std::to_string(Item->ImageData.Bytes().size()) + " bytes of data can describe");
    bmp = std::make_unique<TBitmap>(width, height, pf);
    // The palette has 2, 16 or 256 entries, as the format holds; those past the frame's colours
    // stay grey.
    const size_t entries = size_t(1) << BitsPerPixel(pf);
    auto& palette = bmp->Palette();
    palette.assign(entries, TPaletteEntry{128, 128, 128, 0});
    for (size_t i = 0; i < entries && int(i) < Item->Colors.Count; ++i)
      palette[i] = {Item->Colors.Colors[i][0], Item->Colors.Colors[i][1], Item->Colors.Colors[i][2], 0};
    const auto& data = Item->ImageData.Bytes();
    bool ok;
    // An 8-bit bitmap takes the decoded indices straight into its rows, at its own row length.
    if (pf == TPixelFormat::pf8bit) {
      ok = GifDecodePixels(data.data(), data.size(), width, height, bits, Interlaced, bmp->ScanLine(0),
                           size_t(bmp->RowBytes()));
    } else {
      // 1- and 4-bit bitmaps are decoded at one byte per pixel first, then packed.
      std::vector<uint8_t> indices(size_t(width) * size_t(height));
      int written = 0;
      ok = GifDecodePixels(data.data(), data.size(), width, height, bits, Interlaced, indices.data(), size_t(width),
                           &written);
      // Only the rows that got pixels; the others are index 0 already.
      for (RowOrder rows(height, Interlaced); !rows.Done() && written > 0; rows.Next(), --written) {
        // The rows come in storage order, so Written counts them in the same interlaced order in
        // which they were decoded.
        const int y = rows.Row();
        const uint8_t* src = indices.data() + size_t(y) * size_t(width);
        uint8_t* dst = bmp->ScanLine(y);
        // Packing is high bits first: at 4 bits, pixel 0 takes the high nibble of byte 0; at 1
        // bit, pixel 3 takes bit 4 of byte 0.
        if (pf == TPixelFormat::pf4bit) {
          for (int x = 0; x < width; ++x) dst[x >> 1] |= uint8_t((x & 1) ? src[x] : src[x] << 4);
        } else {
          for (int x = 0; x < width; ++x) dst[x >> 3] |= uint8_t((src[x] & 1) << (7 - (x & 7)));
        }
      }
    }
    // Damaged data still gives a bitmap: the rows decoded so far, the rest index 0.
    if (!ok) Corrupted = true;
  }
  // Transparency is carried as a colour, whatever the bitmap's pixel format.
  if (TransparentColor != clNone) {
    bmp->Transparent = true;
    bmp->TransparentColor = TransparentColor;
  }
  bitmap_ = std::move(bmp);
  return *bitmap_;
}

// Takes a copy of the bitmap and a fresh item without image data, so SaveToStream encodes the
// frame.
void TGIFFrame::Assign(const TBitmap& source) {
  bitmap_ = std::make_unique<TBitmap>();
  bitmap_->Assign(source);
  // A new item, since the old one may be shared with other frames.
  Item = std::make_shared<TGIFItem>();
  Item->Width = source.Width();
  Item->Height = source.Height();
  TransparentColor = source.Transparent ? source.TransparentColor : clNone;
}

// The item is shared with the source, while the bitmap is copied, so later changes to one bitmap
// do not reach the other.
void TGIFFrame::Assign(const TGIFFrame& source) {
  if (&source == this) return;
  Item = source.Item;
  Left = source.Left;
  Top = source.Top;
  Interlaced = source.Interlaced;
  Corrupted = source.Corrupted;
  Grayscale = source.Grayscale;
  LocalColors = source.LocalColors;
  TransparentColor = source.TransparentColor;
  Delay = source.Delay;
  Disposal = source.Disposal;
  Extensions = source.Extensions;
  // Without a source bitmap the frame decodes its own from the shared item when it is first asked
  // for.
  bitmap_.reset();
  if (source.bitmap_) {
    bitmap_ = std::make_unique<TBitmap>();
    bitmap_->Assign(*source.bitmap_);
  }
}

// Replaces the frame's item with one coded from its bitmap, and the owner's global colours and
// screen size take it into account.
void TGIFFrame::Encode() {
  TBitmap& bmp = Bitmap();
  // A bitmap without a palette is first reduced to an 8-bit one, and its transparency is kept.
  if (!IsPaletteFormat(bmp.PixelFormat())) {
    auto reduced = std::make_unique<TBitmap>(GifReduceColors(bmp, Grayscale));
    reduced->Transparent = bmp.Transparent;
    reduced->TransparentColor = bmp.TransparentColor;
    bitmap_ = std::move(reduced);
  }
  const TBitmap& b = *bitmap_;
  const int width = b.Width(), height = b.Height(), depth = BitsPerPixel(b.PixelFormat());
  std::vector<uint8_t> indices(size_t(width) * size_t(height));
  // The palette indices in use, and the highest one, decide how many colour entries the frame
  // needs.
  bool seen[256] = {};
  int highest = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const int i = b.PixelIndex(x, y);
      indices[size_t(y) * size_t(width) + size_t(x)] = uint8_t(i);
      seen[i] = true;
      highest = std::max(highest, i);
    }
  // As many palette entries as there are distinct colours, rounded up to a power of two, and
  // never fewer than the highest index in use needs.
  std::vector<TColorRef> distinct;
  // Indices past the end of the palette count as the colour 0.
  for (int i = 0; i < 256; ++i)
    if (seen[i]) {
      const TColorRef c = size_t(i) < b.Palette().size()
                           ? RGBColor(b.Palette()[size_t(i)].Red, b.Palette()[size_t(i)].Green, b.Palette()[size_t(i)].Blue)
                           : 0;
      if (std::find(distinct.begin(), distinct.end(), c) == distinct.end()) distinct.push_back(c);
    }
  // Example: three distinct colours but index 9 in use need 10 entries, so 16 are written; two
  // entries is the least.
  const int needed = std::max<int>(int(distinct.size()), highest + 1);
  int entries = 2;
  while (entries < needed) entries *= 2;

  // A new item, so that frames sharing the old one keep their data.
  auto item = std::make_shared<TGIFItem>();
  item->Colors = ColorMapOf(b.Palette(), entries);
  item->BitsPerPixel = BitsFor(entries);
  item->Width = width;
  item->Height = height;
  // The code size follows the bitmap's depth, not the number of entries.
  item->ImageData.Bytes() = GifEncodePixels(indices.data(), width, height, depth);
  Item = std::move(item);
  Interlaced = false;

  // The first frame encoded while the image has no global colours supplies them; each later frame
  // then writes its own colours as a local map.
  TGIFData& gd = Owner->Data();
  if (gd.GlobalColors.Count == 0) {
    gd.GlobalColors = Item->Colors;
    gd.GlobalBits = Item->BitsPerPixel;
    LocalColors = false;
  } else {
    LocalColors = true;
  }
  // The screen grows to take in the frame at its offset, at most 65535 each way, the largest a GIF
  // can state.
  Owner->ScreenWidth = std::min(65535, std::max(Owner->ScreenWidth, Left + width));
  Owner->ScreenHeight = std::min(65535, std::max(Owner->ScreenHeight, Top + height));
}

// ---- The image ----

TGIFImage::TGIFImage() : data_(std::make_shared<TGIFData>()) {}

// A fresh data block rather than clearing the one held, which other images may share.
void TGIFImage::Clear() {
  data_ = std::make_shared<TGIFData>();
  frames_.clear();
  Version = 0;
  FrameIndex = -1;
  ScreenWidth = ScreenHeight = 0;
  BackgroundColor = clNone;
  Looping = false;
  LoopCount = 1;
}

TGIFFrame* TGIFImage::Current() const {
  if (FrameIndex < 0 || FrameIndex >= int(frames_.size())) return nullptr;
  return frames_[size_t(FrameIndex)].get();
}

// With a bitmap made, its width counts; otherwise the width the item declares, without decoding.
int TGIFImage::Width() const {
  const TGIFFrame* f = Current();
  if (!f) return 0;
  // Bitmap only fills the frame's cache, hence the cast.
  return f->HasBitmap() ? const_cast<TGIFFrame*>(f)->Bitmap().Width() : f->Item->Width;
}

int TGIFImage::Height() const {
  const TGIFFrame* f = Current();
  if (!f) return 0;
  return f->HasBitmap() ? const_cast<TGIFFrame*>(f)->Bitmap().Height() : f->Item->Height;
}

// Looks at the current frame, or at the first when no frame is current.
bool TGIFImage::GetEmpty() const {
  if (frames_.empty()) return true;
  const TGIFFrame* f = Current();
  if (!f) f = frames_[0].get();
  return !f->HasBitmap() && f->Item->ImageData.Size() == 0;
}

// Only a frame that carries a transparent colour makes the image transparent, and only when
// Transparent is set.
bool TGIFImage::GetTransparent() const {
  if (!Transparent) return false;
  for (const auto& f : frames_)
    if (f->TransparentColor != clNone) return true;
  return false;
}

const std::vector<TPaletteEntry>* TGIFImage::GetPalette() {
  TGIFFrame* f = Current();
  return f ? &f->Bitmap().Palette() : nullptr;
}

// An image without frames gets one empty frame, so that a bitmap can always be returned.
TBitmap& TGIFImage::GetBitmap() {
  if (frames_.empty()) {
    frames_.push_back(std::make_unique<TGIFFrame>(this));
    FrameIndex = 0;
  }
  TGIFFrame* f = Current();
  return (f ? f : frames_[0].get())->Bitmap();
}

TColorRef TGIFImage::GetTransparentColor() const {
  const TGIFFrame* f = Current();
  return f ? f->TransparentColor : clNone;
}

// The new frame becomes the current one; one frame means GIF87a, more than one GIF89a.
int TGIFImage::AddFrame(const TBitmap& bitmap) {
  auto frame = std::make_unique<TGIFFrame>(this);
  frame->Assign(bitmap);
  frames_.push_back(std::move(frame));
  FrameIndex = int(frames_.size()) - 1;
  if (Version == 0) Version = 1;
  if (frames_.size() > 1) Version = 2;
  return FrameIndex;
}

// The data block is shared with the source and the frames are copied; each copy shares its source
// frame's item.
void TGIFImage::Assign(const TGIFImage* source) {
  if (source == this) return;
  Clear();
  if (!source) return;
  data_ = source->data_;
  Version = source->Version;
  BackgroundColor = source->BackgroundColor;
  Looping = source->Looping;
  LoopCount = source->LoopCount;
  for (const auto& f : source->frames_) {
    auto copy = std::make_unique<TGIFFrame>(this);
    copy->Assign(*f);
    frames_.push_back(std::move(copy));
  }
  ScreenWidth = source->ScreenWidth;
  ScreenHeight = source->ScreenHeight;
  FrameIndex = source->FrameIndex;
}

// The frame's global fields are copied into a new data block before Clear, so the image keeps the
// colours the frame was read with and shares no block with the source.
void TGIFImage::Assign(const TGIFFrame& source) {
  auto data = std::make_shared<TGIFData>();
  if (source.Owner) {
    const TGIFData& from = source.Owner->Data();
    data->AspectRatio = from.AspectRatio;
    data->GlobalBits = from.GlobalBits;
    data->ColorResolution = from.ColorResolution;
    data->GlobalColors = from.GlobalColors;
  }
  Clear();
  data_ = std::move(data);
  auto frame = std::make_unique<TGIFFrame>(this);
  frame->Assign(source);
  frames_.push_back(std::move(frame));
  FrameIndex = 0;
  Version = 1;
}

void TGIFImage::Assign(const TBitmap& source) {
  Clear();
  AddFrame(source);
}

// Without a current frame the destination gets an empty bitmap.
void TGIFImage::AssignTo(TBitmap& dest) {
  TGIFFrame* f = Current();
  if (!f) {
    dest.Assign(TBitmap());
    return;
  }
  dest.Assign(f->Bitmap());
  if (f->TransparentColor != clNone) {
    dest.Transparent = true;
    dest.TransparentColor = f->TransparentColor;
    // In a palette bitmap the transparent colour becomes that of the nearest palette entry, so
    // that it names a colour the pixels really hold.
    if (IsPaletteFormat(dest.PixelFormat()) && !dest.Palette().empty()) {
      const TPaletteEntry& e = dest.Palette()[size_t(NearestEntry(dest.Palette(), f->TransparentColor))];
      dest.TransparentColor = RGBColor(e.Red, e.Green, e.Blue);
    }
  }
}

// ---- Reading ----

void TGIFImage::ReadFrame(const uint8_t* p, size_t size, size_t& at, TGIFFrame& frame) {
  // Reads an image descriptor at At, its optional local colour map and its data; At ends past the
  // data, or at the end of the bytes when they run out first.
  TGIFItem& item = *frame.Item;
  const TGIFData& gd = *data_;
  // The depth is taken from the global map's size unless a local map gives one.
  if (gd.GlobalColors.Count > 0) item.BitsPerPixel = BitsFor(gd.GlobalColors.Count);
  // The descriptor is 9 bytes; a shorter rest marks the frame damaged and ends the reading.
  if (size - at < 9) {
    frame.Corrupted = true;
    at = size;
    return;
  }
  frame.Left = byteorder::LoadLE16(p + at);
  frame.Top = byteorder::LoadLE16(p + at + 2);
  item.Width = byteorder::LoadLE16(p + at + 4);
  item.Height = byteorder::LoadLE16(p + at + 6);
  item.Packed = p[at + 8];
  at += 9;
  frame.Interlaced = (item.Packed & 0x40) != 0;
  // A local map has 2^(bits) entries; one cut short by the end is taken as far as it goes, and the
  // frame is marked damaged.
  if (item.Packed & 0x80) {
    const int bits = (item.Packed & 7) + 1;
    const size_t n = size_t(1) << bits;
    const size_t take = std::min(n, (size - at) / 3);
    item.Colors.Count = int(n);
    for (size_t i = 0; i < take; ++i) item.Colors.Colors[i] = {p[at + 3 * i], p[at + 3 * i + 1], p[at + 3 * i + 2]};
    at += 3 * take;
    if (take < n) {
      frame.Corrupted = true;
      at = size;
    }
    item.BitsPerPixel = bits;
    frame.LocalColors = true;
  } else {
    item.Colors = gd.GlobalColors;
  }
  // A zero side takes the screen's; when that would make a frame past the picture cap (the
  // screen grows with any frame's offset), the frame stays without pixels instead.
  const int givenWidth = item.Width, givenHeight = item.Height;
  // A zero side takes the screen's size, which reading GIF files from the wild needs.
  if (item.Width == 0) item.Width = ScreenWidth;
  if (item.Height == 0) item.Height = ScreenHeight;
  // The screen's size is taken back when it would pass the picture cap.
  if ((givenWidth == 0 || givenHeight == 0) && !TBitmap::SizeAllowed(item.Width, item.Height)) {
    item.Width = givenWidth;
    item.Height = givenHeight;
  }

  // The code size byte and the sub-blocks, verbatim; a sub-block cut off by the end is left out.
  auto& bytes = item.ImageData.Bytes();
  // Copies the code size byte and the whole sub-blocks. Kept marks the end of the last whole one,
  // so a sub-block cut short is left out.
  if (at < size) {
    const size_t start = at++;
    // Kept starts just past the code size byte, which is always copied.
    size_t kept = at;  // the end of the last whole sub-block
    bool terminated = false;
    while (at < size) {
      const size_t n = p[at];
      if (n == 0) {
        ++at;
        terminated = true;
        break;
      }
      if (n > size - at - 1) {
        at = size;
        break;
      }
      at += 1 + n;
      kept = at;
    }
    bytes.reserve(kept - start + 1);  // with the terminator, in one block
    bytes.assign(p + start, p + kept);
    // A terminator is always appended, so the data reads and writes back as a whole list.
    bytes.push_back(0);
    if (!terminated) frame.Corrupted = true;
  } else {
    // No data at all: a code size and an empty terminator stand in, so that the frame is written
    // back as read rather than encoded anew.
    bytes = {uint8_t(std::max(2, item.BitsPerPixel)), 0};
    frame.Corrupted = true;
  }
  // Nor does a zero side take the screen's when the frame's data could not code that many pixels:
  // the frame would be refused where, without pixels, it reads (and reads back) as it stands.
  if ((givenWidth == 0 || givenHeight == 0) && int64_t(item.Width) * item.Height > MostPixelsCoded(bytes)) {
    // The declared sizes are restored, so the frame keeps no pixels but its data are kept as read.
    item.Width = givenWidth;
    item.Height = givenHeight;
  }

  // Each graphic control extension before the frame sets transparency and disposal, a later one
  // over an earlier one, while the delay takes the largest, in milliseconds: 7 hundredths give 70.
  for (const TExtension& e : frame.Extensions) {
    if (e.Kind != TExtensionKind::ekGraphicControl) continue;
    // Transparency counts only with its flag set and an index inside the frame's colours.
    frame.TransparentColor =
        (e.Packed & 1) && e.TransparentIndex < item.Colors.Count ? item.Colors.Color(e.TransparentIndex) : clNone;
    // Disposal is the three bits above the two lowest of the packed byte.
    frame.Delay = std::max(frame.Delay, e.Delay * 10);
    frame.Disposal = (e.Packed >> 2) & 7;
  }
}

// Clears the image, reads the whole stream into memory and parses it there; the first frame is
// decoded before the call returns.
void TGIFImage::LoadFromStream(TStream& stream) {
  Clear();
  // Read in place, in one block where the stream knows its size: growing the buffer step by step
  // would copy a large file several times over.
  std::vector<uint8_t> bytes(size_t(stream.Remaining()));
  // Reads into the block sized from Remaining; a short read just shortens it.
  size_t got = 0;
  for (int64_t n; got < bytes.size() && (n = stream.Read(bytes.data() + got, int64_t(bytes.size() - got))) > 0;)
    got += size_t(n);
  // A stream that filled the whole block may hold more than it said, so the rest is read in
  // chunks.
  const bool full = got == bytes.size();
  bytes.resize(got);
  // Also reached when Remaining is 0, which gives an empty block that is always full.
  if (full) {  // a stream that does not know its size, or holds more than it said
    uint8_t buf[65536];
    for (int64_t n; (n = stream.Read(buf, sizeof buf)) > 0;) bytes.insert(bytes.end(), buf, buf + n);
  }
  const uint8_t* p = bytes.data();
  const size_t size = bytes.size();
  // Six bytes for the signature and version; the version decides GIF87a (1) or GIF89a (2).
  if (size < 6 || !SameText(p, "GIF", 3)) Refuse(NotGif);
  if (SameText(p + 3, "87a", 3))
    Version = 1;
  else if (SameText(p + 3, "89a", 3))
    Version = 2;
  else
    Refuse("its GIF version is not one this program reads");
  // The logical screen descriptor ends at byte 13.
  if (size < 13) Refuse(GifEndsEarly);
  TGIFData& gd = *data_;
  ScreenWidth = byteorder::LoadLE16(p + 6);
  ScreenHeight = byteorder::LoadLE16(p + 8);
  const uint8_t packed = p[10], background = p[11];
  gd.AspectRatio = p[12];
  // The global map's size comes from the low three bits, the colour resolution from the three bits
  // above the fourth.
  gd.GlobalBits = (packed & 7) + 1;
  gd.ColorResolution = ((packed >> 4) & 7) + 1;
  size_t at = 13;
  if (packed & 0x80) {
    const size_t n = size_t(1) << gd.GlobalBits;
    // A global map cut short refuses the whole file, whereas a cut local map only damages its
    // frame.
    if (size - at < 3 * n) Refuse(GifEndsEarly);
    gd.GlobalColors.Count = int(n);
    for (size_t i = 0; i < n; ++i) gd.GlobalColors.Colors[i] = {p[at + 3 * i], p[at + 3 * i + 1], p[at + 3 * i + 2]};
    at += 3 * n;
    // A background index outside the map leaves the background colour unset.
    if (background < gd.GlobalColors.Count) BackgroundColor = gd.GlobalColors.Color(background);
  }

  std::vector<TExtension> collected;
  // Comments collected after the last image belong to the image.
  auto takeComments = [&] {
    // Comments are taken once. The call returns true when it took the collected extensions, even
    // if none of them was a comment, and false when there was nothing to take or a comment is
    // already held.
    if (collected.empty() || !gd.Comment.empty()) return false;
    for (const TExtension& e : collected) {
      if (e.Kind != TExtensionKind::ekComment) continue;
      if (!gd.Comment.empty()) gd.Comment += "\r\n\r\n";
      for (const auto& s : e.Data) gd.Comment += s;
    }
    collected.clear();
    return true;
  };
  // Blocks are read until the trailer, a stray byte or the end of the bytes.
  while (at < size) {
    const uint8_t block = p[at++];
    if (block == '!') {
      // An extension cut off after its introducer ends the parse.
      if (at >= size) break;
      const uint8_t label = p[at++];
      std::vector<std::string> blocks;
      const bool whole = ReadSubBlocks(p, size, at, &blocks);
      switch (label) {
        // A graphic control's first sub-block holds the packed byte, a two-byte delay in
        // hundredths and the transparent index; a shorter one leaves the defaults.
        case 0xF9: {
          TExtension e(TExtensionKind::ekGraphicControl);
          // Shorter than 4 bytes, the sub-block is ignored and the extension keeps its defaults.
          if (!blocks.empty() && blocks[0].size() >= 4) {
            const auto* b = reinterpret_cast<const uint8_t*>(blocks[0].data());
            e.Packed = b[0];
            e.Delay = byteorder::LoadLE16(b + 1);
            e.TransparentIndex = b[3];
          }
          collected.push_back(std::move(e));
          break;
        }
        case 0xFE: {
          TExtension e(TExtensionKind::ekComment);
          e.Data = std::move(blocks);
          collected.push_back(std::move(e));
          break;
        }
        // A plain text extension drops what was collected before it, so none of it reaches the
        // next frame.
        case 0x01: collected.clear(); break;
        // A looping extension has an 11-byte identifier, then a sub-block that starts with 1 and
        // holds the loop count at offset 1.
        case 0xFF:
          if (blocks.size() >= 2 && blocks[0].size() == 11 &&
              (blocks[0] == "NETSCAPE2.0" || blocks[0] == "ANIMEXTS1.0") && blocks[1].size() >= 3 && blocks[1][0] == 1) {
            Looping = true;
            LoopCount = std::min(MaxLoopCount, int(byteorder::LoadLE16(blocks[1], 1)));
          }
          break;
        default: break;  // an extension we do not know is skipped with its sub-blocks
      }
      // Sub-blocks cut off by the end stop the reading; what was read so far stays.
      if (!whole) break;
    } else if (block == ',') {
      // The extensions collected since the last image belong to this frame.
      auto frame = std::make_unique<TGIFFrame>(this);
      frame->Extensions = std::move(collected);
      collected.clear();
      ReadFrame(p, size, at, *frame);
      frames_.push_back(std::move(frame));
      while (at < size && p[at] == 0) ++at;
      // Stopping here keeps the frames read; the bytes after them are not looked at.
      if (at < size && p[at] != '!' && p[at] != ',' && p[at] != ';') break;
    } else {
      // The trailer, a zero byte, or any byte after collected extensions ends the parse; any other
      // byte refuses the file.
      if (!takeComments() && block != 0 && block != ';') Refuse("an unknown block follows the frames");
      break;
    }
  }
  // Extensions collected when the bytes run out still give the image its comment.
  if (at >= size) takeComments();

  // Decoding the first frame now makes a refused frame fail the load. That frame is removed and
  // the exception goes on to the caller.
  if (!frames_.empty()) {
    FrameIndex = 0;
    try {
      frames_[0]->Bitmap();
    } catch (...) {
      frames_.erase(frames_.begin());
      FrameIndex = frames_.empty() ? -1 : 0;
      throw;
    }
  }
}

// The GIF is stored behind its length as four raw bytes in the machine's order; a length past what
// the stream holds is refused before anything is allocated.
void TGIFImage::ReadData(TStream& stream) {
  uint32_t size = 0;
  stream.ReadBuffer(&size, 4);
  // The length is checked before the buffer is allocated.
  if (int64_t(size) > stream.Remaining()) Refuse(GifEndsEarly);
  std::vector<uint8_t> bytes(size);
  stream.ReadBuffer(bytes.data(), size);
  TBytesViewStream in(bytes.data(), bytes.size());
  LoadFromStream(in);
}

// ---- Writing ----

void TGIFImage::SaveToStream(TStream& stream) {
  // Frames without image data are encoded first; then every frame's extensions are brought in line
  // with its fields and the file is built in one block.
  TGIFData& gd = *data_;
  for (auto& f : frames_) {
    // Encode may change the global colours and screen size, so all frames are encoded before the
    // header is written.
    if (f->Item->ImageData.Size() == 0) f->Encode();
    TGIFFrame& frame = *f;
    // A graphic control extension is added only when the frame has a delay, a transparent colour
    // or a disposal; existing ones are always updated.
    const bool wanted = frame.Delay != 0 || frame.TransparentColor != clNone || frame.Disposal != 0;
    auto gc = std::find_if(frame.Extensions.begin(), frame.Extensions.end(),
                           [](const TExtension& e) { return e.Kind == TExtensionKind::ekGraphicControl; });
    if (gc == frame.Extensions.end() && wanted) {
      frame.Extensions.emplace_back(TExtensionKind::ekGraphicControl);
      gc = frame.Extensions.end() - 1;
    }
    for (TExtension& e : frame.Extensions) {
      if (e.Kind != TExtensionKind::ekGraphicControl) continue;
      // Milliseconds back to hundredths, cut towards zero: 75 gives 7.
      e.Delay = uint16_t(std::clamp(frame.Delay / 10, 0, 65535));
      // Transparency needs an exact entry in the frame's colours; without one the flag is cleared
      // and the index left as it was.
      const int index = frame.TransparentColor == clNone ? -1 : frame.Item->Colors.IndexOf(frame.TransparentColor);
      if (index >= 0) {
        e.TransparentIndex = uint8_t(index);
        e.Packed |= 1;
      } else {
        e.Packed &= uint8_t(~1);
      }
      // Disposal goes into bits 2 to 4, and the other bits of the packed byte stay.
      e.Packed = uint8_t((e.Packed & ~0x1C) | ((frame.Disposal & 7) << 2));
    }
    // Comments without any text are dropped and not written.
    frame.Extensions.erase(std::remove_if(frame.Extensions.begin(), frame.Extensions.end(),
                                          [](const TExtension& e) {
                                            if (e.Kind != TExtensionKind::ekComment) return false;
                                            for (const auto& s : e.Data)
                                              if (!s.empty()) return false;
                                            return true;
                                          }),
                           frame.Extensions.end());
    // Extensions need GIF89a.
    if (!frame.Extensions.empty()) Version = 2;
  }

  // The whole file is built in one block, sized from the frames' data up front.
  size_t expected = 13 + 768 + 19 + 1;
  // Room for the header, a full global map, the looping extension and the trailer; for each frame,
  // its descriptor, a full local map, its data and its extensions with their length bytes.
  for (const auto& f : frames_) {
    expected += 10 + 768 + f->Item->ImageData.Bytes().size();
    for (const TExtension& e : f->Extensions) {
      expected += 16 + e.Fixed.size();
      for (const auto& d : e.Data) expected += d.size() + d.size() / 255 + 1;
    }
  }
  // The reserve is an estimate; the vector grows past it if needed.
  std::vector<uint8_t> out;
  out.reserve(expected);
  out.insert(out.end(), {'G', 'I', 'F', '8', Version == 2 ? uint8_t('9') : uint8_t('7'), 'a'});
  int screenWidth = 0, screenHeight = 0;
  // The screen size is worked out again from the frames and replaces the stored one.
  for (const auto& f : frames_) {
    screenWidth = std::max(screenWidth, f->Left + f->Item->Width);
    screenHeight = std::max(screenHeight, f->Top + f->Item->Height);
  }
  ScreenWidth = std::min(screenWidth, 65535);
  ScreenHeight = std::min(screenHeight, 65535);
  byteorder::AppendLE16(out, ScreenWidth);
  byteorder::AppendLE16(out, ScreenHeight);
  // The colour resolution field comes from the map's count and the size field from GlobalBits; the
  // map is written with 2^GlobalBits entries.
  if (gd.GlobalColors.Count > 0) {
    const int bits = BitsFor(gd.GlobalColors.Count);
    const int globalBits = std::clamp(gd.GlobalBits, 1, 8);
    out.push_back(uint8_t(0x80 | ((bits - 1) << 4) | (globalBits - 1)));
    const int bg = BackgroundColor == clNone ? -1 : gd.GlobalColors.IndexOf(BackgroundColor);
    // A background colour that is unset or not in the map writes index 0.
    out.push_back(uint8_t(std::max(bg, 0)));
    out.push_back(gd.AspectRatio);
    PutColorMap(out, gd.GlobalColors, 1 << globalBits);
  } else {
    out.insert(out.end(), {0, 0, gd.AspectRatio});
  }
  // The looping extension is only written for more than one frame; the count is clamped to two
  // bytes.
  if (Looping && frames_.size() > 1) {
    const char id[] = "NETSCAPE2.0";
    out.insert(out.end(), {'!', 0xFF, 11});
    out.insert(out.end(), id, id + 11);
    out.insert(out.end(), {3, 1});
    byteorder::AppendLE16(out, std::clamp(LoopCount, 0, 65535));
    out.push_back(0);
  }
  // Each frame is written as its extensions, its descriptor, its local map if it has one, and its
  // data verbatim.
  for (const auto& f : frames_) {
    const TGIFFrame& frame = *f;
    for (const TExtension& e : frame.Extensions) {
      out.push_back('!');
      out.push_back(e.Label());
      switch (e.Kind) {
        case TExtensionKind::ekGraphicControl:
          // A graphic control is a fixed 4-byte sub-block and its terminator; continue skips the
          // general sub-block writing below.
          out.insert(out.end(), {4, e.Packed});
          byteorder::AppendLE16(out, e.Delay);
          out.insert(out.end(), {e.TransparentIndex, 0});
          continue;
        case TExtensionKind::ekPlainText: {
          out.push_back(12);
          // The fixed parts are padded with zeros or cut to the 12 or 11 bytes the format gives
          // them.
          std::vector<uint8_t> fixed = e.Fixed;
          fixed.resize(12);
          out.insert(out.end(), fixed.begin(), fixed.end());
          break;
        }
        case TExtensionKind::ekApplication: {
          out.push_back(11);
          std::vector<uint8_t> fixed = e.Fixed;
          fixed.resize(11);
          out.insert(out.end(), fixed.begin(), fixed.end());
          break;
        }
        case TExtensionKind::ekComment: break;
      }
      // Empty data strings are left out, since a zero length byte would end the list early.
      std::vector<std::string> blocks;
      for (const auto& s : e.Data)
        if (!s.empty()) blocks.push_back(s);
      PutSubBlocks(out, blocks);
    }
    const TGIFItem& item = *frame.Item;
    out.push_back(',');
    byteorder::AppendLE16(out, frame.Left);
    byteorder::AppendLE16(out, frame.Top);
    byteorder::AppendLE16(out, item.Width);
    byteorder::AppendLE16(out, item.Height);
    // The local map's size comes from the number of colours, e.g. 16 colours give a size field of
    // 3.
    const int bits = BitsFor(item.Colors.Count);
    // Without a local map the packed byte is 0, so the interlace flag is never set; the data hold
    // the code size byte and their terminator.
    out.push_back(frame.LocalColors ? uint8_t(0x80 | (bits - 1)) : 0);
    if (frame.LocalColors) PutColorMap(out, item.Colors, 1 << bits);
    const auto& data = item.ImageData.Bytes();
    out.insert(out.end(), data.begin(), data.end());
  }
  out.push_back(';');
  // The stream is sized once for the whole file and written in one call.
  stream.Reserve(int64_t(out.size()));
  stream.WriteBuffer(out.data(), int64_t(out.size()));
}

// The counterpart of ReadData: the GIF's length as four raw bytes in the machine's order, then the
// GIF.
void TGIFImage::WriteData(TStream& stream) {
  TMemoryStream body;
  SaveToStream(body);
  // The length is cut to 32 bits, as ReadData reads it.
  const uint32_t size = uint32_t(body.Size());
  stream.Reserve(4 + body.Size());
  stream.WriteBuffer(&size, 4);
  stream.WriteBuffer(body.Memory(), body.Size());
}
