// Pagination: the laid-out lines of the paragraphs stacked onto pages, on demand, in the
// background or all at once.
#pragma once
#include <cstdint>
#include <functional>

class TDocument;
class TPage;

// What pagination tells the program around the document (see foundation/services.h).
struct TPaginationHooks {
  // "Creating pages: %d" (message 1060) in the status bar's message mode, for a pagination of four
  // pages or more: at its start and after every new page. The status bar stays so; whoever
  // paginates keeps the status bar around it (TKeptStatusBar).
  std::function<void(TDocument&, int32_t pageCount)> ShowProgress;
  // The page's rectangle in the view's page grid.
  std::function<void(TDocument&, TPage&)> PlacePageInView;
  // After a pagination: the interface refreshed (with caret tracking) and the view sized.
  std::function<void(TDocument&)> AfterPagination;
};
TPaginationHooks& PaginationHooks();

// The status bar saved for its lifetime and given back when it ends
// (TPaintEnvironment::KeepStatusBar).
class TKeptStatusBar {
 public:
  TKeptStatusBar();
  ~TKeptStatusBar();
  TKeptStatusBar(const TKeptStatusBar&) = delete;
  TKeptStatusBar& operator=(const TKeptStatusBar&) = delete;
};

TPage* GetPage(const TDocument& doc, int32_t index);
// Frees the pages from FromPage on; their lines are placed nowhere afterwards.
void FreePagesFrom(TDocument& doc, int32_t fromPage);
void FreePages(TDocument& doc);
// Pages from FromPage on are made again, up to about ToPage (a chain of keep-with-next paragraphs
// may go one page further). A FromPage past the pages there are starts from the last one.
void Paginate(TDocument& doc, int32_t fromPage, int32_t toPage, int32_t firstNewPage);
// The rest of the document, unless pagination is suspended (it reached the end); the status bar
// is kept around it.
void PaginateAll(TDocument& doc);
// One background step: up to PageBudget more pages. True while the document is not paginated to
// its end.
bool PaginateInBackground(TDocument& doc, int32_t pageBudget);
void InvalidateParagraphLayouts(TDocument& doc);
// Every paragraph's lines and every page dropped, each step on its own so that one failure does
// not stop the rest (before an emergency save).
void InvalidateLayout(TDocument& doc);
