// The RTF reader's inner parts, shared by its main loop (rtf_reader.cpp) and its readers of
// destinations and tables (rtf_reader_tables.cpp). Nothing outside the reader includes this.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "platform/charsets.h"
#include "foundation/char_tables.h"
#include "foundation/errors.h"
#include "document/doc_objects.h"
#include "document/document.h"
#include "document/formats.h"
#include "formats/document_loading.h"
#include "formats/load_buffer.h"
#include "formats/rtf_reader.h"
#include "formats/rtf_reader_builder.h"
#include "formats/rtf_vocabulary.h"

namespace rtf_reading {


// What a value word means to the destination readers; vaNone for a word not in the table.
uint8_t ValueActionOf(const TRtfToken& t);

bool IsWord(const TRtfToken& t, const char* word);
// Whether the word names a group that holds only data (a theme, XML, revision ids ...).
bool IsDataDestination(const TRtfToken& t);
// The byte a word that stands for one character gives in the Western page (Code gets the
// character); 0 for any other word.
uint8_t SymbolWordByte(const TRtfToken& t, char32_t& code);
inline bool IsLetter(char c) { return chartables::LowerLetterTable[static_cast<unsigned char>(c)] != 0; }
inline bool IsHex(char c) { return chartables::HexDigitValues[static_cast<unsigned char>(c)] <= 15; }

// Longest letters and parameter kept of one control word; longer ones are consumed and cut, which
// changes nothing, as no known word comes near these lengths and values saturate anyway.
constexpr int MaxWordLetters = 40;
constexpr int MaxWordParam = 12;
// Bounds on what one file can make the reader keep.
constexpr size_t MaxInfoText = 32768;
constexpr size_t MaxFontEntries = 4096;
constexpr size_t MaxColorEntries = 4096;
constexpr int MaxStyles = 4096;
constexpr int MaxUnicodeFallback = 64;
// The most data bytes one picture or object may bring; more drops it.
constexpr int64_t MaxPictureBytes = int64_t(1) << 28;
// The largest size and crop a picture may carry: 22 inches, the largest paper.
constexpr int32_t MaxPictureTwips = 31680;

// Hex digits (and \bin runs) of a picture or object data block as they are read.
struct THexData {
  std::vector<uint8_t> Bytes;
  int High = -1;          // the first digit of a pair still waiting for its second
  bool Started = false;   // a digit or binary byte was seen
  bool TooLarge = false;  // past MaxPictureBytes: the rest is skipped
  bool Truncated = false; // \bin ran past the end of the input
  bool Split = false;     // binary data came between the two digits of a byte
  bool Complete() const { return High < 0 && !TooLarge && !Truncated && !Split; }
};

// One entry of a file's font table: the file's number for it and the font manager's index.
struct TDocFontInfo {
  int32_t Number = ValueNotSet;
  int32_t Registered = 0;
  int32_t Pitch = 0;
  int32_t Family = 0;
  std::string Name;
  int32_t Charset = ValueNotSet;
};

// Raised for what ends the read early: a failed picture or object in memory data.
class ERtfError : public EQuillmarError {
 public:
  using EQuillmarError::EQuillmarError;
};

class TRtfReader {
 public:
  TRtfReader(TDocument& doc, TRtfSource& source, TDocOpeningOptions& options);

  void Run();
  void Finish();
  const std::string& Damage() const { return Damage_; }

 private:
  struct TGroupState {
    TCharFormatAttrs Char;
    TParFormatAttrs Par;
    int32_t Uc;
    int32_t Charset;
    uint8_t IgnoreText;
    uint8_t NestedRow;  // inside the properties of a nested table's row
  };
  // Where formatting words go: the text being read, or a style-sheet entry.
  struct TStyleTarget {
    TCharFormatAttrs* Char = nullptr;
    TParFormatAttrs* Par = nullptr;
    int32_t* FileNumber = nullptr;
  };

