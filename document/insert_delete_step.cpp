#include "document/insert_delete_step.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/eighths.h"
#include "document/doc_objects.h"
#include "document/document.h"
#include "document/line_breaking.h"
#include "document/pages.h"
#include "document/paragraph.h"
#include "document/reformat_queue.h"
#include "document/tags.h"

namespace {

// Byte offset just after character Pos - 1, before the tags that precede character Pos: where text
// inserted at Pos goes (0 for Pos 0).
int32_t AfterChar(const TParagraph& p, int32_t pos) {
  if (pos <= 0 || p.Text.GetLength() == 0) return 0;
  const int32_t off = p.CharToTextOffset(pos - 1);
  return std::min(p.Text.GetLength(), off + (p.Text[off] != 0 ? 1 : FormatTagSize));
}

// Byte offset of character Pos itself, after the tags that precede it; the text's end past the
// last character.
int32_t AtChar(const TParagraph& p, int32_t pos) {
  if (pos >= p.PlainText.GetLength()) return p.Text.GetLength();
  return p.CharToTextOffset(pos);
}

std::string_view Bytes(const TParagraph& p, int32_t from, int32_t to) {
  return {reinterpret_cast<const char*>(p.Text.Bytes()) + from, size_t(std::max(0, to - from))};
}

std::string MarkTag() {
  uint8_t tag[FormatTagSize];
  TFormatTag::Write(tag, tagSpecialChar, scParagraphEnd);
  return {reinterpret_cast<const char*>(tag), FormatTagSize};
}

bool EndsWithMark(std::string_view encoded) {
  if (encoded.size() < size_t(FormatTagSize)) return false;
  const auto* t = reinterpret_cast<const uint8_t*>(encoded.data()) + encoded.size() - FormatTagSize;
  if (t[0] != 0) return false;
  const TFormatTag tag = TFormatTag::Read(t);
  return tag.Kind == tagSpecialChar && (tag.Value & 0xFF) == scParagraphEnd;
}

// Tags for the slots in which To differs from From, with To's values: written where the format
// in effect is From, they leave To.
std::string DifferenceTags(const TCharFormatAttrs& from, const TCharFormatAttrs& to) {
  std::string s;
  for (int slot = 0; slot < CharAttrCount; ++slot) {
    if (from[slot] == to[slot]) continue;
    uint8_t tag[FormatTagSize];
    TFormatTag::Write(tag, uint8_t(slot), to[slot]);
    s.append(reinterpret_cast<const char*>(tag), FormatTagSize);
  }
  return s;
}

// Finds the bytes of undo text that mean something: a tag's leading 0 and the boundary byte.
// Everything between them is plain characters, skipped with memchr; each byte is looked at once
// per kind however the two interleave.
class TUndoTextScanner {
 public:
  TUndoTextScanner(const uint8_t* text, int32_t length) : T_(text), Len_(length) {}
  // The first index from I on holding 0 or a boundary; the length when there is none.
  int32_t Next(int32_t i) {
    if (Zero_ < i) Zero_ = Find(0, i);
    if (Boundary_ < i) Boundary_ = Find(UndoParBoundary, i);
    return std::min(Zero_, Boundary_);
  }

