// The formatting half of the Word reader: font table, style sheet, property pages (FKPs) through
// the bin tables, property modifiers (sprms), the effective formats and pictures.
#include <algorithm>
#include <cstring>

#include "platform/charsets.h"
#include "foundation/compression.h"
#include "foundation/font_manager.h"
#include "foundation/streams.h"
#include "document/doc_objects.h"
#include "document/document.h"
#include "document/styles.h"
#include "document/tags.h"
#include "formats/bmp.h"
#include "formats/jpeg.h"
#include "formats/png.h"
#include "formats/word_reader_internal.h"

namespace word_reading {

namespace {

// Marks an operand whose length is given by the byte after the code.
constexpr uint8_t Var = 255;

// Operand bytes of the one-byte property codes of Word 6.0/95 files; Var: a length byte follows.
constexpr std::array<uint8_t, 256> MakeWord6SprmOperandSizes() {
  // Starts zeroed; the ranges below together cover every code from 0 to 255.
  std::array<uint8_t, 256> a{};
  struct R {
    int From, To;
    uint8_t Size;
  };
  // Codes 23 and 190 have entries here too, but SprmLength works out their lengths itself before
  // it looks at this table.
  constexpr R ranges[] = {
      {0, 1, 0},      {2, 2, 2},      {3, 3, Var},    {4, 11, 1},     {12, 12, Var},  {13, 14, 1},    {15, 15, Var},
      {16, 19, 2},    {20, 20, 4},    {21, 22, 2},    {23, 23, Var},  {24, 25, 1},    {26, 28, 2},    {29, 29, 1},
      {30, 36, 2},    {37, 37, 1},    {38, 43, 2},    {44, 44, 1},    {45, 49, 2},    {50, 51, 1},    {52, 64, 0},
      {65, 67, 1},    {68, 68, Var},  {69, 69, 2},    {70, 70, 4},    {71, 71, 1},    {72, 72, 2},    {73, 73, 3},
      {74, 74, Var},  {75, 75, 1},    {76, 79, 0},    {80, 80, 2},    {81, 82, Var},  {83, 84, 0},    {85, 92, 1},
      {93, 93, 2},    {94, 94, 1},    {95, 95, 3},    {96, 97, 2},    {98, 98, 1},    {99, 99, 2},    {100, 102, 1},
      {103, 103, Var}, {104, 104, 1}, {105, 106, Var}, {107, 107, 2}, {108, 108, Var}, {109, 110, 2}, {111, 116, 0},
      {117, 119, 1},  {120, 120, Var}, {121, 124, 2}, {125, 130, 0},  {131, 132, 2},  {133, 133, Var}, {134, 135, 0},
      {136, 137, 3},  {138, 139, 1},  {140, 141, 2},  {142, 143, 1},  {144, 145, 2},  {146, 147, 1},  {148, 149, 2},
      {150, 153, 1},  {154, 157, 2},  {158, 159, 1},  {160, 161, 2},  {162, 162, 1},  {163, 163, 0},  {164, 171, 2},
      {172, 181, 0},  {182, 184, 2},  {185, 186, 1},  {187, 187, 12}, {188, 188, Var}, {189, 189, 2}, {190, 191, Var},
      {192, 192, 4},  {193, 193, 5},  {194, 194, 4},  {195, 195, 2},  {196, 196, 4},  {197, 198, 2},  {199, 199, 5},
      {200, 200, 4},  {201, 255, 0},
  };
  // Sizes count operand bytes only; SprmLength adds one for the code byte.
  for (const R& r : ranges)
    for (int i = r.From; i <= r.To; ++i) a[static_cast<size_t>(i)] = r.Size;
  return a;
}
// Built at compile time, so the lookup costs no start-up work.
constexpr std::array<uint8_t, 256> Word6SprmOperandSizes = MakeWord6SprmOperandSizes();

// The Word 97 code of each Word 6.0/95 code the reader honours; 0 for the rest.
constexpr std::array<uint16_t, 256> MakeWord6ToWord97() {
  std::array<uint16_t, 256> m{};
  // Each pair maps an older code to the Word 97 code whose case in the Apply functions handles it.
  // Unlisted codes stay 0, and ApplyGrpprl steps over them without applying anything.
  constexpr std::pair<int, uint16_t> pairs[] = {
      {2, 0x4600},   {5, 0x2403},   {7, 0x2405},   {8, 0x2406},   {9, 0x2407},   {13, 0x260A},  {15, 0xC60D},
      {16, 0x840E},  {17, 0x840F},  {19, 0x8411},  {20, 0x6412},  {21, 0xA413},  {22, 0xA414},  {23, 0xC615},
      {24, 0x2416},  {25, 0x2417},  {51, 0x2431},  {65, 0x0800},  {68, 0x6A03},  {71, 0x0806},  {75, 0x080A},
      {85, 0x0835},  {86, 0x0836},  {87, 0x0837},  {93, 0x4A4F},  {94, 0x2A3E},  {96, 0x8840},  {97, 0x486D},
      {98, 0x2A42},  {99, 0x4A43},  {101, 0x4845}, {104, 0x2A48}, {107, 0x484B}, {117, 0x0855}, {118, 0x0856},
      {120, 0xCE01}, {162, 0x301D}, {164, 0xB01F}, {165, 0xB020}, {166, 0xB021}, {167, 0xB022}, {168, 0x9023},
      {169, 0x9024},
  };
  for (auto [from, to] : pairs) m[static_cast<size_t>(from)] = to;
  return m;
}
constexpr std::array<uint16_t, 256> Word6ToWord97 = MakeWord6ToWord97();

// Bounds on how much one file can make the reader build: fonts, interned tab tables, picture bytes
// in all, styles, and the largest picture side in twips.
constexpr int MaxFonts = 4096;
constexpr size_t MaxTabTables = 4096;
constexpr int64_t MaxPictureBytes = int64_t{256} << 20;
constexpr int MaxStyles = 4095;
constexpr int32_t MaxPictureTwips = 31680;

// The colour number (1-16, in the order of the older colour code) nearest to an RGB value stored
// red first.
int NearestIco(uint32_t rgb) {
  // The index in this table gives each colour its number: entry i is colour i + 1.
  static constexpr uint32_t icos[16] = {0x000000, 0xFF0000, 0xFFFF00, 0x00FF00, 0xFF00FF, 0x0000FF, 0x00FFFF, 0xFFFFFF,
                                        0x800000, 0x808000, 0x008000, 0x800080, 0x000080, 0x008080, 0x808080, 0xC0C0C0};
  // Distance is the sum of the three byte differences, and on a tie the lower number stays.
  // 0x0000FE is 1 away from 0x0000FF, so it gives 6.
  int best = 1, bestDistance = 1 << 30;
  for (int i = 0; i < 16; ++i) {
    int d = 0;
    for (int shift : {0, 8, 16}) d += std::abs(static_cast<int>(icos[i] >> shift & 0xFF) - static_cast<int>(rgb >> shift & 0xFF));
    if (d < bestDistance) {
      bestDistance = d;
      best = i + 1;
    }
  }
  return best;
}

// Only these three slots take the toggle values 128 and 129, which Rebuild and ReadStyleSheet
// resolve.
bool IsToggle(int slot) { return slot == caBold || slot == caItalic || slot == caStrike; }

// Re-encodes a decoded bitmap as PNG bytes, the form in which bitmaps are stored.
std::vector<uint8_t> WordPngBytesOf(const TBitmap& bmp) {
  TPNGImage png;
  png.Assign(bmp);
  TMemoryStream ms;
  png.SaveToStream(ms);
  return std::move(ms.Bytes());
}

// Divides by ten and keeps the result within 1 to 1000: 1000 gives 100, 5 gives 1, 20000 gives
// 1000, and 0 or less gives 100.
int32_t PictureScale(int64_t tenths) {
  return tenths <= 0 ? 100 : static_cast<int32_t>(std::clamp<int64_t>(tenths / 10, 1, 1000));
}

// A size of 0 or less becomes 1440; larger sizes are capped at MaxPictureTwips.
int32_t PictureTwips(int64_t v) { return v <= 0 ? 1440 : static_cast<int32_t>(std::min<int64_t>(v, MaxPictureTwips)); }

}  // namespace

// ValueNotSet marks a slot the file did not set, so Rebuild's layering overrides only slots a
// record really sets.
void ClearProps(TWordParProps& p) {
  ClearParFormatAttrs(p.F);
  p.InTable = p.RowEnd = ValueNotSet;
}
void ClearProps(TWordCharProps& c) {
  ClearCharFormatAttrs(c.F);
  c.Special = c.ObjectChar = c.DataChar = c.Ole2 = c.PictureLocation = c.ObjectLocation = ValueNotSet;
}
void ClearProps(TWordSectionProps& s) {
  s.Orientation = s.Width = s.Height = s.Left = s.Right = s.Top = s.Bottom = ValueNotSet;
}
void ClearProps(TWordPictureScale& s) { s.X = s.Y = ValueNotSet; }

// ---- Fonts ---------------------------------------------------------------------------------------

void TWordReader::ReadFontTable() {
  const TBytes t = Table(Fib(FibSttbfffn), Fib(FibSttbfffn) + 4);
  const int32_t fallback = DefaultCharFormat[caFont];
  const int32_t systemCharset = charsets::CharsetOfCodePage(Source_.AnsiCodePage);
  // Entries follow a 4-byte header in Word 97 and a 2-byte one in older files. Each entry begins
  // with a byte one less than its size, so a byte of 39 gives a 40-byte entry.
  int64_t at = Word97_ ? 4 : 2;
  // The walk stops at the table's end, at MaxFonts, or at an entry that does not fit or is shorter
  // than 6 bytes. Font code k in a property is then entry k of Fonts_.
  while (t.Has(at, 1) && Fonts_.size() < MaxFonts) {
    const int64_t size = t.U8(at) + 1;
    if (!t.Has(at, size) || size < 6) break;
    const TBytes e = t.Sub(at, size);
    const int32_t family = e.U8(1);
    int32_t charset = e.U8(4);
    // Offset in characters into the name text where the alternative name starts; 0 means there is
    // none.
    const size_t alt = e.U8(5);
    std::string name, altName;
    auto cut = [](const std::string& s, size_t from) {
      if (from >= s.size()) return std::string();
      const size_t z = s.find('\0', from);
      return s.substr(from, z == std::string::npos ? std::string::npos : z - from);
    };
    if (Word97_) {
      // Word 97 names are two-byte characters after 40 bytes of fixed fields. An entry with no
      // room for a name ends the table.
      if (size <= 40) break;
      const size_t chars = static_cast<size_t>(size - 40) / 2;
      const std::string all = ToAnsi(e.Sub(40, size - 40), chars);
      name = cut(all, 0);
      if (alt != 0) altName = cut(all, alt);
      // Charset 0 is replaced by the charset of the source's ANSI code page, or stays 0 when that
      // page has none.
      if (charset == 0) charset = systemCharset >= 0 ? systemCharset : 0;
    } else {
      const std::string all(reinterpret_cast<const char*>(e.P + 6), static_cast<size_t>(size - 6));
      name = cut(all, 0);
      if (alt != 0) altName = cut(all, alt);
    }
    // The alternative name is used only when the font manager does not know the main one.
    if (!altName.empty() && FontManager && FontManager->FindFont(name) < 0) name = altName;
    int32_t index = fallback;
    if (FontManager && !name.empty())
      index = FontManager->RegisterFont(name, TDocumentBuilder::FileFontCharset(charset, Source_.AnsiCodePage), family, true);
    // Fonts_ holds the builder's value for the registered font, so later font codes are looked up
    // by file index and used directly.
    Fonts_.push_back(B_.Char(caFont, index));
    at += size;
  }
}

// ---- Styles --------------------------------------------------------------------------------------

int32_t TWordReader::FindStyleByFileNumber(int32_t number) const {
  // A number out of range, or one with no kept style, gives style 0.
  if (number < 0 || static_cast<size_t>(number) >= StyleByIstd_.size()) return 0;
  const int32_t i = StyleByIstd_[static_cast<size_t>(number)];
  return i < 0 ? 0 : i;
}

void TWordReader::ReadStyleSheet() {
  // The first font of the table is the default unless one is already set; the sheet's standard
  // font below overrides it.
  if (DefaultFont_ == ValueNotSet) DefaultFont_ = Fonts_.empty() ? B_.Char(caFont, DefaultCharFormat[caFont]) : Fonts_[0];
  const TBytes t = Table(Fib(FibStshf), Fib(FibStshf) + 4);
  std::vector<TWordStyleEntry> entries;
  // The header gives its own size at 0, the style count at 2, and the size of each entry's fixed
  // part at 4. The count is capped at MaxStyles, so every istd stays below StyleByIstd_'s size.
  if (t.N >= 6) {
    const int64_t cbStshi = t.U16(0);
    const size_t cstd = std::min<size_t>(t.U16(2), MaxStyles);
    const int64_t baseSize = t.U16(4);
    // Text that names no font is in the sheet's standard font (Word 97), else in font 0.
    const size_t ftc = Word97_ && cbStshi >= 18 ? t.U16(14) : 0;
    if (ftc < Fonts_.size()) DefaultFont_ = Fonts_[ftc];
    // Each entry after the header has a 2-byte length. Empty or short entries are skipped but
    // still use up their number, so istd stays the file's style number.
    int64_t at = 2 + cbStshi;
    for (size_t istd = 0; istd < cstd && t.Has(at, 2); ++istd) {
      const int64_t cbStd = t.U16(at);
      const TBytes d = t.Sub(at + 2, cbStd);
      at += 2 + cbStd;
      if (cbStd == 0 || d.N < 6) continue;
      TWordStyleEntry e;
      e.Istd = static_cast<int32_t>(istd);
      // The low 12 bits are the built-in number and the low 4 bits of the next word are the style
      // kind. The upper 12 bits of the second and third words are the base and next style numbers,
      // with 4095 meaning no base.
      e.Sti = d.U16(0) & 0xFFF;
      const int sgc = d.U16(2) & 0xF;
      e.IstdBase = d.U16(2) >> 4;
      e.IstdNext = d.U16(4) >> 4;
      // A skipped character style leaves no StyleByIstd_ entry, so references to it map to style
      // 0.
      if (sgc != 1) continue;  // character styles are not kept
      int64_t p = baseSize;
      // In Word 97 the name is a 2-byte count, that many two-byte characters and a 2-byte
      // terminator; older files use a count byte, the bytes and one terminator byte. A 6-character
      // Word 97 name at base size 10 moves p to 26.
      if (Word97_) {
        const int64_t cch = d.U16(p);
        e.Name = ToAnsi(d.Sub(p + 2, 2 * cch), static_cast<size_t>(cch));
        p += 2 + 2 * cch + 2;
      } else {
        const int64_t cch = d.U8(p);
        if (d.Has(p + 1, cch)) e.Name.assign(reinterpret_cast<const char*>(d.P + p + 1), static_cast<size_t>(cch));
        p += 1 + cch + 1;
      }
      // The two property blocks start on even offsets, so p 27 becomes 28. The paragraph block
      // comes first with its 2-byte length, then the character block.
      p = (p + 1) & ~int64_t{1};
      const int64_t parLen = d.U16(p);
      const TBytes parBlock = d.Sub(p + 2, parLen);
      p = (p + 2 + parLen + 1) & ~int64_t{1};
      const int64_t charLen = d.U16(p);
      // The paragraph block starts with a 2-byte style number, which is dropped here so that only
      // modifiers remain.
      e.ParBlock = parBlock.Sub(2, static_cast<int64_t>(parBlock.N) - 2);
      e.CharBlock = d.Sub(p + 2, charLen);
      entries.push_back(std::move(e));
    }
  }
  // Covers every possible file number; -1 marks numbers with no kept style.
  StyleByIstd_.assign(MaxStyles + 1, -1);
  TStyleList& list = Doc_.GetStyleList();
  if (!entries.empty()) {
    while (list.GetCount() > 0) list.DeleteStyle(list.GetCount() - 1);
    const TStyleList& standard = StyleManager().GetStandardStyles();
    for (const TWordStyleEntry& e : entries) {
      auto* st = new TStyle(&list);
      ClearCharFormatAttrs(st->CharFormat);
      ClearParFormatAttrs(st->ParFormat);
      st->FileNumber = e.Istd;
      // Built-in numbers 0 to 9 take the name of the matching standard style, whatever the file
      // calls them.
      if (e.Sti <= 9 && e.Sti < standard.GetCount()) {
        st->StandardIndex = e.Sti;
        st->Name = standard.GetStyle(e.Sti)->Name;
      } else {
        // The name is cut at its first comma, control characters are removed and it is limited to
        // 255 bytes. An empty result becomes "Style " plus the file number.
        std::string name = e.Name.substr(0, e.Name.find(','));
        std::string clean;
        for (char c : name)
          if (static_cast<unsigned char>(c) >= 32) clean.push_back(c);
        if (clean.size() > 255) clean.resize(255);
        st->Name = clean.empty() ? "Style " + std::to_string(e.Istd) : clean;
      }
      // Entry k is taken to be style k of the list; ApplyStyleBlocks and the loop below both rely
      // on this.
      StyleByIstd_[static_cast<size_t>(e.Istd)] = list.AddStyle(st);
    }
    // Twice, so that a style based on one further down the sheet sees its base's tabs.
    for (int pass = 0; pass < 2; ++pass) ApplyStyleBlocks(entries);
    const int32_t n = list.GetCount();
    for (int32_t i = 0; i < n; ++i) {
      TStyle& st = *list.GetStyle(i);
      const TWordStyleEntry& e = entries[static_cast<size_t>(i)];
      // Next styles are found by file number, with unknown ones giving 0. A style based on itself
      // loses its base.
      st.NextStyle = FindStyleByFileNumber(e.IstdNext);
      st.ParFormat[paStyle] = i;
      if (st.BasedOn == i) st.BasedOn = -1;
    }
    list.RepairLinks();
  }
  // Word's "as in the style" and "the opposite" have no meaning in a style of ours; every slot is
  // held to the model's range.
  const int32_t styleCount = list.GetCount();
  const int32_t tabCount = Doc_.GetTabManager().GetCount();
  for (int32_t i = 0; i < styleCount; ++i) {
    TStyle& st = *list.GetStyle(i);
    for (int s = 0; s < CharAttrCount; ++s) {
      int32_t& v = st.CharFormat[s];
      if (v == ValueNotSet) continue;
      // In a style both toggle values are turned on, so a style whose bold is 129 ends up bold.
      // Every set value then goes through the builder's mapping, as run formats do.
      if (IsToggle(s) && (v == 128 || v == 129)) v = 1;
      v = B_.Char(s, v);
    }
    for (int s = 0; s < ParAttrCount; ++s) {
      int32_t& v = st.ParFormat[s];
      // Set paragraph slots are clamped against the style and tab table counts, so references to
      // styles and tabs stay in range.
      if (v != ValueNotSet) v = ClampParAttr(s, v, styleCount, tabCount);
    }
  }
  // One effective format per style, with bases resolved. ParseParRun and ChangeTabs read these by
  // style index, so they must be built before any property page is parsed.
  EffPar_.resize(static_cast<size_t>(styleCount));
  EffChar_.resize(static_cast<size_t>(styleCount));
  for (int32_t i = 0; i < styleCount; ++i)
    list.GetStyle(i)->GetEffectiveFormat(EffChar_[static_cast<size_t>(i)], EffPar_[static_cast<size_t>(i)]);
}

void TWordReader::ApplyStyleBlocks(const std::vector<TWordStyleEntry>& entries) {
  TStyleList& list = Doc_.GetStyleList();
  for (size_t k = 0; k < entries.size(); ++k) {
    const TWordStyleEntry& e = entries[k];
    TStyle& st = *list.GetStyle(static_cast<int32_t>(k));
    st.BasedOn = e.IstdBase == 4095 ? -1 : FindStyleByFileNumber(e.IstdBase);
    if (st.BasedOn == static_cast<int32_t>(k)) st.BasedOn = -1;
    // ChangeTabs reads CurrentBase_ in style mode to find the base's stops. It is set back to -1
    // after the loop.
    CurrentBase_ = st.BasedOn;
    TWordParProps par;
    ClearProps(par);
    // Each paragraph block starts from its base's tab table, so a style's tab changes apply to the
    // base's stops.
    if (CurrentBase_ >= 0) par.F[paTabTable] = list.GetStyle(CurrentBase_)->ParFormat[paTabTable];
    LoadWorkingTabs(par.F[paTabTable]);
    ApplyGrpprl(e.ParBlock, &par, nullptr, nullptr, nullptr, true);
    TWordCharProps chr;
    ClearProps(chr);
    ApplyGrpprl(e.CharBlock, nullptr, &chr, nullptr, nullptr, true);
    st.ParFormat = par.F;
    st.CharFormat = chr.F;
    // A root style without a size gets 20, and one without a font gets the default font: the same
    // starting values Rebuild uses for runs.
    if (st.BasedOn < 0 && st.CharFormat[caSize] == ValueNotSet) st.CharFormat[caSize] = 20;
    if (st.BasedOn < 0 && st.CharFormat[caFont] == ValueNotSet) st.CharFormat[caFont] = DefaultFont_;
  }
  CurrentBase_ = -1;
}

// ---- Bin tables and property pages --------------------------------------------------------------

void TWordReader::LoadBinTables() {
  // A bin table holds n + 1 character positions of 4 bytes, then n page numbers of 4 bytes in Word
  // 97 and 2 bytes in older files. A 28-byte Word 97 table gives n = 3: positions in bytes 0 to
  // 15, pages in bytes 16 to 27.
  auto load = [&](TBinTable& bin, int off) {
    const TBytes t = Table(off, off + 4);
    if (t.N < 4) return;
    const int64_t entry = Word97_ ? 8 : 6;
    const int64_t n = (static_cast<int64_t>(t.N) - 4) / entry;
    bin.Positions.resize(static_cast<size_t>(n + 1));
    bin.Pages.resize(static_cast<size_t>(n));
    for (int64_t i = 0; i <= n; ++i) bin.Positions[static_cast<size_t>(i)] = t.I32(4 * i);
    const int64_t pages = 4 * (n + 1);
    for (int64_t i = 0; i < n; ++i)
      bin.Pages[static_cast<size_t>(i)] = Word97_ ? t.U32(pages + 4 * i) : t.U16(pages + 2 * i);
  };
  load(ParBin_, Fib(FibPlcfbtePapx));
  load(CharBin_, Fib(FibPlcfbteChpx));
}

bool TWordReader::LoadPage(TBinTable& table, int64_t page) {
  // One 512-byte page is cached per table, so asking for the same page again copies nothing. A
  // page past the main stream's end fails.
  if (table.PageInBuffer == page) return true;
  if (page < 0 || !Main_.Has(page * 512, 512)) return false;
  std::memcpy(table.Page.data(), Main_.P + page * 512, 512);
  table.PageInBuffer = page;
  return true;
}

bool TWordReader::FindInPage(TBinTable& table, bool paragraph, int64_t page, int64_t pos) {
  if (!LoadPage(table, page)) return false;
  const uint8_t* p = table.Page.data();
  // After the positions, each run has an entry: 1 byte on character pages, 13 or 7 bytes on
  // paragraph pages. Its first byte is the run's data offset in words.
  const int entrySize = paragraph ? (Word97_ ? 13 : 7) : 1;
  // The run count is cut to what the page can hold.
  int crun = p[511];
  while (crun > 0 && 4 * (crun + 1) + crun * entrySize > 511) --crun;
  const TBytes page512{p, 512};
  // With 13-byte entries, 4(c + 1) + 13c must stay within 511, so a stored count above 29 is cut
  // to 29.
  for (int r = 0; r < crun; ++r) {
    const int64_t from = page512.I32(4 * r), to = page512.I32(4 * (r + 1));
    if (!(from <= pos && pos < to)) continue;
    // The offset byte counts words, so 0x20 becomes byte 64.
    const int offset = 2 * p[4 * (crun + 1) + r * entrySize];
    // The run is parsed only when its page or offset differs from the last one parsed, so runs
    // that share their properties share one parse.
    if (page != table.RunPage || offset != table.RunOffset) {
      table.RunPage = page;
      table.RunOffset = offset;
      if (paragraph)
        ParseParRun(table);
      else
        ParseCharRun(table);
    }
    // RunStart and RunEnd cache the run's range, so that FindProps can tell when a position leaves
    // it.
    table.RunStart = from;
    table.RunEnd = to;
    return true;
  }
  return false;
}

bool TWordReader::FindProps(TBinTable& table, bool paragraph, int64_t pos) {
  // False here means nothing changed: the caller keeps the current properties while the position
  // stays inside the run.
  if (table.RunStart <= pos && pos < table.RunEnd) return false;
  if (!table.Sequential) {
    const size_t n = table.Pages.size();
    // The first entry whose end lies beyond Pos.
    auto it = std::upper_bound(table.Positions.begin() + (n ? 1 : 0), table.Positions.end(), pos,
                               [](int64_t v, int32_t p) { return v < p; });
    // With Positions {0, 100, 300} and pos 150, the search from the second entry finds 300, so i
    // is 1 and Pages[1] covers 100 to 300. A position at or beyond the last end finds nothing.
    if (n > 0 && it != table.Positions.end()) {
      const size_t i = static_cast<size_t>(it - table.Positions.begin()) - 1;
      if (FindInPage(table, paragraph, table.Pages[i], pos)) return true;
    }
    // Only complex files fall back to walking pages in order. Once set, Sequential stays set, and
    // later searches no longer use the listed pages.
    if (!Complex_) return false;
    // A fast-saved file lists fewer pages than it has: they follow one another from here on.
    table.Sequential = true;
  }
  // The walk tries the current run's page and the one after it. It starts from the first listed
  // page when no run has been found yet.
  const int64_t from = table.RunPage >= 0 ? table.RunPage : (table.Pages.empty() ? -1 : table.Pages[0]);
  if (from < 0) return false;
  return FindInPage(table, paragraph, from, pos) || FindInPage(table, paragraph, from + 1, pos);
}

void TWordReader::ParseCharRun(const TBinTable& table) {
  // Cleared first, so an offset of 0 gives a run with no character properties set.
  ClearProps(CharRecord_);
  const int off = table.RunOffset;
  if (off <= 0 || off >= 511) return;
  const TBytes page{table.Page.data(), 511};
  const int c = page.U8(off);
  // A character run is a count byte followed by that many bytes of modifiers.
  ApplyGrpprl(page.Sub(off + 1, c), nullptr, &CharRecord_, nullptr, nullptr, false);
}

void TWordReader::ParseParRun(const TBinTable& table) {
  const TBytes page{table.Page.data(), 511};
  const int off = table.RunOffset;
  TBytes data;
  if (off > 0 && off < 511) {
    const int c = page.U8(off);
    // Word 97: 2c - 1 bytes, or a second count byte of words when c is 0. Word 6.0/95: c words;
    // read as 2c - 1 bytes, the last operand of a paragraph's properties would be cut off.
    if (Word97_ && c == 0)
      data = page.Sub(off + 2, 2 * page.U8(off + 1));
    else
      data = page.Sub(off + 1, Word97_ ? 2 * c - 1 : 2 * c);
  }
  // The style number leads the data and the modifiers follow after two bytes. The style is held to
  // the range of EffPar_.
  const int32_t istd = Word97_ ? data.U16(0) : data.U8(0);
  const int32_t style = EffPar_.empty() ? 0 : std::min<int32_t>(FindStyleByFileNumber(istd), static_cast<int32_t>(EffPar_.size()) - 1);
  if (!EffPar_.empty()) {
    // The record starts from the style's effective format, so modifiers change only what they
    // name. The table flags stay unset until a modifier sets them.
    ParRecord_.F = EffPar_[static_cast<size_t>(style)];
  } else {
    ClearParFormatAttrs(ParRecord_.F);
  }
  ParRecord_.F[paStyle] = style;
  ParRecord_.InTable = ParRecord_.RowEnd = ValueNotSet;
  ApplyGrpprl(data.Sub(2, static_cast<int64_t>(data.N) - 2), &ParRecord_, nullptr, nullptr, nullptr, false);
  // A modifier may change the style, so the style's character format is read only after the
  // modifiers are applied.
  const int32_t s = ParRecord_.F[paStyle];
  if (!EffChar_.empty() && s >= 0 && static_cast<size_t>(s) < EffChar_.size()) {
    ParStyleChar_ = EffChar_[static_cast<size_t>(s)];
  } else {
    ClearCharFormatAttrs(ParStyleChar_);
  }
  // The style's script slot is cleared, so sub- and superscript come only from the run's own
  // modifiers.
  ParStyleChar_[caScript] = 0;
}

// ---- Property modifiers --------------------------------------------------------------------------

int TWordReader::SprmLength(TBytes g, size_t at) const {
  const int64_t a = static_cast<int64_t>(at);
  // Returns the modifier's total length, code included, or 0 when that length cannot be read;
  // ApplyGrpprl treats 0 as the end of the block.
  if (Word97_) {
    if (!g.Has(a, 2)) return 0;
    const uint16_t code = g.U16(a);
    if (code == 0xD608) return g.Has(a + 2, 2) ? g.U16(a + 2) + 3 : 0;  // a table row's 2-byte size
    // Tab change with tolerances, marked by 255 in the length byte. It has d deletions of 4 bytes
    // each, an add count and 3 bytes per addition, so d = 2 and add = 1 give 8 + 3 + 5 = 16.
    if (code == 0xC615 && g.U8(a + 2) == 255) {
      const int d = g.U8(a + 3);
      const int add = g.U8(a + 4 + 4 * d);
      return 4 * d + 3 * add + 5;
    }
    // The top three bits give the operand size. 0 and 1 mean one byte (0x2403 gives 3), 2, 4 and 5
    // mean two bytes, 3 means four (0x6412 gives 6), 7 means three, and 6 reads a length byte
    // (0xC60D).
    switch (code >> 13) {
      case 0:
      case 1: return 3;
      case 2:
      case 4:
      case 5: return 4;
      case 3: return 6;
      case 6: return g.Has(a + 2, 1) ? g.U8(a + 2) + 3 : 0;
      default: return 5;
    }
  }
  if (!g.Has(a, 1)) return 0;
  const uint8_t code = g.U8(a);
  // The same tolerance form with a one-byte code, so one byte shorter: 4d + 3add + 4.
  if (code == 23) {
    const int b = g.U8(a + 1);
    if (b != 255) return b + 2;
    const int d = g.U8(a + 2);
    const int add = g.U8(a + 3 + 4 * d);
    return 4 * d + 3 * add + 4;
  }
  if (code == 190) return g.Has(a + 1, 2) ? g.U16(a + 1) + 3 : 0;  // a table row's 2-byte size
  // Otherwise the length is the table's operand size plus the code byte. A Var operand reads its
  // length byte, and the total is that length plus 2.
  const uint8_t size = Word6SprmOperandSizes[code];
  if (size == Var) return g.Has(a + 1, 1) ? g.U8(a + 1) + 2 : 0;
  return size + 1;
}

void TWordReader::ApplyGrpprl(TBytes g, TWordParProps* par, TWordCharProps* chr, TWordSectionProps* sec,
                              TWordPictureScale* scale, bool styleMode) {
  // Each modifier goes to every target that is not null, so one block can fill paragraph,
  // character, section and scale records together. Older codes are first mapped to Word 97 ones;
  // codes that map to 0 are stepped over.
  size_t at = 0;
  while (at < g.N) {
    const int len = SprmLength(g, at);
    if (len <= 0 || at + static_cast<size_t>(len) > g.N) break;  // a modifier cut off by the block's end
    const TBytes s = g.Sub(static_cast<int64_t>(at), len);
    const uint16_t code = Word97_ ? s.U16(0) : Word6ToWord97[s.U8(0)];
    const size_t op = Word97_ ? 2 : 1;
    if (code != 0) {
      if (par) ApplyParSprm(code, s, op, *par, styleMode);
      if (chr) ApplyCharSprm(code, s, op, *chr);
      if (sec) ApplySectionSprm(code, s, op, *sec);
      if (scale && code == 0xCE01) {
        // The byte after op is skipped; the next two 2-byte values are the X and Y scale.
        scale->X = s.U16(static_cast<int64_t>(op) + 1);
        scale->Y = s.U16(static_cast<int64_t>(op) + 3);
      }
    }
    at += static_cast<size_t>(len);
  }
}

void TWordReader::ApplyParSprm(uint16_t code, TBytes s, size_t op, TWordParProps& par, bool styleMode) {
  const int64_t o = static_cast<int64_t>(op);
  switch (code) {
    case 0x4600: {
      const int32_t v = s.U16(o);
      // In style mode the file's number is kept as read, and ReadStyleSheet later overwrites it
      // with the style's own index.
      par.F[paStyle] = styleMode ? v : FindStyleByFileNumber(v);
      break;
    }
    // Later writers give the indents and the alignment in the newer codes, beside the older ones
    // or alone; both forms mean the same in a left-to-right paragraph.
    case 0x2403:
    case 0x2461: par.F[paAlignment] = s.U8(o); break;
    case 0x2405: par.F[paKeepIntact] = s.U8(o); break;
    case 0x2406: par.F[paKeepWithNext] = s.U8(o); break;
    case 0x2407: par.F[paPageBreakBefore] = s.U8(o); break;
    case 0x260A:
      // Only operand 11 sets the bullet; any other value leaves the slot unchanged.
      if (s.U8(o) == 11) par.F[paBullet] = 1;
      break;
    // The tab operand starts after its length byte, and the modifier's own end bounds the lists.
    case 0xC60D: ChangeTabs(s, op + 1, s.N, false, par, styleMode); break;
    case 0xC615: ChangeTabs(s, op + 1, s.N, true, par, styleMode); break;
    case 0x840E:
    case 0x845D: par.F[paRightIndent] = s.I16(o); break;
    case 0x840F:
    case 0x845E: par.F[paLeftIndent] = s.I16(o); break;
    case 0x8411:
    case 0x8460: par.F[paFirstIndent] = s.I16(o); break;
    case 0x6412:
      // Two 2-byte values: the signed spacing, then the value for paLineSpacingMultiple.
      par.F[paLineSpacing] = s.I16(o);
      par.F[paLineSpacingMultiple] = s.U16(o + 2);
      break;
    case 0xA413: par.F[paSpaceBefore] = s.U16(o); break;
    case 0xA414: par.F[paSpaceAfter] = s.U16(o); break;
    case 0x2416: par.InTable = s.U8(o); break;
    case 0x2417: par.RowEnd = s.U8(o); break;
    case 0x2431: par.F[paWidowControl] = s.U8(o); break;
    default: break;
  }
}

void TWordReader::ApplyCharSprm(uint16_t code, TBytes s, size_t op, TWordCharProps& c) {
  const int64_t o = static_cast<int64_t>(op);
  switch (code) {
    // Any nonzero operand turns the slot on.
    case 0x0800: c.F[caStrike] = s.U8(o) != 0 ? 1 : 0; break;
    case 0x6A03:
      // The older operand has a length byte before the 4-byte location, so it is read one byte
      // later.
      c.PictureLocation = Word97_ ? s.I32(o) : s.I32(o + 1);
      c.Special = 1;
      break;
    case 0x0806: c.DataChar = s.U8(o); break;
    case 0x080A: c.Ole2 = s.U8(o); break;
    case 0x0835: c.F[caBold] = s.U8(o); break;
    case 0x0836: c.F[caItalic] = s.U8(o); break;
    case 0x0837: c.F[caStrike] = s.U8(o); break;
    case 0x4A4F: {
      const size_t f = s.U16(o);
      // The operand is an index into Fonts_; an out-of-range index gives the default font through
      // the builder.
      c.F[caFont] = f < Fonts_.size() ? Fonts_[f] : B_.Char(caFont, DefaultCharFormat[caFont]);
      break;
    }
    case 0x2A3E: {
      const int kind = s.U8(o);
      // Only kinds 0 and 1 are kept; other underline kinds leave the slot unchanged.
      if (kind == 0 || kind == 1) c.F[caUnderline] = kind;
      break;
    }
    case 0x8840: c.F[caSpacing] = s.I16(o); break;
    case 0x486D:
    case 0x4873: c.F[caLanguage] = s.U16(o); break;
    case 0x2A42: {
      const int ico = s.U8(o);
      // Numbers above 16 become 0.
      c.F[caColor] = ico > 16 ? 0 : ico;
      break;
    }
    case 0x6870: {
      // The newer colour is an RGB value (top byte 0xFF: automatic); the model holds the 16
      // standard colours, so it takes the nearest.
      const uint32_t cv = s.U32(o);
      c.F[caColor] = (cv >> 24) == 0xFF ? 0 : NearestIco(cv);
      break;
    }
    case 0x4A43: c.F[caSize] = s.U16(o); break;
    // The stored value is halved, so -6 becomes -3. The older operand is one signed byte.
    case 0x4845: c.F[caOffset] = (Word97_ ? s.I16(o) : static_cast<int8_t>(s.U8(o))) / 2; break;
    case 0x2A48: c.F[caScript] = s.U8(o); break;
    case 0x484B: c.F[caKerning] = s.U16(o); break;
    case 0x0855: c.Special = s.U8(o); break;
    case 0x0856: c.ObjectChar = s.U8(o); break;
    case 0x2A0C: {
      // Only the low five bits are read.
      const int h = s.U8(o) & 31;
      c.F[caHighlight] = h > 16 ? 0 : h;  // beyond the 16 standard colours: none
      break;
    }
    case 0x680E: c.ObjectLocation = s.I32(o); break;
    default: break;
  }
}

void TWordReader::ApplySectionSprm(uint16_t code, TBytes s, size_t op, TWordSectionProps& sec) {
  const int64_t o = static_cast<int64_t>(op);
  switch (code) {
    case 0x301D: sec.Orientation = s.U8(o); break;
    case 0xB01F: sec.Width = s.U16(o); break;
    case 0xB020: sec.Height = s.U16(o); break;
    case 0xB021: sec.Left = s.U16(o); break;
    case 0xB022: sec.Right = s.U16(o); break;
    // A negative top or bottom margin only says the header may not push the text down.
    case 0x9023: sec.Top = std::abs(static_cast<int32_t>(s.I16(o))); break;
    case 0x9024: sec.Bottom = std::abs(static_cast<int32_t>(s.I16(o))); break;
    default: break;
  }
}

void TWordReader::LoadWorkingTabs(int32_t tabTable) {
  // The working set is cleared first, so an unset or out-of-range table leaves it empty.
  WorkingTabs_.Clear();
  const TTabManager& tabs = Doc_.GetTabManager();
  if (tabTable == ValueNotSet || tabTable < 0 || tabTable >= tabs.GetCount()) return;
  WorkingTabs_.Assign(tabs.GetTable(tabTable));
}

void TWordReader::ChangeTabs(TBytes s, size_t op, size_t end, bool withTolerances, TWordParProps& par, bool styleMode) {
  // The operand holds a deletion count and positions (tolerances follow in the tolerance form),
  // then an add count, positions and one descriptor byte per addition. The resulting stop set is
  // interned as a tab table index.
  const TBytes g = s.Sub(0, static_cast<int64_t>(end));
  int64_t at = static_cast<int64_t>(op);
  if (!withTolerances) {
    // The stops start from the base: the base style's in the sheet, else the paragraph's style.
    int32_t table = -1;
    // The plain form restarts from the base's stops, so its deletions act on those. The tolerance
    // form starts from the paragraph's own table when one is set, and otherwise keeps the working
    // stops as they are.
    if (styleMode) {
      if (CurrentBase_ >= 0) table = Doc_.GetStyleList().GetStyle(CurrentBase_)->ParFormat[paTabTable];
    } else {
      int32_t style = par.F[paStyle] != ValueNotSet ? par.F[paStyle] : ParRecord_.F[paStyle];
      if (style >= 0 && static_cast<size_t>(style) < EffPar_.size()) table = EffPar_[static_cast<size_t>(style)][paTabTable];
    }
    LoadWorkingTabs(table);
  } else if (par.F[paTabTable] != ValueNotSet) {
    LoadWorkingTabs(par.F[paTabTable]);
  }
  const int d = g.U8(at);
  ++at;
  // A list that does not fit ends the change with par untouched.
  if (!g.Has(at, 2 * d * (withTolerances ? 2 : 1))) return;
  for (int k = 0; k < d; ++k) {
    const int32_t pos = g.I16(at + 2 * k);
    if (!withTolerances) {
      WorkingTabs_.DeleteAtPosition(pos);
      continue;
    }
    // Every stop within pos ± tol is removed, so pos 720 with tol 20 removes stops from 700 to
    // 740. The walk goes backwards so that a deletion does not skip the next stop.
    const int32_t tol = std::abs(static_cast<int32_t>(g.I16(at + 2 * d + 2 * k)));
    for (int32_t i = WorkingTabs_.GetCount() - 1; i >= 0; --i) {
      const int32_t p = TabStopPosition(WorkingTabs_.GetStop(i));
      if (p >= pos - tol && p <= pos + tol) WorkingTabs_.DeleteStop(i);
    }
  }
  at += 2 * d * (withTolerances ? 2 : 1);
  const int a = g.U8(at);
  ++at;
  if (!g.Has(at, 3 * a)) return;
  for (int k = 0; k < a; ++k) {
    const int32_t pos = g.I16(at + 2 * k);
    // The low three bits give the kind, with 5 to 7 taken as left. Bits 3 to 5 give the leader: 0
    // none, 1 dot, 2 hyphen, anything else underline.
    const uint8_t desc = g.U8(at + 2 * a + k);
    static constexpr uint8_t kinds[8] = {tabLeft, tabCenter, tabRight, tabDecimal, tabBar, tabLeft, tabLeft, tabLeft};
    const int leaderBits = (desc >> 3) & 7;
    const int leader = leaderBits == 0 ? tldNone : leaderBits == 1 ? tldDot : leaderBits == 2 ? tldHyphen : tldUnderline;
    // Stops are compared by stored position, and an existing stop at the position is kept rather
    // than replaced.
    const int32_t stored = TabStopPosition(MakeTabStop(pos, 0, 0));
    if (!WorkingTabs_.HasPosition(stored)) WorkingTabs_.AddStop(MakeTabStop(pos, kinds[desc & 7], leader));
  }
  WorkingTabs_.Sort();
  // Interning compares with every table the document has: a file making ever new tables is held
  // to a bound, past which its paragraphs keep the stops they had.
  std::vector<uint32_t> key;
  for (int32_t i = 0; i < WorkingTabs_.GetCount(); ++i) key.push_back(WorkingTabs_.GetStop(i));
  // No stops left gives -1.
  if (key.empty()) {
    par.F[paTabTable] = -1;
    return;
  }
  // An identical stop set reuses its index. Past MaxTabTables, a new set leaves paTabTable
  // unchanged.
  auto it = TabTables_.find(key);
  if (it != TabTables_.end()) {
    par.F[paTabTable] = it->second;
  } else if (TabTables_.size() < MaxTabTables) {
    const int32_t index = Doc_.GetTabManager().InternTable(WorkingTabs_);
    TabTables_.emplace(std::move(key), index);
    par.F[paTabTable] = index;
  }
}

// ---- Effective formats ---------------------------------------------------------------------------

void TWordReader::Rebuild(unsigned kinds) {
  // Layers for paragraphs: defaults, then the page record, then the piece's modifiers. Only set
  // slots override, and the table flags default to 0.
  if (kinds & rkParagraph) {
    Par_.F = DefaultParFormat;
    for (int s = 0; s < ParAttrCount; ++s)
      if (ParRecord_.F[s] != ValueNotSet) Par_.F[s] = ParRecord_.F[s];
    Par_.InTable = ParRecord_.InTable != ValueNotSet ? ParRecord_.InTable : 0;
    Par_.RowEnd = ParRecord_.RowEnd != ValueNotSet ? ParRecord_.RowEnd : 0;
    if (PieceHasModifiers_) {
      for (int s = 0; s < ParAttrCount; ++s)
        if (PiecePar_.F[s] != ValueNotSet) Par_.F[s] = PiecePar_.F[s];
      if (PiecePar_.InTable != ValueNotSet) Par_.InTable = PiecePar_.InTable;
      if (PiecePar_.RowEnd != ValueNotSet) Par_.RowEnd = PiecePar_.RowEnd;
    }
  }
  if (kinds & rkCharacter) {
    TCharFormatAttrs& f = Char_.F;
    // Character layers: defaults with the file's default font, size 20 and language 0x0400, then
    // the paragraph style's character format, the run record and the piece modifiers.
    f = DefaultCharFormat;
    f[caFont] = DefaultFont_;
    f[caSize] = 20;
    f[caLanguage] = 0x0400;
    for (int s = 0; s < CharAttrCount; ++s)
      if (ParStyleChar_[s] != ValueNotSet) f[s] = ParStyleChar_[s];
    // 128: as in the paragraph's style; 129: the opposite of what it is so far.
    auto merge = [&](const TWordCharProps& from) {
      for (int s = 0; s < CharAttrCount; ++s) {
        const int32_t v = from.F[s];
        if (v == ValueNotSet) continue;
        // 128 takes the style's value, or 0 when that is unset; 129 flips what came before, so
        // bold 1 gives (1 & 0x7F) ^ 1 = 0.
        if (IsToggle(s) && v == 128)
          f[s] = ParStyleChar_[s] != ValueNotSet ? ParStyleChar_[s] : 0;
        else if (IsToggle(s) && v == 129)
          f[s] = (f[s] & 0x7F) ^ 1;
        else
          f[s] = v;
      }
      for (auto [to, src] : {std::pair{&Char_.Special, from.Special}, {&Char_.ObjectChar, from.ObjectChar},
                             {&Char_.DataChar, from.DataChar}, {&Char_.Ole2, from.Ole2},
                             {&Char_.PictureLocation, from.PictureLocation}, {&Char_.ObjectLocation, from.ObjectLocation}})
        if (src != ValueNotSet) *to = src;
    };
    // The object fields are reset on every rebuild. PictureLocation -1 means none, which
    // ReadPicture rejects.
    Char_.Special = Char_.ObjectChar = Char_.DataChar = Char_.Ole2 = Char_.ObjectLocation = 0;
    Char_.PictureLocation = -1;
    merge(CharRecord_);
    if (PieceHasModifiers_) merge(PieceChar_);
  }
  if (kinds & rkPictureScale) {
    // A scale of 0 makes ReadPicture keep the picture header's own scale.
    Scale_ = {0, 0};
    if (PieceScale_.X != ValueNotSet) Scale_.X = PieceScale_.X;
    if (PieceScale_.Y != ValueNotSet) Scale_.Y = PieceScale_.Y;
  }
  if (kinds & rkSection) {
    // Treats the seven fields from Orientation onwards as consecutive values in declaration order.
    // Section values persist across rebuilds; only slots the piece sets change.
    const int32_t* from = &PieceSection_.Orientation;
    int32_t* to = &Section_.Orientation;
    for (int k = 0; k < 7; ++k)
      if (from[k] != ValueNotSet) to[k] = from[k];
  }
}

void TWordReader::EmitCharFormat() {
  // Emitted_ holds the last value written for each slot, so only changes become tags, and a run
  // with an unchanged format adds none.
  for (int s = 0; s < CharAttrCount; ++s) {
    const int32_t v = B_.Char(s, Char_.F[s]);
    if (v == Emitted_[s]) continue;
    B_.AppendAttrTag(s, v);
    Emitted_[s] = v;
  }
}

// ---- Pictures ------------------------------------------------------------------------------------

void TWordReader::ReadPicture() {
  if (Char_.Ole2 == 1 || Char_.ObjectChar == 1) {
    Doc_.SetState(dsDataLost, true);  // an embedded object has no place in the model
    return;
  }
  // Once the total reaches the bound, every further picture is dropped and the document is marked
  // as having lost data.
  if (PictureBytes_ >= MaxPictureBytes) {
    Doc_.SetState(dsDataLost, true);
    return;
  }
  // Word 97 pictures live in the data stream and older ones in the main stream. The location must
  // leave room for the 68-byte header.
  const TBytes stream = Word97_ ? DataStream_ : Main_;
  const int64_t loc = Char_.PictureLocation;
  if ((Word97_ && !HaveData_) || loc < 0 || !stream.Has(loc, 68)) {
    Doc_.SetState(dsDataLost, true);
    return;
  }
  const int64_t lcb = stream.I32(loc);
  const int64_t cbHeader = stream.U16(loc + 4);
  // The total size must hold the header, the header must fit within the total, and all bytes must
  // lie inside the stream.
  if (lcb < 68 || cbHeader < 68 || cbHeader > lcb || !stream.Has(loc, lcb)) {
    Doc_.SetState(dsDataLost, true);
    return;
  }
  const TBytes picf = stream.Sub(loc, lcb);
  const int mm = picf.U16(6);
  // The scale comes from the header unless the piece's modifiers set a positive one.
  int64_t mx = picf.U16(32), my = picf.U16(34);
  if (Scale_.X > 0) mx = Scale_.X;
  if (Scale_.Y > 0) my = Scale_.Y;
  auto picture = std::make_unique<TDocPicture>(&Doc_);
  picture->Width = PictureTwips(picf.U16(28));
  picture->Height = PictureTwips(picf.U16(30));
  picture->ScaleX = PictureScale(mx);
  picture->ScaleY = PictureScale(my);
  TDocObjectImage& image = *picture->Image;
  const TBytes data = picf.Sub(cbHeader, lcb - cbHeader);
  bool made = false;
  try {
    // Mapping modes 1 to 8 are metafiles kept as they are, and 99 is a bitmap file converted to
    // PNG. Other Word 97 modes, except 98, go through the blip records.
    if (mm >= 1 && mm <= 8) {
      if (data.N > 0) {
        image.StoredData.assign(data.P, data.P + data.N);
        image.OriginalBytes = image.StoredData;
        image.Kind = TStoredKind::Metafile;
        image.IsWinMetafile = true;
        image.MetafilePict.MappingMode = mm;
        image.MetafilePict.XExt = picf.U16(8);
        image.MetafilePict.YExt = picf.U16(10);
        made = true;
      }
    } else if (mm == 99) {
      TBitmap bmp;
      TBytesViewStream in(data.P, data.N);
      ReadBitmapFile(in, bmp);
      if (!bmp.Empty()) {
        image.StoredData = WordPngBytesOf(bmp);
        image.Kind = TStoredKind::Bitmap;
        made = true;
      }
    } else if (Word97_ && mm != 98) {
      made = ReadBlips(data, *picture);
    }
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception&) {
    made = false;  // a picture that does not decode is dropped
  }
  // The same picture may be placed any number of times; what all of them hold is bounded.
  if (made) PictureBytes_ += static_cast<int64_t>(image.StoredData.size() + image.OriginalBytes.size());
  // A picture that pushes the total past the bound is dropped, and its bytes stay counted.
  if (!made || image.StoredData.empty() || PictureBytes_ > MaxPictureBytes) {
    Doc_.SetState(dsDataLost, true);
    return;
  }
  const int32_t id = Doc_.GetObjectManager().AddObject(std::move(picture));
  B_.AppendObjectTag(tagPicture, id);
}

bool TWordReader::ReadBlips(TBytes data, TDocPicture& picture) {
  TDocObjectImage& image = *picture.Image;
  int64_t at = 0;
  // Every record moves the walk on by at least its header, so the walk ends.
  while (data.Has(at, 8)) {
    const uint16_t type = data.U16(at + 2);
    const int64_t len = data.U32(at + 4);
    if (type == 0xF004) {
      at += 8 + len;
      continue;
    }
    if (type != 0xF007) return false;
    const TBytes bse = data.Sub(at + 8, len);
    // The name's length in characters is at 33, and the blip record follows the name at 36 + 2n.
    const int64_t nameChars = bse.U8(33);
    const int64_t blipAt = 36 + 2 * nameChars;
    if (!bse.Has(blipAt, 8)) return false;
    // The instance is the upper 12 bits of the blip's first word.
    const int instance = bse.U16(blipAt) >> 4;
    const uint16_t blipType = bse.U16(blipAt + 2);
    const int64_t blipLen = bse.U32(blipAt + 4);
    const TBytes blip = bse.Sub(blipAt + 8, blipLen);
    struct TBlipKind {
      uint16_t Type;
      int Single;
      bool Metafile;
    };
    static const TBlipKind kinds[] = {{0xF01A, 0x3D4, true}, {0xF01B, 0x216, true}, {0xF01D, 0x46A, false},
                                      {0xF01E, 0x6E0, false}, {0xF01F, 0x7A8, false}};
    const TBlipKind* kind = nullptr;
    for (const TBlipKind& k : kinds)
      if (k.Type == blipType) kind = &k;
    if (kind) {
      // The blip's own header takes 16 bytes when the instance equals the kind's Single value, and
      // 32 otherwise.
      int64_t p = instance == kind->Single ? 16 : 32;
      if (kind->Metafile) {
        const TBytes header = blip.Sub(p, 34);
        if (header.N < 34) return false;
        // A 34-byte header follows, with the uncompressed size at 0 and a compression byte at 32,
        // where 0 means deflated.
        const int64_t plainSize = header.U32(0);
        const bool deflated = header.U8(32) == 0;
        p += 34;
        const TBytes body = blip.Sub(p, static_cast<int64_t>(blip.N) - p);
        if (body.N == 0) return false;
        if (deflated) {
          // The size the header gives is the bound of what may come out.
          constexpr int64_t MaxMetafile = 64 << 20;
          // The header's size, or 64 MiB when it gives none, is capped at 64 MiB and at the
          // picture budget still left. A 10 MiB size with 5 MiB left allows 5 MiB.
          const int64_t limit =
              std::min(plainSize > 0 ? std::min(plainSize, MaxMetafile) : MaxMetafile, MaxPictureBytes - PictureBytes_);
          image.StoredData = ZDecompressBuffer(body.P, body.N, static_cast<size_t>(limit), limit);
        } else {
          image.StoredData.assign(body.P, body.P + body.N);
        }
        image.OriginalBytes = image.StoredData;
        image.Kind = TStoredKind::Metafile;
        // Only type 0xF01B is marked as a Windows metafile.
        image.IsWinMetafile = blipType == 0xF01B;
        image.MetafilePict = TMetafilePict{};
        // An empty result, for example from a failed decompression, counts as failure.
        return !image.StoredData.empty();
      }
      p += 1;  // the tag byte
      const TBytes body = blip.Sub(p, static_cast<int64_t>(blip.N) - p);
      if (body.N == 0) return false;
      image.Kind = TStoredKind::Bitmap;
      if (blipType == 0xF01D) {
        TJPEGImage jpeg;  // decoded once to know it is a picture; the JPEG stream is kept
        TBytesViewStream in(body.P, body.N);
        // A decoding error throws here, and ReadPicture's handler drops the picture.
        jpeg.LoadFromStream(in);
        image.StoredData.assign(body.P, body.P + body.N);
        image.Jpeg = true;
      } else if (blipType == 0xF01E) {
        // These bytes are stored without decoding.
        image.StoredData.assign(body.P, body.P + body.N);
      } else {
        TBitmap bmp;
        TBytesViewStream in(body.P, body.N);
        ReadBitmapFile(in, bmp);  // a packed DIB, without the file header
        if (bmp.Empty()) return false;
        image.StoredData = WordPngBytesOf(bmp);
      }
      return true;
    }
    // A record of an unknown blip type is stepped over, and the walk goes on to the next record.
    at += 8 + len;
  }
  return false;
}

}  // namespace word_reading
