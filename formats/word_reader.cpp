#include "formats/word_reader.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/byte_order.h"
#include "platform/codepage.h"
#include "foundation/messages.h"
#include "document/document.h"
#include "document/paragraph.h"
#include "document/tags.h"
#include "formats/codings.h"
#include "formats/document_load.h"
#include "formats/document_loading.h"
#include "formats/word_reader_internal.h"
#include "formats/word_storage.h"

namespace word_reading {

namespace {

constexpr uint16_t IdentWord6 = 0xA5DC;
constexpr uint16_t IdentWord97 = 0xA5EC;
constexpr uint16_t FlagComplex = 0x0004;
constexpr uint16_t FlagEncrypted = 0x0100;
constexpr uint16_t FlagTableStream = 0x0200;

const char MainStreamError[] = "Error reading the main stream";
const char TableStreamError[] = "Error reading the table stream";


// What a compound file without a Word document is most likely to be, by its streams.
std::string DescribeOtherStorage(const std::vector<std::string>& names) {
  struct TKnown {
    const char* Stream;
    const char* What;
  };
  static const TKnown known[] = {
      {"Workbook", "an Excel workbook"},
      {"Book", "an Excel workbook"},
      {"PowerPoint Document", "a PowerPoint presentation"},
      {"VisioDocument", "a Visio drawing"},
      {"EncryptedPackage", "an encrypted Office document"},
      {"Quill", "a Publisher document"},
      {"MatOST", "a Works document"},
  };
  auto has = [&](const char* n) {
    for (const std::string& s : names) {
      if (s.size() != std::string_view(n).size()) continue;
      bool same = true;
      for (size_t i = 0; i < s.size() && same; ++i) same = std::tolower(static_cast<unsigned char>(s[i])) == std::tolower(static_cast<unsigned char>(n[i]));
      if (same) return true;
    }
    return false;
  };
  for (const TKnown& k : known)
    if (has(k.Stream)) return std::string("The file is ") + k.What + ", not a Word document";
  std::string list;
  for (size_t i = 0; i < names.size() && i < 8; ++i) list += (i ? ", " : "") + names[i];
  if (names.size() > 8) list += ", ...";
  return "The file is a compound document without a Word document stream" +
         (list.empty() ? std::string() : " (it holds: " + list + ")");
}

std::string Hex4(unsigned v) {
  char b[8];
  std::snprintf(b, sizeof b, "%04X", v & 0xFFFF);
  return b;
}

}  // namespace

TWordReader::TWordReader(TDocument& doc, const TWordSource& source, TDocOpeningOptions& options)
    : Doc_(doc), Source_(source), Options_(options), B_(doc) {}

void TWordReader::NoteDamage(const std::string& reason) {
  // A structure that runs past its stream: what the rest of the file says cannot be trusted, and
  // the text read so far may already be bytes of other structures. The file is refused.
  if (Damage_.empty()) Damage_ = reason;
  throw EWordStreamError(reason);
}

bool TWordReader::OpenStorage() {
  uint8_t head[4] = {};
  if (Source_.ReadAt && Source_.ReadAt(0, head, 4) && IsEarlyWordHead(head, 4)) {
    Refusal_ = std::string("The file is a document of Word for Windows ") +
               (head[0] == 0xDB ? "2.0" : "1.x") + ", a Word version this program does not read";
    return false;
  }
  TCompoundFile cf;
  std::string why;
  if (!cf.Open(Source_.ReadAt, Source_.FileSize, why)) {
    Refusal_ = why;
    return false;
  }
  const int main = cf.FindStream("WordDocument");
  if (main < 0) {
    Refusal_ = DescribeOtherStorage(cf.TopLevelNames());
    return false;
  }
  if (!cf.ReadStream(main, MainData_)) NoteDamage(MainStreamError);
  Main_ = {MainData_.data(), MainData_.size()};
  if (!ReadFib()) return false;
  if (Word97_) {
    const bool one = (Main_.U16(0x0A) & FlagTableStream) != 0;
    const char* name = one ? "1Table" : "0Table";
    const int table = cf.FindStream(name);
    if (table < 0) {
      Refusal_ = std::string("The Word document has no table stream \"") + name + "\"";
      return false;
    }
    if (!cf.ReadStream(table, TableData_)) NoteDamage(TableStreamError);
    TableStream_ = {TableData_.data(), TableData_.size()};
    const int data = cf.FindStream("Data");
    if (data >= 0) {
      cf.ReadStream(data, DataData_);  // a short Data stream only costs the pictures beyond it
      DataStream_ = {DataData_.data(), DataData_.size()};
      HaveData_ = true;
    }
  } else {
    TableStream_ = Main_;  // Word 6.0/95 keeps every table in the main stream
  }
  return true;
}

bool TWordReader::ReadFib() {
  if (Main_.N < 4) {
    Refusal_ = "The Word document stream is too short to be a Word document";
    return false;
  }
  const uint16_t ident = Main_.U16(0), nFib = Main_.U16(2);
  if (ident != IdentWord6 && ident != IdentWord97) {
    Refusal_ = "The Word document stream has the unknown identifier " + Hex4(ident) + ", not a Word 6.0 or later document";
    return false;
  }
  if (nFib <= 100) {
    Refusal_ = "The file is a Word document of a version before Word 6.0 (file format " + std::to_string(nFib) +
               "), which this version cannot read";
    return false;
  }
  Word97_ = ident == IdentWord97;
  Doc_.WordVersion = Word97_ ? 1 : 0;  // the statistics name the version
  const size_t fibSize = Word97_ ? 0x1AA : 0x168;
  if (Main_.N < fibSize) {
    Refusal_ = "The Word document's file information block is cut short";
    return false;
  }
  const uint16_t flags = Main_.U16(0x0A);
  if (flags & FlagEncrypted) {
    Refusal_ = "The Word document is encrypted (protected by a password), which this version cannot read";
    return false;
  }
  Complex_ = (flags & FlagComplex) != 0;
  CcpText_ = std::max<int32_t>(0, Main_.I32(Fib(FibCcpText)));
  FcMin_ = Main_.I32(0x18);
  return true;
}

TBytes TWordReader::Table(int fcOffset, int lcbOffset) {
  const int64_t fc = Main_.I32(fcOffset);
  const int64_t lcb = Main_.I32(lcbOffset);
  if (lcb == 0) return {};
  if (!TableStream_.Has(fc, lcb)) {
    NoteDamage(Word97_ ? TableStreamError : MainStreamError);
    return {};
  }
  return TableStream_.Sub(fc, lcb);
}

void TWordReader::ReadDop() {
  const int off = Fib(FibDop);
  const int64_t fc = Main_.I32(off);
  // The first 84 bytes, whatever the size says; a field that is not there is left alone.
  if (TableStream_.Has(fc, 12)) B_.SetDefaultTab(TableStream_.U16(fc + 10));
  if (TableStream_.Has(fc, 84)) {
    const uint16_t v = TableStream_.U16(fc + 82);
    int32_t zoom = (v >> 3) & 0x1FF;
    if (zoom < 10 || zoom > 500) zoom = 100;
    B_.SetZoom(zoom);
    B_.SetZoomKind((v >> 12) & 3);
  }
}

std::string TWordReader::ToAnsi(TBytes utf16, size_t chars) const {
  std::string out;
  for (size_t i = 0; i < chars && utf16.Has(static_cast<int64_t>(2 * i), 2); ++i) {
    const uint16_t c = utf16.U16(static_cast<int64_t>(2 * i));
    uint8_t b = '?';
    if (c < 0x80) {
      b = static_cast<uint8_t>(c);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      b = '?';  // each half of a pair stands for one character the page cannot hold
    } else if (!codepage::CharToByte(c, Source_.AnsiCodePage, b)) {
      b = '?';
    }
    out.push_back(static_cast<char>(b));
  }
  return out;
}

void TWordReader::ReadAssociatedStrings() {
  const TBytes t = Table(Fib(FibSttbfAssoc), Fib(FibSttbfAssoc) + 4);
  if (t.N == 0) return;
  std::vector<std::string> strings;
  constexpr size_t MaxStrings = 32;  // only the first eight mean anything
  if (Word97_ && t.U16(0) == 0xFFFF) {
    const size_t count = t.U16(2);
    const size_t extra = t.U16(4);
    int64_t at = 6;
    for (size_t i = 0; i < count && strings.size() < MaxStrings && t.Has(at, 2); ++i) {
      const size_t cch = t.U16(at);
      at += 2;
      if (!t.Has(at, static_cast<int64_t>(2 * cch))) break;
      strings.push_back(ToAnsi(t.Sub(at, static_cast<int64_t>(2 * cch)), cch));
      at += static_cast<int64_t>(2 * cch + extra);
    }
  } else {
    int64_t at = Word97_ ? 4 : 2;
    const size_t extra = Word97_ ? t.U16(2) : 0;
    while (strings.size() < MaxStrings && t.Has(at, 1)) {
      const size_t n = t.U8(at);
      ++at;
      if (!t.Has(at, static_cast<int64_t>(n))) break;
      strings.emplace_back(reinterpret_cast<const char*>(t.P + at), n);
      at += static_cast<int64_t>(n + extra);
    }
  }
  auto keep = [&](size_t i, std::string& to) {
    if (i >= strings.size() || strings[i].empty()) return;
    std::string s;
    for (char c : strings[i])
      if (static_cast<unsigned char>(c) >= 32) s.push_back(c);
    if (!s.empty()) to = s;
  };
  keep(2, Doc_.Title);
  keep(3, Doc_.Subject);
  keep(4, Doc_.Keywords);
  keep(5, Doc_.Comments);
  keep(6, Doc_.Author);
  keep(7, Doc_.Operator);
}

bool TWordReader::Run() {
  if (!OpenStorage()) return false;
  ReadDop();
  ReadFontTable();
  ReadAssociatedStrings();
  ReadStyleSheet();
  LoadBinTables();
  if (!ReadText()) return false;
  ReadSections();
  return true;
}

bool TWordReader::ReadText() {
  if (Source_.ProgressStart) Source_.ProgressStart(CcpText_);
  ClearProps(ParRecord_);
  ClearProps(CharRecord_);
  ClearCharFormatAttrs(ParStyleChar_);
  // Text that no paragraph run covers is in the first style.
  if (!EffPar_.empty()) {
    ParRecord_.F = EffPar_[0];
    ParRecord_.F[paStyle] = 0;
    ParStyleChar_ = EffChar_[0];
    ParStyleChar_[caScript] = 0;
  }
  Emitted_ = DefaultCharFormat;
  if (!Word97_ && !Complex_) {
    // A file saved whole: one 8-bit piece at fcMin. Text the header places beyond the stream is
    // not there, and what the stream holds after the text is its tables, not text.
    if (!Main_.Has(FcMin_, CcpText_)) {
      Refusal_ = MainStreamError;
      return false;
    }
    ReadPiece(0, CcpText_, FcMin_, true, {});
    return true;
  }
  const int64_t clxLength = Main_.I32(Fib(FibClx) + 4);
  const TBytes clx = Table(Fib(FibClx), Fib(FibClx) + 4);
  if (clxLength != 0 && clx.N == 0) {
    Refusal_ = Word97_ ? TableStreamError : MainStreamError;  // the text cannot be found without it
    return false;
  }
  Clx_ = clx;
  CollectStructureRanges();
  return ReadPieces();
}

void TWordReader::CollectStructureRanges() {
  StructureRanges_.clear();
  StructureRanges_.emplace_back(0, Word97_ ? 0x1AA : 0x168);
  for (const TBinTable* bin : {&ParBin_, &CharBin_})
    for (uint32_t page : bin->Pages) StructureRanges_.emplace_back(int64_t(page) * 512, int64_t(page) * 512 + 512);
  if (!Word97_) {
    for (TFibField f : {FibStshf, FibPlcfsed, FibPlcfbteChpx, FibPlcfbtePapx, FibSttbfffn, FibSttbfAssoc, FibClx}) {
      const int64_t fc = Main_.I32(Fib(f)), lcb = Main_.I32(Fib(f) + 4);
      if (fc >= 0 && lcb > 0) StructureRanges_.emplace_back(fc, fc + lcb);
    }
  }
}

bool TWordReader::OverlapsStructure(int64_t at, int64_t count) const {
  for (const auto& [start, end] : StructureRanges_)
    if (at < end && start < at + count) return true;
  return false;
}

bool TWordReader::ReadPieces() {
  const TBytes clx = Clx_;
  // The property-modifier entries, numbered from 0.
  std::vector<TBytes> modifiers;
  int64_t at = 0;
  while (clx.U8(at) == 1 && clx.Has(at, 3)) {
    const int64_t n = clx.U16(at + 1);
    if (!clx.Has(at + 3, n)) {
      Refusal_ = Word97_ ? TableStreamError : MainStreamError;  // the piece list cannot be found
      return false;
    }
    modifiers.push_back(clx.Sub(at + 3, n));
    at += 3 + n;
  }
  if (clx.U8(at) != 2 || !clx.Has(at, 5)) return true;  // no piece list: nothing to read
  const int64_t size = clx.U32(at + 1);
  const TBytes plc = clx.Sub(at + 5, size);
  if (size < 4 || plc.N != static_cast<size_t>(size)) {
    NoteDamage(Word97_ ? TableStreamError : MainStreamError);
    if (plc.N < 4) return true;
  }
  const int64_t pieces = (static_cast<int64_t>(plc.N) - 4) / 12;
  const int64_t descriptors = 4 * (pieces + 1);
  int64_t read = 0, lost = 0;
  for (int64_t k = 0; k < pieces; ++k) {
    const int64_t cp = plc.I32(4 * k), cpNext = plc.I32(4 * (k + 1));
    if (cp < 0 || cpNext <= cp) continue;  // positions must ascend
    if (cp >= CcpText_) break;
    const int64_t pcd = descriptors + 8 * k;
    const uint32_t fc = plc.U32(pcd + 2);
    // Bit 30: 8-bit text at half the offset; otherwise UTF-16 in Word 97, 8-bit before it.
    const bool compressed = (fc & 0x40000000u) != 0 || !Word97_;
    const int64_t fileFc = (fc & 0x40000000u) ? static_cast<int64_t>(fc & ~0x40000000u) / 2 : static_cast<int64_t>(fc);
    const uint16_t prm = plc.U16(pcd + 6);
    TBytes mods;
    uint8_t single[2] = {0, 0};
    if (prm & 1) {
      const size_t index = prm >> 1;
      if (index < modifiers.size()) mods = modifiers[index];
    } else if (prm != 0 && !Word97_) {
      // One modifier held in the prm itself; its index into Word 97's fixed table of codes has no
      // use here, so only the older files' one-byte codes are read.
      single[0] = static_cast<uint8_t>((prm & 0xFF) >> 1 & 0x7F);
      single[1] = static_cast<uint8_t>(prm >> 8);
      mods = {single, 2};
    }
    if (ReadPiece(cp, cpNext - cp, fileFc, compressed, mods))
      ++read;
    else
      ++lost;
  }
  // Main text was there to read, but none of it could be.
  if (lost > 0 && read == 0) {
    Refusal_ = MainStreamError;
    return false;
  }
  return true;
}

bool TWordReader::ReadPiece(int64_t cp, int64_t n, int64_t fc, bool compressed, TBytes modifiers) {
  if (cp + n > CcpText_) n = CcpText_ - cp;
  if (n < 1) return true;
  const int64_t unit = compressed ? 1 : 2;
  // The piece runs past the stream: what lies before the end is not its text.
  if (fc < 0 || !Main_.Has(fc, n * unit)) NoteDamage(MainStreamError);
  // Text placed over the file's own structures would show their bytes as letters.
  if (OverlapsStructure(fc, n * unit)) NoteDamage(MainStreamError);
  // Pieces may only share their text in a damaged file; there, they would read the same bytes over
  // and over.
  if (CharsRead_ + n > static_cast<int64_t>(Main_.N)) NoteDamage(MainStreamError);
  CharsRead_ += n;
  FindProps(ParBin_, true, fc);
  FindProps(CharBin_, false, fc);
  PieceHasModifiers_ = modifiers.N > 0;
  ClearProps(PiecePar_);
  ClearProps(PieceChar_);
  ClearProps(PieceSection_);
  ClearProps(PieceScale_);
  if (PieceHasModifiers_) {
    LoadWorkingTabs(ParRecord_.F[paTabTable]);
    ApplyGrpprl(modifiers, &PiecePar_, &PieceChar_, &PieceSection_, &PieceScale_, false);
  }
  Rebuild(rkAll);
  B_.ParFormat() = Par_.F;
  for (int s = 0; s < ParAttrCount; ++s) B_.SetPar(s, Par_.F[s]);
  EmitCharFormat();

  const uint8_t* text = Main_.P + fc;
  for (int64_t i = 0; i < n; ++i) {
    const int64_t pos = fc + i * unit;
    if (FindProps(CharBin_, false, pos)) {
      Rebuild(rkCharacter);
      EmitCharFormat();
    }
    const uint32_t c = compressed ? text[i] : byteorder::LoadLE16(text + 2 * i);
    const bool inCode = std::find(Fields_.begin(), Fields_.end(), true) != Fields_.end() || FieldsBeyond_ > 0;
    if (Char_.Special == 1 || c == 19 || c == 20 || c == 21) {
      if (c == 19) {
        // A field begins: its code is hidden up to its separator or its end, nested fields too.
        if (Fields_.size() < 64)
          Fields_.push_back(true);
        else
          ++FieldsBeyond_;
        continue;
      }
      if (c == 20) {
        if (FieldsBeyond_ == 0 && !Fields_.empty()) Fields_.back() = false;
        continue;
      }
      if (c == 21) {
        if (FieldsBeyond_ > 0)
          --FieldsBeyond_;
        else if (!Fields_.empty())
          Fields_.pop_back();
        continue;
      }
    }
    if (inCode) continue;
    if (Char_.Special == 1) {
      if (c == 1) {
        ReadPicture();
        StepProgress(cp + i + 1);
      } else if (c == 8) {
        // A floating drawing (a picture or a shape beside the text) is not read: the user is told.
        Doc_.SetState(dsDataLost, true);
      } else if (c == 32 || c == 40 || (c >= 42 && c != 0xA0)) {
        PutCharacter(c);
      }
      continue;
    }
    switch (c) {
      case 7:
        if (Par_.InTable == 1) {
          if (Par_.RowEnd != 1) {
            B_.AppendSpecial(scTab);
            ParagraphStep(i + 1 < n, pos + unit);
          } else {
            EndParagraph();
            StepProgress(cp + i + 1);
            ParagraphStep(i + 1 < n, pos + unit);
          }
        }
        break;
      case 13:
      case 14:
        EndParagraph();
        StepProgress(cp + i + 1);
        ParagraphStep(i + 1 < n, pos + unit);
        break;
      case 9: B_.AppendSpecial(scTab); break;
      case 11: B_.AppendSpecial(scLineBreak); break;
      case 12: B_.AppendSpecial(scPageBreak); break;
      case 30: B_.AppendSpecial(scNoBreakHyphen); break;
      case 31: B_.AppendSpecial(scOptionalHyphen); break;
      case 0xA0: B_.AppendSpecial(scNoBreakSpace); break;
      default: {
        if (c < 32) break;
        if (compressed && (Word97_ ? Source_.AnsiCodePage == 1252 : true)) {
          // A run of ordinary bytes up to the end of the piece or of the character run.
          int64_t end = i + 1;
          const int64_t runEnd = CharBin_.RunEnd > pos ? std::min<int64_t>(n, i + (CharBin_.RunEnd - pos)) : i + 1;
          while (end < runEnd && text[end] >= 32 && text[end] != 150 && text[end] != 151 && text[end] != 0xA0) ++end;
          if (c == 150 || c == 151) {
            B_.AppendByte(static_cast<uint8_t>(c));
          } else {
            B_.AppendPlain(reinterpret_cast<const char*>(text + i), static_cast<int>(end - i));
            i = end - 1;
          }
        } else if (compressed) {
          PutCharacter(c < 128 ? c : codepage::ByteToUnicode(static_cast<unsigned char>(c), 1252));
        } else {
          PutCharacter(c);
        }
      }
    }
  }
  return true;
}

void TWordReader::PutCharacter(uint32_t c) {
  if (c < 128) {
    B_.AppendByte(static_cast<uint8_t>(c));
  } else if (c >= 0xD800 && c <= 0xDFFF) {
    B_.AppendByte('?');  // each half of a pair: one character, so positions stay in step
  } else if (c >= 0xF000 && c <= 0xF0FF) {
    // A symbol font's character: its byte in the font.
    B_.AppendUnicode(static_cast<int32_t>(c), static_cast<uint8_t>(c & 0xFF));
  } else {
    B_.AppendUnicode(static_cast<int32_t>(c > 0x7FFF ? static_cast<int32_t>(c) - 65536 : c), '?');
  }
}

void TWordReader::EndParagraph() {
  CharCount_ += B_.EndParagraph();
  Emitted_ = DefaultCharFormat;
}

void TWordReader::StepProgress(int64_t position) {
  if (Source_.ProgressStep) Source_.ProgressStep(position);
}

void TWordReader::ParagraphStep(bool more, int64_t nextPos) {
  if (more && FindProps(ParBin_, true, nextPos)) Rebuild(rkParagraph | rkCharacter);
  for (int s = 0; s < ParAttrCount; ++s) B_.SetPar(s, Par_.F[s]);
  EmitCharFormat();
}

void TWordReader::ReadSections() {
  const int off = Fib(FibPlcfsed);
  const TBytes plc = Table(off, off + 4);
  TWordSectionProps sec{1, 12240, 15840, 1800, 1800, 1440, 1440};
  const int64_t n = plc.N >= 4 ? (static_cast<int64_t>(plc.N) - 4) / 16 : 0;
  if (n > 0) {
    const int64_t fcSepx = plc.I32(4 * (n + 1) + 12 * (n - 1) + 2);
    if (fcSepx != -1) {
      if (Main_.Has(fcSepx, 2) && Main_.Has(fcSepx + 2, Main_.U16(fcSepx))) {
        TWordSectionProps read;
        ClearProps(read);
        ApplyGrpprl(Main_.Sub(fcSepx + 2, Main_.U16(fcSepx)), nullptr, nullptr, &read, nullptr, false);
        const int32_t* from = &read.Orientation;
        int32_t* to = &sec.Orientation;
        for (int k = 0; k < 7; ++k)
          if (from[k] != ValueNotSet) to[k] = from[k];
      } else {
        NoteDamage(MainStreamError);
      }
    }
  }
  TPageParams& page = B_.Page();
  page.PaperWidth = sec.Width;
  page.PaperHeight = sec.Height;
  page.MarginLeft = sec.Left;
  page.MarginRight = sec.Right;
  page.MarginTop = sec.Top;
  page.MarginBottom = sec.Bottom;
  page.Orientation = sec.Orientation != 1 ? 1 : 0;
}

void TWordReader::Finish() {
  B_.Finish();
  // A document read whole loses the empty paragraph its last paragraph mark opened.
  const int32_t count = Doc_.GetParagraphCount();
  if (!Doc_.HasState(dsWholeDocument)) {
  } else if (count >= 2 && Doc_.GetParagraph(count - 1)->PlainText.GetLength() == 0) {
    Doc_.ParagraphList().FreeAndDelete<TParagraph>(count - 1);
  } else if (count == 1 && CharCount_ == 0) {
    const TParagraph& p = *Doc_.GetParagraph(0);
    const int32_t len = p.PlainText.GetLength();
    if (len > 0 && p.PlainText[len - 1] == scParagraphEnd) CharCount_ = len - 1;
  }
  Options_.CharCount = static_cast<int>(std::min<int64_t>(CharCount_, INT32_MAX));
}

}  // namespace word_reading