 private:
  int32_t Find(uint8_t b, int32_t from) const {
    if (from >= Len_) return Len_;
    const void* z = std::memchr(T_ + from, b, size_t(Len_ - from));
    return z ? int32_t(static_cast<const uint8_t*>(z) - T_) : Len_;
  }
  const uint8_t* T_;
  int32_t Len_;
  int32_t Zero_ = -1, Boundary_ = -1;
};

// The undo text of paragraphs in a row: their bytes, each with its boundary and a format record
// where the format changes, then Tail. Measured first, so that the text grows once.
void AppendParagraphs(TFlexibleString& text, const TDocument& doc, int32_t from, int32_t to, int32_t firstOffset,
                      std::string_view tail = {}) {
  auto bytesOf = [&](int32_t i) {
    const TParagraph& p = *doc.GetParagraph(i);
    const int32_t start = i == from ? std::min(firstOffset, p.Text.GetLength()) : 0;
    return std::string_view(reinterpret_cast<const char*>(p.Text.Bytes()) + start, size_t(p.Text.GetLength() - start));
  };
  int64_t total = int64_t(text.GetLength()) + int64_t(tail.size());
  const TParFormatAttrs* written = nullptr;
  for (int32_t i = from; i < to; ++i) {
    const TParagraph& p = *doc.GetParagraph(i);
    total += int64_t(bytesOf(i).size()) + 1;
    if (!written || !(*written == p.Format)) total += 1 + ParFormatBytes;
    written = &p.Format.Get();
  }
  if (total > INT32_MAX) throw std::length_error("text step too long");
  int32_t at = text.GetLength();
  text.SetLength(int32_t(total));
  uint8_t* out = text.Bytes();
  written = nullptr;
  for (int32_t i = from; i < to; ++i) {
    const TParagraph& p = *doc.GetParagraph(i);
    const std::string_view b = bytesOf(i);
    std::memcpy(out + at, b.data(), b.size());
    at += int32_t(b.size());
    out[at++] = UndoParBoundary;
    if (written && *written == p.Format) continue;
    out[at] = UndoParFormat;
    StoreParFormat(p.Format, out + at + 1);
    at += 1 + ParFormatBytes;
    written = &p.Format.Get();
  }
  if (!tail.empty()) std::memcpy(out + at, tail.data(), tail.size());
}

// One paragraph's share of the undo text: a view into it, or its own copy where a mark had to be
// added.
struct TPart {
  std::string_view Bytes;
  std::string Own;
  bool HasFormat = false;
  TParFormatAttrs Format{};
  std::string_view Encoded() const { return Own.empty() ? Bytes : std::string_view(Own); }
};

// Splits undo text at its boundaries (bytes 29 outside tags); one part more than boundaries. A
// format record cut short ends the text. The parts point into Text.
std::vector<TPart> SplitParts(const TFlexibleString& text, int32_t expectedBoundaries) {
  std::vector<TPart> parts;
  parts.reserve(size_t(std::max(0, expectedBoundaries)) + 1);
  parts.emplace_back();
  const uint8_t* t = text.Bytes();
  const int32_t len = text.GetLength();
  auto view = [&](int32_t from, int32_t to) { return std::string_view(reinterpret_cast<const char*>(t) + from, size_t(to - from)); };
  TUndoTextScanner scan(t, len);
  int32_t start = 0;
  for (int32_t i = 0; i < len;) {
    i = scan.Next(i);
    if (i >= len) break;
    if (t[i] == 0) {
      i += std::min(FormatTagSize, len - i);
      continue;
    }
    TPart& ended = parts.back();
    ended.Bytes = view(start, i);
    ++i;
    if (i < len && t[i] == UndoParFormat) {
      if (i + 1 + ParFormatBytes > len) {
        parts.emplace_back();
        start = len;
        break;
      }
      ended.HasFormat = true;
      ended.Format = LoadParFormat(t + i + 1);
      i += 1 + ParFormatBytes;
    }
    parts.emplace_back();
    start = i;
  }
  parts.back().Bytes = view(std::min(start, len), len);
  return parts;
}

// Calls F with the id of every picture and object tag in undo text (format records skipped).
template <class F>
void ForEachObject(const TFlexibleString& text, F f) {
  const uint8_t* t = text.Bytes();
  const int32_t len = text.GetLength();
  TUndoTextScanner scan(t, len);
  for (int32_t i = 0; i < len;) {
    i = scan.Next(i);
    if (i >= len) return;
    if (t[i] == 0) {
      if (i + FormatTagSize > len) return;
      const TFormatTag tag = TFormatTag::Read(t + i);
      if (tag.Kind == tagPicture || tag.Kind == tagOleObject) f(tag.Value);
      i += FormatTagSize;
    } else if (i + 1 < len && t[i + 1] == UndoParFormat) {
      i += 2 + ParFormatBytes;
    } else {
      ++i;
    }
  }
}

// Paragraph boundaries in undo text: what an insertion's ParMarkCount must be.
int32_t CountBoundaries(const TFlexibleString& text) {
  const uint8_t* t = text.Bytes();
  const int32_t len = text.GetLength();
  TUndoTextScanner scan(t, len);
  int32_t n = 0;
  for (int32_t i = 0; i < len;) {
    i = scan.Next(i);
    if (i >= len) break;
    if (t[i] == 0) {
      i += FormatTagSize;
    } else {
      ++n;
      i += i + 1 < len && t[i + 1] == UndoParFormat ? 2 + ParFormatBytes : 1;
    }
  }
  return n;
}

bool HoldsPageBreak(const TFlexibleString& text) {
  const uint8_t* t = text.Bytes();
  const int32_t len = text.GetLength();
  for (int32_t i = 0; i + FormatTagSize <= len;) {
    const void* z = std::memchr(t + i, 0, size_t(len - i));
    if (!z) return false;
    i = int32_t(static_cast<const uint8_t*>(z) - t);
    if (i + FormatTagSize > len) return false;
    const TFormatTag tag = TFormatTag::Read(t + i);
    if (tag.Kind == tagSpecialChar && (tag.Value & 0xFF) == scPageBreak) return true;
    i += FormatTagSize;
  }
  return false;
}

void Renumber(TDocument& doc, int32_t from) {
  for (int32_t i = std::max(0, from); i < doc.GetParagraphCount(); ++i) doc.GetParagraph(i)->Index = i;
}

TTextPosition StepPlace(int32_t par, int32_t pos) {
  TTextPosition p;
  p.Par = par;
  p.Pos = pos;
  return p;
}

// Text changes of a laid-out paragraph that the caller re-lays out itself: the lines stay until
// then, and a change of plain bytes alone keeps the tags as normalised as they were.
void ChangeKeepingLines(TParagraph& p, bool plainOnly, auto change) {
  const bool laidOut = p.IsLaidOut(), normalized = p.IsTagsNormalized();
  change();
  p.SetLaidOut(laidOut);
  if (plainOnly) p.SetTagsNormalized(normalized);
}

}  // namespace

