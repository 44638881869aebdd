#include "platform/collation.h"

#include <clocale>
#include <cwchar>
#include <locale.h>
#include <string>

#include "platform/codepage.h"

namespace {

// The user's collation, made once; the code point order where the environment names none.
locale_t CollationLocale() {
  static const locale_t loc = [] {
    locale_t l = newlocale(LC_COLLATE_MASK, "", static_cast<locale_t>(0));
    if (!l) l = newlocale(LC_COLLATE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    return l;
  }();
  return loc;
}

std::wstring Wide(std::string_view text, int codePage) {
  const std::u32string u = codepage::ToUnicode(text, codePage);
  std::wstring w;
  w.reserve(u.size());
  // Below 32 stand the special characters of document text (tab, paragraph mark ...): they sort
  // as the blank they show as, so that a paragraph mark does not outweigh the text before it.
  for (char32_t c : u) w.push_back(c < 32 ? L' ' : static_cast<wchar_t>(c));
  return w;
}

}  // namespace

int CompareTextsForSort(std::string_view a, std::string_view b, int codePage) {
  const std::wstring wa = Wide(a, codePage), wb = Wide(b, codePage);
  int r;
  if (const locale_t loc = CollationLocale())
    r = wcscoll_l(wa.c_str(), wb.c_str(), loc);
  else
    r = wa.compare(wb);
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}
