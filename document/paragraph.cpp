// The paragraph model: plain-text derivation, tag normalisation, character offsets, the line-start
// format buffer and line look-up.
#include "document/paragraph.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "platform/byte_order.h"
#include "foundation/eighths.h"
#include "foundation/errors.h"
#include "document/document.h"
#include "document/engine_internal.h"
#include "document/line_breaking.h"
#include "document/paragraph_pool.h"

namespace {

// Characters before byte Offset; Snapped gets Offset moved back to the start of a tag it falls into.
int32_t WalkToOffset(const uint8_t* t, int32_t len, int32_t offset, int32_t& snapped) {
  // Offset is clamped into the text first, so a negative offset counts no characters and one past
  // the end counts them all.
  offset = std::clamp(offset, 0, len);
  int32_t p = 0, chars = 0;
  // Each byte of a run is one character, and each character tag is one character; any other tag
  // counts nothing. For example, with "ab", then a tag, then "c", an offset that falls inside the
  // tag gives 2 characters and snaps back to 2, the tag's start.
  while (p < offset) {
    if (t[p] != 0) {
      // Only as far as Offset: a long run past it need not be measured.
      int32_t end = RunEnd(t, p, offset);
      if (end >= offset) {
        chars += offset - p;
        p = offset;
        break;
      }
      chars += end - p;
      p = end;
    } else {
      // A tag that straddles Offset is neither counted nor passed, so Snapped stays at its first
      // byte.
      if (p + FormatTagSize > offset) break;
      if (IsCharacterTagKind(t[p + 1])) ++chars;
      p += FormatTagSize;
    }
  }
  snapped = p;
  return chars;
}

// Length of the leading part of Text made of whole characters and tags.
int32_t WholeItemsLength(const uint8_t* t, int32_t len) {
  // A tag cut short at the end stops the walk, and the length then excludes its bytes.
  int32_t p = 0;
  while (p < len) {
    if (t[p] != 0) {
      p = RunEnd(t, p, len);
    } else {
      if (p + FormatTagSize > len) break;
      p += FormatTagSize;
    }
  }
  return p;
}

}  // namespace

// Plain characters in the encoded text: run bytes one each, character tags one each, and a
// trailing partial tag none. DerivePlainText relies on this matching its own walk byte for byte.
int32_t CountPlainChars(const uint8_t* t, int32_t len) {
  int32_t p = 0, chars = 0;
  while (p < len) {
    if (t[p] != 0) {
      int32_t end = RunEnd(t, p, len);
      chars += end - p;
      p = end;
    } else {
      if (p + FormatTagSize > len) break;
      if (IsCharacterTagKind(t[p + 1])) ++chars;
      p += FormatTagSize;
    }
  }
  return chars;
}

// Runs are copied as they are. Each character tag adds one plain code, made from its kind and the
// little-endian 32-bit value three bytes into the tag.
void DerivePlainText(const uint8_t* t, int32_t len, TFlexibleString& plain) {
  // Sized by a counting pass first: cutting a text-long buffer down afterwards leaves a freed
  // tail behind every paragraph, and loading a long document then spends its time in the heap.
  plain.SetLength(CountPlainChars(t, len));
  uint8_t* out = plain.Bytes();
  int32_t p = 0, n = 0;
  while (p < len) {
    if (t[p] != 0) {
      int32_t end = RunEnd(t, p, len);
      std::memcpy(out + n, t + p, static_cast<size_t>(end - p));
      n += end - p;
      p = end;
    } else {
      if (p + FormatTagSize > len) break;
      uint8_t kind = t[p + 1];
      // The write index never passes the length set above, because this loop takes exactly the
      // steps CountPlainChars counted.
      if (IsCharacterTagKind(kind)) out[n++] = PlainCodeOfTag(kind, byteorder::LoadLEInt32(t + p + 3));
      p += FormatTagSize;
    }
  }
}

