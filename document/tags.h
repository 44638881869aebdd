// Format tags inside a paragraph's encoded text, and the special characters of the plain text.
// A byte 0 opens an 8-byte tag: 0, kind, auxiliary byte, 32-bit little-endian value, 1.
// Any other byte is one character.
#pragma once
#include <cstdint>

#include "platform/byte_order.h"

inline constexpr int FormatTagSize = 8;

// Kinds 0-12 are the character attributes (same numbers as TCharAttr) and take no place in the
// text; kinds 13-15 are one character each.
enum TTagKind : uint8_t {
  tagFont = 0,
  tagSize = 1,
  tagBold = 2,
  tagItalic = 3,
  tagStrike = 4,
  tagUnderline = 5,
  tagColor = 6,
  tagHighlight = 7,
  tagScript = 8,
  tagSpacing = 9,
  tagOffset = 10,
  tagKerning = 11,
  tagLanguage = 12,
  tagSpecialChar = 13,  // value: a TSpecialChar code in its low byte
  tagPicture = 14,      // value: the object manager's id of the picture
  tagOleObject = 15,    // value: the object manager's id of the object
};

enum TSpecialChar : uint8_t {
  scParagraphEnd = 2,
  scLineBreak = 3,
  scPageBreak = 4,
  scTab = 5,
  scPicture = 6,
  scOleObject = 7,
  scNoBreakSpace = 8,
  scNoBreakHyphen = 9,
  scEmDash = 10,
  scEnDash = 11,
  scOptionalHyphen = 12,
};

// The fields of one tag, read from the encoded text (values are unaligned there).
struct TFormatTag {
  uint8_t Kind;
  uint8_t Aux;  // a tab's stop kind (low nibble) and leader (high nibble), written by layout
  int32_t Value;

  static TFormatTag Read(const uint8_t* p) {
    TFormatTag t;
    t.Kind = p[1];
    t.Aux = p[2];
    t.Value = byteorder::LoadLEInt32(p + 3);
    return t;
  }
  static void Write(uint8_t* p, uint8_t kind, int32_t value, uint8_t aux = 0) {
    p[0] = 0;
    p[1] = kind;
    p[2] = aux;
    byteorder::StoreLE32(p + 3, static_cast<uint32_t>(value));
    p[7] = 1;
  }
};

inline bool IsAttributeTagKind(uint8_t kind) { return kind <= tagLanguage; }
inline bool IsCharacterTagKind(uint8_t kind) { return kind >= tagSpecialChar && kind <= tagOleObject; }

// The plain-text code a character tag stands for; 0 for a tag that is no character.
inline uint8_t PlainCodeOfTag(uint8_t kind, int32_t value) {
  switch (kind) {
    case tagSpecialChar: return static_cast<uint8_t>(value & 0xFF);
    case tagPicture: return scPicture;
    case tagOleObject: return scOleObject;
    default: return 0;
  }
}
