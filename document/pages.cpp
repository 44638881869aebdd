// Pages and the placing of one paragraph's lines on the last page.
#include "document/pages.h"

#include <algorithm>

#include "document/document.h"
#include "document/engine_internal.h"
#include "document/par_line.h"
#include "document/paragraph.h"

namespace {
// Converts the twips afresh on each call. With the default paper (15840 high, margins 1440 and
// 1440), this is 12960 twips turned into layout pixels.
int32_t PrintableHeightOf(const TDocument& doc) {
  // From the twips: the derived value is only filled in by SetPageParams.
  const TPageParams& pp = doc.GetPageParams();
  return doc.TwipsToLayout(pp.PaperHeight - pp.MarginTop - pp.MarginBottom);
}
}  // namespace

TPage::~TPage() {
  // The check on Page matters because a line listed here may since have been placed on another
  // page, and that page's claim must stay.
  for (TParLine* l : Lines)
    if (l && l->Page == this) l->Page = nullptr;
}

void TPage::AddSlice(TParagraph* paragraph, int32_t firstLine, int32_t lastLine) {
  TPageSlice s{paragraph, firstLine, lastLine, 0};
  for (int32_t i = firstLine; i <= lastLine; ++i) {
    TParLine* l = paragraph->GetLine(i);
    l->Page = this;
    Lines.push_back(l);
  }
  // The caller has raised UsedHeight while placing; the slice records by how much.
  int32_t before = 0;
  for (const TPageSlice& o : Slices) before += o.Height;
  // The slices' heights add up to UsedHeight. For example, earlier slices of 100 and 50 with
  // UsedHeight now 220 give this slice 70.
  s.Height = UsedHeight - before;
  Slices.push_back(s);
}

void TPage::RemoveSlice(int32_t i) {
  if (i < 0 || i >= GetSliceCount()) return;
  const TPageSlice s = Slices[size_t(i)];
  UsedHeight -= s.Height;
  size_t start = 0;
  // Lines holds the slices' lines one after another in slice order, so the slice's first entry
  // follows all earlier slices' lines. With slices of 3 and 2 lines, slice 2 starts at entry 5.
  for (int32_t k = 0; k < i; ++k) start += size_t(Slices[size_t(k)].LastLine - Slices[size_t(k)].FirstLine + 1);
  const size_t n = size_t(s.LastLine - s.FirstLine + 1);
  // Clamped so that a short Lines erases only what is there; the lines of later slices move down
  // to close the gap.
  const size_t end = std::min(Lines.size(), start + n);
  for (size_t k = end; k-- > start;)
    if (Lines[k] && Lines[k]->Page == this) Lines[k]->Page = nullptr;
  if (start < end) Lines.erase(Lines.begin() + ptrdiff_t(start), Lines.begin() + ptrdiff_t(end));
  Slices.erase(Slices.begin() + i);
}

// Relies on the slices being in ascending paragraph Index order, as the placing loop appends them.
int32_t TPage::FindSlice(int32_t parIndex) const {
  int32_t lo = 0, hi = GetSliceCount() - 1;
  while (lo <= hi) {
    const int32_t m = lo + (hi - lo) / 2;
    const int32_t v = Slices[size_t(m)].Paragraph->Index;
    if (v == parIndex) return m;
    if (v < parIndex) lo = m + 1; else hi = m - 1;
  }
  return -1;
}

uint8_t TPage::PlaceParagraph(TParagraph* p, int32_t parIndex) {
  if (Full) return 0;
  // Placing the same paragraph again replaces its slice on this page instead of adding a second
  // one.
  if (!Slices.empty() && Slices.back().Paragraph == p) RemoveSlice(GetSliceCount() - 1);
  TDocument& doc = *Document;
  const int32_t count = p->GetLineCount();
  int32_t e = 0;
  if (Index > 0) {
    const TPage* prev = doc.PageList().Get<TPage>(Index - 1);
    // A paragraph split from the page before continues at the line after that page's last slice.
    if (!prev->Slices.empty() && prev->Slices.back().Paragraph == p) e = prev->Slices.back().LastLine + 1;
  }
  // Nothing left to place (also a paragraph without lines): done, so no page waits for it.
  if (e >= count) {
    p->Index = parIndex;
    return 2;
  }
  const bool held = !Slices.empty();
  // A paragraph that asks for a page break goes only at the top of a page.
  if (Slot(p->Format[paPageBreakBefore]) && held) return 0;

  const int32_t printable = PrintableHeightOf(doc);
  const int32_t top = doc.GetPageParams().LayoutMarginTop;
  const int32_t before = UsedHeight;
  int32_t g = -1;
  for (int32_t i = e; i < count; ++i) {
    TParLine* l = p->GetLine(i);
    // A page with nothing on it takes the line even when it is taller than the printable height,
    // so placing always advances.
    if (int64_t(l->GetFullHeight()) + UsedHeight <= printable || UsedHeight == 0) {
      int32_t s = 0;
      // On pages after the first, a paragraph opening the page drops its space before.
      if (UsedHeight == 0 && i == 0 && Index >= 1 && !Slot(p->Format[paPageBreakBefore]))
        s = doc.TwipsToLayout(Slot(p->Format[paSpaceBefore]));
      l->Top = top + UsedHeight - s;
      UsedHeight += l->Height - s;
      g = i;
      if (l->EndsWithPageBreak()) {
        Full = 1;
        break;
      }
    } else {
      // A line holding only a page break is placed even when it overflows, and it ends the page.
      if (l->IsPageBreakOnly()) {
        l->Top = top + UsedHeight;
        UsedHeight += l->Height;
        g = i;
        Full = 1;
      }
      break;
    }
  }
  const bool all = g == count - 1;
  const bool lastIsBreak = g >= 0 && p->GetLine(g)->EndsWithPageBreak();
  auto restore = [&] {
    UsedHeight = before;
    Full = 0;
    return uint8_t(0);
  };
  if (g < 0) return restore();
  // Keep-intact moves the whole paragraph to the next page unless the page is empty.
  if (Slot(p->Format[paKeepIntact]) && held && e == 0 && !lastIsBreak && !all) return restore();
  if (Slot(p->Format[paWidowControl]) && !all && !lastIsBreak) {
    if (e == 0 && g == 0 && held) return restore();
    if (g == count - 2) {
      if (e == 0 && g == 1 && held) return restore();
      if (g - e >= 2) {
        UsedHeight -= p->GetLine(g)->Height;
        --g;
      }
    }
  }
  AddSlice(p, e, g);
  p->Index = parIndex;
  return g == count - 1 ? 2 : 1;
}

TParLineOnPageInfo::TParLineOnPageInfo(const TParLine& line)
    : Page(line.Page), IndexOnPage(line.GetIndexOnPage()), Top(line.Top), Height(line.Height) {}

TParLineOnPageInfo::TParLineOnPageInfo(const TParLine& line, int32_t indexHint)
    : Page(line.Page), Top(line.Top), Height(line.Height) {
  // The hint is used only when the page's entry there really is this line; otherwise the line
  // searches for its index itself.
  const bool hit = Page && indexHint >= 0 && indexHint < Page->GetLineCount() && Page->GetLine(indexHint) == &line;
  IndexOnPage = hit ? indexHint : line.GetIndexOnPage();
}

void TParLineOnPageInfo::ApplyTo(TParLine& line) const {
  line.Page = Page;
  line.Top = Top;
  // The entry on the page is rewritten only while the saved index is still within the page's
  // lines.
  if (Page && IndexOnPage >= 0 && IndexOnPage < Page->GetLineCount()) Page->SetLine(IndexOnPage, &line);
}
