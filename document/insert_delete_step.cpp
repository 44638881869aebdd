#include "document/insert_delete_step.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/pages.h"
#include "document/paragraph.h"
#include "document/reformat_queue.h"
#include "document/tags.h"

namespace {

// Byte offset just after character Pos - 1: where text inserted at Pos goes (0 for Pos 0).
int32_t AfterChar(const TParagraph& p, int32_t pos) {
  if (pos <= 0 || p.Text.GetLength() == 0) return 0;
  const int32_t off = p.CharToTextOffset(pos - 1);
  return std::min(p.Text.GetLength(), off + (p.Text[off] != 0 ? 1 : FormatTagSize));
}

// Byte offset of the paragraph mark that ends every paragraph's text.
int32_t MarkOffset(const TParagraph& p) {
  const int32_t chars = p.PlainText.GetLength();
  return chars > 0 ? p.CharToTextOffset(chars - 1) : p.Text.GetLength();
}

std::string_view Bytes(const TParagraph& p, int32_t from, int32_t to) {
  return {reinterpret_cast<const char*>(p.Text.Bytes()) + from, size_t(std::max(0, to - from))};
}

std::string MarkTag() {
  uint8_t tag[FormatTagSize];
  TFormatTag::Write(tag, tagSpecialChar, scParagraphEnd);
  return {reinterpret_cast<const char*>(tag), FormatTagSize};
}

void AppendFormat(TFlexibleString& text, const TParFormatAttrs& f) {
  text.AppendByte(UndoParFormat);
  for (int32_t v : f.Values) text.AppendDWord(uint32_t(v));
}

// One paragraph's share of the undo text.
struct TPart {
  std::string Encoded;
  bool HasFormat = false;
  TParFormatAttrs Format{};
};

// Splits undo text at its boundaries (bytes 29 outside tags); one part more than boundaries.
std::vector<TPart> SplitParts(const TFlexibleString& text) {
  std::vector<TPart> parts(1);
  const uint8_t* t = text.Bytes();
  const int32_t len = text.GetLength();
  for (int32_t i = 0; i < len;) {
    if (t[i] == 0) {
      const int32_t n = std::min(FormatTagSize, len - i);
      parts.back().Encoded.append(reinterpret_cast<const char*>(t + i), size_t(n));
      i += n;
    } else if (t[i] == UndoParBoundary) {
      ++i;
      TPart& ended = parts.back();
      // Text built for insertion ends each paragraph with its mark before the boundary.
      if (ended.Encoded.size() >= size_t(FormatTagSize) &&
          ended.Encoded.compare(ended.Encoded.size() - FormatTagSize, FormatTagSize, MarkTag()) == 0)
        ended.Encoded.resize(ended.Encoded.size() - FormatTagSize);
      if (i < len && t[i] == UndoParFormat && i + 1 + ParFormatBytes <= len) {
        ended.HasFormat = true;
        for (int k = 0; k < ParAttrCount; ++k) {
          uint32_t v;
          std::memcpy(&v, t + i + 1 + 4 * k, 4);
          ended.Format.Values[k] = int32_t(v);
        }
        i += 1 + ParFormatBytes;
      }
      parts.emplace_back();
    } else {
      parts.back().Encoded.push_back(char(t[i++]));
    }
  }
  return parts;
}

bool HoldsPageBreak(const TFlexibleString& text) {
  const uint8_t* t = text.Bytes();
  for (int32_t i = 0; i + FormatTagSize <= text.GetLength(); ++i) {
    if (t[i] != 0) continue;
    const TFormatTag tag = TFormatTag::Read(t + i);
    if (tag.Kind == tagSpecialChar && (tag.Value & 0xFF) == scPageBreak) return true;
    i += FormatTagSize - 1;
  }
  return false;
}

void Renumber(TDocument& doc, int32_t from) {
  for (int32_t i = std::max(0, from); i < doc.GetParagraphCount(); ++i) doc.GetParagraph(i)->Index = i;
}

}  // namespace

TInsertDeleteOperation::TInsertDeleteOperation(TDocument& doc, bool isDeletion) : TSelfInvertingOperation(doc) {
  Flags = isDeletion ? fInDocument : 0;
}

int32_t TInsertDeleteOperation::GetMemorySize() const { return int32_t(sizeof(*this)) + Text.GetLength(); }

