/*
 * Converts metafiles between the enhanced kind and the Windows 16-bit kind, record by record, for
 * the records that have a direct counterpart in the other kind. TToWmf and TToEmf each write the
 * converted records into Body_ while they walk the source. They then put in front a header built
 * from what the walk counted, such as sizes, records and objects. Both number objects by lowest
 * free slot, as the player does, and carry the font charset through save and restore so text can
 * be recoded between UTF-16 and code pages. A record with no counterpart throws TNoCounterpart,
 * which Run catches; that and every bad header, missing end record or record running past the data
 * yield an empty vector.
 */
#include "formats/metafile_convert.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <string>

#include "platform/byte_order.h"
#include "platform/charsets.h"
#include "platform/codepage.h"

namespace {

// Bounds on what a hostile picture can make the conversion do.
constexpr int64_t MaxConvertedRecords = 500000;
// Caps the object table in both directions. Because of this cap, the 16-bit object count written
// into the Windows header always fits.
constexpr uint32_t MaxWmfSlots = 16384;

constexpr uint32_t PlaceableHeaderKey = 0x9AC6CDD7;
constexpr uint32_t EmfHeaderSignature = 0x464D4520;
constexpr int32_t MmAnisotropic = 8;

// Little-endian reads that fail (nullopt) outside the range.
struct TIn {
  const uint8_t* P = nullptr;
  size_t N = 0;
  // Never computes off + len, so it cannot wrap. For example, with N = 10, off = 8 and len = 4,
  // the check fails because 4 > 10 - 8. The readers below do no checking of their own, so every
  // read must be covered by an earlier Has.
  bool Has(size_t off, size_t len) const { return off <= N && len <= N - off; }
  uint32_t U8(size_t o) const { return P[o]; }
  uint32_t U16(size_t o) const { return byteorder::LoadLE16(P + o); }
  // Sign-extends through int16_t, so 0xFFFF reads as -1.
  int32_t I16(size_t o) const { return int16_t(U16(o)); }
  uint32_t U32(size_t o) const { return byteorder::LoadLE32(P + o); }
  int32_t I32(size_t o) const { return int32_t(U32(o)); }
};

struct TOut {
  std::vector<uint8_t> B;
  void U8(uint32_t v) { B.push_back(uint8_t(v)); }
  void U16(uint32_t v) { byteorder::AppendLE16(B, uint16_t(v)); }
  void U32(uint32_t v) { byteorder::AppendLE32(B, v); }
  void Bytes(const uint8_t* p, size_t n) { B.insert(B.end(), p, p + n); }
  // Appends zeros until the size is a multiple. Windows records are padded to 2 bytes and enhanced
  // records to 4.
  void Pad(size_t multiple) {
    while (B.size() % multiple) U8(0);
  }
  void Put32(size_t at, uint32_t v) { byteorder::StoreLE32(B.data() + at, v); }
};

// Thrown inside a conversion: the picture says something the other kind cannot.
struct TNoCounterpart {};

// Windows metafile coordinates are 16-bit. A value outside -32768..32767, such as 40000, abandons
// the whole conversion instead of wrapping.
int16_t Small(int64_t v) {
  if (v < std::numeric_limits<int16_t>::min() || v > std::numeric_limits<int16_t>::max()) throw TNoCounterpart{};
  return int16_t(v);
}

// The size of a packed DIB's header with its colour table; 0 when it makes no sense.
size_t DibInfoSize(const TIn& in, size_t off, size_t len) {
  // A 12-byte core header has 3-byte colours, 2^bpp of them up to 8 bpp, so 8 bpp gives 12 + 768 =
  // 780. A missing bpp reads as 0, which counts one colour.
  if (len < 12 || !in.Has(off, 4)) return 0;
  const uint32_t header = in.U32(off);
  if (header == 12) {
    const uint32_t bpp = in.Has(off + 10, 2) ? in.U16(off + 10) : 0;
    const size_t size = 12 + (bpp <= 8 ? size_t(3) << bpp : 0);
    return size <= len ? size : 0;
  }
  // For larger headers the table is 4 bytes per used colour, or 2^bpp when used is 0: 8 bpp gives
  // 40 + 1024 = 1064. Compression 3 with a 40-byte header adds three 4-byte masks. A result larger
  // than len returns 0, which callers treat as failure.
  if (header < 40 || !in.Has(off, 40)) return 0;
  const uint32_t bpp = in.U16(off + 14), compression = in.U32(off + 16), used = in.U32(off + 32);
  if (used > 256 && bpp <= 8) return 0;
  size_t size = header + 4 * size_t(used ? used : bpp <= 8 ? 1u << bpp : 0);
  if (compression == 3 && header == 40) size += 12;
  return size <= len ? size : 0;
}

// ---- Enhanced to Windows ---------------------------------------------------------------------

class TToWmf {
 public:
  std::vector<uint8_t> Run(const TIn& in) {
    // Requires a header record of type 1 at offset 0, the signature at 40, and at least 88 bytes.
    if (!in.Has(0, 88) || in.U32(0) != 1 || in.U32(40) != EmfHeaderSignature) return {};
    const uint32_t headerSize = in.U32(4);
    if (headerSize < 88 || headerSize > in.N) return {};
    // Reference device size in pixels at 72..76 and in millimetres at 80..84 gives pixels per
    // millimetre. If any of the four is not positive, 96 dpi (about 3.78 px/mm) is used instead.
    const double devX = in.I32(72), devY = in.I32(76), mmX = in.I32(80), mmY = in.I32(84);
    const bool device = devX > 0 && devY > 0 && mmX > 0 && mmY > 0;
    const double pmx = device ? devX / mmX : 96 / 25.4, pmy = device ? devY / mmY : 96 / 25.4;
    // The frame in the reference device's pixels: the window of the Windows metafile.
    const int64_t left = std::llround(in.I32(24) * pmx / 100), top = std::llround(in.I32(28) * pmy / 100);
    const int64_t right = std::llround(in.I32(32) * pmx / 100), bottom = std::llround(in.I32(36) * pmy / 100);
    if (right <= left || bottom <= top) return {};
    // Pixels per inch for the placeable header: 96/25.4 px/mm times 25.4 gives 96. It must fit the
    // header's 16-bit field.
    const int32_t inch = int32_t(std::lround(pmx * 25.4));
    if (inch <= 0 || inch > 0xFFFF) return {};
    try {
      // Mapping records go first, so all later records draw in the frame's reference pixels. They
      // set the anisotropic mode, a window origin at the frame's top-left and an extent equal to
      // the frame size. Windows record parameters are stored in reverse, so y comes before x.
      Record(0x0103, {MmAnisotropic});
      Record(0x020B, {uint32_t(uint16_t(Small(top))), uint32_t(uint16_t(Small(left)))});
      Record(0x020C, {uint32_t(uint16_t(Small(bottom - top))), uint32_t(uint16_t(Small(right - left)))});
      size_t at = headerSize;
      int64_t count = 0;
      bool ended = false;
      // Walks records from the end of the header. Each record's size must be at least 8, a
      // multiple of 4, and must fit in what remains of the data.
      while (in.Has(at, 8) && count++ < MaxConvertedRecords) {
        const uint32_t type = in.U32(at), size = in.U32(at + 4);
        if (size < 8 || size % 4 || size > in.N - at) return {};
        // Only the end record (type 14) finishes the walk. Running out of data or hitting the
        // record cap without it returns empty.
        if (type == 14) {
          ended = true;
          break;
        }
        Emf(type, TIn{in.P + at, size});
        at += size;
      }
      if (!ended) return {};
      // The closing record: function 0 with no parameters, three words long.
      Record(0x0000, {});
      // The placeable header, then the header of the records.
      TOut out;
      // Placeable header: key, handle 0, the frame box in pixels, pixels per inch and a reserved
      // 0.
      out.U32(PlaceableHeaderKey);
      out.U16(0);
      for (int64_t v : {left, top, right, bottom}) out.U16(uint16_t(Small(v)));
      out.U16(uint32_t(inch));
      out.U32(0);
      uint16_t check = 0;
      // The checksum is the XOR of the ten 16-bit words written so far (20 bytes).
      for (size_t i = 0; i < 20; i += 2) check ^= byteorder::LoadLE16(out.B.data() + i);
      out.U16(check);
      // Windows header: type 1, a header size of 9 words and the version. The total size in words
      // is exact, because Record pads every record to even bytes. Next come the object count,
      // which is every slot ever opened, and the largest record in words.
      out.U16(1);
      out.U16(9);
      out.U16(0x0300);
      out.U32(uint32_t(9 + Body_.B.size() / 2));
      out.U16(uint32_t(Slots_.size()));
      out.U32(MaxRecordWords_);
      out.U16(0);
      out.Bytes(Body_.B.data(), Body_.B.size());
      return std::move(out.B);
    } catch (const TNoCounterpart&) {
      return {};
    }
  }