// Both live in the paragraph pool's blocks, and the layout's address leaves room for three flags.
static_assert(sizeof(TParagraph) <= TParagraphPool::BlockSize && alignof(TParagraph) <= 16);
// An alignment of at least 8 keeps the layout pointer's low three bits zero, so LayoutAndFlags_
// can hold the flags there.
static_assert(sizeof(TParLayout) <= TParagraphPool::BlockSize && alignof(TParLayout) >= 8 && alignof(TParLayout) <= 16);
static_assert(TParagraphPool::BlockSize % 16 == 0);

// ---- the lines ----

TParLines::~TParLines() {
  // With a capacity above 1 the items sit in a heap block and each live one is ended before the
  // block is freed; otherwise the single inline item is ended.
  if (Capacity_ > 1) {
    for (uint32_t i = 0; i < Count_; ++i) Many_[i].~TItem();
    ::operator delete(Many_);
  } else {
    One_.~TItem();
  }
}

// Growth moves each item into a new raw block and ends the old one. Capacity never shrinks.
void TParLines::reserve(size_t n) {
  if (n <= Capacity_) return;
  auto* block = static_cast<TItem*>(::operator new(n * sizeof(TItem)));
  TItem* old = data();
  for (uint32_t i = 0; i < Count_; ++i) {
    ::new (block + i) TItem(std::move(old[i]));
    old[i].~TItem();
  }
  // A previous heap block is freed. From the inline state, the lone item is ended here only when
  // Count_ is 0; when Count_ was 1 the loop above has already ended it.
  if (Capacity_ > 1) {
    ::operator delete(Many_);
  } else if (Count_ == 0) {
    One_.~TItem();
  }
  Many_ = block;
  Capacity_ = static_cast<uint32_t>(n);
}

void TParLines::push_back(TItem&& item) {
  // A full array doubles its capacity. From the inline single slot, that moves the item into a
  // two-item heap block.
  if (Count_ == Capacity_) reserve(size_t(Capacity_) * 2);
  if (Capacity_ > 1)
    ::new (Many_ + Count_) TItem(std::move(item));
  else
    One_ = std::move(item);
  ++Count_;
}

void TParLines::truncate(size_t n) {
  if (n >= Count_) return;
  // In the inline state n is below Count_ and Count_ is at most 1, so n is 0 and resetting the one
  // item empties the array.
  if (Capacity_ > 1) {
    for (size_t i = n; i < Count_; ++i) Many_[i].~TItem();
  } else {
    One_.reset();
  }
  Count_ = static_cast<uint32_t>(n);
}

// ---- the line-start buffer ----

TLineStartBuffer::TLineStartBuffer(TLineStartBuffer&& other) noexcept : Size_(other.Size_), Capacity_(other.Capacity_) {
  // The union's bytes are copied whole, holding either the heap block's address or the inline
  // bytes. Zeroing the source's capacity keeps it from freeing a block it no longer owns.
  std::memcpy(Inline_, other.Inline_, InlineBytes);  // the block's address or the bytes themselves
  other.Size_ = other.Capacity_ = 0;
}

TLineStartBuffer& TLineStartBuffer::operator=(TLineStartBuffer&& other) noexcept {
  if (this != &other) {
    // The old contents are released first so that their heap block is not leaked before the union
    // is overwritten.
    release();
    std::memcpy(Inline_, other.Inline_, InlineBytes);
    Size_ = std::exchange(other.Size_, 0);
    Capacity_ = std::exchange(other.Capacity_, 0);
  }
  return *this;
}