TInsertDeleteOperation::TInsertDeleteOperation(TDocument& doc, bool isDeletion) : TSelfInvertingOperation(doc) {
  Flags = isDeletion ? fInDocument : fNone;
}

TInsertDeleteOperation::~TInsertDeleteOperation() {
  if (!OwnsObjects || Text.GetLength() == 0 || Document.HasState(dsKeepDeletedObjects)) return;
  TObjectManager& objects = Document.GetObjectManager();
  ForEachObject(Text, [&](int32_t id) {
    if (TDocObject* o = objects.Find(id)) objects.DeleteObject(o);
  });
}

int32_t TInsertDeleteOperation::GetMemorySize() const {
  return int32_t(std::min<int64_t>(int64_t(sizeof(*this)) + Text.GetLength() + ObjectsSize, INT32_MAX));
}

void TInsertDeleteOperation::Run(TDocUpdateInfo& update) {
  Flags = Flags & fInDocument ? fInDocument : fNone;  // the typing flags are the last run's
  ObjectsSize = 0;
  // Places outside the document would write outside its paragraphs: refused before anything
  // changes. Within a paragraph the places are kept before its mark.
  const int32_t count = Document.GetParagraphCount();
  const bool deletion = Flags & fInDocument;
  if (!deletion) ParMarkCount = CountBoundaries(Text);
  if (StartPar < 0 || StartPar > count || (StartPar == count && (deletion || ParMarkCount == 0)) ||
      (deletion && (EndPar < StartPar || EndPar > count)))
    throw std::invalid_argument("text step outside the document");
  auto lastChar = [&](int32_t par) { return std::max(0, Document.GetParagraph(par)->PlainText.GetLength() - 1); };
  if (StartPar < count) StartPos = std::clamp(StartPos, 0, lastChar(StartPar));
  if (deletion && EndPar < count) EndPos = std::clamp(EndPos, 0, lastChar(EndPar));
  if (deletion && EndPar == StartPar && EndPos < StartPos) EndPos = StartPos;
  if (deletion && EndPar < count) ParMarkCount = EndPar - StartPar;
  // Paragraphs inserted or removed would move the ones a batch deferred: those are laid out first,
  // and what they ask to repaginate joins the step's own request at the end.
  TDocUpdateInfo laidOut = EmptyDocUpdateInfo;
  if (TParReformatingManager* q = Document.ReformatingManager();
      q && q->InBatch() && (ParMarkCount > 0 || (deletion && EndPar >= count)))
    q->LayOutDeferred(laidOut);
  if (Flags & fInDocument) {
    if (EndPar >= Document.GetParagraphCount())
      DeleteToEnd(update);
    else if (ParMarkCount == 0)
      DeleteInParagraph(update);
    else
      DeleteAcross(update);
    if (OwnsObjects) PackObjects();
  } else {
    if (ParMarkCount == 0)
      InsertInParagraph(update);
    else
      InsertAcross(update);
    Text = TFlexibleString();
    if (ParMarkCount == 0 && CharCount == 1) {
      const TParagraph& p = *Document.GetParagraph(StartPar);
      if (StartPos < p.PlainText.GetLength() && p.PlainText[StartPos] == ' ') SetFlag(fSpace, true);
    }
  }
  if (ParMarkCount == 0 && CharCount == 1) SetFlag(fSingleChar, true);
  SetFlag(fInDocument, !deletion);
  if (laidOut.Repaginates() && !update.FullRepaint &&
      (!update.Repaginates() || update.RepaginateFromPar > laidOut.RepaginateFromPar)) {
    update.RepaginateFromPar = laidOut.RepaginateFromPar;
    update.RepaginateFromPage = laidOut.RepaginateFromPage;
  }
}