 private:
  // A record of 16-bit words; a Windows metafile record's length is counted in words.
  void Record(uint32_t function, std::initializer_list<uint32_t> words, const std::vector<uint8_t>& tail = {}) {
    // Length in words = 2 for the size + 1 for the function + the parameters + the tail rounded
    // up. For example, two parameters and a 5-byte tail give 3 + 2 + 3 = 8 words.
    const size_t total = 3 + words.size() + (tail.size() + 1) / 2;
    if (total > 0x7FFFFFFF) throw TNoCounterpart{};
    Body_.U32(uint32_t(total));
    Body_.U16(function);
    for (uint32_t w : words) Body_.U16(w);
    Body_.Bytes(tail.data(), tail.size());
    Body_.Pad(2);
    // The largest record is kept for the header's maximum-record field.
    MaxRecordWords_ = std::max(MaxRecordWords_, uint32_t(total));
  }
  // A value as one parameter word, kept as two's complement: -1 becomes 0xFFFF.
  static uint32_t W(int64_t v) { return uint16_t(Small(v)); }

  // The lowest free slot, as the player of the Windows metafile will number the new object.
  uint32_t NewSlot(uint32_t emfIndex, int32_t charset) {
    // Finds the lowest free slot first, then frees any slot the same enhanced index held. This
    // order means the new object never reuses the old slot, which is still live until its deletion
    // record.
    uint32_t slot = 0;
    while (slot < Slots_.size() && Slots_[slot]) ++slot;
    if (slot >= MaxWmfSlots) throw TNoCounterpart{};
    if (slot == Slots_.size()) Slots_.push_back(false);
    Slots_[slot] = true;
    if (auto old = Handles_.find(emfIndex); old != Handles_.end()) Free(old->second.Slot);
    Handles_[emfIndex] = {slot, charset};
    return slot;
  }
  // Emits the deletion record, so the player's numbering of later objects stays in step with
  // Slots_.
  void Free(uint32_t slot) {
    Record(0x01F0, {slot});
    Slots_[slot] = false;
  }

  // The font record holds its index at 8 and the logical font from 12. The 32-bit sizes are
  // narrowed to words, and the 8 flag bytes are copied as they are; the charset is the fourth of
  // them, at 35.
  std::vector<uint8_t> FontRecord(const TIn& r) {
    // LOGFONTW at 12: height, width, escapement, orientation, weight, then eight bytes, then the face.
    if (!r.Has(12, 92)) throw TNoCounterpart{};
    TOut f;
    for (size_t o : {12u, 16u, 20u, 24u, 28u}) f.U16(W(r.I32(o)));
    for (size_t o = 32; o < 40; ++o) f.U8(r.U8(o));
    const int32_t cp = charsets::CodePageOfCharset(int32_t(r.U8(35)));
    std::string face;
    // Up to 32 UTF-16 face units are recoded into the charset's code page. A unit with no byte
    // there becomes '?', and the face stops at its first NUL. It is padded with NULs to 32 bytes,
    // so the result is always 10 + 8 + 32 = 50 bytes.
    for (size_t u = 0; u < 32; ++u) {
      const uint32_t c = r.U16(40 + 2 * u);
      if (!c) break;
      uint8_t b;
      face.push_back(codepage::CharToByte(c, cp, b) ? char(b) : '?');
    }
    face.resize(32, '\0');
    f.Bytes(reinterpret_cast<const uint8_t*>(face.data()), 32);
    return f.B;
  }

  void SelectStock(uint32_t n) {
    // Windows metafiles hold no stock objects: each is made once, the first time it is selected.
    auto made = Stock_.find(n);
    if (made == Stock_.end()) {
      // Stock objects carry the high bit in Handles_, so their key cannot collide with an ordinary
      // enhanced index.
      const uint32_t key = 0x80000000u | n;
      // Numbers 0-5 become brushes: colours from the grey table for 0-4, and style 1 with colour 0
      // for 5.
      if (n <= 5) {
        static const uint32_t greys[] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0};
        const uint32_t c = n < 5 ? greys[n] : 0;
        const uint32_t slot = NewSlot(key, 0);
        Record(0x02FC, {n == 5 ? 1u : 0u, c & 0xFFFF, c >> 16, 0});
        made = Stock_.emplace(n, slot).first;
      } else if (n >= 6 && n <= 8) {
        const uint32_t c = n == 6 ? 0xFFFFFF : 0;
        const uint32_t slot = NewSlot(key, 0);
        Record(0x02FA, {n == 8 ? 5u : 0u, 0, 0, c & 0xFFFF, c >> 16});
        made = Stock_.emplace(n, slot).first;
      } else if (n >= 10 && n <= 17 && n != 15) {
        const uint32_t slot = NewSlot(key, charsets::ANSI_CHARSET);
        std::vector<uint8_t> font(50, 0);
        byteorder::StoreLE16(font.data() + 8, 400);
        Record(0x02FB, {}, font);
        made = Stock_.emplace(n, slot).first;
      } else {
        throw TNoCounterpart{};  // palettes and the rest
      }
    }
    // Selects the cached slot, so a stock object is made only once and selected again afterwards.
    Record(0x012D, {made->second});
    // Only fonts reach this point with n >= 10, so selecting a stock font sets text back to ANSI.
    if (n >= 10) Charset_ = charsets::ANSI_CHARSET;
  }

