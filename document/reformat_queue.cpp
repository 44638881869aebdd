/*
 * Keeps a queue of paragraph indices awaiting layout, shifting them as paragraphs are inserted or
 * removed, and re-lays out paragraphs whose lines are placed on pages. When the new lines have the
 * old count and heights, the old page placements are moved onto them and repagination is
 * cancelled. Flush drains the queue between BeginUpdate and EndUpdate and hands the merged update
 * to the operation manager; deferred paragraphs are laid out when the outermost batch ends.
 */
#include "document/reformat_queue.h"

#include <algorithm>
#include <cstring>

#include "document/document.h"
#include "document/line_breaking.h"
#include "document/pages.h"
#include "document/paragraph.h"
#include "document/undo.h"
#include "document/view.h"

// A count of 0 or less gives false without reading Text.
bool ContainsBreak(const uint8_t* text, int32_t count) {
  return count > 0 && (std::memchr(text, scLineBreak, size_t(count)) || std::memchr(text, scPageBreak, size_t(count)));
}

bool ContainsTab(const uint8_t* text, int32_t count) {
  return count > 0 && std::memchr(text, scTab, size_t(count)) != nullptr;
}

// Duplicates are skipped, so a paragraph is reformatted once per Flush.
void TParReformatingManager::Queue(int32_t par) {
  if (std::find(Queue_.begin(), Queue_.end(), par) == Queue_.end()) Queue_.push_back(par);
}

void TParReformatingManager::Unqueue(int32_t par) { std::erase(Queue_, par); }

// Queue {2, 5} with 3 paragraphs inserted at 4 becomes {2, 8}.
void TParReformatingManager::ParagraphsInserted(int32_t at, int32_t count) {
  for (int32_t& q : Queue_)
    if (q >= at) q += count;
}

// Queue {1, 3, 7} with 2 removed from 3 drops 3 (covering 3 and 4) and shifts 7 to 5, giving {1,
// 5}.
void TParReformatingManager::ParagraphsRemoved(int32_t first, int32_t count) {
  std::erase_if(Queue_, [&](int32_t q) { return q >= first && q < first + count; });
  for (int32_t& q : Queue_)
    if (q >= first + count) q -= count;
}

// Queued paragraphs only lose their lines and normalised flag here; nothing is laid out, and
// out-of-range entries are skipped.
void TParReformatingManager::Clear() {
  for (int32_t q : Queue_)
    if (q >= 0 && q < Doc_.GetParagraphCount()) {
      TParagraph& p = *Doc_.GetParagraph(q);
      p.SetTagsNormalized(false);
      p.Reformat(TReformatMode::DropLines);
    }
  Queue_.clear();
}

// Rebreaks from FromLine only; false tells the caller to do a full reformat. On true, placements
// are kept only if every new line matches the old line's height.
bool TParReformatingManager::RelayoutChangedLines(TParagraph& p, int32_t par, int32_t fromLine,
                                                  const TTextChange& change, TDocUpdateInfo& update) {
  // Normalising may drop tags anywhere, which would move text under lines it does not know of.
  if (!p.IsTagsNormalized()) {
    const int32_t length = p.Text.GetLength();
    p.NormalizeTags();
    // A changed length means Change's offsets no longer fit the text.
    if (p.Text.GetLength() != length) return false;
  }
  TRebreakResult r;
  if (!RebreakParagraphFrom(p, fromLine, change, r)) return false;
  p.SetLaidOut(true);
  const int32_t made = r.NewEnd - r.First;
  bool same = made == int32_t(r.Replaced.size());
  for (int32_t k = 0; same && k < made; ++k) same = p.GetLine(r.First + k)->Height == r.Replaced[size_t(k)]->Height;
  // Otherwise the pages are made again from the paragraph on, which repaints what moved.
  if (!same) return true;
  TOperationManager* history = Doc_.OperationManager();
  const TPage* page = nullptr;
  int32_t onPage = -1;
  for (int32_t k = 0; k < made; ++k) {
    TParLine& old = *r.Replaced[size_t(k)];
    TParLine& now = *p.GetLine(r.First + k);
    // From the first old line that had no page on, new lines get no placement.
    if (!old.Page) break;
    // Lines in a row on one page stand in a row in its list.
    const TParLineOnPageInfo placed(old, old.Page == page ? onPage + 1 : -1);
    placed.ApplyTo(now);
    page = placed.Page;
    onPage = placed.IndexOnPage;
    old.Page = nullptr;
    // A line before the change that broke as it did before shows what it showed.
    const bool unchanged = old.TextOffset + old.TextLength <= change.Start && old.TextLength == now.TextLength &&
                           old.CharX == now.CharX && old.Ascent == now.Ascent && old.Descent == now.Descent &&
                           old.TextAscent == now.TextAscent;
    // Only lines whose offset, width or heights differ, or that reach the change, are repainted.
    if (history && !unchanged) history->QueueLineRepaint(par, r.First + k);
  }
  update.RepaginateFromPar = ValueNotSet;
  update.RepaginateFromPage = ValueNotSet;
  return true;
}

