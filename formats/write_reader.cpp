#include "formats/write_reader.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "platform/byte_order.h"
#include "platform/charsets.h"
#include "platform/codepage.h"
#include "foundation/errors.h"
#include "foundation/font_manager.h"
#include "foundation/messages.h"
#include "document/doc_objects.h"
#include "document/document.h"
#include "document/formats.h"
#include "document/paragraph.h"
#include "document/tabs.h"
#include "document/tags.h"
#include "formats/codings.h"
#include "formats/document_load.h"
#include "formats/rtf_reader_builder.h"

namespace {

constexpr int PageSize = WritePageSize;
constexpr int CharPropSize = 6;
constexpr int ParPropSize = 78;
constexpr int FodSize = 6;
// Run entries fit between fcFirst and the count byte.
constexpr int MaxFodsPerPage = (PageSize - 4 - 1) / FodSize;
constexpr int MaxTabEntries = 14;
constexpr int TabEntriesAt = 22;
// A font number has nine bits.
constexpr int MaxFonts = 512;
constexpr int MaxFontNameLength = 33;
constexpr int PictureHeaderSize = 40;
constexpr int32_t MaxPictureTwips = 31680;
// Larger files are refused before anything is read into memory.
constexpr int64_t MaxWriteFileSize = int64_t(1) << 30;

constexpr std::array<uint8_t, CharPropSize> DefaultCharProps = {1, 0, 24, 0, 0, 0};

std::array<uint8_t, ParPropSize> MakeDefaultParProps() {
  std::array<uint8_t, ParPropSize> p{};
  p[0] = 61;
  p[2] = 30;
  p[10] = 240 & 0xFF;
  p[11] = 240 >> 8;
  return p;
}
const std::array<uint8_t, ParPropSize> DefaultParProps = MakeDefaultParProps();

// One kind of property run (character or paragraph): its pages, the entry it is at and the
// bytes of the run in effect.
struct TRunWalk {
  int64_t FirstPage = 0;
  int64_t LimitPage = 0;  // exclusive
  int64_t Page = -1;
  int Entry = 0;
  int Count = 0;
  bool Exhausted = false;
  int64_t End = 0;         // the current run's end (exclusive)
  int64_t LastPage = -1;   // where the properties in effect came from
  int LastBfprop = -1;
};

class TWriteReader {
 public:
  TWriteReader(TDocument& doc, const uint8_t* data, size_t size, TDocOpeningOptions& options, int32_t ansiCodePage,
               const TWriteProgress& progress, int32_t oemCodePage)
      : Doc_(doc), Data_(data), Size_(int64_t(size)), Options_(options), Ansi_(ansiCodePage), Oem_(oemCodePage),
        Progress_(progress), B_(doc) {}

  TWriteReadResult Run(std::string& damage);

 private:
  bool ReadHeader(std::string& refusal);
  void ReadFonts();
  void ReadPageSetup();
  bool NextRun(TRunWalk& walk, int propSize, uint8_t* props);
  void LoadParRun();
  bool LoadCharRun();
  void CatchUpCharRuns();
  void BuildParFormat();
  void BuildCharFormat();
  void PutCharFormat();
  void HandleSpecialParagraphs();
  void ReadPicture(int64_t start, int64_t end);
  void CloseParagraph();
  void Damage(const char* what) {
    if (Damage_.empty()) Damage_ = what;
  }

  TDocument& Doc_;
  const uint8_t* Data_;
  int64_t Size_;
  TDocOpeningOptions& Options_;
  int32_t Ansi_;
  int32_t Oem_;
  const TWriteProgress& Progress_;
  TDocumentBuilder B_;
  std::string Damage_;

