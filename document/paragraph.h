// A paragraph: its encoded text of characters and format tags, the derived plain text (one byte per
// character), its paragraph format, its laid-out lines and the line-start format buffer.
#pragma once
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string_view>
#include <vector>

#include "foundation/flexible_string.h"
#include "document/formats.h"
#include "document/par_line.h"
#include "document/tags.h"

class TDocument;

// A vector that takes one pointer until something is stored in it: most paragraphs of a long
// document are never laid out, and the few that are pay for their buffers then. Only the part of
// the vector's interface that the lines and the line-start buffer use.
template <typename T>
class TLazyVector {
 public:
  bool empty() const { return !Items_ || Items_->empty(); }
  size_t size() const { return Items_ ? Items_->size() : 0; }
  size_t capacity() const { return Items_ ? Items_->capacity() : 0; }
  T* data() { return Items_ ? Items_->data() : nullptr; }
  const T* data() const { return Items_ ? Items_->data() : nullptr; }
  T& operator[](size_t i) { return (*Items_)[i]; }
  const T& operator[](size_t i) const { return (*Items_)[i]; }
  T& back() { return Items_->back(); }
  const T& back() const { return Items_->back(); }
  T* begin() { return data(); }
  T* end() { return data() + size(); }
  const T* begin() const { return data(); }
  const T* end() const { return data() + size(); }
  std::reverse_iterator<T*> rbegin() { return std::reverse_iterator<T*>(end()); }
  std::reverse_iterator<T*> rend() { return std::reverse_iterator<T*>(begin()); }
  // Reads as the vector it stands for, an empty one before the first item.
  operator const std::vector<T>&() const {
    static const std::vector<T> none;
    return Items_ ? *Items_ : none;
  }

  void push_back(T&& item) { Vector().push_back(std::move(item)); }
  void push_back(const T& item) { Vector().push_back(item); }
  // Appends [first, last) at the end (the only place the buffers insert).
  template <typename It>
  void append(It first, It last) { Vector().insert(Items_->end(), first, last); }
  // Keeps the first N items.
  void truncate(size_t n) {
    if (Items_ && n < Items_->size()) Items_->erase(Items_->begin() + std::ptrdiff_t(n), Items_->end());
  }
  void reserve(size_t n) { Vector().reserve(n); }
  // Drops the items and keeps the storage, as std::vector does.
  void clear() {
    if (Items_) Items_->clear();
  }
  // Drops the items and the storage.
  void release() { Items_.reset(); }

 private:
  std::vector<T>& Vector() {
    if (!Items_) Items_ = std::make_unique<std::vector<T>>();
    return *Items_;
  }
  std::unique_ptr<std::vector<T>> Items_;
};

class TParagraph {
 public:
  explicit TParagraph(TDocument* document) : Document(document) {}
  ~TParagraph();
  TParagraph(const TParagraph&) = delete;
  TParagraph& operator=(const TParagraph&) = delete;

  // Ordered by alignment so that the object has no holes: a long text file makes one paragraph
  // of every line.
  TLazyVector<std::unique_ptr<TParLine>> Lines;  // valid only while LaidOut
  TDocument* Document;  // not owned
  TFlexibleString Text;       // encoded text
  TFlexibleString PlainText;  // derived from Text
  TLazyVector<uint8_t> LineStartFormats;
  TParFormatAttrs Format = DefaultParFormat;
  int32_t Index = 0;
  int32_t LineWidth = 0;  // eighths of a layout pixel
  bool TagsNormalized = false;
  bool LaidOut = false;

  bool IsTagsNormalized() const { return TagsNormalized; }
  void SetTagsNormalized(bool value) { TagsNormalized = value; }
  bool IsLaidOut() const { return LaidOut; }
  void SetLaidOut(bool value) { LaidOut = value; }

  // Drops the lines and the line-start buffer; with Layout, normalises and breaks into lines again.
  void Reformat(bool layout);
  void BreakIntoLines();

  int32_t GetLineCount() const { return static_cast<int32_t>(Lines.size()); }
  TParLine* GetLine(int32_t i) const { return Lines[i].get(); }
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
};

// The plain text of encoded text: characters as themselves, character tags as their codes,
// attribute tags as nothing. A tag cut short at the end gives nothing.
void DerivePlainText(const uint8_t* text, int32_t length, TFlexibleString& plain);
int32_t CountPlainChars(const uint8_t* text, int32_t length);