void TParReformatingManager::ReformatParagraph(int32_t par, int32_t fromLine, TDocUpdateInfo& update,
                                               const TTextChange* change) {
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
      if (change && RelayoutChangedLines(p, par, l, *change, update)) return;
      // Placements are copied out before Reformat replaces the lines.
      std::vector<TParLineOnPageInfo> placed;
      placed.reserve(size_t(p.GetLineCount()));
      for (int32_t i = 0; i < p.GetLineCount(); ++i) placed.emplace_back(*p.GetLine(i));
      p.SetTagsNormalized(false);
      p.Reformat(TReformatMode::LayOut);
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
  // Reached when no line is placed or a break follows; if lines were placed, repagination from Par
  // is already requested.
  p.SetTagsNormalized(false);
  p.Reformat(TReformatMode::DropLines);
}

void TParReformatingManager::LayOutDeferred(TDocUpdateInfo& update) {
  if (Deferred_.empty()) return;
  std::vector<int32_t> pars;
  // Swapped out so entries added while laying out wait for the next pass; sorted and deduplicated,
  // each paragraph is done once, in order.
  pars.swap(Deferred_);
  std::sort(pars.begin(), pars.end());
  pars.erase(std::unique(pars.begin(), pars.end()), pars.end());
  for (const int32_t par : pars) {
    if (par < 0 || par >= Doc_.GetParagraphCount()) continue;
    TDocUpdateInfo part;
    ReformatParagraph(par, 0, part);
    // Only what must be repaginated: the caret and the selection stay the steps' own.
    if (part.Repaginates() && !update.FullRepaint &&
        (!update.Repaginates() || update.RepaginateFromPar > part.RepaginateFromPar)) {
      // The earliest paragraph wins; nothing is recorded once a full repaint is asked for.
      update.RepaginateFromPar = part.RepaginateFromPar;
      update.RepaginateFromPage = part.RepaginateFromPage;
    }
  }
}

void TParReformatingManager::EndBatch(TDocUpdateInfo& update) {
  // Only the outermost EndBatch lays out; one at depth 0 does nothing.
  if (BatchDepth_ > 0 && --BatchDepth_ == 0) LayOutDeferred(update);
}

void TParReformatingManager::Flush() {
  // While the mouse is tracked the queue is left for a later Flush.
  if (Queue_.empty() || (IsMouseTracking && IsMouseTracking())) return;
  Doc_.BeginUpdate();
  // EndUpdate runs even when a reformat throws.
  struct TEnd {
    TDocument& Doc;
    ~TEnd() { Doc.EndUpdate(); }
  } end{Doc_};
  TDocUpdateInfo merged = EmptyDocUpdateInfo;
  while (!Queue_.empty()) {
    // Taken from the back, so paragraphs are done in reverse order of queueing.
    const int32_t par = Queue_.back();
    // An entry some change left behind the last paragraph names nothing any more.
    if (par >= 0 && par < Doc_.GetParagraphCount()) {
      TDocUpdateInfo part;
      ReformatParagraph(par, 0, part);
      MergeUpdateInfo(merged, part);
    }
    Queue_.pop_back();
  }
  // The caret goes into the update only when the document has a view.
  if (ViewOf(Doc_)) {
    merged.CaretPar = Doc_.Caret.Par;
    merged.CaretPos = Doc_.Caret.Pos;
    merged.CaretLine = Doc_.Caret.Line;
  }
  Doc_.SetState(dsKeepCaretFormat, true);
  if (TOperationManager* history = Doc_.OperationManager()) history->ApplyUpdate(merged);
}