void TLineStartBuffer::append(const uint8_t* first, const uint8_t* last) {
  const auto n = static_cast<uint32_t>(last - first);
  if (n == 0) return;
  // Up to InlineBytes the bytes stay in place. Beyond that, the capacity is at least doubled, and
  // inline contents are copied into the first heap block.
  if (Size_ + n > Capacity_) {
    const uint32_t wanted = Size_ + n;
    if (wanted <= InlineBytes) {
      Capacity_ = InlineBytes;  // still empty: nothing to move
    } else {
      const uint32_t capacity = std::max(wanted, Capacity_ * 2);
      auto* block = static_cast<uint8_t*>(std::malloc(capacity));
      // A failed allocation goes to OutOfMemoryError before any state is changed.
      if (!block) OutOfMemoryError();
      if (Size_) std::memcpy(block, data(), Size_);
      if (Capacity_ > InlineBytes) std::free(Heap_);
      Heap_ = block;
      Capacity_ = capacity;
    }
  }
  std::memcpy(data() + Size_, first, n);
  Size_ += n;
}

// This returns the buffer to empty inline storage. Calling it a second time frees nothing more.
void TLineStartBuffer::release() {
  if (Capacity_ > InlineBytes) std::free(Heap_);
  Size_ = Capacity_ = 0;
}

// ---- the paragraph ----

TParagraph::~TParagraph() {
  // The layout goes back to wherever Layout() took it from: the document's pool, or the plain heap
  // when the paragraph has no document.
  if (TParLayout* layout = LayoutOf(LayoutAndFlags_)) {
    layout->~TParLayout();
    if (Document)
      Document->ParagraphPool().Free(layout);
    else
      ::operator delete(layout);
  }
}

// A paragraph without a document is made with a plain new and never gets InPoolBit.
TParagraph* TParagraph::Create(TDocument* document) {
  if (!document) return new TParagraph(nullptr);
  TParagraphPool& pool = document->ParagraphPool();
  void* block = pool.Allocate();
  TParagraph* p;
  try {
    p = ::new (block) TParagraph(document);
  } catch (...) {
    pool.Free(block);
    throw;
  }
  p->LayoutAndFlags_ |= InPoolBit;
  return p;
}

// The document and the pool flag are read before the destructor runs, because the object cannot be
// read afterwards. The flag, not Document, decides where the memory goes.
void TParagraph::operator delete(TParagraph* p, std::destroying_delete_t) {
  TDocument* doc = p->Document;
  const bool pooled = (p->LayoutAndFlags_ & InPoolBit) != 0;
  p->~TParagraph();
  if (pooled)
    doc->ParagraphPool().Free(p);
  else
    ::operator delete(static_cast<void*>(p));
}

// A shared empty layout with constant initialization, so it is ready before any dynamic
// initializer runs.
constinit const TParLayout TParagraph::NoLayout_{};

// The layout is made on first use, from the same source the destructor frees to. Building the new
// pointer keeps the flag bits already set.
TParLayout& TParagraph::Layout() {
  if (TParLayout* layout = LayoutOf(LayoutAndFlags_)) return *layout;
  void* block = Document ? Document->ParagraphPool().Allocate() : ::operator new(sizeof(TParLayout));
  auto* layout = ::new (block) TParLayout;
  LayoutAndFlags_ = reinterpret_cast<uintptr_t>(layout) | (LayoutAndFlags_ & FlagBits);
  return *layout;
}

void TParagraph::UpdatePlainText() { DerivePlainText(Text.Bytes(), Text.GetLength(), PlainText); }

// Any change to the encoded text clears both the tags-normalized and laid-out states, so the next
// Reformat in LayOut mode normalizes the tags again and breaks the lines again.
void TParagraph::SetEncodedText(std::string_view encoded) {
  Text.SetText(encoded);
  UpdatePlainText();
  SetTagsNormalized(false);
  SetLaidOut(false);
}