  bool WordForDos_ = false;
  int64_t FcMac_ = 0;  // the end of the text, within the file
  int64_t PnPara_ = 0, PnFfntb_ = 0, PnSep_ = 0, PnSetb_ = 0, PnPgtb_ = 0, PnMac_ = 0;
  std::vector<int32_t> Fonts_;
  TRunWalk CharWalk_, ParWalk_;
  std::array<uint8_t, CharPropSize> CharProps_ = DefaultCharProps;
  std::array<uint8_t, ParPropSize> ParProps_ = DefaultParProps;
  TCharFormatAttrs Char_ = DefaultCharFormat;   // effective
  TCharFormatAttrs Shown_ = DefaultCharFormat;  // what the paragraph's tags put in effect
  TParFormatAttrs Par_ = DefaultParFormat;
  TTabTable Tabs_;
  int64_t Pos_ = PageSize;
};

bool TWriteReader::ReadHeader(std::string& refusal) {
  if (Size_ < PageSize) {
    refusal = "The file is too short for a Write document";
    return false;
  }
  const uint8_t* h = Data_;
  const uint16_t ident = byteorder::LoadLE16(h);
  if ((ident != 0xBE31 && ident != 0xBE32) || byteorder::LoadLE16(h + 4) != 0xAB00) {
    refusal = "The file is not a Windows Write document";
    return false;
  }
  PnMac_ = byteorder::LoadLE16(h + 96);
  const int64_t filePages = Size_ / PageSize;
  if (PnMac_ == 0) {
    // Word for MS-DOS writes the same identifier and lays out its text and property pages as
    // Write does, but keeps a style-sheet name where Write has its page count and has no font
    // table: its pages are the file's.
    WordForDos_ = true;
    PnMac_ = filePages;
  }
  if (Size_ % PageSize != 0 || PnMac_ > filePages) Damage("The file is shorter than its header says");
  PnMac_ = std::min(PnMac_, filePages);
  const int64_t fcMac = byteorder::LoadLE32(h + 14);
  FcMac_ = fcMac;
  if (FcMac_ > Size_) {
    Damage("The text runs past the end of the file");
    FcMac_ = Size_;
  }
  FcMac_ = std::max<int64_t>(FcMac_, PageSize);
  PnPara_ = byteorder::LoadLE16(h + 18);
  PnFfntb_ = byteorder::LoadLE16(h + 28);
  PnSep_ = byteorder::LoadLE16(h + 22);
  PnSetb_ = byteorder::LoadLE16(h + 24);
  PnPgtb_ = byteorder::LoadLE16(h + 26);

  // Character pages lie between the text and the paragraph pages; paragraph pages up to the next
  // part of the file the header names (a part at the same page leaves them none). Page 0 is the
  // header, never a property page.
  CharWalk_.FirstPage = std::max<int64_t>(1, (fcMac + PageSize - 1) / PageSize);
  CharWalk_.LimitPage = std::min(PnPara_, PnMac_);
  ParWalk_.FirstPage = PnPara_;
  int64_t parLimit = PnMac_;
  for (int at = 20; at <= 28; at += 2) {
    const int64_t page = byteorder::LoadLE16(h + at);
    if (page >= PnPara_) parLimit = std::min(parLimit, page);
  }
  ParWalk_.LimitPage = parLimit;
  if (PnPara_ < CharWalk_.FirstPage || PnPara_ >= PnMac_) {
    Damage("The paragraph formats are missing");
    ParWalk_.LimitPage = 0;
  }
  return true;
}

void TWriteReader::ReadFonts() {
  if (WordForDos_ || PnFfntb_ >= PnMac_ || PnFfntb_ == 0) return;
  int64_t page = PnFfntb_;
  int64_t at = page * PageSize + 2;
  const int32_t charset = TDocumentBuilder::FileFontCharset(charsets::DEFAULT_CHARSET, Ansi_);
  while (int(Fonts_.size()) < MaxFonts) {
    const int64_t pageEnd = (page + 1) * PageSize;
    if (at + 2 > pageEnd) {
      Damage("The font table is damaged");
      return;
    }
    const uint16_t cb = byteorder::LoadLE16(Data_ + at);
    if (cb == 0) return;
    if (cb == 0xFFFF) {
      if (++page >= PnMac_) {
        Damage("The font table is damaged");
        return;
      }
      at = page * PageSize;
      continue;
    }
    if (cb < 1 || at + 2 + cb > pageEnd) {
      Damage("The font table is damaged");
      return;
    }
    const uint8_t family = Data_[at + 2];
    std::string name;
    for (int64_t i = at + 3; i < at + 2 + cb && Data_[i] != 0 && int(name.size()) < MaxFontNameLength; ++i)
      if (Data_[i] >= 32) name.push_back(char(Data_[i]));
    int32_t font = DefaultCharFormat[caFont];
    if (FontManager && !name.empty()) {
      font = FontManager->FindFont(name);
      if (font < 0) font = FontManager->RegisterFont(name, charset, family, true);
      font = B_.Char(caFont, font);
    }
    Fonts_.push_back(font);
    at += 2 + cb;
  }
}

// The page size and margins of the first section: the section table (a part of its own, before
// the page table) names where its properties lie in the section part: a length byte and the bytes
// that overlay the defaults. Word for MS-DOS has one byte more before the page height. Values that
// make no page are left alone.
void TWriteReader::ReadPageSetup() {
  if (PnSep_ < PnPara_ || PnSep_ >= PnSetb_ || PnSetb_ >= PnPgtb_ || PnSetb_ >= PnMac_ ||
      (PnSetb_ + 1) * PageSize > Size_)
    return;
  const uint8_t* table = Data_ + PnSetb_ * PageSize;
  if (byteorder::LoadLE16(table) == 0) return;
  const int64_t fcSep = byteorder::LoadLE32(table + 10);
  if (fcSep < PnSep_ * PageSize || fcSep >= PnSetb_ * PageSize) return;
  uint8_t sep[17] = {};
  const int first = WordForDos_ ? 3 : 2;  // where the page height is
  const uint16_t defaults[] = {15840, 12240, 0xFFFF, 1440, 12960, 1800, 8640};
  for (int k = 0; k < 7; ++k) byteorder::StoreLE16(sep + first + 2 * k, defaults[k]);
  const int64_t stored = std::min<int64_t>({Data_[fcSep], int64_t(sizeof sep) - 1, Size_ - fcSep - 1});
  std::memcpy(sep + 1, Data_ + fcSep + 1, size_t(stored));
  const uint8_t* fields = sep + first;
  const int32_t height = byteorder::LoadLE16(fields), width = byteorder::LoadLE16(fields + 2),
                top = byteorder::LoadLE16(fields + 6), textHeight = byteorder::LoadLE16(fields + 8),
                left = byteorder::LoadLE16(fields + 10), textWidth = byteorder::LoadLE16(fields + 12);
  if (height <= 0 || width <= 0 || textHeight <= 0 || textWidth <= 0 || top + textHeight > height || left + textWidth > width)
    return;
  TPageParams& page = B_.Page();
  page.PaperHeight = height;
  page.PaperWidth = width;
  page.MarginTop = top;
  page.MarginBottom = height - top - textHeight;
  page.MarginLeft = left;
  page.MarginRight = width - left - textWidth;
}

// Steps to the walk's next run and overlays its property bytes on the defaults (Props keeps the
// bytes in effect). False when there is no further run.
bool TWriteReader::NextRun(TRunWalk& w, int propSize, uint8_t* props) {
  if (w.Exhausted) return false;
  for (;;) {
    if (w.Page < 0 || w.Entry >= w.Count) {
      w.Page = w.Page < 0 ? w.FirstPage : w.Page + 1;
      w.Entry = 0;
      if (w.Page >= w.LimitPage || (w.Page + 1) * PageSize > Size_) {
        w.Exhausted = true;
        return false;
      }
      w.Count = Data_[w.Page * PageSize + PageSize - 1];
      if (w.Count > MaxFodsPerPage) {
        Damage("A property page is damaged");
        w.Count = MaxFodsPerPage;
      }
      continue;
    }
    const uint8_t* page = Data_ + w.Page * PageSize;
    const uint8_t* fod = page + 4 + w.Entry * FodSize;
    ++w.Entry;
    const int64_t lim = byteorder::LoadLE32(fod);
    const int bfprop = byteorder::LoadLE16(fod + 4);
    // Runs must move on: a run that ends where the last did (or before) is damage, not progress.
    if (lim <= w.End) {
      Damage("A property page is damaged");
      w.Exhausted = true;
      return false;
    }
    w.End = lim;
    // A bfprop is an offset into its own page: the same number on another page is another run.
    if (bfprop == w.LastBfprop && w.Page == w.LastPage) return true;
    w.LastBfprop = bfprop;
    w.LastPage = w.Page;
    const uint8_t* defaults = propSize == CharPropSize ? DefaultCharProps.data() : DefaultParProps.data();
    std::memcpy(props, defaults, size_t(propSize));
    if (bfprop == 0xFFFF) return true;
    const int at = bfprop + 4;
    if (at >= PageSize - 1) {
      Damage("A property page is damaged");
      return true;
    }
    int c = page[at];
    if (at + 1 + c > PageSize - 1) {
      Damage("A property page is damaged");
      c = PageSize - 1 - (at + 1);
    }
    std::memcpy(props, page + at + 1, size_t(std::min(c, propSize)));
    return true;
  }
}

void TWriteReader::BuildParFormat() {
  const uint8_t* p = ParProps_.data();
  Par_ = DefaultParFormat;
  if (ParWalk_.LastBfprop == 0xFFFF) return;
  Par_[paAlignment] = p[1] & 3;
  Par_[paRightIndent] = byteorder::LoadLEInt16(p + 4);
  Par_[paLeftIndent] = byteorder::LoadLEInt16(p + 6);
  Par_[paFirstIndent] = byteorder::LoadLEInt16(p + 8);
  // A spacing that is not positive (Word for MS-DOS writes one where the spacing is automatic)
  // makes no line: single spacing.
  const int16_t lineSpacing = byteorder::LoadLEInt16(p + 10);
  Par_[paLineSpacing] = lineSpacing > 0 ? lineSpacing : DefaultParFormat[paLineSpacing];
  if (byteorder::LoadLE16(p + TabEntriesAt) != 0) {
    Tabs_.Clear();
    for (int k = 0; k < MaxTabEntries; ++k) {
      const uint8_t* t = p + TabEntriesAt + 4 * k;
      const uint16_t position = byteorder::LoadLE16(t);
      if (position == 0) break;
      uint8_t kind = (t[2] & 7) != 0 ? tabDecimal : tabLeft;
      uint8_t leader = tldNone;
      if (WordForDos_) {
        // Word for MS-DOS has all four kinds of stop and leaders.
        static constexpr uint8_t kinds[8] = {tabLeft, tabCenter, tabRight, tabDecimal, tabLeft, tabLeft, tabLeft, tabLeft};
        kind = kinds[t[2] & 7];
        leader = static_cast<uint8_t>(std::min((t[2] >> 3) & 7, int{tldUnderline}));
      }
      Tabs_.AddStop(MakeTabStop(std::min<int32_t>(position, MaxPictureTwips), kind, leader));
    }
    Tabs_.Sort();
    Par_[paTabTable] = Doc_.GetTabManager().InternTable(Tabs_);
  }
  for (int s = 0; s < ParAttrCount; ++s) Par_[s] = B_.Par(s, Par_[s]);
}

void TWriteReader::BuildCharFormat() {
  const uint8_t* p = CharProps_.data();
  // A run without properties (FFFF) has the default bytes, whose font number 0 is the first font
  // of the table, not the program's default font.
  Char_ = DefaultCharFormat;
  const int number = (p[1] >> 2) | (p[4] & 7) << 6;
  if (number < int(Fonts_.size())) Char_[caFont] = Fonts_[size_t(number)];
  Char_[caSize] = B_.Char(caSize, p[2]);
  Char_[caBold] = p[1] & 1;
  Char_[caItalic] = (p[1] >> 1) & 1;
  Char_[caUnderline] = p[3] & 1;
  const int8_t position = int8_t(p[5]);
  Char_[caScript] = position > 0 ? 1 : position < 0 ? 2 : 0;
}

void TWriteReader::LoadParRun() {
  if (NextRun(ParWalk_, ParPropSize, ParProps_.data())) BuildParFormat();
}

bool TWriteReader::LoadCharRun() {
  if (!NextRun(CharWalk_, CharPropSize, CharProps_.data())) return false;
  BuildCharFormat();
  return true;
}

// The character runs up to the position: the format of the one the position lies in.
void TWriteReader::CatchUpCharRuns() {
  bool changed = false;
  while (CharWalk_.End <= Pos_ && CharWalk_.End < FcMac_ && LoadCharRun()) changed = true;
  if (changed) PutCharFormat();
}

// Tags for the slots in which the effective format differs from the one in effect in the text.
void TWriteReader::PutCharFormat() {
  for (int s = CharAttrCount - 1; s >= 0; --s) {
    if (Char_[s] == Shown_[s]) continue;
    B_.AppendAttrTag(s, B_.Char(s, Char_[s]));
    Shown_[s] = B_.Char(s, Char_[s]);
  }
}

void TWriteReader::ReadPicture(int64_t start, int64_t end) {
  end = std::min(end, FcMac_);
  if (start + PictureHeaderSize > end) {
    Damage("A picture is cut short");
    return;
  }
  const uint8_t* h = Data_ + start;
  const uint16_t mm = byteorder::LoadLE16(h);
  if (mm == 227 || mm == 228) {
    // Bitmaps and OLE objects of Write are not kept.
    Doc_.SetState(dsDataLost, true);
    return;
  }
  const int64_t cb = byteorder::LoadLE32(h + 32);
  if (cb <= 0 || start + PictureHeaderSize + cb > end) {
    Damage("A picture is cut short");
    return;
  }
  auto picture = std::make_unique<TDocPicture>(&Doc_);
  picture->Image = std::make_unique<TDocObjectImage>(picture.get());
  auto twips = [](int32_t v) { return std::clamp<int32_t>(v, 1, MaxPictureTwips); };
  auto scale = [](int32_t v) { return v <= 0 ? 100 : std::clamp(v / 10, 1, 1000); };
  picture->Width = twips(byteorder::LoadLE16(h + 10));
  picture->Height = twips(byteorder::LoadLE16(h + 12));
  picture->ScaleX = scale(byteorder::LoadLE16(h + 36));
  picture->ScaleY = scale(byteorder::LoadLE16(h + 38));
  TDocObjectImage& image = *picture->Image;
  image.Kind = TStoredKind::Metafile;
  image.IsWinMetafile = true;
  image.Compressed = false;
  image.Stored = true;
  image.MetafilePict.MappingMode = mm & 15;
  image.MetafilePict.XExt = byteorder::LoadLE16(h + 2);
  image.MetafilePict.YExt = byteorder::LoadLE16(h + 4);
  image.StoredData.assign(h + PictureHeaderSize, h + PictureHeaderSize + cb);
  const int32_t id = Doc_.GetObjectManager().AddObject(std::move(picture));
  B_.AppendObjectTag(tagPicture, id);
}

void TWriteReader::CloseParagraph() {
  B_.ParFormat() = Par_;
  const int32_t length = B_.EndParagraph();
  Options_.CharCount = int(std::min<int64_t>(int64_t(Options_.CharCount) + length, INT_MAX));
  Shown_ = DefaultCharFormat;
  if (Progress_) Progress_(Pos_);
}

// Headers and footers are skipped; a picture paragraph puts its picture into the current
// paragraph and ends it when the picture's paragraph ends there. Word for MS-DOS has no pictures
// of this kind and gives that bit another meaning.
void TWriteReader::HandleSpecialParagraphs() {
  const uint8_t special = WordForDos_ ? 6 : 6 | 16;
  while (Pos_ < FcMac_ && ParWalk_.LastBfprop != 0xFFFF && ParWalk_.LastBfprop >= 0 && (ParProps_[16] & special)) {
    const int64_t end = std::max(ParWalk_.End, Pos_ + 1);
    if (ParProps_[16] & 6) {
      Pos_ = end;
    } else {
      const TParFormatAttrs pictureFormat = Par_;
      ReadPicture(Pos_, end);
      Pos_ = end;
      if (Pos_ <= FcMac_ && Pos_ >= 2 && Data_[Pos_ - 2] == 13) {
        Par_ = pictureFormat;
        CloseParagraph();
      }
    }
    if (ParWalk_.End >= FcMac_ || !NextRun(ParWalk_, ParPropSize, ParProps_.data())) break;
    BuildParFormat();
  }
  CatchUpCharRuns();
}

TWriteReadResult TWriteReader::Run(std::string& damage) {
  std::string refusal;
  if (!ReadHeader(refusal)) {
    damage = refusal;
    return TWriteReadResult::Refused;
  }
  ReadFonts();
  ReadPageSetup();
  LoadParRun();
  LoadCharRun();
  // The runs that end before the text starts say nothing about it.
  CatchUpCharRuns();
  while (ParWalk_.End <= Pos_ && ParWalk_.End < FcMac_ && NextRun(ParWalk_, ParPropSize, ParProps_.data()))
    BuildParFormat();
  HandleSpecialParagraphs();
  PutCharFormat();

  while (Pos_ < FcMac_) {
    const uint8_t c = Data_[Pos_];
    if (c == 10) {
      // Write ends its paragraphs with CR LF; a line feed alone ends none (no Write file known
      // holds one) and is no character either.
      ++Pos_;
      CatchUpCharRuns();
      continue;
    }
    if (c == 13) {
      // CR LF ends a paragraph, and so does a carriage return alone.
      Pos_ += Pos_ + 1 < FcMac_ && Data_[Pos_ + 1] == 10 ? 2 : 1;
      CloseParagraph();
      if (ParWalk_.End <= Pos_ && ParWalk_.End < FcMac_) {
        while (ParWalk_.End <= Pos_ && ParWalk_.End < FcMac_ && NextRun(ParWalk_, ParPropSize, ParProps_.data()))
          BuildParFormat();
      }
      CatchUpCharRuns();
      HandleSpecialParagraphs();
      PutCharFormat();
      continue;
    }
    if (c == 9) {
      B_.AppendSpecial(scTab);
      ++Pos_;
    } else if (c == 12) {
      B_.AppendSpecial(scPageBreak);
      ++Pos_;
    } else if (WordForDos_ && c >= 128) {
      // Word for MS-DOS wrote its text in the OEM code page: letters and line-drawing characters
      // go into the font's page or a variant of the font that holds them.
      const char32_t code = codepage::ByteToUnicode(c, Oem_);
      B_.AppendUnicode(code != 0 && code <= 0xFFFF ? int32_t(code) : '?', '?');
      ++Pos_;
    } else if (c >= 32 && c != 150 && c != 151) {
      // Never beyond the character run: its end is where the format changes.
      int64_t limit = FcMac_;
      if (CharWalk_.End > Pos_) limit = std::min(limit, CharWalk_.End);
      const int top = WordForDos_ ? 128 : 256;
      int64_t run = Pos_ + 1;
      while (run < limit && Data_[run] >= 32 && Data_[run] < top && Data_[run] != 150 && Data_[run] != 151) ++run;
      B_.AppendPlain(reinterpret_cast<const char*>(Data_ + Pos_), int(run - Pos_));
      Pos_ = run;
    } else {
      // The dashes and the codes that stand for special characters; other codes are dropped.
      B_.AppendByte(c);
      ++Pos_;
    }
    CatchUpCharRuns();
  }
  B_.ParFormat() = Par_;
  B_.Finish();
  damage = Damage_;
  return Damage_.empty() ? TWriteReadResult::Read : TWriteReadResult::Damaged;
}

}  // namespace

