// Small stateless text and number routines shared across the program: byte searches, marker
// replacement in message texts, number notations (binary .. Roman), menu-caption and shortcut
// texts, and the fill/compare helpers of the fixed-size format records.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/errors.h"

// Slot counts of the character and paragraph format records.
constexpr int CharFormatAttrCount = 13;
constexpr int ParFormatAttrCount = 15;

// The invalid-constant error of the number parsers and the hot calculator.
class EInvalidIntegerConstant : public EQuillmarError {
 public:
  EInvalidIntegerConstant();
};

// ---- Text ----

// Index of the first byte equal to B in Data[0..Len-1], -1 when none.
int IndexOfByte(const void* data, uint8_t b, int len);

// Compares a zero-terminated Text with Len bytes of Buffer as signed bytes: -1 / 1 at the first
// difference; when all Len bytes agree, 0 if Text ends there, else 1.
int ComparePCharWithBuffer(const char* text, const char* buffer, int len);

// The locale's letters and digits. Locale 1024 is the system default locale; the byte is read in
// the locale's ANSI code page.
constexpr uint32_t LOCALE_DEFAULT = 1024;
bool IsLocaleAlphaNumeric(uint32_t locale, char ch);

// S with every occurrence of Old replaced by New, in one left-to-right pass: replaced text is never
// searched again, so a New that contains Old cannot make it loop. An empty Old leaves S as it is.
std::string ReplaceAllText(std::string_view s, std::string_view oldText, std::string_view newText);

// Every "||" of a message text turned into CR LF.
std::string BarsToLineBreaks(std::string_view s);

// Every "&" doubled, for texts shown by controls that read "&" as an accelerator mark.
std::string DoubleAmpersands(std::string_view s);

// The text with "&", "<", ">" and '"' written as entities, for XML and HTML we write.
std::string MarkupEscaped(std::string_view s);

// The caption without its accelerator marks ("&&" leaves one "&"); a caption with a TAB becomes
// message 2500 "%s (%s)" of the text before and after the TAB.
std::string MenuCaptionToHint(std::string_view caption);

// Shortcut words as the program stores them: a virtual-key code in the low byte and these bits.
constexpr uint16_t scShift = 0x2000;
constexpr uint16_t scCtrl = 0x4000;
constexpr uint16_t scAlt = 0x8000;

// The key's English name (US keyboard) after "Ctrl+", "Shift+", "Alt+" for the modifiers present;
// empty for a key without a name.
std::string ShortCutToDisplayText(uint16_t shortCut);
// The name of a virtual key alone, empty when it has none.
std::string VirtualKeyName(uint8_t vk);

// The value rounded to a whole number with its thousands grouped by a blank ("1 234 567").
std::string FormatSpaceGrouped(double value);

inline int MinInteger(int a, int b) { return a < b ? a : b; }
inline int MaxInteger(int a, int b) { return a > b ? a : b; }

// Year x 365 + Month x 31 + Day: differences between two of them count days roughly.
int DateToDayNumber(int year, int month, int day);
// The same of a date-time counted in days from 30 December 1899 (the settings' date values).
int DateToDayNumber(double dateTime);

// ---- Number notations ----

// "0" for 0; otherwise "-" for a negative value and the digits of its magnitude.
std::string FormatBin(int32_t v);
std::string FormatOct(int32_t v);
std::string FormatHex(int32_t v);

// Optional sign, blanks around the digits allowed; anything else, or a magnitude past the positive
// 32-bit range, raises EInvalidIntegerConstant.
int32_t ParseBin(std::string_view s);
int32_t ParseOct(std::string_view s);
int32_t ParseHex(std::string_view s);

// Empty for N <= 0; otherwise one letter repeated: 1 A, 26 Z, 27 AA, 53 AAA.
std::string FormatLetters(int32_t n);
// Roman numeral with subtractive pairs; empty for N <= 0.
std::string FormatRoman(int32_t n);
// Sum of the letters C D I L M V X in either case and any order, a smaller letter before a larger
// one counting as their difference; the empty text gives 0; any other character, or a sum past
// the 32-bit range, raises EInvalidIntegerConstant.
int32_t ParseRoman(std::string_view s);

[[noreturn]] void RaiseInvalidIntegerConstant();

// ---- Format records ----
// A slot left open holds hexadecimal 80000000 (the document model names it ValueNotSet).

void FillDWords(void* dest, int count, uint32_t value);
void ClearCharFormatAttrs(int32_t* attrs);
void ClearParFormatAttrs(int32_t* attrs);
bool IsCharFormatAttrsEmpty(const int32_t* attrs);
bool IsParFormatAttrsEmpty(const int32_t* attrs);
bool SameParFormatAttrs(const int32_t* a, const int32_t* b);