// The plain text is taken as supplied rather than derived, so the two strings must already agree.
// With a document, both go into its text arena.
void TParagraph::SetReadText(std::string_view encoded, std::string_view plain) {
  if (Document) {
    TTextArena& arena = Document->TextArena();
    Text.SetBytesIn(arena, encoded.data(), static_cast<int32_t>(encoded.size()));
    PlainText.SetBytesIn(arena, plain.data(), static_cast<int32_t>(plain.size()));
  } else {
    Text.SetLengthExact(static_cast<int32_t>(encoded.size()));
    if (!encoded.empty()) std::memcpy(Text.Bytes(), encoded.data(), encoded.size());
    PlainText.SetLengthExact(static_cast<int32_t>(plain.size()));
    if (!plain.empty()) std::memcpy(PlainText.Bytes(), plain.data(), plain.size());
  }
  SetTagsNormalized(false);
  SetLaidOut(false);
}

// Offset is snapped to the start of any tag it falls in, and its character count becomes the plain
// insertion index. A trailing partial tag in Encoded is dropped, and nothing happens when no whole
// item remains.
void TParagraph::InsertEncoded(int32_t offset, std::string_view encoded) {
  if (encoded.empty()) return;
  int32_t at = 0;
  const int32_t charIndex = WalkToOffset(Text.Bytes(), Text.GetLength(), offset, at);
  TFlexibleString plain;
  const auto* src = reinterpret_cast<const uint8_t*>(encoded.data());
  // A tag cut short would swallow the bytes behind it: only whole items go in.
  const int32_t count = WholeItemsLength(src, static_cast<int32_t>(encoded.size()));
  if (count == 0) return;
  DerivePlainText(src, count, plain);
  Text.InsertBytes(src, at, count);
  if (plain.GetLength() > 0) PlainText.InsertBytes(plain.Bytes(), charIndex, plain.GetLength());
  SetTagsNormalized(false);
  SetLaidOut(false);
}

// Both ends are snapped back to tag starts, and the count is clipped at the text's end. The plain
// text loses only the characters that lay between the snapped ends.
void TParagraph::DeleteEncoded(int32_t offset, int32_t count) {
  const int32_t len = Text.GetLength();
  if (count <= 0 || offset >= len) return;
  int32_t first = 0, last = 0;
  const int32_t firstChar = WalkToOffset(Text.Bytes(), len, offset, first);
  const int32_t lastChar = WalkToOffset(Text.Bytes(), len, offset + std::min(count, len - offset), last);
  if (last <= first) return;
  Text.DeleteBytes(first, last - first);
  if (lastChar > firstChar) PlainText.DeleteBytes(firstChar, lastChar - firstChar);
  SetTagsNormalized(false);
  SetLaidOut(false);
}