TWriteReadResult ReadWriteData(TDocument& doc, const uint8_t* data, size_t size, TDocOpeningOptions& options,
                               std::string& damage, int32_t ansiCodePage, const TWriteProgress& progress,
                               int32_t oemCodePage) {
  damage.clear();
  TWriteReader reader(doc, data, size, options, ansiCodePage, progress, oemCodePage);
  const TWriteReadResult result = reader.Run(damage);
  if (result == TWriteReadResult::Damaged) doc.SetState(dsDataLost, true);
  return result;
}

bool ReadWriteDocument(TDocLoadContext& ctx) {
  TLoadBuffer& buffer = ctx.Buffer;
  const int64_t size = buffer.DataSize();
  if (size > MaxWriteFileSize) {
    ctx.ReportBadFile("The file is too large for a Write document");
    return false;
  }
  std::vector<uint8_t> copy;
  const uint8_t* data = nullptr;
  if (buffer.FromMemory()) {
    data = buffer.Data();
  } else {
    copy.resize(size_t(size));
    constexpr int64_t Chunk = int64_t(1) << 24;
    for (int64_t at = 0; at < size; at += Chunk) {
      const int n = int(std::min(Chunk, size - at));
      if (!ctx.ReadAt || !ctx.ReadAt(at, copy.data() + at, n)) {
        ctx.ReportBadFile("The file could not be read");
        return false;
      }
    }
    data = copy.data();
  }
  std::string damage;
  TWriteProgress progress;
  if (!ctx.Options.FromMemory && ctx.Services.ProgressStep) progress = ctx.Services.ProgressStep;
  const TWriteReadResult result =
      ReadWriteData(ctx.Doc, data, size_t(size), ctx.Options, damage, ctx.Codings.AnsiCodePage(), progress,
                    ctx.Codings.OemCodePage());
  if (!damage.empty()) ctx.ReportBadFile(damage);
  if (result == TWriteReadResult::Refused) return false;
  ctx.CurrentParagraph = ctx.Doc.GetParagraph(ctx.Doc.GetParagraphCount() - 1);
  DropTrailingEmptyParagraph(ctx);
  return true;
}