void TInsertDeleteOperation::Run(TDocUpdateInfo& update) {
  Flags &= fInDocument;
  if (Flags & fInDocument) {
    if (ParMarkCount == 0)
      DeleteInParagraph(update);
    else
      DeleteAcross(update);
  } else {
    if (ParMarkCount == 0)
      InsertInParagraph(update);
    else
      InsertAcross(update);
    Text = TFlexibleString();
  }
  if (ParMarkCount == 0 && CharCount == 1) {
    Flags |= tfSingleChar;
    const TParagraph& p = *Document.GetParagraph(StartPar);
    if (StartPos < p.PlainText.GetLength() && p.PlainText[StartPos] == ' ' && !(Flags & fInDocument)) Flags |= tfSpace;
  }
  Flags ^= fInDocument;
}

void TInsertDeleteOperation::Relayout(int32_t par, int32_t fromPos, TDocUpdateInfo& update) {
  TParagraph& p = *Document.GetParagraph(par);
  if (TParReformatingManager* q = Document.ReformatingManager()) {
    q->ReformatParagraph(par, std::max(0, p.FindLine(fromPos, 0, 0)), update);
    return;
  }
  SetRepaginateFrom(Document, update, par);
  p.Reformat(false);
}

void TInsertDeleteOperation::DeleteInParagraph(TDocUpdateInfo& update) {
  TParagraph& p = *Document.GetParagraph(StartPar);
  const int32_t a = AfterChar(p, StartPos), b = AfterChar(p, EndPos);
  Text.SetBytes(p.Text.Bytes() + a, b - a);
  // The space test below reads the character before it goes.
  const bool space = EndPos - StartPos == 1 && p.PlainText[StartPos] == ' ';
  const bool laidOut = p.IsLaidOut();
  p.DeleteEncoded(a, b - a);
  p.SetLaidOut(laidOut);
  CharCount = EndPos - StartPos;
  if (HoldsPageBreak(Text)) {
    SetRepaginateFrom(Document, update, StartPar);
    p.Reformat(false);
  } else {
    Relayout(StartPar, StartPos, update);
  }
  if (space) Flags |= tfSpace;
}

void TInsertDeleteOperation::InsertInParagraph(TDocUpdateInfo& update) {
  TParagraph& p = *Document.GetParagraph(StartPar);
  CharCount = CountPlainChars(Text.Bytes(), Text.GetLength());
  EndPar = StartPar;
  EndPos = StartPos + CharCount;
  if (TypeFast()) return;
  const bool laidOut = p.IsLaidOut();
  p.InsertEncoded(AfterChar(p, StartPos), {reinterpret_cast<const char*>(Text.Bytes()), size_t(Text.GetLength())});
  p.SetLaidOut(laidOut);
  Relayout(StartPar, StartPos, update);
}

// One plain character typed inside a line that still holds it at the same height: the line is
// measured again alone and repainted, and the paragraph waits for the deferred re-layout.
bool TInsertDeleteOperation::TypeFast() {
  TParReformatingManager* queue = Document.ReformatingManager();
  TOperationManager* history = Document.OperationManager();
  TParagraph& p = *Document.GetParagraph(StartPar);
  if (!queue || !history || Text.GetLength() != 1 || Text[0] == 0 || !p.HasPlacedLines()) return false;
  const int32_t li = p.FindLine(StartPos, 0, 0);
  if (li < 0) return false;
  TParLine& line = *p.GetLine(li);
  if (StartPos >= line.PlainOffset + line.CharCount) return false;
  auto shiftFollowing = [&](int32_t d) {
    for (int32_t k = li + 1; k < p.GetLineCount(); ++k) {
      p.GetLine(k)->TextOffset += d;
      p.GetLine(k)->PlainOffset += d;
    }
  };
  const int32_t at = AfterChar(p, StartPos);
  p.InsertEncoded(at, {reinterpret_cast<const char*>(Text.Bytes()), 1});
  p.SetLaidOut(true);
  line.TextLength += 1;
  shiftFollowing(1);
  const int32_t height = line.Height;
  if (line.RebreakInPlace() && line.Height == height) {
    history->QueueLineRepaint(StartPar, li);
    queue->Queue(StartPar);
    return true;
  }
  // Back to the text and lines as they were; the normal path takes over.
  line.TextLength -= 1;
  line.Height = height;
  shiftFollowing(-1);
  const bool laidOut = p.IsLaidOut();
  p.DeleteEncoded(at, 1);
  p.SetLaidOut(laidOut);
  return false;
}