// Redundant attribute tags are removed: one that sets a slot to its current value, and an earlier
// pending tag for the same slot with no character between. For example, bold on followed by bold
// off before any character removes both tags.
void TParagraph::NormalizeTags() {
  // One compacting pass: W is the write cursor (never beyond the read cursor R). Tags met since the
  // last character stand at the end of the output, so dropping an earlier one moves at most a few
  // tags. Committed: the format of the last character; Current: with the tags met since.
  uint8_t* t = Text.Bytes();
  const int32_t len = Text.GetLength();
  TCharFormatAttrs committed = DefaultCharFormat;
  TCharFormatAttrs current = committed;
  int32_t pending[CharAttrCount];
  std::fill(std::begin(pending), std::end(pending), -1);
  int pendingCount = 0;  // Current differs from Committed exactly in the slots with a pending tag
  auto commit = [&] {
    if (pendingCount == 0) return;
    committed = current;
    std::fill(std::begin(pending), std::end(pending), -1);
    pendingCount = 0;
  };

  int32_t r = 0, w = 0;
  int32_t keptEnd = 0;  // output end of the last item that is not an attribute tag
  while (r < len) {
    if (t[r] != 0) {
      int32_t end = RunEnd(t, r, len);
      if (w != r) std::memmove(t + w, t + r, static_cast<size_t>(end - r));
      w += end - r;
      r = end;
      keptEnd = w;
      commit();
      continue;
    }
    if (r + FormatTagSize > len) {  // a tag cut short: kept as it stands
      std::memmove(t + w, t + r, static_cast<size_t>(len - r));
      w += len - r;
      keptEnd = w;
      break;
    }
    const uint8_t kind = t[r + 1];
    if (!IsAttributeTagKind(kind)) {
      if (w != r) std::memmove(t + w, t + r, FormatTagSize);
      w += FormatTagSize;
      r += FormatTagSize;
      keptEnd = w;
      // Other non-attribute tags are kept but do not commit, so pending attribute tags before them
      // can still be merged across them.
      if (IsCharacterTagKind(kind)) commit();
      continue;
    }
    const int32_t value = byteorder::LoadLEInt32(t + r + 3);
    if (value == current[kind]) {
      r += FormatTagSize;
      continue;
    }
    current[kind] = value;
    if (pending[kind] >= 0) {
      const int32_t p = pending[kind];
      // The earlier pending tag is removed by shifting everything written after it back by one
      // tag. The saved positions of later pending tags move with it.
      std::memmove(t + p, t + p + FormatTagSize, static_cast<size_t>(w - p - FormatTagSize));
      w -= FormatTagSize;
      for (auto& q : pending)
        if (q > p) q -= FormatTagSize;
      // When the new value is the committed one, the two tags cancel and neither is written.
      if (value == committed[kind]) {
        pending[kind] = -1;
        --pendingCount;
        r += FormatTagSize;
        continue;
      }
    } else {
      ++pendingCount;
    }
    std::memmove(t + w, t + r, FormatTagSize);
    pending[kind] = w;
    w += FormatTagSize;
    r += FormatTagSize;
  }
  // No attribute tag after the last character, but never cut the text below one tag. Only whole
  // tags behind the last character are candidates, so text that breaks the rules loses no character.
  while (w > 15 && w - FormatTagSize >= keptEnd && t[w - 1] == 1 && t[w - 7] <= tagLanguage) w -= FormatTagSize;
  if (w != len) Text.SetLength(w);
  SetTagsNormalized(true);
}

// Indices are clamped to the last character, so any index past the end gives the offset of the
// last character. The result points past the attribute tags in front of the character.
int32_t TParagraph::CharToTextOffset(int32_t charIndex) const {
  const int32_t chars = PlainText.GetLength();
  if (chars == 0) return 0;
  const int32_t i = std::clamp(charIndex, 0, chars - 1);
  const uint8_t* t = Text.Bytes();
  const int32_t len = Text.GetLength();
  int32_t off = 0, count = 0;
  while (off < len) {
    while (off + FormatTagSize <= len && t[off] == 0 && !IsCharacterTagKind(t[off + 1])) off += FormatTagSize;
    if (count == i || off >= len) return off;
    if (t[off] != 0) {
      // A run is walked no further than the target character. For example, with one attribute tag
      // and then "abc", index 1 gives the tag size plus one.
      int32_t step = RunEnd(t, off, std::min(len, off + (i - count))) - off;
      off += step;
      count += step;
    } else {
      if (off + FormatTagSize > len) return off;
      off += FormatTagSize;
      ++count;
    }
  }
  return off;
}

int32_t TParagraph::TextOffsetToChar(int32_t offset) const {
  int32_t snapped = 0;
  return WalkToOffset(Text.Bytes(), Text.GetLength(), offset, snapped);
}

// Only the attribute tags before the first run or character tag count.
void TParagraph::GetStartFormat(TCharFormatAttrs& format) const {
  format = DefaultCharFormat;
  const uint8_t* t = Text.Bytes();
  const int32_t len = Text.GetLength();
  for (int32_t off = 0; off + FormatTagSize <= len && t[off] == 0; off += FormatTagSize) {
    const uint8_t kind = t[off + 1];
    if (IsCharacterTagKind(kind)) break;
    if (IsAttributeTagKind(kind)) format[kind] = byteorder::LoadLEInt32(t + off + 3);
  }
}