  // ---- input ----
  void Load() {
    P_ = Buf_.Chars() + Buf_.Position();
    E_ = Buf_.Chars() + Buf_.Count();
  }
  void Refill() {
    if (Memory_ || E_ - P_ >= LoadRefillThreshold) return;
    Buf_.SetPosition(static_cast<int>(P_ - Buf_.Chars()));
    if (!Buf_.FillInputBuffer()) throw EAbort();
    Load();
  }
  bool More() {
    Refill();
    return P_ < E_;
  }
  void Step(int n) { P_ = E_ - P_ > n ? P_ + n : E_; }
  void NoteDamage(const char* reason) {
    if (Damage_.empty()) Damage_ = reason;
  }
  TRtfToken ScanWord();
  void SkipBytes(int64_t n);
  void SkipGroup();      // at '{'
  void SkipGroupBody();  // inside a group: to after its '}'
  bool ReadEscape(uint8_t& byte);
  bool ReadSymbolByte(uint8_t& byte);
  // At a '{': whether "\*" follows it (after any CR and LF), or a data destination does, with or
  // without its star.
  bool AtIgnorableGroup() const;
  // At a '{': consumes it, the CR and LF after it, a "\*" (Ignorable says so) with the CR, LF and
  // blanks after that, and the group's first control word when one follows (then true). A data
  // destination is ignorable also when its star lost its backslash or is missing.
  bool EnterGroup(TRtfToken& word, bool& ignorable);
  // The action of a group's first word among the destinations; -1 when it names none.
  static int FindDestination(const TRtfToken& word);
  // At a '{' inside a destination: consumes the brace and the group's first word; true when the
  // word names a destination (Action gets it).
  bool FindNestedDestination(int& action);
  template <class OnGroup, class OnWord, class OnText, class OnSymbol>
  bool ScanGroup(OnGroup onGroup, OnWord onWord, OnText onText, OnSymbol onSymbol);
  template <class OnGroup, class OnWord, class OnText>
  bool ScanGroup(OnGroup onGroup, OnWord onWord, OnText onText) {
    return ScanGroup(onGroup, onWord, onText, [this] { Step(2); });
  }

  // ---- text ----
  void MainLoop();
  // At a '{': a destination is handled whole, an unknown ignorable group skipped; any other group
  // pushes the state and applies its first word. MainLoop reads the group's content and pops the
  // state at its '}', so nesting lives on the group stack rather than in recursion.
  void ReadGroup();
  void ReadBackslash();
  void PushGroupState(uint8_t ignoreText);
  void PopGroupState();
  bool IgnoringText() const { return !GroupStack_.empty() && GroupStack_.back().IgnoreText; }
  bool InNestedRow() const { return !GroupStack_.empty() && GroupStack_.back().NestedRow; }
  void ApplyFormattingWord(const TRtfToken& tok, TStyleTarget* style);
  // A word outside the vocabulary that stands for a character (bullet, the typographic spaces).
  void AppendSymbolWord(const TRtfToken& tok);
  void SetChar(int slot, int32_t value, TStyleTarget* style);
  void SetPar(int slot, int32_t value, TStyleTarget* style);
  int32_t ClampChar(int slot, int32_t v) const { return B_.Char(slot, v); }
  void ParagraphEnd();
  void ResetCharFormat(TStyleTarget* style);
  void SelectFont(int32_t number, TStyleTarget* style);
  // The font \plain and text before any \f give: the table entry \deff names; without one the
  // program's default font under the charset of the page the file declares, as a table font
  // without a charset of its own.
  int32_t DefaultFont();
  // The charset of that font, for Unicode characters.
  int32_t DefaultFontCharset() const;
  // The table entry \deff names; null before the table or when it names none.
  const TDocFontInfo* DeffEntry() const;
  // What was in the default font Before (the state the open groups go back to included) goes on
  // in the default font as it is now.
  void FollowDefaultFont(int32_t before);
  int32_t MapColor(int32_t entry) const;
  uint8_t ReadUnicodeChar(int32_t value);
  bool UnicodeToByte(uint32_t code, uint8_t& out);
  int32_t FindStyleByFileNumber(int32_t number) const;
  void IndexStyleNumbers();
  // After a style sheet: next-style numbers become indexes and each style's paStyle its own.
  void ResolveStyleLinks();
  // No style is based on itself, and a based-on chain that loops is cut (based on Normal).
  void BreakBasedOnCycles();

