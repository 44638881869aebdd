/*
 * Turns a character into a byte for the font it is shown in, and moves to the base family under
 * another charset when neither the shown nor the base font's page holds it. CodePageOfFont gives
 * each font's page, VariantOf finds and caches the family under a charset, and Place tries the
 * shown page, the base page, then each letter page in turn. Shown_ and Unplaced_ carry over from
 * one Place call to the next.
 */
#include "foundation/letter_placer.h"

#include "platform/charsets.h"
#include "platform/codepage.h"
#include "foundation/font_manager.h"

int32_t TLetterPlacer::CodePageOfFont(int32_t font) const {
  // With no manager, or an index out of range, the system ANSI page stands in.
  if (!FontManager || font < 0 || font >= FontManager->GetFontCount()) return Ansi_;
  const int32_t charset = FontManager->GetFont(font).Charset;
  return charset == charsets::DEFAULT_CHARSET ? Ansi_ : charsets::CodePageOfCharset(charset);
}

int32_t TLetterPlacer::VariantOf(int32_t font, int32_t charset) {
  if (!FontManager || font < 0 || font >= FontManager->GetFontCount()) return -1;
  // The font index sits above the low 16 bits of the charset: font 3 with charset 204 gives 3 <<
  // 16 | 204 = 196812. A result of -1 is cached as well, so a failed lookup is not asked again.
  const int64_t key = static_cast<int64_t>(font) << 16 | (charset & 0xFFFF);
  auto it = Variants_.find(key);
  if (it != Variants_.end()) return it->second;
  int32_t v = FontManager->GetFontWithCharset(FontManager->GetFont(font).FontNumber, charset);
  // A symbol family has no variants: the manager answers with its symbol entry.
  if (v >= 0 && FontManager->GetFont(v).Charset != charset) v = -1;
  Variants_.emplace(key, v);
  return v;
}

bool TLetterPlacer::Place(char32_t code, uint8_t fallback, uint8_t& byte) {
  const int32_t shownPage = CodePageOfFont(Shown_);
  if (shownPage != charsets::CP_SYMBOL && codepage::CharToByte(code, shownPage, byte)) return false;
  const int32_t basePage = Shown_ == Base_ ? shownPage : CodePageOfFont(Base_);
  if (basePage != charsets::CP_SYMBOL) {
    // The base page holds it, so a switched font goes back to the base; Restore then reports the
    // needed tag.
    if (Shown_ != Base_ && codepage::CharToByte(code, basePage, byte)) return Restore();
    for (int32_t page : charsets::LetterPages) {
      if (page == basePage || page == shownPage || !codepage::CharToByte(code, page, byte)) continue;
      const int32_t v = VariantOf(Base_, charsets::CharsetOfCodePage(page));
      // The first other page that holds the character decides; without a variant for it, no later
      // page is tried and the fallback is used.
      if (v < 0) break;
      const bool changed = v != Shown_;
      Shown_ = v;
      return changed;
    }
  }
  byte = fallback;
  ++Unplaced_;
  return Restore();
}
