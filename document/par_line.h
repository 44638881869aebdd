// One laid-out line of a paragraph: which part of the paragraph's text it holds, its metrics and
// the x position of every character boundary. Line breaking (line_breaking.cpp) fills it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "document/line_pool.h"

class ICanvas;
class TLineBreaker;
class TParagraph;
class TPage;

// A line's boundary positions: the few of a short line (an empty paragraph's has two) live in
// place, a longer line's in a heap block. Only the part of the vector's interface lines use.
class TBoundaryArray {
 public:
  TBoundaryArray() : Heap_(nullptr) {}
  ~TBoundaryArray() {
    if (Capacity_ > InlineCount) std::free(Heap_);
  }
  TBoundaryArray(TBoundaryArray&& other) noexcept;
  TBoundaryArray& operator=(TBoundaryArray&& other) noexcept;
  TBoundaryArray(const TBoundaryArray&) = delete;
  TBoundaryArray& operator=(const TBoundaryArray&) = delete;

  bool empty() const { return Size_ == 0; }
  size_t size() const { return Size_; }
  size_t capacity() const { return Capacity_; }
  uint32_t* data() { return Capacity_ > InlineCount ? Heap_ : Inline_; }
  const uint32_t* data() const { return Capacity_ > InlineCount ? Heap_ : Inline_; }
  uint32_t& operator[](size_t i) { return data()[i]; }
  uint32_t operator[](size_t i) const { return data()[i]; }
  uint32_t* begin() { return data(); }
  uint32_t* end() { return data() + Size_; }
  const uint32_t* begin() const { return data(); }
  const uint32_t* end() const { return data() + Size_; }
  friend bool operator==(const TBoundaryArray& a, const TBoundaryArray& b) {
    return a.Size_ == b.Size_ && (a.Size_ == 0 || std::memcmp(a.data(), b.data(), a.Size_ * sizeof(uint32_t)) == 0);
  }

  void push_back(uint32_t v) {
    if (Size_ == Capacity_) Grow(size_t(Capacity_) * 2);
    data()[Size_++] = v;
  }
  void reserve(size_t n) {
    if (n > Capacity_) Grow(n);
  }
  // Appends [first, last) at the end.
  void append(const uint32_t* first, const uint32_t* last);
  // New entries are 0.
  void resize(size_t n);
  void clear() { Size_ = 0; }
  template <typename It>
  void assign(It first, It last) {
    const auto n = static_cast<size_t>(last - first);
    Size_ = 0;
    reserve(n);
    uint32_t* d = data();
    for (size_t i = 0; i < n; ++i) d[i] = first[i];
    Size_ = static_cast<uint32_t>(n);
  }

 private:
  static constexpr uint32_t InlineCount = 4;
  void Grow(size_t capacity);

  union {
    uint32_t* Heap_;
    uint32_t Inline_[InlineCount];
  };
  uint32_t Size_ = 0;
  uint32_t Capacity_ = InlineCount;
};

// The part of a paragraph's encoded text still to be broken into lines.
struct TLineCursor {
  uint8_t* Text = nullptr;
  int32_t Remaining = 0;
};

class TParLine {
 public:
  explicit TParLine(TParagraph* paragraph) : Paragraph(paragraph) {}
  // Clears the line's entry in the page it is placed on. Not virtual: a laid-out file holds one
  // line object per line, and a table pointer would add 8 bytes to each.
  ~TParLine();
  TParLine(const TParLine&) = delete;
  TParLine& operator=(const TParLine&) = delete;

  // Lines live in their document's pool (line_pool.h); one made with a plain new is on the heap.
  static void* operator new(size_t size) { return TLinePool::AllocateOnHeap(size); }
  static void* operator new(size_t size, TLinePool& pool) { return pool.Allocate(size); }
  static void operator delete(void* p) { TLinePool::Free(p); }
  static void operator delete(void* p, TLinePool&) { TLinePool::Free(p); }

  TBoundaryArray CharX;  // boundary positions 0..CharCount, eighths; bit 31 the italic flag
  int32_t TextAscent = 0;
  TParagraph* Paragraph;
  int32_t StartFormatOffset = -1;  // group in the paragraph's line-start buffer, -1 none
  int32_t Ascent = 0;
  int32_t Descent = 0;
  int32_t TextOffset = 0;  // bytes into the paragraph's encoded text
  int32_t TextLength = 0;
  int32_t Height = 0;
  int32_t Top = 0;
  int32_t PlainOffset = 0;  // index of the first character
  int32_t CharCount = 0;
  int16_t ScriptAbove = 0, ScriptBelow = 0;
  TPage* Page = nullptr;  // nil while not placed

  // Takes the line off the page it is placed on (its entry there is cleared).
  void Unplace();

  // Layout in the breaker's context (its format, font and stops), as BreakIntoLines and
  // RebreakInPlace set it up.
  void BreakLine(TLineBreaker& breaker, TLineCursor& cursor);
  void FinishLayout();
  void Align();
  // The typing fast path: breaks the line's own bytes again; false (and the line as it was) when
  // they no longer make exactly this line at its height. ChangedPos is the paragraph's plain
  // position of the typed or deleted character.
  bool RebreakInPlace(int32_t changedPos);

  // Paints the line whose page's left edge is at X and whose top is at Y on DC (painting.cpp).
  void Paint(ICanvas& dc, int32_t x, int32_t y) const;

  // Boundaries: pixels, raw eighths, and the italic flag.
  int32_t GetCharX(int32_t i) const;
  int32_t GetRawCharX(int32_t i) const;
  void SetRawCharX(int32_t i, int32_t x);
  void ShiftCharX(int32_t i, int32_t delta);
  bool GetCharFlag(int32_t i) const { return (CharX[i] & 0x80000000u) != 0; }
  void SetCharFlag(int32_t i, bool flag);
  void AppendCharX(int32_t x, bool flag);

  int32_t GetIndex() const;
  int32_t GetIndexOnPage() const;
  int32_t GetIndent() const;  // eighths
  int32_t GetSpaceBefore() const;
  int32_t GetFullHeight() const;
  int32_t GetPaintHeight() const;
  bool EndsWithPageBreak() const;
  bool EndsWithBreak() const;
  bool IsPageBreakOnly() const;
  bool IsLastLine() const;
  // The boundary nearest to X (layout pixels).
  int32_t CharAtX(int32_t x) const;
  // Characters between two x limits of a rectangular block (zoomed view pixels).
  void GetBlockCharRange(int32_t blockLeft, int32_t blockRight, int32_t& first, int32_t& last) const;
};

// Encoding of one boundary: bit 31 flag, bits 0-30 the position with negatives as bit 30 plus
// their magnitude.
inline uint32_t EncodeCharX(int32_t x, bool flag) {
  uint32_t v = x >= 0 ? uint32_t(x) & 0x3FFFFFFFu : (0x40000000u | (uint32_t(-int64_t(x)) & 0x3FFFFFFFu));
  return flag ? v | 0x80000000u : v;
}
inline int32_t DecodeCharX(uint32_t v) {
  const int32_t m = int32_t(v & 0x3FFFFFFFu);
  return (v & 0x40000000u) ? -m : m;
}

inline void TParLine::AppendCharX(int32_t x, bool flag) { CharX.push_back(EncodeCharX(x, flag)); }

// Device advances from boundaries without accumulating rounding: Factor is the zoom percent (800
// makes one pixel of one eighth at 100 %) or a printer ratio. The sum never differs from the exact
// total by a pixel or more.
void ScaleCharAdvances(const uint32_t* charX, int32_t* advances, int32_t count, int32_t factor);