  // ---- destinations (rtf_reader_tables.cpp) ----
  void HandleDestination(int action);
  void ReadGroupText(std::string* out);
  void ReadFontTable();
  // Gives each entry its font manager index (from its name, charset, family and pitch).
  void RegisterFontTable(std::vector<TDocFontInfo>& list);
  void ReadColorTable();
  void ReadStyleSheet();
  void ReadStyleEntry();
  uint16_t ReadKeycode();
  void ReadInfo();
  void ReadCreatim();
  // ---- pictures and objects (rtf_reader_pictures.cpp) ----
  // At P_ after a hex digit's character C was consumed: takes it and the run of digits after it
  // into the data block (called for each run up to the group's '}').
  void ReadHexData(char c, THexData& data);
  // \binN inside a data block: the N bytes after the word.
  void ReadBinary(int64_t n, THexData& data);
  // Reads a picture group into Target's size, scale, crop and image; false when the picture
  // fails (Why says why; HadData when it brought any data).
  bool ReadPicture(TDocObject& target, std::string& why, bool& hadData);
  // A picture in the text: placed with its tag, or dropped (a read from memory is ended when
  // Fatal). True when placed.
  bool ReadTextPicture(bool fatal);
  // The ignorable group holding a picture for readers that know shapes.
  void ReadShapePicture();
  void ReadObject();
  // An object's result: its first sound picture becomes the object's image.
  bool ReadResult(TDocObject& object);
  void ReadDataBlock(std::vector<uint8_t>& out, bool& complete);
  void PlaceObject(std::unique_ptr<TDocObject> object, uint8_t tagKind);
  // Where the text stood after the last picture of a shape-picture group, so that the plain
  // picture group standing in for it right after is not read a second time.
  int32_t ShapeParagraphs_ = -1;
  int32_t ShapeLength_ = -1;

  TDocument& Doc_;
  TRtfSource& Src_;
  TDocOpeningOptions& Opt_;
  TLoadBuffer& Buf_;
  TDocumentBuilder B_;
  bool Memory_ = false;
  const char* P_ = nullptr;
  const char* E_ = nullptr;
  char Word_[MaxWordLetters + MaxWordParam + 2];

  TCharFormatAttrs Cur_;
  int32_t Uc_ = 1;
  int32_t Charset_ = charsets::ANSI_CHARSET;  // of the current font, for Unicode characters
  int32_t AnsiCp_ = 1252;
  int32_t DefaultBase_ = 0;             // the default character format's font
  int32_t DefaultFont_ = 0;             // what DefaultFont gave for DefaultFontPage_
  int32_t DefaultFontPage_ = 1252;
  int32_t DeffNumber_ = ValueNotSet;    // the file's \deff
  std::vector<TGroupState> GroupStack_;
  std::vector<TDocFontInfo> Fonts_;  // sorted by number
  std::vector<int32_t> Colors_;    // mapped colour indexes
  int32_t TabAlign_ = 0, TabLeader_ = 0;
  int32_t CellDefs_ = 0, CellNo_ = 0;
  bool StyleSheet_ = false;
  int64_t CharCount_ = 0;
  std::string Damage_;
  std::unordered_map<int, std::unordered_map<uint32_t, uint8_t>> Reverse_;
  std::unordered_map<int32_t, int32_t> StyleByNumber_;
  size_t FontsRegistered_ = 0;
};

// Walks a destination's group to after its '}' (or to the end of the input); true when its '}'
// ended it. OnGroup gets each nested group at its '{' and consumes it whole, or, when it returns
// true, consumes only the brace (and what it looked at after it) to have the nested group's
// content walked as part of this one. OnWord gets each control word; OnSymbol gets every other
// backslash and consumes it with what follows; OnText gets every other byte once it is consumed,
// and may consume more.
template <class OnGroup, class OnWord, class OnText, class OnSymbol>
bool TRtfReader::ScanGroup(OnGroup onGroup, OnWord onWord, OnText onText, OnSymbol onSymbol) {
  int64_t depth = 0;  // nested groups walked as part of this one
  while (More()) {
    const char c = *P_;
    if (c == '}') {
      ++P_;
      if (depth-- == 0) return true;
      continue;
    }
    if (c == '{') {
      if constexpr (std::is_void_v<std::invoke_result_t<OnGroup&>>) {
        onGroup();
      } else if (onGroup()) {
        if (depth < RtfMaxGroupDepth)
          ++depth;
        else
          SkipGroupBody();
      }
      continue;
    }
    if (c == '\\') {
      if (E_ - P_ >= 2 && IsLetter(P_[1])) {
        ++P_;
        onWord(ScanWord());
      } else {
        onSymbol();
      }
      continue;
    }
    ++P_;
    onText(c);
  }
  return false;
}

}  // namespace rtf_reading