// Deleted pictures go back to their stored form while they wait out of the document.
void TInsertDeleteOperation::PackObjects() {
  TObjectManager& objects = Document.GetObjectManager();
  int64_t size = 0;
  ForEachObject(Text, [&](int32_t id) {
    TDocObject* o = objects.Find(id);
    if (!o) return;
    if (o->Image) o->Image->SetStored(true);
    size += o->GetMemorySize();
  });
  ObjectsSize = int32_t(std::min<int64_t>(size, INT32_MAX / 2));
}

void TInsertDeleteOperation::Relayout(int32_t par, int32_t fromPos, int32_t start, int32_t end, int32_t bytesBefore,
                                      int32_t charsBefore, TDocUpdateInfo& update) {
  TParagraph& p = *Document.GetParagraph(par);
  if (TParReformatingManager* q = Document.ReformatingManager()) {
    if (q->InBatch()) {
      q->Unqueue(par);
      q->Defer(par);
      return;
    }
    const TTextChange change{start, end, p.Text.GetLength() - bytesBefore, p.PlainText.GetLength() - charsBefore};
    q->ReformatParagraph(par, std::max(0, p.FindLine(fromPos, 0, 0)), update, &change);
    // Laid out here, or left for pagination: a deferred re-layout has nothing left to do.
    q->Unqueue(par);
    return;
  }
  SetRepaginateFrom(Document, update, par);
  p.Reformat(TReformatMode::DropLines);
}

