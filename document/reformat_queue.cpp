#include "document/reformat_queue.h"

#include <algorithm>
#include <cstring>

#include "document/document.h"
#include "document/pages.h"
#include "document/paragraph.h"
#include "document/undo.h"
#include "document/view.h"

bool ContainsBreak(const uint8_t* text, int32_t count) {
  for (int32_t i = 0; i < count; ++i)
    if (text[i] == scLineBreak || text[i] == scPageBreak) return true;
  return false;
}

bool ContainsTab(const uint8_t* text, int32_t count) {
  return count > 0 && std::memchr(text, scTab, size_t(count)) != nullptr;
}

void TParReformatingManager::Queue(int32_t par) {
  if (std::find(Queue_.begin(), Queue_.end(), par) == Queue_.end()) Queue_.push_back(par);
}

void TParReformatingManager::Unqueue(int32_t par) { std::erase(Queue_, par); }

void TParReformatingManager::ParagraphsInserted(int32_t at, int32_t count) {
  for (int32_t& q : Queue_)
    if (q >= at) q += count;
}

void TParReformatingManager::ParagraphsRemoved(int32_t first, int32_t count) {
  std::erase_if(Queue_, [&](int32_t q) { return q >= first && q < first + count; });
  for (int32_t& q : Queue_)
    if (q >= first + count) q -= count;
}

void TParReformatingManager::Clear() {
  for (int32_t q : Queue_)
    if (q >= 0 && q < Doc_.GetParagraphCount()) {
      TParagraph& p = *Doc_.GetParagraph(q);
      p.SetTagsNormalized(false);
      p.Reformat(false);
    }
  Queue_.clear();
}

void TParReformatingManager::ReformatParagraph(int32_t par, int32_t fromLine, TDocUpdateInfo& update) {
  update = EmptyDocUpdateInfo;
  if (par < 0 || par >= Doc_.GetParagraphCount()) return;
  TParagraph& p = *Doc_.GetParagraph(par);
  if (p.HasPlacedLines()) {
    SetRepaginateFrom(Doc_, update, par);
    const int32_t l = std::clamp(fromLine - 1, 0, p.GetLineCount() - 1);
    const int32_t start = std::min(p.GetLine(l)->PlainOffset, p.PlainText.GetLength());
    // A break after the edit ends a line whatever the edit did; only text that flows can keep its
    // lines in place.
    if (!ContainsBreak(p.PlainText.Bytes() + start, p.PlainText.GetLength() - start)) {
      std::vector<TParLineOnPageInfo> placed;
      placed.reserve(size_t(p.GetLineCount()));
      for (int32_t i = 0; i < p.GetLineCount(); ++i) placed.emplace_back(*p.GetLine(i));
      p.SetTagsNormalized(false);
      p.Reformat(true);
      bool same = p.GetLineCount() == int32_t(placed.size());
      for (int32_t i = 0; same && i < p.GetLineCount(); ++i) same = p.GetLine(i)->Height == placed[size_t(i)].Height;
      if (same) {
        for (int32_t i = 0; i < p.GetLineCount(); ++i)
          if (placed[size_t(i)].Page) placed[size_t(i)].ApplyTo(*p.GetLine(i));
        if (TOperationManager* history = Doc_.OperationManager())
          for (int32_t i = l; i < p.GetLineCount() && p.GetLine(i)->Page; ++i) history->QueueLineRepaint(par, i);
        update.RepaginateFromPar = ValueNotSet;
        update.RepaginateFromPage = ValueNotSet;
      }
      return;
    }
  }
  p.SetTagsNormalized(false);
  p.Reformat(false);
}

void TParReformatingManager::Flush() {
  if (Queue_.empty() || (IsMouseTracking && IsMouseTracking())) return;
  Doc_.BeginUpdate();
  struct TEnd {
    TDocument& Doc;
    ~TEnd() { Doc.EndUpdate(); }
  } end{Doc_};
  TDocUpdateInfo merged = EmptyDocUpdateInfo;
  while (!Queue_.empty()) {
    const int32_t par = Queue_.back();
    // An entry some change left behind the last paragraph names nothing any more.
    if (par >= 0 && par < Doc_.GetParagraphCount()) {
      TDocUpdateInfo part;
      ReformatParagraph(par, 0, part);
      MergeUpdateInfo(merged, part);
    }
    Queue_.pop_back();
  }
  if (ViewOf(Doc_)) {
    merged.CaretPar = Doc_.Caret.Par;
    merged.CaretPos = Doc_.Caret.Pos;
    merged.CaretLine = Doc_.Caret.Line;
  }
  Doc_.SetState(dsKeepCaretFormat, true);
  if (TOperationManager* history = Doc_.OperationManager()) history->ApplyUpdate(merged);
}