  void Points(uint32_t function, const TIn& r, size_t at, size_t n, bool small, bool withCurrent = false) {
    // Points are 16-bit pairs (4 bytes) when small and 32-bit pairs (8 bytes) otherwise.
    const size_t each = small ? 4 : 8;
    if (n > 0xFFFF || !r.Has(at, n * each)) throw TNoCounterpart{};
    TOut p;
    // With withCurrent, the current position goes first, so three points are written with a count
    // of 4.
    const size_t total = n + (withCurrent ? 1 : 0);
    if (total > 0xFFFF) throw TNoCounterpart{};
    p.U16(uint32_t(total));
    if (withCurrent) p.U16(W(CurX_)), p.U16(W(CurY_));
    for (size_t i = 0; i < n; ++i) {
      const int64_t x = small ? r.I16(at + i * each) : r.I32(at + i * each);
      const int64_t y = small ? r.I16(at + i * each + 2) : r.I32(at + i * each + 4);
      p.U16(W(x)), p.U16(W(y));
      // Leaves the current position at the last point, which the polyline-to cases rely on.
      CurX_ = x, CurY_ = y;
    }
    Record(function, {}, p.B);
  }

  void Text(const TIn& r, bool wide) {
    // The text record has its reference point at 36..40, character count at 44, string offset at
    // 48, options at 52, rectangle at 56..68 and spacing offset at 72. All of these are offsets
    // from the record start.
    if (!r.Has(8, 68)) throw TNoCounterpart{};
    const int64_t x = r.I32(36), y = r.I32(40);
    const size_t n = r.U32(44), offString = r.U32(48), offDx = r.U32(72);
    const uint32_t options = r.U32(52);
    // Only options bits 0x02 and 0x04 are allowed, because those are all the Windows record can
    // carry.
    if ((options & ~0x06u) != 0 || n > 0x7FFF || !r.Has(offString, n * (wide ? 2 : 1))) throw TNoCounterpart{};
    const int32_t cp = charsets::CodePageOfCharset(Charset_);
    std::string bytes;
    for (size_t i = 0; i < n; ++i) {
      if (!wide) {
        bytes.push_back(char(r.U8(offString + i)));
        continue;
      }
      uint8_t b;
      // Wide text is recoded into the selected font's code page. Unlike a font face, a character
      // with no byte there abandons the conversion.
      if (!codepage::CharToByte(r.U16(offString + 2 * i), cp, b)) throw TNoCounterpart{};
      bytes.push_back(char(b));
    }
    TOut p;
    // Written as y, x, count, options, then the rectangle if either option bit is set. The bytes
    // follow, padded to even, then one 16-bit spacing per character.
    p.U16(W(y)), p.U16(W(x)), p.U16(uint32_t(n)), p.U16(options);
    if (options & 6)
      for (size_t o : {56u, 60u, 64u, 68u}) p.U16(W(r.I32(o)));
    p.Bytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    p.Pad(2);
    if (offDx && n) {
      if (!r.Has(offDx, n * 4)) throw TNoCounterpart{};
      for (size_t i = 0; i < n; ++i) p.U16(W(r.I32(offDx + 4 * i)));
    }
    Record(0x0A32, {}, p.B);
  }

  // A bitmap stretched with a raster operation; the packed DIB at (offBmi, cbBmi, offBits, cbBits).
  void Blit(const TIn& r, int64_t xd, int64_t yd, int64_t wd, int64_t hd, uint32_t rop, int64_t xs, int64_t ys,
            int64_t ws, int64_t hs, size_t dibAt) {
    const uint32_t offBmi = r.U32(dibAt), cbBmi = r.U32(dibAt + 4), offBits = r.U32(dibAt + 8),
                   cbBits = r.U32(dibAt + 12);
    // With no bitmap, the raster operation is split into low and high words, and the destination
    // is written in reverse.
    if (cbBmi == 0) {  // no source: a pattern blit
      Record(0x061D, {rop & 0xFFFF, rop >> 16, W(hd), W(wd), W(yd), W(xd)});
      return;
    }
    if (!r.Has(offBmi, cbBmi) || !r.Has(offBits, cbBits)) throw TNoCounterpart{};
    // Header and pixels are joined into one packed DIB after the parameters. The usage word is 0,
    // then the source and destination rectangles follow in reverse.
    std::vector<uint8_t> dib(r.P + offBmi, r.P + offBmi + cbBmi);
    dib.insert(dib.end(), r.P + offBits, r.P + offBits + cbBits);
    Record(0x0F43, {rop & 0xFFFF, rop >> 16, 0, W(hs), W(ws), W(ys), W(xs), W(hd), W(wd), W(yd), W(xd)}, dib);
  }