void TInsertDeleteOperation::DeleteInParagraph(TDocUpdateInfo& update) {
  TDocument& doc = Document;
  TParagraph& p = *doc.GetParagraph(StartPar);
  const int32_t chars = p.PlainText.GetLength();
  EndPos = std::clamp(EndPos, StartPos, chars);
  // F1, the first deleted character's format, and F2, the format of the one after the range.
  doc.SaveDeletionFormats({StepPlace(StartPar, StartPos), StepPlace(StartPar, EndPos)});
  const TCharFormatAttrs f1 = doc.InsertionFormats[3], f2 = doc.InsertionFormats[4];
  // Text holds the tags before the first deleted character and those before EndPos; the tags
  // before the first one stay in the paragraph too, so they need no restoring.
  const int32_t a = AfterChar(p, StartPos), c = AtChar(p, StartPos);
  const int32_t b = AfterChar(p, EndPos), e = AtChar(p, EndPos);
  Text.SetBytes(p.Text.Bytes() + a, e - a);
  const bool space = EndPos - StartPos == 1 && p.PlainText[StartPos] == ' ';
  CharCount = EndPos - StartPos;
  const std::string restore = DifferenceTags(f1, f2);
  if (!(restore.empty() && b - c == 1 && DeleteFast(c, update))) {
    const int32_t bytesBefore = p.Text.GetLength();
    ChangeKeepingLines(p, false, [&] {
      p.DeleteEncoded(c, b - c);
      p.InsertEncoded(c, restore);
    });
    RelayoutAfterDelete(c, b, bytesBefore, chars, update);
  }
  if (space) SetFlag(fSpace, true);
}

void TInsertDeleteOperation::RelayoutAfterDelete(int32_t start, int32_t end, int32_t bytesBefore,
                                                 int32_t charsBefore, TDocUpdateInfo& update) {
  if (HoldsPageBreak(Text)) {
    TParagraph& p = *Document.GetParagraph(StartPar);
    SetRepaginateFrom(Document, update, StartPar);
    p.SetTagsNormalized(false);
    p.Reformat(TReformatMode::DropLines);
    if (TParReformatingManager* q = Document.ReformatingManager()) q->Unqueue(StartPar);
  } else {
    Relayout(StartPar, StartPos, start, end, bytesBefore, charsBefore, update);
  }
}

void TInsertDeleteOperation::InsertInParagraph(TDocUpdateInfo& update) {
  TParagraph& p = *Document.GetParagraph(StartPar);
  if (!p.IsTagsNormalized() && !p.IsLaidOut()) p.NormalizeTags();
  CharCount = CountPlainChars(Text.Bytes(), Text.GetLength());
  EndPar = StartPar;
  EndPos = StartPos + CharCount;
  if (TypeFast(update)) return;
  const int32_t at = AfterChar(p, StartPos), bytesBefore = p.Text.GetLength(), charsBefore = p.PlainText.GetLength();
  ChangeKeepingLines(p, false, [&] {
    p.InsertEncoded(at, {reinterpret_cast<const char*>(Text.Bytes()), size_t(Text.GetLength())});
  });
  Relayout(StartPar, StartPos, at, at, bytesBefore, charsBefore, update);
}

// One plain character typed inside a line that still holds it at the same height: the line is
// measured again alone and repainted, and the paragraph waits for the deferred re-layout. When
// the line alone cannot take it, the paragraph is laid out again from there at once.
bool TInsertDeleteOperation::TypeFast(TDocUpdateInfo& update) {
  TParReformatingManager* queue = Document.ReformatingManager();
  TOperationManager* history = Document.OperationManager();
  TParagraph& p = *Document.GetParagraph(StartPar);
  if (!queue || queue->InBatch() || !history || Text.GetLength() != 1 || Text[0] == 0 || !p.HasPlacedLines())
    return false;
  const int32_t li = p.FindLine(StartPos, 0, 0);
  if (li < 0) return false;
  TParLine& line = *p.GetLine(li);
  // At a line's end the character may belong to the next line: that needs the whole layout.
  if (StartPos >= line.PlainOffset + line.CharCount) return false;
  auto shiftFollowing = [&](int32_t d) {
    for (int32_t k = li + 1; k < p.GetLineCount(); ++k) {
      p.GetLine(k)->TextOffset += d;
      p.GetLine(k)->PlainOffset += d;
    }
  };
  const int32_t at = AfterChar(p, StartPos);
  ChangeKeepingLines(p, true, [&] { p.InsertEncoded(at, {reinterpret_cast<const char*>(Text.Bytes()), 1}); });
  line.TextLength += 1;
  shiftFollowing(1);
  if (line.RebreakInPlace(StartPos)) {
    history->QueueLineRepaint(StartPar, li);
    queue->Queue(StartPar);
    return true;
  }
  // Back to the lines as they were (the line itself is). The text keeps the character, whose byte
  // leaves the tags as normalised as they were: the lines are laid out again from here without
  // taking it out and putting it back.
  line.TextLength -= 1;
  shiftFollowing(-1);
  Relayout(StartPar, StartPos, at, at, p.Text.GetLength() - 1, p.PlainText.GetLength() - 1, update);
  return true;
}

