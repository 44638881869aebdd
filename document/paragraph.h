// A paragraph: its encoded text of characters and format tags, the derived plain text (one byte per
// character), its paragraph format (shared with the paragraphs of the same format), its laid-out
// lines and the line-start format buffer.
#pragma once
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <new>
#include <string_view>

#include "foundation/flexible_string.h"
#include "document/formats.h"
#include "document/par_line.h"
#include "document/shared_par_format.h"
#include "document/tags.h"

class TDocument;

// The laid-out lines of a paragraph: most paragraphs hold one line, which takes no block of its
// own. Only the part of the vector's interface that layout uses.
class TParLines {
 public:
  using TItem = std::unique_ptr<TParLine>;
  constexpr TParLines() : One_() {}
  ~TParLines();
  TParLines(const TParLines&) = delete;
  TParLines& operator=(const TParLines&) = delete;

  bool empty() const { return Count_ == 0; }
  size_t size() const { return Count_; }
  size_t capacity() const { return Capacity_; }
  TItem* data() { return Capacity_ > 1 ? Many_ : &One_; }
  const TItem* data() const { return Capacity_ > 1 ? Many_ : &One_; }
  TItem& operator[](size_t i) { return data()[i]; }
  const TItem& operator[](size_t i) const { return data()[i]; }
  TItem& back() { return data()[Count_ - 1]; }
  const TItem& back() const { return data()[Count_ - 1]; }
  TItem* begin() { return data(); }
  TItem* end() { return data() + Count_; }
  const TItem* begin() const { return data(); }
  const TItem* end() const { return data() + Count_; }
  std::reverse_iterator<TItem*> rbegin() { return std::reverse_iterator<TItem*>(end()); }
  std::reverse_iterator<TItem*> rend() { return std::reverse_iterator<TItem*>(begin()); }

  void push_back(TItem&& item);
  void reserve(size_t n);
  // Keeps the first N lines.
  void truncate(size_t n);
  // Drops the lines and keeps the storage.
  void clear() { truncate(0); }

 private:
  // The one line in place, or the block of Capacity_ lines.
  union {
    TItem One_;
    TItem* Many_;
  };
  uint32_t Count_ = 0;
  uint32_t Capacity_ = 1;
};

// The line-start format buffer: one group of a few bytes for most lines, and most paragraphs are
// one line, so up to 16 bytes live in place. Only the part of the vector's interface it needs.
class TLineStartBuffer {
 public:
  constexpr TLineStartBuffer() = default;
  ~TLineStartBuffer() { release(); }
  TLineStartBuffer(TLineStartBuffer&& other) noexcept;
  TLineStartBuffer& operator=(TLineStartBuffer&& other) noexcept;

  bool empty() const { return Size_ == 0; }
  size_t size() const { return Size_; }
  // 0 until something is stored.
  size_t capacity() const { return Capacity_; }
  uint8_t* data() { return Capacity_ > InlineBytes ? Heap_ : Inline_; }
  const uint8_t* data() const { return Capacity_ > InlineBytes ? Heap_ : Inline_; }
  // Appends [first, last) at the end (the only place the buffer grows).
  void append(const uint8_t* first, const uint8_t* last);
  // Drops the bytes and the storage.
  void release();

 private:
  static constexpr uint32_t InlineBytes = 16;
  union {
    uint8_t Inline_[InlineBytes] = {};
    uint8_t* Heap_;
  };
  uint32_t Size_ = 0;
  uint32_t Capacity_ = 0;  // InlineBytes in place, more for a heap block
};

// What layout made of a paragraph, kept apart from it: most paragraphs of a long document are
// never laid out, and those that are pay for this then.
struct TParLayout {
  TParLines Lines;
  TLineStartBuffer LineStartFormats;
  int32_t LineWidth = 0;  // eighths of a layout pixel
};

// What TParagraph::Reformat leaves: no lines (DropLines, for a later layout to make), or the
// paragraph broken into lines again (LayOut).
enum class TReformatMode : uint8_t { DropLines, LayOut };

class TParagraph {
 public:
  explicit TParagraph(TDocument* document) : Document(document) {}
  ~TParagraph();
  TParagraph(const TParagraph&) = delete;
  TParagraph& operator=(const TParagraph&) = delete;

  // A paragraph in its document's paragraph pool (on the heap without a document); delete gives
  // its storage back to wherever it came from, as for one made with new.
  static TParagraph* Create(TDocument* document);
  static void operator delete(TParagraph* p, std::destroying_delete_t);

  // Ordered by alignment so that the object has no holes: a long text file makes one paragraph
  // of every line, and each byte here is a megabyte there.
  TDocument* Document;  // not owned
  TFlexibleString Text;       // encoded text
  TFlexibleString PlainText;  // derived from Text
  int32_t Index = 0;
  TSharedParFormat Format;

