// Breaking paragraphs into lines with the cached width tables of the font manager.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "document/formats.h"
#include "document/par_line.h"

class TDocument;
class TParagraph;
class TTabTable;
struct TSharedFont;
struct TSharedKerningPairs;

// Breaks a paragraph into lines: the document's text width less the right indent, its effective
// tab stops, DefaultCharFormat at the start. A paragraph without text gets no lines.
void BreakParagraphIntoLines(TParagraph& paragraph);

// A change of a laid-out paragraph's text while its lines still describe the text before it:
// bytes [Start, End) of the old text were replaced, and what followed them now stands ByteDelta
// bytes and CharDelta characters further on.
struct TTextChange {
  int32_t Start = 0, End = 0;
  int32_t ByteDelta = 0, CharDelta = 0;
};

// What a partial re-break did: lines [First, NewEnd) are new, the lines after them are the old
// ones moved by the change, and Replaced holds the old lines the new ones stand for (still
// placed where they were, for the caller to compare and re-seat).
struct TRebreakResult {
  TRebreakResult() = default;
  TRebreakResult(const TRebreakResult&) = delete;
  TRebreakResult& operator=(const TRebreakResult&) = delete;
  // The replaced lines are kept, off their pages, in the document's pool for the next re-break.
  ~TRebreakResult();
  int32_t First = 0, NewEnd = 0;
  std::vector<std::unique_ptr<TParLine>> Replaced;
  TLinePool* Pool = nullptr;
};

// Breaks the paragraph again from line From (or the line before the one the change starts in,
// when that is earlier) and stops where a new line starts at an old line's moved start in the
// old line's format: from there on every line would break as before. False, with nothing
// changed, when the old lines cannot be reused (the text width changed).
bool RebreakParagraphFrom(TParagraph& paragraph, int32_t from, const TTextChange& change, TRebreakResult& result);

// The size of a picture or object tag's object: twips and scale percents, as the document
// environment's LayoutObjectSize gives it.
struct TLayoutObjectSize {
  int32_t Width = 0, Height = 0, ScaleX = 100, ScaleY = 100;
};

// Characters after which a line may break.
bool IsLineBreakAfterChar(uint8_t plainCode);

// The layout of one paragraph: its current format (caSize in eighths of a half-point), the font
// and kerning pairs selected for it and its effective tab stops. Each breaker owns its context, so
// documents can be laid out in turn without disturbing each other; a breaker lives for one
// paragraph's layout (the fonts it holds stay valid while no other layout makes new ones).
class TLineBreaker {
 public:
  TLineBreaker(TParagraph& paragraph, const TCharFormatAttrs& startFormat);
  TLineBreaker(const TLineBreaker&) = delete;
  TLineBreaker& operator=(const TLineBreaker&) = delete;

  // Fills the line from the cursor and advances the cursor past the bytes the line took.
  void BreakLine(TParLine& line, TLineCursor& cursor);
  // The format in effect where the next line starts.
  const TCharFormatAttrs& GetFormat() const { return Format_; }

 private:
  struct TSavedState {
    TCharFormatAttrs Format;
    int32_t Ascent, Descent, TextAscent;
    int16_t ScriptAbove, ScriptBelow;
  };
  // What a tab with a centre, right or decimal stop leaves to do once the text after it is known.
  struct TPendingTab {
    bool Active = false;
    int32_t Kind = 0, Index = 0, X0 = 0, Distance = 0;
  };
  enum class TTabEnd : uint8_t { LineGoesOn, AtMark };

  void SelectLayoutFont();
  void SelectIfDirty() {
    if (FontDirty_) SelectLayoutFont();
  }
  void StartLine(TParLine& line, TLineCursor& cursor);
  int32_t EndX() const { return DecodeCharX(Line_->CharX[size_t(Line_->CharCount)]); }
  uint8_t PlainAt(int32_t k) const;
  void Advance(int32_t n);
  void SaveState();
  void RestoreState();
  void ApplyOptionalHyphenRule();
  // Checked before every character, so the test is inline and the rule itself is not.
  void ApplyBulletRule() {
    if (!BulletDone_ && Line_->CharCount == 0 && Line_->PlainOffset == 0) ApplyBulletRuleAtStart();
  }
  void ApplyBulletRuleAtStart();
  void FinishTab(TTabEnd end);
  int32_t DecimalTabAmount() const;
  // Returns false when the line ends before this character.
  [[gnu::always_inline]] inline bool AddChar(uint8_t c, int32_t width, int32_t chAscent, int32_t chTextAscent, int32_t chDescent, int32_t kern,
               int32_t bytes);
  // The plain characters from the cursor on that fit without kerning, taken as AddChar takes
  // them one at a time. False when the first one does not fit: AddChar decides what happens.
  bool TakeFittingChars(const uint8_t* p);
  void WrapBack();
  void TakeAttributeTag(uint8_t kind, int32_t value);
  void TakeMark(uint8_t s);
  // Each returns false when the character did not fit and the line is complete.
  bool TakeTab();
  bool TakeSpecialChar(uint8_t s);
  bool TakeObject(int32_t objectId);

  // The paragraph's context.
  TDocument& Doc_;
  TParagraph& Par_;
  TCharFormatAttrs Format_;
  bool FontDirty_ = true;
  const TSharedFont* Font_ = nullptr;
  int32_t Spacing_ = 0;
  const TSharedKerningPairs* Pairs_ = nullptr;
  const TTabTable* Stops_ = nullptr;

  // The line being broken.
  TParLine* Line_ = nullptr;
  TLineCursor* Cursor_ = nullptr;
  uint8_t* Bytes_ = nullptr;  // the cursor's text when the line started
  int32_t Remaining_ = 0;
  int32_t LineWidth_ = 0;
  const uint8_t* Plain_ = nullptr;
  int32_t PlainLength_ = 0;
  int32_t I_ = 0;  // bytes taken
  int32_t BreakAt_ = -1, BreakTextLength_ = 0;
  int Overflow_ = 0;
  bool Forced_ = false;
  bool Saved_ = false;
  bool BulletDone_ = false;
  TSavedState State_{};
  TPendingTab Tab_;
};