// One plain byte removed from a line that keeps its height and cannot take text from the next
// line: as with typing, the line alone is measured again. When the line alone cannot take the
// change, the paragraph is laid out again from there at once. Offset: the byte's place; false
// leaves the paragraph untouched for the normal path.
bool TInsertDeleteOperation::DeleteFast(int32_t offset, TDocUpdateInfo& update) {
  TDocument& doc = Document;
  TParReformatingManager* queue = doc.ReformatingManager();
  TOperationManager* history = doc.OperationManager();
  TParagraph& p = *doc.GetParagraph(StartPar);
  if (!queue || queue->InBatch() || !history || CharCount != 1 || p.Text[offset] == 0 || !p.HasPlacedLines())
    return false;
  const int32_t li = p.FindLine(StartPos, INT32_MAX, 0);  // the line holding the character
  if (li < 0) return false;
  TParLine& line = *p.GetLine(li);
  if (StartPos < line.PlainOffset || StartPos >= line.PlainOffset + line.CharCount || line.CharCount < 2) return false;
  const int32_t lines = p.GetLineCount();
  bool defer;
  if (li == lines - 1) {
    defer = line.CharCount - 1 > 1 || lines == 1;
  } else {
    // A line fuller than 0.7 of the width cannot take a word from the next one.
    const TPageParams& pp = doc.GetPageParams();
    auto slot = [&](int s) { return p.Format[s] == ValueNotSet ? 0 : p.Format[s]; };
    const int64_t twips = int64_t(pp.PaperWidth) - pp.MarginLeft - pp.MarginRight - slot(paLeftIndent) - slot(paRightIndent);
    const int64_t available = doc.TwipsToLayout(ToEighths(int32_t(std::clamp<int64_t>(twips, 0, 1 << 26))));
    const int64_t width = int64_t(line.GetRawCharX(line.CharCount)) - line.GetRawCharX(0);
    defer = width * 10 > available * 7 && line.PlainOffset + line.CharCount < p.PlainText.GetLength();
  }
  if (!defer) return false;
  auto shiftFollowing = [&](int32_t d) {
    for (int32_t k = li + 1; k < lines; ++k) {
      p.GetLine(k)->TextOffset += d;
      p.GetLine(k)->PlainOffset += d;
    }
  };
  ChangeKeepingLines(p, true, [&] { p.DeleteEncoded(offset, 1); });
  line.TextLength -= 1;
  shiftFollowing(-1);
  if (line.RebreakInPlace(StartPos)) {
    history->QueueLineRepaint(StartPar, li);
    queue->Queue(StartPar);
    return true;
  }
  // Back to the lines as they were (the line itself is); the byte stays out, as it leaves the tags
  // as normalised as they were, and the paragraph is laid out again as the normal path would.
  line.TextLength += 1;
  shiftFollowing(1);
  RelayoutAfterDelete(offset, offset + 1, p.Text.GetLength() + 1, p.PlainText.GetLength() + 1, update);
  return true;
}