  bool IsTagsNormalized() const { return (LayoutAndFlags_ & TagsNormalizedBit) != 0; }
  void SetTagsNormalized(bool value) { SetFlag(TagsNormalizedBit, value); }
  bool IsLaidOut() const { return (LayoutAndFlags_ & LaidOutBit) != 0; }
  void SetLaidOut(bool value) { SetFlag(LaidOutBit, value); }

  // The laid-out state: the lines (valid only while laid out), the line-start buffer and the
  // width the lines were broken for; empty, and 0, before the first layout.
  const TParLines& Lines() const {
    const TParLayout* layout = GetLayout();
    return layout ? layout->Lines : NoLayout_.Lines;
  }
  const TLineStartBuffer& LineStartFormats() const {
    const TParLayout* layout = GetLayout();
    return layout ? layout->LineStartFormats : NoLayout_.LineStartFormats;
  }
  int32_t LineWidth() const {
    const TParLayout* layout = GetLayout();
    return layout ? layout->LineWidth : 0;
  }
  const TParLayout* GetLayout() const { return LayoutOf(LayoutAndFlags_); }
  // The same for changing it, made on first use.
  TParLayout& Layout();

  // Drops the lines and the line-start buffer; with LayOut, normalises and breaks into lines again.
  void Reformat(TReformatMode mode);
  void BreakIntoLines();

  int32_t GetLineCount() const { return static_cast<int32_t>(Lines().size()); }
  TParLine* GetLine(int32_t i) const { return Lines()[size_t(i)].get(); }
  // The line holding CharIndex; at a wrap point the upper line unless LineHint or Flags bit 0 says
  // otherwise. -1 when there are no lines.
  int32_t FindLine(int32_t charIndex, int32_t lineHint, uint32_t flags) const;
  bool HasPlacedLines() const;

  // Rewrites Text so that between two characters at most one tag per slot stands, none repeats the
  // value in effect, and no attribute tag follows the last character. The plain text is unchanged.
  void NormalizeTags();

  // Byte offset in Text of character CharIndex (clamped to the paragraph), after the attribute tags
  // that precede it. 0 for a paragraph without characters.
  int32_t CharToTextOffset(int32_t charIndex) const;
  // Number of characters in Text before byte Offset.
  int32_t TextOffsetToChar(int32_t offset) const;

  // DefaultCharFormat with the attribute tags before the first character applied.
  void GetStartFormat(TCharFormatAttrs& format) const;

  // The line-start buffer: one group per line of the slots that differ from DefaultCharFormat (the
  // size slot in eighths). Returns the group's offset, -1 when nothing differs; SameAs, when it is
  // a group holding exactly these slots, is shared instead of adding another.
  int32_t AddLineStartFormat(const TCharFormatAttrs& format, int32_t sameAs = -1);
  // Offset -1 (or one outside the buffer) gives exactly DefaultCharFormat; otherwise the size slot
  // comes back in half-points.
  void GetLineStartFormat(TCharFormatAttrs& format, int32_t offset) const;

  // Text changes that keep PlainText in line. Offsets are byte offsets at character or tag
  // boundaries; the bytes are encoded text.
  void SetEncodedText(std::string_view encoded);
  // SetEncodedText for a paragraph just read from a file, whose reader kept its plain text as it
  // went (Plain must be what DerivePlainText gives for Encoded): both texts get blocks of their
  // exact size from the document's text arena (the heap without a document), since most
  // paragraphs of a long document are never edited (the first edit of one pays for the growth).
  void SetReadText(std::string_view encoded, std::string_view plain);
  void InsertEncoded(int32_t offset, std::string_view encoded);
  void DeleteEncoded(int32_t offset, int32_t count);
  // Derives PlainText from Text again.
  void UpdatePlainText();

 private:
  static constexpr uintptr_t TagsNormalizedBit = 1, LaidOutBit = 2, InPoolBit = 4, FlagBits = 7;
  static TParLayout* LayoutOf(uintptr_t v) { return reinterpret_cast<TParLayout*>(v & ~FlagBits); }
  void SetFlag(uintptr_t bit, bool on) { LayoutAndFlags_ = on ? LayoutAndFlags_ | bit : LayoutAndFlags_ & ~bit; }

  // What a paragraph not yet laid out reads as.
  static const TParLayout NoLayout_;

  uintptr_t LayoutAndFlags_ = 0;  // the TParLayout (none before the first layout) and the flags
};

// The plain text of encoded text: characters as themselves, character tags as their codes,
// attribute tags as nothing. A tag cut short at the end gives nothing.
void DerivePlainText(const uint8_t* text, int32_t length, TFlexibleString& plain);
int32_t CountPlainChars(const uint8_t* text, int32_t length);
