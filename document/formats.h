// Character and paragraph format records, the program-wide default formats and the merge rules.
// A record is a plain value of 32-bit slots; ValueNotSet in a slot means "left open".
#pragma once
#include <cstdint>

#include "document/value_not_set.h"

class TFlexibleString;

// Slot numbers of a character format; they are also the kinds of the attribute tags.
enum TCharAttr : uint8_t {
  caFont = 0,
  caSize = 1,  // half-points
  caBold = 2,
  caItalic = 3,
  caStrike = 4,
  caUnderline = 5,
  caColor = 6,      // 0 automatic, 1-16 standard text colours
  caHighlight = 7,  // colour index, 0 none
  caScript = 8,     // 0 none, 1 superscript, 2 subscript
  caSpacing = 9,    // twips after each character
  caOffset = 10,    // points, positive raises
  caKerning = 11,   // kern text at least this size (half-points); 0 none
  caLanguage = 12,  // LCID, low 16 bits
};
inline constexpr int CharAttrCount = 13;

enum TParAttr : uint8_t {
  paFirstIndent = 0,  // relative to the left indent; negative hangs
  paLeftIndent = 1,
  paLineSpacing = 2,
  paLineSpacingMultiple = 3,
  paRightIndent = 4,
  paAlignment = 5,  // 0 left, 1 centred, 2 right, 3 justified
  paKeepWithNext = 6,
  paKeepIntact = 7,
  paPageBreakBefore = 8,
  paWidowControl = 9,
  paSpaceBefore = 10,
  paSpaceAfter = 11,
  paStyle = 12,
  paTabTable = 13,  // -1 none
  paBullet = 14,
};
inline constexpr int ParAttrCount = 15;

struct TCharFormatAttrs {
  int32_t Values[CharAttrCount];
  constexpr int32_t& operator[](int i) { return Values[i]; }
  constexpr int32_t operator[](int i) const { return Values[i]; }
  friend bool operator==(const TCharFormatAttrs&, const TCharFormatAttrs&) = default;
};

struct TParFormatAttrs {
  int32_t Values[ParAttrCount];
  constexpr int32_t& operator[](int i) { return Values[i]; }
  constexpr int32_t operator[](int i) const { return Values[i]; }
  friend bool operator==(const TParFormatAttrs&, const TParFormatAttrs&) = default;
};

// Bytes of a paragraph format when stored: 15 little-endian 32-bit slots.
inline constexpr int ParFormatBytes = ParAttrCount * 4;
void StoreParFormat(const TParFormatAttrs& format, uint8_t* dest);
TParFormatAttrs LoadParFormat(const uint8_t* src);

void ClearCharFormatAttrs(TCharFormatAttrs& format);
void ClearParFormatAttrs(TParFormatAttrs& format);
bool IsCharFormatAttrsEmpty(const TCharFormatAttrs& format);
bool IsParFormatAttrsEmpty(const TParFormatAttrs& format);
bool SameCharFormatAttrs(const TCharFormatAttrs& a, const TCharFormatAttrs& b);
bool SameParFormatAttrs(const TParFormatAttrs& a, const TParFormatAttrs& b);

// Every set slot of Source overwrites Target's.
void MergeCharFormat(TCharFormatAttrs& target, const TCharFormatAttrs& source);
// As MergeCharFormat for slots 2-14; the indent pair so that a hanging first line keeps its place
// when only the left indent is applied.
void MergeParFormat(TParFormatAttrs& target, const TParFormatAttrs& source);

// Program-wide formats. They hold usable values from the start (system language en-US, font index
// 0) and are filled in properly by InitDocumentDefaults and the font manager.
extern TCharFormatAttrs DefaultCharFormat;
extern TParFormatAttrs DefaultParFormat;
extern TCharFormatAttrs MarkCharFormat;        // formatting marks and the page-break mark
extern TCharFormatAttrs CaptionCharFormat;     // caption drawn into a picture placeholder
extern TCharFormatAttrs PageNumberCharFormat;  // page numbers
extern TCharFormatAttrs LinkCharFormat;        // link text inserted by the document window
// The shared output buffer of text runs; exists between InitDocumentDefaults and FreeDocumentDefaults.
extern TFlexibleString* TextRunBuffer;

// Start-up, before any document exists. SystemLcid: the system's default language identifier.
void InitDocumentDefaults(int32_t systemLcid = 0x0409);
void FreeDocumentDefaults();
// Called by the font manager once it knows its font-table indexes.
void SetDefaultFormatFonts(int32_t timesNewRoman, int32_t arial);

// A line's height in layout pixels from the paragraph's spacing slots. LineHeight: ascent + descent
// including pictures; BaseHeight: the font's ascent + descent only; LayoutDpi converts twips.
int32_t ApplyLineSpacing(int32_t lineHeight, int32_t baseHeight, const TParFormatAttrs& format, int32_t layoutDpi);
