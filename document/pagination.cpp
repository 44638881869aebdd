// Pagination with page breaks, keep-together, keep-with-next chains and widow and orphan control.
#include "document/pagination.h"

#include <climits>

#include "document/document.h"
#include "document/engine_internal.h"
#include "document/line_breaking.h"
#include "document/pages.h"
#include "document/painting.h"
#include "document/paragraph.h"

TPaginationHooks& PaginationHooks() {
  static TPaginationHooks hooks;
  return hooks;
}

TKeptStatusBar::TKeptStatusBar() {
  if (const auto& keep = PaintEnvironment().KeepStatusBar) keep(true);
}

TKeptStatusBar::~TKeptStatusBar() {
  if (const auto& keep = PaintEnvironment().KeepStatusBar) keep(false);
}

TPage* GetPage(const TDocument& doc, int32_t index) {
  auto& pages = const_cast<TDocument&>(doc).PageList();
  return index >= 0 && index < pages.GetCount() ? pages.Get<TPage>(index) : nullptr;
}

void FreePagesFrom(TDocument& doc, int32_t fromPage) {
  TQuickList& pages = doc.PageList();
  if (fromPage < 0) fromPage = 0;
  while (pages.GetCount() > fromPage) pages.FreeAndDelete<TPage>(pages.GetCount() - 1);
}

void FreePages(TDocument& doc) { FreePagesFrom(doc, 0); }

namespace {

TPage* AppendPage(TDocument& doc) {
  TQuickList& pages = doc.PageList();
  auto* page = new TPage(&doc, pages.GetCount());
  pages.Add(page);
  // The page before is done and gives back the room its tables' growth left over, and this one's
  // start at its sizes: the pages of a long file hold about as many lines each, so that they keep
  // no spare room and most take one block per table instead of growing into it.
  if (pages.GetCount() > 1) {
    TPage* done = pages.Get<TPage>(pages.GetCount() - 2);
    done->Lines.shrink_to_fit();
    done->Slices.shrink_to_fit();
    page->Lines.reserve(done->Lines.size());
    page->Slices.reserve(done->Slices.size());
  }
  if (PaginationHooks().PlacePageInView) PaginationHooks().PlacePageInView(doc, *page);
  return page;
}

struct TChain {
  bool Open = false;
  TParagraph* First = nullptr;
  int32_t FirstIndex = 0;
  int32_t SliceIndex = 0;
  int32_t PageIndex = 0;
};

}  // namespace