  void Emf(uint32_t type, const TIn& r) {
    // Every field a case reads must first be covered by need, so a short record throws instead of
    // reading past its end.
    auto need = [&](size_t bytes) {
      if (!r.Has(0, bytes)) throw TNoCounterpart{};
    };
    auto u = [&](size_t o) { return r.U32(o); };
    auto i = [&](size_t o) { return int64_t(r.I32(o)); };
    switch (type) {
      case 70: case 1: break;  // comments; a second header says nothing new
      case 13: case 16: case 58: case 98: break;  // brush origin, font mapper, mitre limit, colour matching
      case 17:  // the mapping mode the records already draw in
        // Any mode other than 1 would change how coordinates map, which the fixed frame mapping
        // cannot express.
        need(12);
        if (u(8) != 1) throw TNoCounterpart{};
        break;
      case 18: need(12), Record(0x0102, {u(8) & 0xFFFF}); break;  // background mode
      case 19: need(12), Record(0x0106, {u(8) & 0xFFFF}); break;  // fill mode
      case 20: need(12), Record(0x0104, {u(8) & 0xFFFF}); break;  // raster operation
      case 21: need(12), Record(0x0107, {u(8) & 0xFFFF}); break;  // stretch mode
      case 22: need(12), Record(0x012E, {u(8) & 0xFFFF}); break;  // text alignment
      // A 32-bit colour is passed as its low word, then its high word.
      case 24: need(12), Record(0x0209, {u(8) & 0xFFFF, u(8) >> 16}); break;
      case 25: need(12), Record(0x0201, {u(8) & 0xFFFF, u(8) >> 16}); break;
      case 57:  // arcs are drawn counter-clockwise in both kinds unless this says otherwise
        need(12);
        if (u(8) != 1) throw TNoCounterpart{};
        break;
      case 36:  // only the reset to the identity has a counterpart
        need(36);
        if (u(32) != 1) throw TNoCounterpart{};
        break;
      case 33:
        Record(0x001E, {});
        // Pushes the charset so the matching restore can bring back the font's code page used for
        // text.
        Saved_.push_back(Charset_);
        break;
      case 34: {
        need(12);
        const int64_t k = i(8);
        // Only relative restores, which are negative, are accepted. With 3 saved states and k =
        // -2, the charset comes from Saved_[1] and 1 entry remains.
        if (k >= 0 || size_t(-k) > Saved_.size()) throw TNoCounterpart{};
        Record(0x0127, {W(k)});
        Charset_ = Saved_[Saved_.size() - size_t(-k)];
        Saved_.resize(Saved_.size() - size_t(-k));
        break;
      }
      case 37: {
        need(12);
        const uint32_t ih = u(8);
        // A high-bit index names a stock object.
        if (ih & 0x80000000u) {
          SelectStock(ih & 0x7FFFFFFF);
          break;
        }
        const auto h = Handles_.find(ih);
        if (h == Handles_.end()) throw TNoCounterpart{};
        Record(0x012D, {h->second.Slot});
        // Selecting a font changes the code page used by later text; pens and brushes store -1, so
        // selecting them leaves it as it is.
        if (h->second.Charset >= 0) Charset_ = h->second.Charset;
        break;
      }
      case 40: {
        need(12);
        const auto h = Handles_.find(u(8));
        // Deleting an index never created is ignored.
        if (h == Handles_.end()) break;
        Free(h->second.Slot);
        Handles_.erase(h);
        break;
      }
      case 38:  // pen: style, width, colour
        need(28);
        NewSlot(u(8), -1);
        // Pen: style, width x, 0, then the colour in two words.
        Record(0x02FA, {u(12) & 0xFFFF, W(i(16)), 0, u(24) & 0xFFFF, u(24) >> 16});
        break;
      case 95: {  // extended pen: as a plain pen of its style, width and colour
        need(44);
        const uint32_t style = u(28);
        // A cosmetic pen, with no type bits in 0xF0000, is written with width 0. A pen whose brush
        // style is 1 becomes style 5 with colour 0, as stock pen 8 is made.
        const bool cosmetic = (style & 0xF0000) == 0;
        NewSlot(u(8), -1);
        const uint32_t c = u(36) == 1 ? 0 : u(40);
        Record(0x02FA, {u(36) == 1 ? 5u : style & 0xFFFF, cosmetic ? 0 : W(u(32) & 0x7FFFFFFF), 0, c & 0xFFFF, c >> 16});
        break;
      }
      case 39:  // brush: style, colour, hatch
        need(24);
        NewSlot(u(8), -1);
        Record(0x02FC, {u(12) & 0xFFFF, u(16) & 0xFFFF, u(16) >> 16, u(20) & 0xFFFF});
        break;
      case 93:
      case 94: {  // a pattern brush of a bitmap
        need(32);
        const uint32_t offBmi = u(16), cbBmi = u(20), offBits = u(24), cbBits = u(28);
        // The bitmap offsets are relative to this record; an empty header has no counterpart.
        if (!cbBmi || !r.Has(offBmi, cbBmi) || !r.Has(offBits, cbBits)) throw TNoCounterpart{};
        std::vector<uint8_t> dib(r.P + offBmi, r.P + offBmi + cbBmi);
        dib.insert(dib.end(), r.P + offBits, r.P + offBits + cbBits);
        NewSlot(u(8), -1);
        Record(0x0142, {5, u(12) & 0xFFFF}, dib);
        break;
      }
      case 82: {
        need(12);
        // Builds the font before taking a slot, so a short record throws before any deletion
        // record is emitted.
        const std::vector<uint8_t> font = FontRecord(r);
        NewSlot(u(8), int32_t(r.U8(35)));
        Record(0x02FB, {}, font);
        break;
      }
      // Both cases set the tracked current position that polyline-to starts from.
      case 27: need(16), CurX_ = i(8), CurY_ = i(12), Record(0x0214, {W(CurY_), W(CurX_)}); break;
      case 54: need(16), CurX_ = i(8), CurY_ = i(12), Record(0x0213, {W(CurY_), W(CurX_)}); break;
      // Count at 24 and points at 28, after the bounds; 86 and 87 are the 16-bit point forms.
      case 3: need(28), Points(0x0324, r, 28, u(24), false); break;
      case 4: need(28), Points(0x0325, r, 28, u(24), false); break;
      case 86: need(28), Points(0x0324, r, 28, u(24), true); break;
      case 87: need(28), Points(0x0325, r, 28, u(24), true); break;
      case 6:
      case 89:  // a polyline from the current position, which moves to its end
        need(28);
        // The Windows kind has no polyline-to. It becomes a polyline starting at the current
        // position, followed by a move to its last point.
        Points(0x0325, r, 28, u(24), type == 89, true);
        Record(0x0214, {W(CurY_), W(CurX_)});
        break;
      case 7:
      case 8:
      case 90:
      case 91: {
        need(32);
        const bool small = type >= 90, polygon = type == 8 || type == 91;
        const size_t n = u(24), total = u(28), each = small ? 4 : 8;
        // Counts per figure start at 32, and the points follow them.
        if (n > 0xFFFF || total > 0xFFFF || !r.Has(32, n * 4 + total * each)) throw TNoCounterpart{};
        const size_t pointsAt = 32 + n * 4;
        size_t sum = 0;
        for (size_t k = 0; k < n; ++k) sum += u(32 + 4 * k);
        // The counts must add up to the stated total; for example, 3 + 4 must equal 7.
        if (sum != total) throw TNoCounterpart{};
        if (polygon) {
          TOut p;
          p.U16(uint32_t(n));
          for (size_t k = 0; k < n; ++k) p.U16(u(32 + 4 * k));
          for (size_t k = 0; k < total; ++k) {
            const size_t o = pointsAt + k * each;
            p.U16(W(small ? r.I16(o) : r.I32(o))), p.U16(W(small ? r.I16(o + 2) : r.I32(o + 4)));
          }
          Record(0x0538, {}, p.B);
        } else {
          // A polyline set becomes one polyline per figure. The second of the figures 3 and 4
          // starts at pointsAt + 3 * each.
          size_t first = 0;
          for (size_t k = 0; k < n; ++k) {
            const size_t count = u(32 + 4 * k);
            Points(0x0325, r, pointsAt + first * each, count, small);
            first += count;
          }
        }
        break;
      }
      // The box at 8..20 becomes four words in reverse order.
      case 43: need(24), Record(0x041B, {W(i(20)), W(i(16)), W(i(12)), W(i(8))}); break;
      case 42: need(24), Record(0x0418, {W(i(20)), W(i(16)), W(i(12)), W(i(8))}); break;
      // A box plus a corner size at 24..28, all reversed.
      case 44: need(32), Record(0x061C, {W(i(28)), W(i(24)), W(i(20)), W(i(16)), W(i(12)), W(i(8))}); break;
      case 45:
      case 46:
      case 47: {
        need(40);
        // A box plus two points at 24..36, reversed into eight words.
        const uint32_t fn = type == 45 ? 0x0817 : type == 46 ? 0x0830 : 0x081A;
        Record(fn, {W(i(36)), W(i(32)), W(i(28)), W(i(24)), W(i(20)), W(i(16)), W(i(12)), W(i(8))});
        break;
      }
      case 30: need(24), Record(0x0416, {W(i(20)), W(i(16)), W(i(12)), W(i(8))}); break;
      case 29: need(24), Record(0x0415, {W(i(20)), W(i(16)), W(i(12)), W(i(8))}); break;
      case 83: Text(r, false); break;
      case 84: Text(r, true); break;
      case 76:  // bit block transfer: destination x, y, width, height; operation; source x, y
        need(100);
        // Blit with the source size equal to the destination size; the bitmap fields start at 84.
        Blit(r, i(24), i(28), i(32), i(36), u(40), i(44), i(48), i(32), i(36), 84);
        break;
      case 77:
        need(108);
        // Same as above, but the source size comes from 100..104.
        Blit(r, i(24), i(28), i(32), i(36), u(40), i(44), i(48), i(100), i(104), 84);
        break;
      case 81: {  // destination x, y; source x, y, width, height; the DIB; usage, operation; destination size
        need(80);
        if (u(64) != 0) throw TNoCounterpart{};  // palette-index colours
        // The bitmap fields are at 48, the destination size at 72..76 and the operation at 68.
        Blit(r, i(24), i(28), i(72), i(76), u(68), i(32), i(36), i(40), i(44), 48);
        break;
      }
      default: throw TNoCounterpart{};  // mappings, transforms, paths, curves, regions, palettes, ...
    }
  }

