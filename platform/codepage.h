// Conversion between the 8-bit code pages of document and resource text and UTF-8.
// Used only where 8-bit text meets the toolkit or the file system.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace codepage {

constexpr int CP_WINDOWS_1252 = 1252;
constexpr int CP_KOI8_R = 20866;
constexpr int CP_KOI8_U = 21866;

// True for the single-byte pages we convert: 1250-1258, 874, 437, 850, 866, KOI8-R and KOI8-U.
bool IsSupported(int codePage);
// True also for the other single-byte pages a file may declare (the other DOS pages, the Mac
// pages, ISO 8859): they convert like the supported ones, though no coding or charset names them.
bool CanConvert(int codePage);

// Every byte maps to one character; bytes a page leaves undefined map to U+0080..U+00FF as the
// system does, so any byte string survives a round trip. A page that cannot be converted is treated as 1252.
std::u32string ToUnicode(std::string_view bytes, int codePage);
std::string ToUtf8(std::string_view bytes, int codePage);

// Characters the page lacks become Replacement; Lossless (when given) says whether none did.
std::string FromUnicode(std::u32string_view text, int codePage, char replacement = '?', bool* lossless = nullptr);
std::string FromUtf8(std::string_view utf8, int codePage, char replacement = '?', bool* lossless = nullptr);

// The character of one byte.
char32_t ByteToUnicode(unsigned char b, int codePage);
// The byte of the page holding the character; false when the page has none.
bool CharToByte(char32_t c, int codePage, uint8_t& byte);

// Plain UTF-8 coding helpers (invalid sequences decode as U+FFFD, one byte at a time).
std::u32string DecodeUtf8(std::string_view utf8);
std::string EncodeUtf8(std::u32string_view text);

}  // namespace codepage
