// Deferred re-layout: paragraphs the typing path could only patch are queued and laid out again
// in one batch when the user pauses. Lines that keep their number and heights keep their places
// on the pages, so the pause costs one paragraph's layout and a few line repaints.
#pragma once
#include <cstdint>
#include <exception>
#include <functional>
#include <vector>

#include "document/update_info.h"

class TDocument;
class TParagraph;
struct TTextChange;

class TParReformatingManager {
 public:
  explicit TParReformatingManager(TDocument& doc) : Doc_(doc) {}
  TParReformatingManager(const TParReformatingManager&) = delete;
  TParReformatingManager& operator=(const TParReformatingManager&) = delete;

  bool HasPending() const { return !Queue_.empty(); }
  const std::vector<int32_t>& Pending() const { return Queue_; }
  // Appends the paragraph unless it is queued already.
  void Queue(int32_t par);
  // Drops one paragraph (a step re-laid it out itself).
  void Unqueue(int32_t par);
  // Keeps the queue in step with paragraphs inserted before At, or removed from First on: removed
  // ones leave the queue, later ones move.
  void ParagraphsInserted(int32_t at, int32_t count);
  void ParagraphsRemoved(int32_t first, int32_t count);
  // Before paragraphs are reordered or replaced wholesale: the queued ones lose their lines, so the
  // coming pagination lays them out again, and the queue empties.
  void Clear();

  // Lays out paragraph Par again from line FromLine on (the line before it may take text back) and
  // says in Update what must be repaginated. No repagination is asked for when every line keeps its
  // height: the new lines then take the old ones' places on the pages and are queued for repaint.
  // With Change (a text edit the lines do not know of yet) only the lines up to where the new
  // breaks meet the old ones are made again, and only those that changed are repainted.
  void ReformatParagraph(int32_t par, int32_t fromLine, TDocUpdateInfo& update, const TTextChange* change = nullptr);
  // Re-lays out everything queued and applies the result; the caret and a pending typing format
  // stay. Nothing happens while the mouse is tracking in the document.
  void Flush();

  // While a batch is open, text steps within one paragraph leave its layout to the batch's end:
  // an operation that changes a paragraph many times lays it out once. The lines of a deferred
  // paragraph are stale until then, so nothing may read them in between.
  void BeginBatch() { ++BatchDepth_; }
  bool InBatch() const { return BatchDepth_ > 0; }
  void Defer(int32_t par) {
    if (Deferred_.empty() || Deferred_.back() != par) Deferred_.push_back(par);
  }
  // Lays out the deferred paragraphs now (before paragraphs are inserted or removed, which would
  // move them), each once, saying in Update what must be repaginated and repainted.
  void LayOutDeferred(TDocUpdateInfo& update);
  // Closes the batch; the outermost lays out what was deferred.
  void EndBatch(TDocUpdateInfo& update);

  // Whether the mouse is tracking in the document's window (a selection being dragged).
  std::function<bool()> IsMouseTracking;

 private:
  // The partial re-layout of ReformatParagraph; false when the whole paragraph must be laid out.
  bool RelayoutChangedLines(TParagraph& p, int32_t par, int32_t fromLine, const TTextChange& change,
                            TDocUpdateInfo& update);

  TDocument& Doc_;
  std::vector<int32_t> Queue_;  // short: a few paragraphs between pauses
  int32_t BatchDepth_ = 0;
  std::vector<int32_t> Deferred_;  // in the order the steps came, repeats next to each other dropped
};

// A batch of the document's re-layout for the scope's length (none for a document without the
// queue); its end folds what must be repaginated into Update.
class TLayoutBatch {
 public:
  TLayoutBatch(TParReformatingManager* layout, TDocUpdateInfo& update) : Layout_(layout), Update_(update) {
    if (Layout_) Layout_->BeginBatch();
  }
  TLayoutBatch(const TLayoutBatch&) = delete;
  TLayoutBatch& operator=(const TLayoutBatch&) = delete;
  ~TLayoutBatch() noexcept(false) {
    if (!Layout_) return;
    if (std::uncaught_exceptions() == Exceptions_) {
      Layout_->EndBatch(Update_);
      return;
    }
    try {
      Layout_->EndBatch(Update_);
    } catch (...) {  // the exception under way is the one to report
    }
  }

 private:
  TParReformatingManager* Layout_;
  TDocUpdateInfo& Update_;
  int Exceptions_ = std::uncaught_exceptions();
};

// Whether Count plain-text bytes hold a line break or a page break, or a tab.
bool ContainsBreak(const uint8_t* text, int32_t count);
bool ContainsTab(const uint8_t* text, int32_t count);