  // Maps an enhanced object index to its Windows slot, with the font charset it selects.
  struct THandle {
    uint32_t Slot;
    int32_t Charset;  // -1 when not a font
  };
  TOut Body_;
  uint32_t MaxRecordWords_ = 0;
  // True where a slot is in use. Its size is every slot ever opened, which the header reports as
  // the object count.
  std::vector<bool> Slots_;
  std::map<uint32_t, THandle> Handles_;
  // Stock number to the slot made for it.
  std::map<uint32_t, uint32_t> Stock_;
  int32_t Charset_ = charsets::ANSI_CHARSET;
  // One charset per unrestored save record.
  std::vector<int32_t> Saved_;
  int64_t CurX_ = 0, CurY_ = 0;
};

// ---- Windows to enhanced ---------------------------------------------------------------------

class TToEmf {
 public:
  // Without a placeable header, pict's extents are taken as the frame in hundredths of a
  // millimetre.
  std::vector<uint8_t> Run(const TIn& in, const TMetafilePict& pict) {
    size_t at = 0;
    double frameW = 0, frameH = 0;  // hundredths of a millimetre
    int32_t orgX = 0, orgY = 0, extX = 0, extY = 0;
    if (in.Has(0, 22) && in.U32(0) == PlaceableHeaderKey) {
      const int32_t l = in.I16(6), t = in.I16(8), r = in.I16(10), b = in.I16(12);
      // The box is at 6..12 and units per inch at 14, with 0 read as 1440. A box 1440 wide at 1440
      // per inch gives a frame of 2540.
      const uint32_t inch = in.U16(14) ? in.U16(14) : 1440;
      orgX = l, orgY = t, extX = r - l, extY = b - t;
      frameW = std::fabs(double(extX)) * 2540 / inch;
      frameH = std::fabs(double(extY)) * 2540 / inch;
      at = 22;
    } else if (pict.XExt > 0 && pict.YExt > 0) {
      frameW = pict.XExt, frameH = pict.YExt;
    }
    // The Windows header must have type 1 or 2 and a size of 9 words. The records start that many
    // words, 18 bytes, after it.
    if (!in.Has(at, 18) || (in.U16(at) != 1 && in.U16(at) != 2) || in.U16(at + 2) != 9) return {};
    if (frameW < 1 || frameH < 1 || frameW > 1e7 || frameH > 1e7) return {};
    at += size_t(in.U16(at + 2)) * 2;
    double wox = 0, woy = 0, wex = 0, wey = 0;
    uint32_t mode = 1;
    // Mode starts at 1, which is what the player uses when no record sets it.
    StartWindow(in, at, wox, woy, wex, wey, mode);
    if (!std::isfinite(wox + woy + wex + wey) || std::fabs(wox) > 1e9 || std::fabs(woy) > 1e9 ||
        std::fabs(wex) > 1e9 || std::fabs(wey) > 1e9)
      return {};
    // A window turned over (a negative extent) mirrors the drawing in its box as the player shows
    // it; that stays with the renderer.
    if (wex < 0 || wey < 0 || (mode != 1 && mode != MmAnisotropic)) return {};
    if (extX == 0 || extY == 0) {
      // Without a placeable box the picture is the window the drawing starts in.
      orgX = int32_t(std::lround(wox)), orgY = int32_t(std::lround(woy));
      extX = int32_t(std::lround(wex)), extY = int32_t(std::lround(wey));
      // Without a placeable box or a window set before drawing, there is no size for the picture.
      if (extX == 0 || extY == 0) return {};
    }
    // The reference device: exactly 96 pixels an inch.
    constexpr int32_t DevX = 1920, DevY = 1440, MmX = 508, MmY = 381;
    // 1920 px over 508 mm and 1440 px over 381 mm are both exactly 96 dpi. A 2540 frame gives 2540
    // * 1920 / 50800 = 96 px, and never less than 1.
    const int32_t pxW = std::max<int32_t>(1, int32_t(std::lround(frameW * DevX / (MmX * 100.0))));
    const int32_t pxH = std::max<int32_t>(1, int32_t(std::lround(frameH * DevY / (MmY * 100.0))));
    try {
      // The placeable box (or the starting window) shown on the whole frame, whatever mapping the
      // records set up before they draw: as the Windows metafile is played.
      Rec(17, {MmAnisotropic});
      // The box origin and extent as the window, then 0,0 and pxW x pxH as the area they fill.
      Rec(10, {uint32_t(orgX), uint32_t(orgY)});
      Rec(9, {uint32_t(extX), uint32_t(extY)});
      Rec(12, {0, 0});
      Rec(11, {uint32_t(pxW), uint32_t(pxH)});
      int64_t count = 0;
      bool ended = false;
      while (in.Has(at, 6) && count++ < MaxConvertedRecords) {
        // The size is counted in words, and parameters start 6 bytes into the record.
        const uint64_t bytes = uint64_t(in.U32(at)) * 2;
        const uint32_t fn = in.U16(at + 4);
        if (bytes < 6 || bytes > in.N - at) return {};
        if (fn == 0) {
          ended = true;
          break;
        }
        Wmf(fn, TIn{in.P + at + 6, size_t(bytes - 6)});
        at += size_t(bytes);
      }
      if (!ended) return {};
      // The closing record.
      Rec(14, {0, 16, 20});
      TOut out;
      // The 88-byte header: type, size, bounds in pixels and frame in hundredths (both inclusive,
      // hence -1), signature, version and total bytes.
      out.U32(1);
      out.U32(88);
      for (int32_t v : {0, 0, pxW - 1, pxH - 1}) out.U32(uint32_t(v));
      for (double v : {0.0, 0.0, frameW - 1, frameH - 1}) out.U32(uint32_t(int32_t(std::lround(v))));
      out.U32(EmfHeaderSignature);
      out.U32(0x10000);
      out.U32(uint32_t(88 + Body_.B.size()));
      // Rec has counted every record but the header, so one is added. Handle 0 is reserved, so the
      // handle count is one past the highest slot.
      out.U32(Records_ + 1);
      out.U16(uint32_t(std::min<size_t>(0xFFFF, Handles_ + 1)));
      out.U16(0);
      out.U32(0), out.U32(0), out.U32(0);
      // The reference device that makes coordinates 96 dpi.
      out.U32(DevX), out.U32(DevY), out.U32(MmX), out.U32(MmY);
      out.Bytes(Body_.B.data(), Body_.B.size());
      return std::move(out.B);
    } catch (const TNoCounterpart&) {
      return {};
    }
  }