void TInsertDeleteOperation::DeleteAcross(TDocUpdateInfo& update) {
  TDocument& doc = Document;
  SetRepaginateFrom(doc, update, StartPar);
  TParagraph& first = *doc.GetParagraph(StartPar);
  TParagraph& last = *doc.GetParagraph(EndPar);
  doc.SaveDeletionFormats({StepPlace(StartPar, StartPos), StepPlace(EndPar, EndPos)});
  const TCharFormatAttrs f1 = doc.InsertionFormats[3], f2 = doc.InsertionFormats[4];
  const int32_t a = AfterChar(first, StartPos), c = AtChar(first, StartPos);
  // After the whole paragraphs, the last one's text up to EndPos with the tags before it: inserted
  // at the start of a paragraph, they give the character at EndPos its format again.
  const int32_t e = AtChar(last, EndPos);
  Text = TFlexibleString();
  AppendParagraphs(Text, doc, StartPar, EndPar, a, Bytes(last, 0, e));
  // The first paragraph keeps its text before StartPos; the rest of the last paragraph joins it
  // after tags that give it back its own format; the joined paragraph has the last one's format.
  std::string joined(Bytes(first, 0, c));
  joined += DifferenceTags(f1, f2);
  joined += Bytes(last, e, last.Text.GetLength());
  first.SetEncodedText(joined);
  first.Format = last.Format;
  first.Reformat(TReformatMode::DropLines);
  doc.ParagraphList().FreeSameClassRange<TParagraph>(StartPar + 1, EndPar - StartPar);
  Renumber(doc, StartPar);
  if (TParReformatingManager* q = doc.ReformatingManager()) {
    q->ParagraphsRemoved(StartPar + 1, ParMarkCount);
    q->Unqueue(StartPar);
  }
}

// Whole paragraphs from StartPar to the end. The first paragraph never goes: a document always
// has one.
void TInsertDeleteOperation::DeleteToEnd(TDocUpdateInfo& update) {
  TDocument& doc = Document;
  const int32_t count = doc.GetParagraphCount();
  if (StartPar <= 0 || StartPar >= count || StartPos != 0)
    throw std::invalid_argument("whole paragraphs are deleted to the end only from the start of a later paragraph");
  SetRepaginateFrom(doc, update, StartPar);
  Text = TFlexibleString();
  AppendParagraphs(Text, doc, StartPar, count, 0);
  ParMarkCount = count - StartPar;
  EndPar = count;
  EndPos = 0;
  doc.ParagraphList().FreeSameClassRange<TParagraph>(StartPar, count - StartPar);
  if (TParReformatingManager* q = doc.ReformatingManager()) q->ParagraphsRemoved(StartPar, ParMarkCount);
}

