// Pages: which lines of which paragraphs a page holds and where each line stands on it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

class ICanvas;
class TDocument;
class TParagraph;
class TParLine;

struct TPageSlice {
  TParagraph* Paragraph = nullptr;
  int32_t FirstLine = 0;  // line indexes of the paragraph on this page
  int32_t LastLine = 0;
  int32_t Height = 0;  // layout pixels the slice added to the page
};

struct TPageRect {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};

class TPage {
 public:
  TPage(TDocument* document, int32_t index) : Document(document), Index(index) {}
  // Every line still on the page is told it is placed nowhere.
  ~TPage();
  TPage(const TPage&) = delete;
  TPage& operator=(const TPage&) = delete;

  std::vector<TPageSlice> Slices;
  std::vector<TParLine*> Lines;  // not owned; an entry is cleared when its line is destroyed
  TDocument* Document;
  int32_t Index;
  TPageRect ViewRect;
  int32_t UsedHeight = 0;  // layout pixels from the top margin
  uint8_t Full = 0;

  int32_t GetSliceCount() const { return int32_t(Slices.size()); }
  const TPageSlice& GetSlice(int32_t i) const { return Slices[size_t(i)]; }
  int32_t GetLineCount() const { return int32_t(Lines.size()); }
  TParLine* GetLine(int32_t i) const { return Lines[size_t(i)]; }
  void SetLine(int32_t i, TParLine* line) { Lines[size_t(i)] = line; }

  void AddSlice(TParagraph* paragraph, int32_t firstLine, int32_t lastLine);
  void RemoveSlice(int32_t i);
  // Binary search by the paragraphs' Index; -1 when none.
  int32_t FindSlice(int32_t parIndex) const;
  // On the document's last page: 0 nothing placed, 1 part placed (the page is full), 2 all
  // remaining lines placed.
  uint8_t PlaceParagraph(TParagraph* paragraph, int32_t parIndex);

  // Paints the page at (X, Y) on DC: every line, or from one line before the first line of
  // paragraph FromParIndex on it (painting.cpp).
  void Paint(ICanvas& dc, int32_t x, int32_t fromParIndex, int32_t y) const;
  void PaintPageNumber(ICanvas& dc, int32_t x, int32_t y) const;
};

// A line's placement kept across a deferred re-layout.
struct TParLineOnPageInfo {
  TPage* Page = nullptr;
  int32_t IndexOnPage = -1;
  int32_t Top = 0;
  int32_t Height = 0;
  explicit TParLineOnPageInfo(const TParLine& line);
  // The same, looking at IndexHint on the line's page first (the entry after the line before it).
  TParLineOnPageInfo(const TParLine& line, int32_t indexHint);
  // Gives the line the saved page and top (and its entry on the page).
  void ApplyTo(TParLine& line) const;
};
