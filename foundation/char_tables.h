// The program-wide character tables: 256 entries each, indexed by a byte of document text
// (Windows-1252 bytes and the special-character codes below 13). They are constant data, made
// when the program is compiled, so any code may use them before start-up has run.
#pragma once
#include <array>
#include <cstdint>

// The tables live in their own namespace: the document engine has a CharToSpecialChar function.
namespace chartables {

using TCharTable = std::array<uint8_t, 256>;

// Membership tables: 1 for a member, 0 otherwise.
extern const TCharTable WordDelimiterChars;
extern const TCharTable WordDelimiterCharsNoSpace;
extern const TCharTable BreakChars;
extern const TCharTable LineBreakAfterChars;
extern const TCharTable SentenceEndChars;
extern const TCharTable BlankChars;
extern const TCharTable NoSpaceAfterChars;
extern const TCharTable NoSpaceBeforeChars;
extern const TCharTable NumberChars;
extern const TCharTable RtfEscapeChars;
extern const TCharTable FileNameForbiddenChars;

// Value tables.
extern const TCharTable LowerLetterTable;   // 'A'-'Z' and 'a'-'z' to lower case, 0 for any other code
extern const TCharTable HexDigitValues;     // 0-15 for hex digits of either case, 255 otherwise
extern const TCharTable SpecialCharGlyphs;  // glyph shown in the special-symbols view, 0 keeps the byte
extern const TCharTable CharToSpecialChar;  // special code a plain-text byte becomes, 0 keeps the byte

}  // namespace chartables
