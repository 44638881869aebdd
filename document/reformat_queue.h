// Deferred re-layout: paragraphs the typing path could only patch are queued and laid out again
// in one batch when the user pauses. Lines that keep their number and heights keep their places
// on the pages, so the pause costs one paragraph's layout and a few line repaints.
#pragma once
#include <cstdint>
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

  // Whether the mouse is tracking in the document's window (a selection being dragged).
  std::function<bool()> IsMouseTracking;

 private:
  // The partial re-layout of ReformatParagraph; false when the whole paragraph must be laid out.
  bool RelayoutChangedLines(TParagraph& p, int32_t par, int32_t fromLine, const TTextChange& change,
                            TDocUpdateInfo& update);

  TDocument& Doc_;
  std::vector<int32_t> Queue_;  // short: a few paragraphs between pauses
};

// Whether Count plain-text bytes hold a line break or a page break, or a tab.
bool ContainsBreak(const uint8_t* text, int32_t count);
bool ContainsTab(const uint8_t* text, int32_t count);
