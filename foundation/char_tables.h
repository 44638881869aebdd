// The program-wide character tables: 256 entries each, indexed by a byte of document text
// (Windows-1252 bytes and the special-character codes below 13).
#pragma once
#include <cstdint>

using TCharTable = uint8_t[256];

// Membership tables: 1 for a member, 0 otherwise.
extern TCharTable WordDelimiterChars;
extern TCharTable WordDelimiterCharsNoSpace;
extern TCharTable BreakChars;
extern TCharTable LineBreakAfterChars;
extern TCharTable SentenceEndChars;
extern TCharTable BlankChars;
extern TCharTable NoSpaceAfterChars;
extern TCharTable NoSpaceBeforeChars;
extern TCharTable NumberChars;
extern TCharTable RtfEscapeChars;
extern TCharTable FileNameForbiddenChars;

// Value tables.
extern TCharTable LowerLetterTable;   // 'A'-'Z' and 'a'-'z' to lower case, 0 for any other code
extern TCharTable HexDigitValues;     // 0-15 for hex digits of either case, 255 otherwise
extern TCharTable SpecialCharGlyphs;  // glyph shown in the special-symbols view, 0 keeps the byte
extern TCharTable CharToSpecialChar;  // special code a plain-text byte becomes, 0 keeps the byte

// Fills every table above; the start-up calls it once before any document code runs.
void InitCharTables();
