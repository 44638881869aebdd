// The Word reader's working state, shared by its two halves: word_reader.cpp (storage, file
// information block, piece table and the text loop) and word_format.cpp (fonts, styles, property
// pages, property modifiers, the effective formats and pictures).
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/byte_order.h"
#include "foundation/errors.h"
#include "document/formats.h"
#include "document/tabs.h"
#include "formats/rtf_reader_builder.h"
#include "formats/word_reader.h"

class TDocument;
struct TDocOpeningOptions;

namespace word_reading {

// A stream read past its end: the text ends there and the file counts as damaged.
class EWordStreamError : public EQuillmarError {
 public:
  using EQuillmarError::EQuillmarError;
};

// Bytes of a stream or of a part of one; reads outside give 0 and never touch memory beyond.
struct TBytes {
  const uint8_t* P = nullptr;
  size_t N = 0;

  bool Has(int64_t at, int64_t count) const {
    return at >= 0 && count >= 0 && static_cast<uint64_t>(at) <= N && N - static_cast<uint64_t>(at) >= static_cast<uint64_t>(count);
  }
  uint8_t U8(int64_t at) const { return Has(at, 1) ? P[at] : 0; }
  uint16_t U16(int64_t at) const { return Has(at, 2) ? byteorder::LoadLE16(P + at) : 0; }
  int16_t I16(int64_t at) const { return static_cast<int16_t>(U16(at)); }
  uint32_t U32(int64_t at) const { return Has(at, 4) ? byteorder::LoadLE32(P + at) : 0; }
  int32_t I32(int64_t at) const { return static_cast<int32_t>(U32(at)); }
  // The part [At, At + Count) cut to what there is.
  TBytes Sub(int64_t at, int64_t count) const {
    if (at < 0 || count <= 0 || static_cast<uint64_t>(at) >= N) return {};
    const uint64_t n = std::min<uint64_t>(static_cast<uint64_t>(count), N - static_cast<uint64_t>(at));
    return {P + at, static_cast<size_t>(n)};
  }
};

// Paragraph record: the 15 slots of a paragraph format, then InTable and RowEnd.
struct TWordParProps {
  TParFormatAttrs F;
  int32_t InTable;
  int32_t RowEnd;
};
// Character record: the 13 slots of a character format and the reader's extra slots.
struct TWordCharProps {
  TCharFormatAttrs F;
  int32_t Special, ObjectChar, DataChar, Ole2, PictureLocation, ObjectLocation;
};
struct TWordSectionProps {
  int32_t Orientation, Width, Height, Left, Right, Top, Bottom;
};
struct TWordPictureScale {
  int32_t X, Y;  // tenths of a percent; 0 or not set: not given
};

void ClearProps(TWordParProps& p);
void ClearProps(TWordCharProps& c);
void ClearProps(TWordSectionProps& s);
void ClearProps(TWordPictureScale& s);

// One bin table with its cached property page and its current run.
struct TBinTable {
  std::vector<int32_t> Positions;  // n + 1 file positions
  std::vector<uint32_t> Pages;     // n page numbers
  std::array<uint8_t, 512> Page{};
  int64_t PageInBuffer = -1;
  bool Sequential = false;
  // The current run: [RunStart, RunEnd) of file positions, its page and byte offset.
  int64_t RunStart = -1, RunEnd = -1, RunPage = -1;
  int RunOffset = -1;
};

// A style of the sheet as the file gives it, before it becomes a TStyle.
struct TWordStyleEntry {
  int32_t Istd = 0;
  int32_t Sti = 0;
  int32_t IstdBase = 4095;
  int32_t IstdNext = 0;
  std::string Name;
  TBytes ParBlock;   // after its 2-byte style number
  TBytes CharBlock;
};

// The FIB's offsets: Word 6.0/95 first, Word 97/2000 second.
struct TFibField {
  int W6, W97;
};
inline constexpr TFibField FibCcpText{0x34, 0x4C}, FibStshf{0x60, 0xA2}, FibPlcfsed{0x88, 0xCA},
    FibPlcfbteChpx{0xB8, 0xFA}, FibPlcfbtePapx{0xC0, 0x102}, FibSttbfffn{0xD0, 0x112}, FibDop{0x150, 0x192},
    FibSttbfAssoc{0x158, 0x19A}, FibClx{0x160, 0x1A2};

enum TRebuildKind : unsigned { rkParagraph = 1, rkCharacter = 2, rkPictureScale = 4, rkSection = 8, rkAll = 15 };

class TWordReader {
 public:
  TWordReader(TDocument& doc, const TWordSource& source, TDocOpeningOptions& options);
  // Reads the storage and the document. False with Refusal set when the file is no Word document
  // this reader knows; damage found on the way raises EWordStreamError (its reason also in Damage()).
  bool Run();
  // Stores the open paragraph and applies the settings read; also after a failure in Run.
  void Finish();
  const std::string& Refusal() const { return Refusal_; }
  const std::string& Damage() const { return Damage_; }