void TInsertDeleteOperation::DeleteAcross(TDocUpdateInfo& update) {
  TDocument& doc = Document;
  SetRepaginateFrom(doc, update, StartPar);
  TParagraph& first = *doc.GetParagraph(StartPar);
  TParagraph& last = *doc.GetParagraph(EndPar);
  const int32_t a = AfterChar(first, StartPos);
  Text = TFlexibleString();
  const TParFormatAttrs* written = nullptr;
  for (int32_t i = StartPar; i < EndPar; ++i) {
    const TParagraph& p = *doc.GetParagraph(i);
    const int32_t from = i == StartPar ? a : 0;
    const std::string_view part = Bytes(p, from, MarkOffset(p));
    Text.AppendBytes(part.data(), int32_t(part.size()));
    Text.AppendByte(UndoParBoundary);
    if (!written || !(*written == p.Format)) AppendFormat(Text, p.Format);
    written = &p.Format;
  }
  const int32_t b = AfterChar(last, EndPos);
  Text.AppendBytes(last.Text.Bytes(), b);
  // The rest of the last paragraph joins the first, which takes the last one's format.
  const std::string rest(Bytes(last, b, last.Text.GetLength()));
  std::string joined(Bytes(first, 0, a));
  joined += rest;
  first.SetEncodedText(joined);
  first.Format = last.Format;
  first.Reformat(false);
  TQuickList& list = doc.ParagraphList();
  for (int32_t i = EndPar; i > StartPar; --i) list.FreeAndDelete<TParagraph>(i);
  Renumber(doc, StartPar);
  if (TParReformatingManager* q = doc.ReformatingManager()) q->ParagraphsRemoved(StartPar + 1, ParMarkCount);
}

void TInsertDeleteOperation::InsertAcross(TDocUpdateInfo& update) {
  TDocument& doc = Document;
  SetRepaginateFrom(doc, update, StartPar);
  std::vector<TPart> parts = SplitParts(Text);
  ParMarkCount = int32_t(parts.size()) - 1;
  TParagraph& first = *doc.GetParagraph(StartPar);
  const int32_t a = AfterChar(first, StartPos);
  const std::string tail(Bytes(first, a, first.Text.GetLength()));
  const TParFormatAttrs oldFormat = first.Format;
  const std::string mark = MarkTag();
  first.SetEncodedText(std::string(Bytes(first, 0, a)) + parts[0].Encoded + mark);
  if (parts[0].HasFormat) first.Format = parts[0].Format;
  first.Reformat(false);
  TQuickList& list = doc.ParagraphList();
  const TParagraph* previous = &first;
  for (int32_t k = 1; k <= ParMarkCount; ++k) {
    auto* p = new TParagraph(&doc);
    const bool isLast = k == ParMarkCount;
    p->Format = isLast ? oldFormat : parts[size_t(k)].HasFormat ? parts[size_t(k)].Format : previous->Format;
    p->SetEncodedText(isLast ? parts[size_t(k)].Encoded + tail : parts[size_t(k)].Encoded + mark);
    list.Insert(StartPar + k, p);
    previous = p;
  }
  Renumber(doc, StartPar);
  EndPar = StartPar + ParMarkCount;
  EndPos = CountPlainChars(reinterpret_cast<const uint8_t*>(parts.back().Encoded.data()),
                           int32_t(parts.back().Encoded.size()));
  if (TParReformatingManager* q = doc.ReformatingManager()) q->ParagraphsInserted(StartPar + 1, ParMarkCount);
}

std::unique_ptr<TInsertDeleteOperation> InsertTextStep(TDocument& doc, int32_t par, int32_t pos, std::string_view text,
                                                       TDocUpdateInfo& update) {
  auto step = std::make_unique<TInsertDeleteOperation>(doc, false);
  step->StartPar = par;
  step->StartPos = pos;
  step->Text.SetBytes(text.data(), int32_t(text.size()));
  step->ParMarkCount = int32_t(SplitParts(step->Text).size()) - 1;
  update = EmptyDocUpdateInfo;
  step->Redo(update);
  return step;
}

std::unique_ptr<TInsertDeleteOperation> DeleteTextStep(TDocument& doc, int32_t startPar, int32_t startPos,
                                                       int32_t endPar, int32_t endPos, TDocUpdateInfo& update) {
  auto step = std::make_unique<TInsertDeleteOperation>(doc, true);
  step->StartPar = startPar;
  step->StartPos = startPos;
  step->EndPar = endPar;
  step->EndPos = endPos;
  step->ParMarkCount = endPar - startPar;
  update = EmptyDocUpdateInfo;
  step->Redo(update);
  return step;
}