void Paginate(TDocument& doc, int32_t fromPage, int32_t toPage, int32_t firstNewPage) {
  doc.BeginUpdate();
  struct TEnd {
    TDocument& Doc;
    ~TEnd() { Doc.EndUpdate(); }
  } end{doc};
  TQuickList& pages = doc.PageList();
  bool toEnd = false;
  {
    TStateGuard guard(doc);
    guard.Include(dsPaginating);
    // A page that no longer exists: start again from the last one there is.
    bool stepBack = true;
    if (fromPage > pages.GetCount()) {
      fromPage = pages.GetCount() > 0 ? pages.GetCount() - 1 : 0;
    } else if (fromPage == pages.GetCount() && fromPage > 0) {
      // Going on after the pages made so far: the paragraph that did not fit on the last one then
      // had no lines placed, so a change to it asked for no pages; it may fit there now.
      --fromPage;
      stepBack = false;
    }
    if (fromPage < 0) fromPage = 0;
    // A changed paragraph may now fit partly on the page before the one it started on, and a
    // keep-with-next chain ending there may move: those pages are made again too.
    if (fromPage > 0 && fromPage < pages.GetCount()) {
      if (stepBack) --fromPage;
      auto keepsWithNext = [](const TPageSlice& s) { return Slot(s.Paragraph->Format[paKeepWithNext]) != 0; };
      while (fromPage > 0) {
        const TPage* prev = pages.Get<TPage>(fromPage - 1);
        const TPage* cur = pages.Get<TPage>(fromPage);
        const bool chainEndsBefore = !prev->Slices.empty() && keepsWithNext(prev->Slices.back());
        // A chain that was moved here from the page before may not need to move any more.
        const bool movedChain = !cur->Slices.empty() && cur->Slices.front().FirstLine == 0 && keepsWithNext(cur->Slices.front());
        if (!chainEndsBefore && !movedChain) break;
        --fromPage;
      }
    }
    FreePagesFrom(doc, fromPage);
    const int32_t parCount = doc.GetParagraphCount();
    int32_t start = 0;
    if (fromPage > 0) {
      const TPage* prev = pages.Get<TPage>(fromPage - 1);
      if (!prev->Slices.empty()) {
        const TPageSlice& s = prev->Slices.back();
        start = s.Paragraph->Index;
        if (!s.Paragraph->IsLaidOut() || s.LastLine >= s.Paragraph->GetLineCount() - 1) ++start;
      }
    }
    const bool progress = !doc.HasState(dsNoProgress) && int64_t(toPage) - firstNewPage >= 4;
    auto showProgress = [&] {
      if (progress && PaginationHooks().ShowProgress) PaginationHooks().ShowProgress(doc, pages.GetCount());
    };
    TPage* page = AppendPage(doc);
    showProgress();
    TChain chain;
    int32_t i = start;
    // Moves an open chain that did not start at the top of its page onto a new page.
    auto moveChain = [&](bool removeNext) {
      if (removeNext) FreePagesFrom(doc, chain.PageIndex + 1);
      TPage* cp = pages.Get<TPage>(chain.PageIndex);
      for (int32_t k = cp->GetSliceCount() - 1; k >= chain.SliceIndex; --k) cp->RemoveSlice(k);
      chain.Open = false;
      page = AppendPage(doc);
      i = chain.FirstIndex;
    };
    while (i < parCount) {
      TParagraph* p = doc.GetParagraph(i);
      if (!p->IsLaidOut()) p->Reformat(TReformatMode::LayOut);
      const uint8_t r = page->PlaceParagraph(p, i);
      const int32_t pageCount = pages.GetCount();
      if (r != 0) {
        if (!chain.Open && Slot(p->Format[paKeepWithNext])) {
          chain = {true, p, i, page->GetSliceCount() - 1, page->Index};
        } else if (chain.Open && chain.First != p) {
          const TPage* cp = pages.Get<TPage>(chain.PageIndex);
          if (pageCount == chain.PageIndex + 2 && (cp->Full || Slot(p->Format[paPageBreakBefore])))
            chain.Open = false;
          else if (!Slot(p->Format[paKeepWithNext]) &&
                   (pageCount == chain.PageIndex + 1 || pageCount > chain.PageIndex + 2))
            chain.Open = false;
        }
        if (chain.Open && chain.First != p && pageCount == chain.PageIndex + 2 && chain.SliceIndex > 0) {
          moveChain(true);
          if (r == 1) showProgress();
          continue;
        }
        if (r == 2) {
          ++i;
          continue;
        }
      } else if (chain.Open && pageCount == chain.PageIndex + 1) {
        if (Slot(p->Format[paPageBreakBefore])) {
          chain.Open = false;
        } else if (chain.SliceIndex > 0) {
          moveChain(false);
          showProgress();
          continue;
        }
      }
      // A new page for the rest of P.
      if (pageCount > toPage && !chain.Open) break;
      page = AppendPage(doc);
      showProgress();
    }
    toEnd = i >= parCount;
    if (pages.GetCount() > 1 && pages.Get<TPage>(pages.GetCount() - 1)->Slices.empty())
      pages.FreeAndDelete<TPage>(pages.GetCount() - 1);
  }
  if (toEnd) {
    doc.SetState(dsPaginationSuspended, true);
    doc.SetState(dsPaginatedToEnd, true);
    doc.SetState(dsPaginationPending, false);
  } else {
    doc.SetState(dsPaginationSuspended, false);
  }
  if (PaginationHooks().AfterPagination) PaginationHooks().AfterPagination(doc);
}

void PaginateAll(TDocument& doc) {
  if (doc.HasState(dsPaginationSuspended)) return;
  const TKeptStatusBar statusBar;
  const int32_t n = doc.GetPageCount();
  Paginate(doc, n, INT_MAX, n);
}

bool PaginateInBackground(TDocument& doc, int32_t pageBudget) {
  if (doc.HasState(dsPaginationSuspended)) return false;
  const int32_t n = doc.GetPageCount();
  Paginate(doc, n, n + (pageBudget > 0 ? pageBudget : 1) - 1, n);
  return !doc.HasState(dsPaginationSuspended);
}

void InvalidateParagraphLayouts(TDocument& doc) {
  for (int32_t i = 0; i < doc.GetParagraphCount(); ++i) doc.GetParagraph(i)->Reformat(TReformatMode::DropLines);
}

void InvalidateLayout(TDocument& doc) {
  for (int32_t i = 0; i < doc.GetParagraphCount(); ++i) {
    try {
      doc.GetParagraph(i)->Reformat(TReformatMode::DropLines);
    } catch (...) {
    }
  }
  TQuickList& pages = doc.PageList();
  while (pages.GetCount() > 0) {
    try {
      pages.FreeAndDelete<TPage>(pages.GetCount() - 1);
    } catch (...) {
      pages.Delete(pages.GetCount() - 1);
    }
  }
}