 private:
  void Rec(uint32_t type, std::initializer_list<uint32_t> values, const std::vector<uint8_t>& tail = {}) {
    // Size = 8 + 4 per value + tail rounded up to 4. For example, 2 values and a 10-byte tail give
    // 8 + 8 + 12 = 28.
    const size_t size = 8 + 4 * values.size() + ((tail.size() + 3) & ~size_t(3));
    if (size > 0x7FFFFFFF) throw TNoCounterpart{};
    Body_.U32(type);
    Body_.U32(uint32_t(size));
    for (uint32_t v : values) Body_.U32(v);
    Body_.Bytes(tail.data(), tail.size());
    Body_.Pad(4);
    ++Records_;
  }
  static uint32_t S(int32_t v) { return uint32_t(v); }

  // The player numbers a new object by the lowest free slot; enhanced handles are that plus one.
  uint32_t NewHandle(int32_t charset) {
    uint32_t slot = 0;
    while (slot < Slots_.size() && Slots_[slot].Used) ++slot;
    if (slot >= MaxWmfSlots) throw TNoCounterpart{};
    if (slot == Slots_.size()) Slots_.push_back({});
    Slots_[slot] = {true, charset};
    // Tracks the highest slot ever used, for the handle count in the header.
    Handles_ = std::max<size_t>(Handles_, slot + 1);
    return slot + 1;
  }

  // A packed DIB (header, colours, pixels) as a record's offset and size fields and the bytes
  // that follow them. Fixed is the size of the record's fields before the bitmap.
  void DibFields(const TIn& p, size_t off, size_t fixed, std::vector<uint32_t>& fields, std::vector<uint8_t>& tail) {
    // Everything from off to the end of the record is taken as the DIB. An off past the end leaves
    // len 0, which DibInfoSize rejects.
    const size_t len = p.N - std::min(off, p.N);
    const size_t info = DibInfoSize(p, off, len);
    if (!info) throw TNoCounterpart{};
    const size_t bits = len - info;
    // Offsets are from the start of the output record. With 6 values, fixed is 8 + 24 = 32; with
    // 18 values it is 80.
    fields = {uint32_t(fixed), uint32_t(info), uint32_t(fixed + info), uint32_t(bits)};
    tail.assign(p.P + off, p.P + off + len);
  }

  void Text(const TIn& p, int32_t x, int32_t y, size_t n, uint32_t options, const TIn* box, size_t stringAt,
            std::optional<size_t> dxAt) {
    const int32_t cp = charsets::CodePageOfCharset(Charset_);
    TOut s;
    for (size_t k = 0; k < n; ++k) {
      // Each byte is recoded from the selected font's code page. A character beyond 16 bits has no
      // UTF-16 unit here and throws.
      const char32_t c = codepage::ByteToUnicode(uint8_t(p.U8(stringAt + k)), cp);
      if (c > 0xFFFF) throw TNoCounterpart{};
      s.U16(uint32_t(c));
    }
    s.Pad(4);
    // The string starts after 17 values: 8 + 68 = 76. Spacing follows the string padded to 4, one
    // sign-extended 32-bit value per character.
    const size_t offString = 76, offDx = dxAt ? offString + s.B.size() : 0;
    if (dxAt)
      for (size_t k = 0; k < n; ++k) s.U32(S(p.I16(*dxAt + 2 * k)));
    // Without a box the rectangle is 0,0,-1,-1.
    int32_t l = 0, t = 0, r = -1, b = -1;
    if (box) l = box->I16(0), t = box->I16(2), r = box->I16(4), b = box->I16(6);
    Rec(84, {0, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, 1, 0, 0, S(x), S(y), uint32_t(n), uint32_t(offString), options, S(l), S(t),
             S(r), S(b), uint32_t(offDx)},
        s.B);
  }

