/*
 * Converts 8-bit code-page text to and from Unicode and UTF-8. GetTable builds a 256-entry
 * byte-to-character table for a page the first time it is needed, by asking iconv about each byte.
 * It also builds a reverse map from character to byte, and caches both under a mutex. ToUnicode,
 * ToUtf8, FromUnicode, FromUtf8, ByteToUnicode and CharToByte only read these cached tables.
 * DecodeUtf8 and EncodeUtf8 handle the UTF-8 side on their own, without any page.
 */
#include "platform/codepage.h"

#include <array>
#include <iconv.h>
#include <map>
#include <mutex>
#include <unordered_map>

#include "platform/byte_order.h"

namespace codepage {
namespace {

// The pages IsSupported accepts, with the iconv names used to open their converters.
const char* IconvName(int cp) {
  switch (cp) {
    case 874: return "CP874";
    case 1250: return "CP1250";
    case 1251: return "CP1251";
    case 1252: return "CP1252";
    case 1253: return "CP1253";
    case 1254: return "CP1254";
    case 1255: return "CP1255";
    case 1256: return "CP1256";
    case 1257: return "CP1257";
    case 1258: return "CP1258";
    case 437: return "CP437";
    case 850: return "CP850";
    case 866: return "CP866";
    case CP_KOI8_R: return "KOI8-R";
    case CP_KOI8_U: return "KOI8-U";
    default: return nullptr;
  }
}

// Pages that files declare and iconv knows but that the program does not list: read as what they
// are, never as 1252.
const char* OtherIconvName(int cp) {
  switch (cp) {
    case 737: return "CP737";
    case 775: return "CP775";
    case 852: return "CP852";
    case 855: return "CP855";
    case 857: return "CP857";
    case 860: return "CP860";
    case 861: return "CP861";
    case 862: return "CP862";
    case 863: return "CP863";
    case 864: return "CP864";
    case 865: return "CP865";
    case 869: return "CP869";
    case 10000: return "MACINTOSH";
    case 10007: return "MAC-CYRILLIC";
    case 10017: return "MACUKRAINIAN";
    case 10029: return "MAC-CENTRALEUROPE";
    case 10079: return "MAC-IS";
    case 28591: return "ISO-8859-1";
    case 28592: return "ISO-8859-2";
    case 28594: return "ISO-8859-4";
    case 28595: return "ISO-8859-5";
    case 28597: return "ISO-8859-7";
    case 28599: return "ISO-8859-9";
    case 28605: return "ISO-8859-15";
    default: return nullptr;
  }
}

// Checks the listed pages first, then the other pages; CanConvert and GetTable both go by this
// lookup.
const char* AnyIconvName(int cp) {
  const char* name = IconvName(cp);
  return name ? name : OtherIconvName(cp);
}

// toUni gives one character for each byte value; fromUni is its inverse and may hold fewer than
// 256 entries once characters collide.
struct Table {
  std::array<char32_t, 256> toUni{};
  std::unordered_map<char32_t, unsigned char> fromUni;
};

// Built once per page through iconv, one byte at a time.
const Table& GetTable(int cp) {
  static std::mutex mu;
  static std::map<int, Table> tables;
  // A page with no iconv name is swapped for 1252 before the cache lookup, so all such pages share
  // the 1252 table.
  if (!CanConvert(cp)) cp = CP_WINDOWS_1252;
  std::lock_guard<std::mutex> lock(mu);
  auto it = tables.find(cp);
  if (it != tables.end()) return it->second;
  Table t;
  // If the converter cannot be opened, no byte is marked defined, so every byte keeps its own
  // value and the table is the identity.
  iconv_t cd = iconv_open("UTF-32LE", AnyIconvName(cp));
  std::array<bool, 256> defined{};
  for (int b = 0; b < 256; ++b) {
    char32_t u = static_cast<char32_t>(b);
    if (cd != reinterpret_cast<iconv_t>(-1)) {
      char in = static_cast<char>(b);
      unsigned char out[8] = {};
      char* ip = &in;
      size_t il = 1;
      char* op = reinterpret_cast<char*>(out);
      size_t ol = sizeof out;
      // Resets the converter's state before each byte, so nothing left over from the previous byte
      // leaks into this one.
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      // The Hebrew and Vietnamese converters hold back a letter that a following mark could
      // combine with; the flush call hands it out.
      if (iconv(cd, &ip, &il, &op, &ol) != static_cast<size_t>(-1) &&
          iconv(cd, nullptr, nullptr, &op, &ol) != static_cast<size_t>(-1) && ol == 4) {
        // Reached only when exactly one 4-byte character came out; a byte that yields nothing, or
        // two characters, stays undefined.
        u = byteorder::LoadLE32(out);
        defined[b] = true;
      }
    }
    t.toUni[b] = u;
  }
  if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  // An undefined byte keeps the character of its own value unless a defined byte already has it;
  // then it goes to the private use area, so distinct bytes always stay distinct.
  for (int b = 0; b < 256; ++b) {
    if (defined[b]) continue;
    // Worked case: if byte 0x80 is undefined and a defined byte already maps to U+0080, byte 0x80
    // becomes U+F080.
    for (int o = 0; o < 256; ++o) {
      if (defined[o] && t.toUni[o] == t.toUni[b]) {
        t.toUni[b] = 0xF000 + b;
        break;
      }
    }
  }
  // Reverse map; where two bytes give one character the lower byte wins.
  for (int b = 255; b >= 0; --b) t.fromUni[t.toUni[b]] = static_cast<unsigned char>(b);
  // The returned reference stays valid after the lock is released, because std::map never moves
  // its elements and entries are never erased.
  return tables.emplace(cp, std::move(t)).first->second;
}

}  // namespace

bool IsSupported(int cp) { return IconvName(cp) != nullptr; }

bool CanConvert(int cp) { return AnyIconvName(cp) != nullptr; }

// Leaves byte untouched when the page has no byte for c.
bool CharToByte(char32_t c, int codePage, uint8_t& byte) {
  const Table& t = GetTable(codePage);
  auto it = t.fromUni.find(c);
  if (it == t.fromUni.end()) return false;
  byte = it->second;
  return true;
}

// Any unsigned char indexes the 256-entry table, so there is no range check.
char32_t ByteToUnicode(unsigned char b, int codePage) { return GetTable(codePage).toUni[b]; }

std::u32string ToUnicode(std::string_view bytes, int codePage) {
  const Table& t = GetTable(codePage);
  std::u32string out;
  out.reserve(bytes.size());
  // Each byte yields exactly one character, so the output is as long as the input.
  for (unsigned char c : bytes) out.push_back(t.toUni[c]);
  return out;
}

std::string ToUtf8(std::string_view bytes, int codePage) { return EncodeUtf8(ToUnicode(bytes, codePage)); }

std::string FromUnicode(std::u32string_view text, int codePage, char replacement, bool* lossless) {
  const Table& t = GetTable(codePage);
  std::string out;
  out.reserve(text.size());
  bool ok = true;
  for (char32_t c : text) {
    auto it = t.fromUni.find(c);
    if (it != t.fromUni.end()) {
      out.push_back(static_cast<char>(it->second));
    } else {
      // The replacement byte is written as given, not looked up in the page.
      out.push_back(replacement);
      ok = false;
    }
  }
  // With a null pointer the caller learns nothing about losses.
  if (lossless) *lossless = ok;
  return out;
}

std::string FromUtf8(std::string_view utf8, int codePage, char replacement, bool* lossless) {
  return FromUnicode(DecodeUtf8(utf8), codePage, replacement, lossless);
}

std::u32string DecodeUtf8(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = s[i];
    int len = 0;
    char32_t cp = 0;
    // The lead byte sets the sequence length and its payload bits; each continuation byte then
    // shifts in six more bits. For example, C3 A9 gives 0x03, then (0x03 << 6) | 0x29 = 0xE9.
    if (c < 0x80) {
      len = 1;
      cp = c;
    } else if ((c & 0xE0) == 0xC0) {
      len = 2;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4;
      cp = c & 0x07;
    }
    // A sequence cut off by the end of the input is invalid.
    bool valid = len > 0 && i + len <= s.size();
    for (int k = 1; valid && k < len; ++k) {
      const unsigned char cc = s[i + k];
      if ((cc & 0xC0) != 0x80) valid = false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not characters.
    if (valid && ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
                  cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)))
      valid = false;
    // Skips only the lead byte, so the next byte is retried as a new lead; for example, C3 41
    // decodes as U+FFFD, 'A'.
    if (!valid) {
      out.push_back(0xFFFD);
      ++i;
    } else {
      out.push_back(cp);
      i += len;
    }
  }
  return out;
}

std::string EncodeUtf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) {
    // Surrogates and values past U+10FFFF are written as U+FFFD's three bytes.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      // For example, U+00E9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      // The four-byte form covers U+10000 through U+10FFFF.
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

}  // namespace codepage
