// Letters that the page of their font lacks, placed under a charset that holds them.
#pragma once
#include <cstdint>
#include <unordered_map>

// Keeps letters that the page of their font lacks: such a character goes into the same family
// under the charset of a page that holds it (the font manager keeps one family under several
// charsets), and only a character no page holds is lost. Tracks the font the text is in (Base)
// and the font the last character went into (Shown); whoever appends the bytes writes a font tag
// whenever Shown changes.
class TLetterPlacer {
 public:
  // AnsiCodePage: the page of every font while no font manager runs.
  explicit TLetterPlacer(int32_t ansiCodePage = 1252) : Ansi_(ansiCodePage) {}

  void SetBase(int32_t font) { Base_ = Shown_ = font; }
  int32_t Base() const { return Base_; }
  int32_t Shown() const { return Shown_; }
  bool Switched() const { return Shown_ != Base_; }
  // Back to the base font for a byte of its own; true when that takes a font tag.
  bool Restore() {
    if (Shown_ == Base_) return false;
    Shown_ = Base_;
    return true;
  }
  // The byte for Code: in the shown font's page, else the base font's, else another page's under
  // a variant of the base font; Fallback in the base font when no page holds it. True when Shown
  // changed.
  bool Place(char32_t code, uint8_t fallback, uint8_t& byte);
  // How many characters took the fallback so far.
  int64_t Unplaced() const { return Unplaced_; }

  // The page a font's bytes are in (the system's ANSI page for the default charset).
  int32_t CodePageOfFont(int32_t font) const;
  // The base family under another charset; -1 when there is none to be had.
  int32_t VariantOf(int32_t font, int32_t charset);

 private:
  int32_t Ansi_;
  int32_t Base_ = 0;
  int32_t Shown_ = 0;
  int64_t Unplaced_ = 0;
  std::unordered_map<int64_t, int32_t> Variants_;
};