  void Wmf(uint32_t fn, const TIn& p) {
    auto need = [&](size_t bytes) {
      if (!p.Has(0, bytes)) throw TNoCounterpart{};
    };
    auto s = [&](size_t o) { return S(p.I16(o)); };
    static constexpr uint32_t NoBounds[4] = {0, 0, 0xFFFFFFFFu, 0xFFFFFFFFu};
    // Mapping records were already read by StartWindow, so before any drawing they are dropped.
    if (IsMapping(fn)) {
      // The window is taken into the frame before drawing starts; a mapping that changes under
      // the drawing, or only for a while (between saving and restoring), or a viewport of the
      // picture's own, has no counterpart here.
      if (Drawn_ || !Saved_.empty() || fn == 0x020D || fn == 0x020E || fn == 0x0211 || fn == 0x0412)
        throw TNoCounterpart{};
      return;
    }
    // Any record that draws ends the span in which mapping records are allowed.
    if (!IsState(fn)) Drawn_ = true;
    switch (fn) {
      case 0x0626: break;  // printer escapes
      case 0x0102: need(2), Rec(18, {p.U16(0)}); break;
      case 0x0106: need(2), Rec(19, {p.U16(0)}); break;
      case 0x0104: need(2), Rec(20, {p.U16(0)}); break;
      case 0x0107: need(2), Rec(21, {p.U16(0)}); break;
      case 0x012E: need(2), Rec(22, {p.U16(0)}); break;
      case 0x0209: need(4), Rec(24, {p.U32(0)}); break;
      case 0x0201: need(4), Rec(25, {p.U32(0)}); break;
      case 0x001E:
        Rec(33, {});
        Saved_.push_back(Charset_);
        break;
      case 0x0127: {
        need(2);
        const int32_t k = p.I16(0);
        if (k >= 0 || size_t(-k) > Saved_.size()) throw TNoCounterpart{};
        Rec(34, {S(k)});
        Charset_ = Saved_[Saved_.size() - size_t(-k)];
        Saved_.resize(Saved_.size() - size_t(-k));
        break;
      }
      // Pen: style, width x and y sign-extended, then the 32-bit colour.
      case 0x02FA: need(10), Rec(38, {NewHandle(-1), p.U16(0), s(2), s(4), p.U32(6)}); break;
      case 0x02FC: need(8), Rec(39, {NewHandle(-1), p.U16(0), p.U32(2), p.U16(6)}); break;
      case 0x0142: {
        need(4);
        std::vector<uint32_t> f;
        std::vector<uint8_t> tail;
        DibFields(p, 4, 32, f, tail);
        // Style at 0, usage at 2, DIB from 4.
        Rec(94, {NewHandle(-1), p.U16(2), f[0], f[1], f[2], f[3]}, tail);
        break;
      }
      case 0x02FB: {
        need(18);
        // The fixed part is 5 words and 8 bytes, with the charset at 13.
        const int32_t charset = int32_t(p.U8(13));
        TOut lf;
        for (size_t o : {0u, 2u, 4u, 6u, 8u}) lf.U32(S(p.I16(o)));
        for (size_t o = 10; o < 18; ++o) lf.U8(p.U8(o));
        const int32_t cp = charsets::CodePageOfCharset(charset);
        size_t k = 0;
        // The face ends at its first NUL, at 32 bytes or at the record's end. Each byte is recoded
        // to UTF-16, and anything beyond 16 bits becomes '?'.
        for (; k < 32 && p.Has(18 + k, 1) && p.U8(18 + k); ++k) {
          const char32_t c = codepage::ByteToUnicode(uint8_t(p.U8(18 + k)), cp);
          lf.U16(c > 0xFFFF ? '?' : uint32_t(c));
        }
        // Zero-padded to 32 units, so the font is 20 + 8 + 64 = 92 bytes.
        for (; k < 32; ++k) lf.U16(0);
        Rec(82, {NewHandle(charset)}, lf.B);
        break;
      }
      case 0x012D: {
        need(2);
        const uint32_t slot = p.U16(0);
        // Only slots currently in use can be selected; an enhanced handle is the slot plus one.
        if (slot >= Slots_.size() || !Slots_[slot].Used) throw TNoCounterpart{};
        Rec(37, {slot + 1});
        if (Slots_[slot].Charset >= 0) Charset_ = Slots_[slot].Charset;
        break;
      }
      case 0x01F0: {
        need(2);
        const uint32_t slot = p.U16(0);
        // Deleting a free or unknown slot is ignored.
        if (slot >= Slots_.size() || !Slots_[slot].Used) break;
        Rec(40, {slot + 1});
        Slots_[slot].Used = false;
        break;
      }
      case 0x0214: need(4), Rec(27, {s(2), s(0)}); break;
      case 0x0213: need(4), Rec(54, {s(2), s(0)}); break;
      case 0x0324:
      case 0x0325: {
        need(2);
        const size_t n = p.U16(0);
        // The 16-bit points are copied as they are into the 16-bit enhanced forms. The bounds are
        // left as 0,0,-1,-1.
        if (!p.Has(2, n * 4)) throw TNoCounterpart{};
        std::vector<uint8_t> pts(p.P + 2, p.P + 2 + n * 4);
        Rec(fn == 0x0324 ? 86 : 87, {NoBounds[0], NoBounds[1], NoBounds[2], NoBounds[3], uint32_t(n)}, pts);
        break;
      }
      case 0x0538: {
        need(2);
        const size_t n = p.U16(0);
        if (!p.Has(2, n * 2)) throw TNoCounterpart{};
        size_t total = 0;
        TOut tail;
        // Widens each count to 32 bits while summing them to size the point data.
        for (size_t k = 0; k < n; ++k) total += p.U16(2 + 2 * k), tail.U32(p.U16(2 + 2 * k));
        if (!p.Has(2 + n * 2, total * 4)) throw TNoCounterpart{};
        tail.Bytes(p.P + 2 + n * 2, total * 4);
        Rec(91, {NoBounds[0], NoBounds[1], NoBounds[2], NoBounds[3], uint32_t(n), uint32_t(total)}, tail.B);
        break;
      }
      case 0x041B: need(8), Rec(43, {s(6), s(4), s(2), s(0)}); break;
      case 0x0418: need(8), Rec(42, {s(6), s(4), s(2), s(0)}); break;
      case 0x061C: need(12), Rec(44, {s(10), s(8), s(6), s(4), s(2), s(0)}); break;
      case 0x0817:
      case 0x0830:
      case 0x081A:
        need(16);
        Rec(fn == 0x0817 ? 45 : fn == 0x0830 ? 46 : 47, {s(14), s(12), s(10), s(8), s(6), s(4), s(2), s(0)});
        break;
      case 0x0416: need(8), Rec(30, {s(6), s(4), s(2), s(0)}); break;
      case 0x0415: need(8), Rec(29, {s(6), s(4), s(2), s(0)}); break;
      case 0x0521: {
        need(2);
        // The string is padded to even length, and y then x follow it.
        const size_t n = p.U16(0), padded = (n + 1) & ~size_t(1);
        if (!p.Has(2, padded + 4)) throw TNoCounterpart{};
        Text(p, p.I16(2 + padded + 2), p.I16(2 + padded), n, 0, nullptr, 2, std::nullopt);
        break;
      }
      case 0x0A32: {
        need(8);
        const size_t n = p.U16(4);
        const uint32_t options = p.U16(6);
        if (options & ~0x06u) throw TNoCounterpart{};
        size_t at = 8;
        std::optional<TIn> box;
        if (options & 6) {
          need(16);
          box = TIn{p.P + 8, 8};
          at += 8;
        }
        if (!p.Has(at, n)) throw TNoCounterpart{};
        // Spacing starts after the string padded to even, and is used only when there is room for
        // one value per character.
        const size_t dx = at + ((n + 1) & ~size_t(1));
        Text(p, p.I16(2), p.I16(0), n, options, box ? &*box : nullptr, at,
             p.Has(dx, n * 2) && n ? std::optional<size_t>(dx) : std::nullopt);
        break;
      }
      case 0x061D:  // pattern blit: operation, height, width, y, x
        need(12);
        Rec(76, {0, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, s(10), s(8), s(6), s(4), p.U32(0), 0, 0, 0x3F800000u, 0, 0,
                 0x3F800000u, 0, 0, 0, 0, 0, 0, 0, 0});
        break;
      case 0x0F43: {  // operation, usage, source h, w, y, x, destination h, w, y, x, the DIB
        need(22);
        // Usage must be 0; other usage values have no counterpart here.
        if (p.U16(4) != 0) throw TNoCounterpart{};
        std::vector<uint32_t> f;
        std::vector<uint8_t> tail;
        DibFields(p, 22, 80, f, tail);
        Rec(81, {0, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, s(20), s(18), s(12), s(10), s(8), s(6), f[0], f[1], f[2], f[3], 0,
                 p.U32(0), s(16), s(14)},
            tail);
        break;
      }
      case 0x0B41:
      case 0x0940: {  // a DIB stretched or copied: operation, [source h, w,] source y, x, [dest h, w,] dest y, x
        const bool stretch = fn == 0x0B41;
        const size_t fixed = stretch ? 20 : 16;
        need(fixed);
        const int32_t sh = stretch ? p.I16(4) : p.I16(8), sw = stretch ? p.I16(6) : p.I16(10);
        const int32_t ys = stretch ? p.I16(8) : p.I16(4), xs = stretch ? p.I16(10) : p.I16(6);
        const int32_t dh = stretch ? p.I16(12) : sh, dw = stretch ? p.I16(14) : sw;
        const int32_t yd = stretch ? p.I16(16) : p.I16(12), xd = stretch ? p.I16(18) : p.I16(14);
        // A record with no DIB after the fixed fields, or exactly one word after them, is the
        // pattern form and is not converted.
        if (p.N == fixed + 2 || p.N <= fixed) throw TNoCounterpart{};  // the pattern form: rare, left to a bitmap
        std::vector<uint32_t> f;
        std::vector<uint8_t> tail;
        DibFields(p, fixed, 80, f, tail);
        Rec(81, {0, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, S(xd), S(yd), S(xs), S(ys), S(sw), S(sh), f[0], f[1], f[2], f[3], 0,
                 p.U32(0), S(dw), S(dh)},
            tail);
        break;
      }
      default: throw TNoCounterpart{};  // viewports, regions, palettes, device bitmaps, ...
    }
  }