void TInsertDeleteOperation::InsertAcross(TDocUpdateInfo& update) {
  TDocument& doc = Document;
  std::vector<TPart> parts = SplitParts(Text, ParMarkCount);
  ParMarkCount = int32_t(parts.size()) - 1;
  const std::string mark = MarkTag();
  for (int32_t k = 0; k < ParMarkCount; ++k) {
    TPart& part = parts[size_t(k)];
    if (!EndsWithMark(part.Bytes)) part.Own = std::string(part.Bytes) + mark;
  }
  TQuickList& list = doc.ParagraphList();
  const int32_t count = doc.GetParagraphCount();

  if (StartPar >= count) {
    // Whole paragraphs back at the end of the document.
    StartPar = count;
    SetRepaginateFrom(doc, update, count - 1);
    const TParagraph* previous = doc.GetParagraph(count - 1);
    for (int32_t k = 0; k < ParMarkCount; ++k) {
      TParagraph* p = TParagraph::Create(&doc);
      p->Format = parts[size_t(k)].HasFormat ? parts[size_t(k)].Format : previous->Format;
      p->SetEncodedText(parts[size_t(k)].Encoded());
      list.Add(p);
      previous = p;
    }
    Renumber(doc, count);
    EndPar = doc.GetParagraphCount();
    EndPos = 0;
    return;
  }

  SetRepaginateFrom(doc, update, StartPar);
  TParagraph& first = *doc.GetParagraph(StartPar);
  const int32_t a = AfterChar(first, StartPos);
  const std::string tail(Bytes(first, a, first.Text.GetLength()));
  const TParFormatAttrs oldFormat = first.Format;
  // The new paragraphs are made first and go into the list at once: one shift of the paragraphs
  // after them, however many there are.
  std::vector<std::unique_ptr<TParagraph>> made;
  made.reserve(size_t(ParMarkCount));
  const TParFormatAttrs* previous = parts[0].HasFormat ? &parts[0].Format : &first.Format.Get();
  for (int32_t k = 1; k <= ParMarkCount; ++k) {
    std::unique_ptr<TParagraph> p(TParagraph::Create(&doc));
    const TPart& part = parts[size_t(k)];
    const bool isLast = k == ParMarkCount;
    p->Format = isLast ? oldFormat : part.HasFormat ? part.Format : *previous;
    if (isLast) {
      std::string last(part.Encoded());
      last += tail;
      p->SetEncodedText(last);
    } else {
      p->SetEncodedText(part.Encoded());
    }
    previous = &p->Format.Get();
    made.push_back(std::move(p));
  }
  std::string joined(Bytes(first, 0, a));
  joined += parts[0].Encoded();
  first.SetEncodedText(joined);
  if (parts[0].HasFormat) first.Format = parts[0].Format;
  first.Reformat(TReformatMode::DropLines);
  list.InsertSpace(StartPar + 1, ParMarkCount);
  for (int32_t k = 0; k < ParMarkCount; ++k) list.SetItem(StartPar + 1 + k, made[size_t(k)].release());
  Renumber(doc, StartPar);
  EndPar = StartPar + ParMarkCount;
  const std::string_view rest = parts.back().Encoded();
  EndPos = CountPlainChars(reinterpret_cast<const uint8_t*>(rest.data()), int32_t(rest.size()));
  if (TParReformatingManager* q = doc.ReformatingManager()) {
    q->ParagraphsInserted(StartPar + 1, ParMarkCount);
    q->Unqueue(StartPar);
  }
  // Text that ends in a paragraph mark and tags alone: typing goes on in the inserted format.
  if (EndPos == 0 && !doc.HasState(dsUndoRedo)) {
    doc.CurrentCharFormat = doc.InsertionFormats[2];
    doc.SetState(dsTypingFormatPending, true);
    doc.SetState(dsKeepCaretFormat, true);
  }
}

std::unique_ptr<TInsertDeleteOperation> InsertTextStep(TDocument& doc, int32_t par, int32_t pos, std::string_view text,
                                                       TDocUpdateInfo& update, bool ownsObjects, std::string_view suffix) {
  auto step = std::make_unique<TInsertDeleteOperation>(doc, false);
  step->StartPar = par;
  step->StartPos = pos;
  step->OwnsObjects = ownsObjects;
  if (int64_t(text.size()) + int64_t(suffix.size()) > INT32_MAX) throw std::length_error("text step too long");
  step->Text.SetLength(int32_t(text.size() + suffix.size()));
  if (!text.empty()) std::memcpy(step->Text.Bytes(), text.data(), text.size());
  if (!suffix.empty()) std::memcpy(step->Text.Bytes() + text.size(), suffix.data(), suffix.size());
  update = EmptyDocUpdateInfo;
  step->Redo(update);
  return step;
}

std::unique_ptr<TInsertDeleteOperation> DeleteTextStep(TDocument& doc, int32_t startPar, int32_t startPos,
                                                       int32_t endPar, int32_t endPos, TDocUpdateInfo& update,
                                                       bool ownsObjects) {
  auto step = std::make_unique<TInsertDeleteOperation>(doc, true);
  step->StartPar = startPar;
  step->StartPos = startPos;
  step->EndPar = endPar;
  step->EndPos = endPos;
  step->OwnsObjects = ownsObjects;
  step->ParMarkCount = endPar - startPar;
  update = EmptyDocUpdateInfo;
  step->Redo(update);
  return step;
}