// A group holds one slot byte and a little-endian 32-bit value for each slot that differs from the
// default, then the end marker 29. A format equal to the default gets no group and returns -1. A
// group byte-identical to the one at SameAs reuses that offset.
int32_t TParagraph::AddLineStartFormat(const TCharFormatAttrs& format, int32_t sameAs) {
  // Made whole first and appended at once: every new line adds a group.
  uint8_t group[5 * CharAttrCount + 1];
  int32_t n = 0;
  for (int slot = 0; slot < CharAttrCount; ++slot) {
    if (format[slot] == DefaultCharFormat[slot]) continue;
    group[n] = uint8_t(slot);
    byteorder::StoreLE32(group + n + 1, static_cast<uint32_t>(format[slot]));
    n += 5;
  }
  if (n == 0) return -1;
  group[n++] = 29;
  TLineStartBuffer& buffer = Layout().LineStartFormats;
  if (sameAs >= 0 && size_t(sameAs) + size_t(n) <= buffer.size() &&
      std::memcmp(buffer.data() + sameAs, group, size_t(n)) == 0)
    return sameAs;
  const auto start = static_cast<int32_t>(buffer.size());
  buffer.append(group, group + n);
  return start;
}

// The size slot is converted from eighths when it is read back. An offset of -1, or one outside
// the buffer, gives the default format.
void TParagraph::GetLineStartFormat(TCharFormatAttrs& format, int32_t offset) const {
  format = DefaultCharFormat;
  const TLineStartBuffer& buffer = LineStartFormats();
  const auto size = static_cast<int32_t>(buffer.size());
  if (offset < 0 || offset >= size) return;
  const uint8_t* b = buffer.data();
  for (int32_t p = offset; p + 5 <= size && b[p] != 29; p += 5)
    if (b[p] < CharAttrCount) format[b[p]] = byteorder::LoadLEInt32(b + p + 1);
  format[caSize] = FromEighths(format[caSize]);
}

// Lines and line-start groups are dropped in every mode, but only the LayOut mode normalizes tags
// and breaks the lines again.
void TParagraph::Reformat(TReformatMode mode) {
  if (TParLayout* made = LayoutOf(LayoutAndFlags_)) {
    made->Lines.clear();
    made->LineStartFormats.release();
  }
  const bool layOut = mode == TReformatMode::LayOut;
  if (layOut) {
    if (!IsTagsNormalized()) NormalizeTags();
    BreakIntoLines();
  }
  SetLaidOut(layOut);
}

void TParagraph::BreakIntoLines() {
  BreakParagraphIntoLines(*this);
}

// This is a binary search on plain offsets. A character at a line's start belongs to the line
// above when the hint lies above it and either flag bit 1 is set or the line above does not end
// with a line or page break. When no line holds the index, the last probed line is returned.
int32_t TParagraph::FindLine(int32_t charIndex, int32_t lineHint, uint32_t flags) const {
  const int32_t count = GetLineCount();
  if (count == 0) return -1;
  int32_t lo = 0, hi = count - 1, m = 0;
  while (lo <= hi) {
    m = lo + (hi - lo) / 2;
    const TParLine& line = *GetLine(m);
    if (charIndex < line.PlainOffset) {
      hi = m - 1;
    } else if (charIndex >= line.PlainOffset + line.CharCount) {
      lo = m + 1;
    } else {
      if (lineHint < m && m > 0 && charIndex == line.PlainOffset) {
        const TParLine& above = *GetLine(m - 1);
        const int32_t last = above.PlainOffset + above.CharCount - 1;
        const bool breakEnded = last >= 0 && last < PlainText.GetLength() &&
                                (PlainText[last] == scLineBreak || PlainText[last] == scPageBreak);
        if ((flags & 1) || !breakEnded) return m - 1;
      }
      return m;
    }
  }
  return m;
}

// Only the first line's page is checked as a sign that the lines have been placed.
bool TParagraph::HasPlacedLines() const { return IsLaidOut() && GetLineCount() > 0 && GetLine(0)->Page != nullptr; }
