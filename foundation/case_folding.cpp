#include "foundation/case_folding.h"

#include <map>
#include <mutex>

#include "platform/codepage.h"

namespace casefolding {

namespace {

bool In(char32_t c, char32_t low, char32_t high) { return c >= low && c <= high; }

// Blocks where capital and small letter alternate: the capital on the even code (or the odd one
// with OddCapitals), the small letter right after it.
char32_t PairFold(char32_t c, bool oddCapitals) {
  const bool capital = (c % 2 == 1) == oddCapitals;
  return capital ? c + 1 : c;
}

struct TLetterRange {
  char32_t Low, High;
};

// The letters (Unicode categories L*) of the blocks our code pages draw on. Combining marks, such
// as Hebrew points, Arabic vowel signs and Thai vowel marks above and below, are no letters.
constexpr TLetterRange LetterRanges[] = {
    {0x0041, 0x005A}, {0x0061, 0x007A}, {0x00AA, 0x00AA}, {0x00B5, 0x00B5}, {0x00BA, 0x00BA},
    {0x00C0, 0x00D6}, {0x00D8, 0x00F6}, {0x00F8, 0x02C1}, {0x02C6, 0x02D1}, {0x02E0, 0x02E4},
    {0x02EC, 0x02EC}, {0x02EE, 0x02EE}, {0x0370, 0x0374}, {0x0376, 0x0377}, {0x037A, 0x037D},
    {0x037F, 0x037F}, {0x0386, 0x0386}, {0x0388, 0x038A}, {0x038C, 0x038C}, {0x038E, 0x03A1},
    {0x03A3, 0x03F5}, {0x03F7, 0x0481}, {0x048A, 0x052F}, {0x05D0, 0x05EA}, {0x05EF, 0x05F2},
    {0x0620, 0x064A}, {0x066E, 0x066F}, {0x0671, 0x06D3}, {0x06D5, 0x06D5}, {0x06E5, 0x06E6},
    {0x06EE, 0x06EF}, {0x06FA, 0x06FC}, {0x06FF, 0x06FF}, {0x0E01, 0x0E30}, {0x0E32, 0x0E33},
    {0x0E40, 0x0E46}, {0x1E00, 0x1EFF},
};

TCodePageCase MakeCodePageCase(int codePage) {
  TCodePageCase table;
  std::array<char32_t, 256> folded{};
  for (int b = 0; b < 256; ++b) {
    table.Fold[size_t(b)] = uint8_t(b);
    if (b < 32) continue;
    const char32_t u = codepage::ByteToUnicode(uint8_t(b), codePage);
    folded[size_t(b)] = FoldCase(u);
    table.Letter[size_t(b)] = IsLetter(u) ? 1 : 0;
  }
  // Each byte takes the first byte of its class: the classes stay whole even where the page holds
  // a small letter but not the character both cases fold to (a final sigma without its sigma).
  std::map<char32_t, uint8_t> first;
  for (int b = 32; b < 256; ++b) table.Fold[size_t(b)] = first.emplace(folded[size_t(b)], uint8_t(b)).first->second;
  return table;
}

}  // namespace

char32_t FoldCase(char32_t c) {
  if (c < 0x80) return In(c, 'A', 'Z') ? c + 32 : c;
  if (c < 0x100) {
    if (c == 0xB5) return 0x3BC;  // the micro sign is a Greek mu
    if (In(c, 0xC0, 0xDE) && c != 0xD7) return c + 32;
    return c;
  }
  // Latin Extended-A.
  if (c <= 0x17F) {
    if (c == 0x130 || c == 0x131) return 'i';
    if (c == 0x178) return 0xFF;
    if (c == 0x17F) return 's';
    if (c == 0x138 || c == 0x149) return c;  // kra and n preceded by apostrophe: no capital
    if (In(c, 0x139, 0x148) || In(c, 0x179, 0x17E)) return PairFold(c, true);
    return PairFold(c, false);
  }
  // The Latin Extended-B letters of the code pages (f with hook, o and u with horn) and their
  // neighbours in pairs.
  if (c <= 0x24F) {
    if (c == 0x191) return 0x192;
    if (c == 0x1AF) return 0x1B0;
    if (In(c, 0x1A0, 0x1A5) || In(c, 0x218, 0x233) || In(c, 0x246, 0x24F)) return PairFold(c, false);
    return c;
  }
  // Greek.
  if (In(c, 0x370, 0x3FF)) {
    if (c == 0x386) return 0x3AC;
    if (In(c, 0x388, 0x38A)) return c + 37;
    if (c == 0x38C) return 0x3CC;
    if (In(c, 0x38E, 0x38F)) return c + 63;
    if (In(c, 0x391, 0x3A1) || In(c, 0x3A3, 0x3AB)) return c + 32;
    if (c == 0x3C2) return 0x3C3;  // final sigma
    return c;
  }
  // Cyrillic.
  if (In(c, 0x400, 0x52F)) {
    if (In(c, 0x400, 0x40F)) return c + 80;
    if (In(c, 0x410, 0x42F)) return c + 32;
    if (In(c, 0x460, 0x481) || In(c, 0x48A, 0x4BF) || In(c, 0x4D0, 0x52F)) return PairFold(c, false);
    if (c == 0x4C0) return 0x4CF;
    if (In(c, 0x4C1, 0x4CE)) return PairFold(c, true);
    return c;
  }
  // Latin Extended Additional (Vietnamese and others), in pairs up to the capital sharp s.
  if (In(c, 0x1E00, 0x1E95) || In(c, 0x1EA0, 0x1EFF)) return PairFold(c, false);
  if (c == 0x1E9E) return 0xDF;
  return c;
}

bool IsLetter(char32_t c) {
  for (const TLetterRange& r : LetterRanges)
    if (c < r.Low) return false;
    else if (c <= r.High) return true;
  return false;
}

const TCodePageCase& CodePageCase(int codePage) {
  static std::mutex lock;
  static std::map<int, TCodePageCase> tables;  // map nodes stay put: the references stay valid
  std::lock_guard<std::mutex> guard(lock);
  auto it = tables.find(codePage);
  if (it == tables.end()) it = tables.emplace(codePage, MakeCodePageCase(codePage)).first;
  return it->second;
}

}  // namespace casefolding