 private:
  int Fib(TFibField field) const { return Word97_ ? field.W97 : field.W6; }
  // word_reader.cpp
  bool OpenStorage();
  bool ReadFib();
  TBytes Table(int fcOffset, int lcbOffset);
  // Raises the stream error that refuses the file.
  [[noreturn]] void NoteDamage(const std::string& reason);
  void ReadDop();
  void ReadAssociatedStrings();
  // False with Refusal set when the main text cannot be found in the file.
  bool ReadText();
  bool ReadPieces();
  // False when the piece's text is not in the main stream.
  bool ReadPiece(int64_t cp, int64_t count, int64_t fc, bool compressed, TBytes modifiers);
  void ReadSections();
  // The parts of the main stream that hold other structures than text: the file information
  // block, the property pages and, in a Word 6.0/95 file, the tables. No piece's text lies there.
  void CollectStructureRanges();
  bool OverlapsStructure(int64_t at, int64_t count) const;
  void EndParagraph();
  void ParagraphStep(bool more, int64_t nextPos);
  void StepProgress(int64_t position);
  void PutCharacter(uint32_t code);
  std::string ToAnsi(TBytes utf16, size_t chars) const;

  // word_format.cpp
  void ReadFontTable();
  void ReadStyleSheet();
  void ApplyStyleBlocks(const std::vector<TWordStyleEntry>& entries);
  int32_t FindStyleByFileNumber(int32_t number) const;
  void LoadBinTables();
  bool LoadPage(TBinTable& table, int64_t page);
  bool FindProps(TBinTable& table, bool paragraph, int64_t pos);
  bool FindInPage(TBinTable& table, bool paragraph, int64_t page, int64_t pos);
  void ParseParRun(const TBinTable& table);
  void ParseCharRun(const TBinTable& table);
  void ApplyGrpprl(TBytes grpprl, TWordParProps* par, TWordCharProps* chr, TWordSectionProps* sec,
                   TWordPictureScale* scale, bool styleMode);
  int SprmLength(TBytes g, size_t at) const;
  void ApplyParSprm(uint16_t code, TBytes g, size_t op, TWordParProps& par, bool styleMode);
  void ApplyCharSprm(uint16_t code, TBytes g, size_t op, TWordCharProps& chr);
  void ApplySectionSprm(uint16_t code, TBytes g, size_t op, TWordSectionProps& sec);
  void ChangeTabs(TBytes g, size_t op, size_t end, bool withTolerances, TWordParProps& par, bool styleMode);
  void LoadWorkingTabs(int32_t tabTable);
  void Rebuild(unsigned kinds);
  void EmitCharFormat();
  void ReadPicture();
  bool ReadBlips(TBytes data, class TDocPicture& picture);

  TDocument& Doc_;
  const TWordSource& Source_;
  TDocOpeningOptions& Options_;
  TDocumentBuilder B_;
  std::string Refusal_;
  std::string Damage_;

  std::vector<uint8_t> MainData_, TableData_, DataData_;
  TBytes Main_, TableStream_, DataStream_;
  bool HaveData_ = false;
  bool Word97_ = false;
  bool Complex_ = false;
  int64_t CcpText_ = 0;
  int64_t FcMin_ = 0;

  std::vector<int32_t> Fonts_;  // Word font number -> font-table index
  std::vector<int32_t> StyleByIstd_;  // style number of the file -> style list index, -1 none
  std::vector<TParFormatAttrs> EffPar_;  // each style's effective formats
  std::vector<TCharFormatAttrs> EffChar_;
  int32_t CurrentBase_ = -1;
  int32_t DefaultFont_ = ValueNotSet;  // the font of text that names none  // while a style's blocks are read: its base
  TTabTable WorkingTabs_;
  std::map<std::vector<uint32_t>, int32_t> TabTables_;  // the stops of each table made, by index
  TBinTable ParBin_, CharBin_;
  std::vector<uint8_t> Sections_;
  TBytes Clx_;
  std::vector<std::pair<int64_t, int64_t>> StructureRanges_;  // [start, end) in the main stream

  // The current runs' records, the current piece's records and the effective formats.
  TWordParProps ParRecord_{};
  TCharFormatAttrs ParStyleChar_{};
  TWordCharProps CharRecord_{};
  bool PieceHasModifiers_ = false;
  TWordParProps PiecePar_{};
  TWordCharProps PieceChar_{};
  TWordSectionProps PieceSection_{};
  TWordPictureScale PieceScale_{};
  TWordParProps Par_{};
  TWordCharProps Char_{};
  TWordSectionProps Section_{};
  TWordPictureScale Scale_{};
  TCharFormatAttrs Emitted_{};

  // Open fields, innermost last: true while in the field's code (before its separator).
  std::vector<bool> Fields_;
  int FieldsBeyond_ = 0;  // nesting past the bound, only counted
  int64_t CharCount_ = 0;
  int64_t CharsRead_ = 0;
  int64_t PictureBytes_ = 0;  // of every picture made  // over all pieces: never more than the main stream has bytes
};

}  // namespace word_reading