  // Records that set the mapping mode, window or viewport.
  static bool IsMapping(uint32_t fn) {
    switch (fn) {
      case 0x0103: case 0x020B: case 0x020C: case 0x020D: case 0x020E: case 0x020F: case 0x0211: case 0x0410:
      case 0x0412: return true;
      default: return false;
    }
  }
  // Records that set up what later records draw with.
  static bool IsState(uint32_t fn) {
    switch (fn) {
      case 0x001E: case 0x0127: case 0x0102: case 0x0106: case 0x0104: case 0x0107: case 0x012E: case 0x0209:
      case 0x0201: case 0x02FA: case 0x02FC: case 0x02FB: case 0x0142: case 0x012D: case 0x01F0: case 0x0626:
        return true;
      default: return false;
    }
  }
  // The window as the records before the first drawing leave it.
  static void StartWindow(const TIn& in, size_t at, double& orgX, double& orgY, double& extX, double& extY,
                          uint32_t& mode) {
    // Reads only the run of setup records before the first drawing, or any other record, and stops
    // at the first such record or a malformed one.
    for (int64_t count = 0; in.Has(at, 6) && count < MaxConvertedRecords; ++count) {
      const uint64_t bytes = uint64_t(in.U32(at)) * 2;
      const uint32_t fn = in.U16(at + 4);
      if (bytes < 6 || bytes > in.N - at || fn == 0 || !(IsMapping(fn) || IsState(fn))) return;
      const TIn p{in.P + at + 6, size_t(bytes - 6)};
      if (fn == 0x0103 && p.Has(0, 2)) mode = p.U16(0);
      // Origin values are stored y then x; 0x020F adds to the origin.
      if (fn == 0x020B && p.Has(0, 4)) orgY = p.I16(0), orgX = p.I16(2);
      if (fn == 0x020F && p.Has(0, 4)) orgY += p.I16(0), orgX += p.I16(2);
      // An extent with a zero side is ignored.
      if (fn == 0x020C && p.Has(0, 4) && p.I16(0) != 0 && p.I16(2) != 0) extY = p.I16(0), extX = p.I16(2);
      // Scales the extent by numerator over denominator, read as y at 2 over 0 and x at 6 over 4.
      // An x extent of 1000 with 1 over 2 becomes 500.
      if (fn == 0x0410 && p.Has(0, 8) && p.I16(0) && p.I16(2) && p.I16(4) && p.I16(6))
        extY = extY * p.I16(2) / p.I16(0), extX = extX * p.I16(6) / p.I16(4);
      at += size_t(bytes);
    }
  }

  // Charset is -1 for objects that are not fonts.
  struct TSlot {
    bool Used = false;
    int32_t Charset = -1;
  };
  TOut Body_;
  uint32_t Records_ = 0;
  // One past the highest slot ever used.
  size_t Handles_ = 0;
  std::vector<TSlot> Slots_;
  int32_t Charset_ = charsets::ANSI_CHARSET;
  std::vector<int32_t> Saved_;
  // Set by the first record that is neither a mapping record nor a state record.
  bool Drawn_ = false;
};

}  // namespace

std::vector<uint8_t> EnhancedToWindowsMetafile(const std::vector<uint8_t>& emf) {
  // A fresh converter each call, because slots, charset and position build up during a run.
  return TToWmf().Run(TIn{emf.data(), emf.size()});
}

std::vector<uint8_t> WindowsToEnhancedMetafile(const std::vector<uint8_t>& wmf, const TMetafilePict& pict) {
  return TToEmf().Run(TIn{wmf.data(), wmf.size()}, pict);
}