using word_reading::TWordReader;

bool ReadWordFile(TDocument& doc, const TWordSource& source, TDocOpeningOptions& options, std::string& error) {
  error.clear();
  bool ok = true;
  std::string reason;
  {
    TWordReader reader(doc, source, options);
    try {
      ok = reader.Run();
      reason = ok ? reader.Damage() : reader.Refusal();
    } catch (const EAbort&) {
      ok = false;
    } catch (const std::bad_alloc&) {
      ok = false;
      reason = OutOfMemoryText;
    } catch (const std::exception& e) {
      // A damaged file is refused with the reason: nothing of it opens.
      ok = false;
      reason = e.what();
    }
    try {
      reader.Finish();
    } catch (const std::exception& e) {
      ok = false;
      if (reason.empty()) reason = e.what();
    }
  }
  if (!reason.empty()) ok = false;
#ifndef NDEBUG
  if (std::string why = ValidateDocument(doc); !why.empty()) {
    std::fprintf(stderr, "Word reader left an invalid document: %s\n", why.c_str());
    std::abort();
  }
#endif
  error = reason;
  return ok;
}

bool ReadWordDocument(TDocLoadContext& ctx) {
  TWordSource source;
  source.ReadAt = ctx.ReadAt;
  source.FileSize = ctx.Buffer.DataSize();
  source.AnsiCodePage = ctx.Codings.AnsiCodePage();
  // The text is read through the storage, not the input buffer: its progress goes by characters.
  const TDocLoadServices& services = ctx.Services;
  if (!ctx.Options.FromMemory && services.ProgressStart) {
    const std::string caption = FormatMsg(msgLoadingDocument, {ctx.Options.FileName});
    source.ProgressStart = [&services, caption](int64_t characters) { services.ProgressStart(caption, characters); };
    source.ProgressStep = services.ProgressStep;
  }
  std::string error;
  const bool ok = ReadWordFile(ctx.Doc, source, ctx.Options, error);
  if (!error.empty()) ctx.ReportBadFile(error);
  ctx.CurrentParagraph = ctx.Doc.GetParagraph(ctx.Doc.GetParagraphCount() - 1);
  return ok;
}
