// Layout as text, for comparing what incremental re-layout and repagination left with what laying
// out from scratch gives.
#pragma once
#include <string>

#include "document/document.h"
#include "document/pages.h"
#include "document/pagination.h"
#include "document/paragraph.h"
#include "tests/document/layout_fixture.h"

// Every page with its slices and lines, and every line's break and placement.
inline std::string LayoutOf(TDocument& doc) {
  std::string s;
  for (int32_t i = 0; i < doc.GetPageCount(); ++i) {
    const TPage& page = *GetPage(doc, i);
    s += "page " + std::to_string(i) + ":";
    for (const TPageSlice& sl : page.Slices)
      s += " [" + std::to_string(sl.Paragraph->Index) + " " + std::to_string(sl.FirstLine) + "-" +
           std::to_string(sl.LastLine) + "]";
    s += "\n";
    for (const TParLine* l : page.Lines) {
      if (!l) {
        s += "  (none)\n";
        continue;
      }
      s += "  " + std::to_string(l->Paragraph->Index) + "." + std::to_string(l->GetIndex()) + " top " +
           std::to_string(l->Top) + " h " + std::to_string(l->Height) + " text " + std::to_string(l->TextOffset) +
           "+" + std::to_string(l->TextLength) + " chars " + std::to_string(l->PlainOffset) + "+" +
           std::to_string(l->CharCount) + (l->Page == &page ? "" : " (elsewhere)") + "\n";
    }
  }
  for (int32_t i = 0; i < doc.GetParagraphCount(); ++i) {
    const TParagraph& p = *doc.GetParagraph(i);
    if (p.Index != i) s += "paragraph " + std::to_string(i) + " numbered " + std::to_string(p.Index) + "\n";
    s += LayoutFixture::Lines(p) + "\n";
  }
  return s;
}

// The same paragraphs in a document of their own, laid out and paginated from scratch.
inline std::string FullLayoutOf(const TDocument& doc) {
  TDocument ref(true);
  ref.SetPageParams(doc.GetPageParams(), false);
  for (int32_t i = 0; i < doc.GetParagraphCount(); ++i) {
    TParagraph* p = i == 0 ? ref.GetParagraph(0) : ref.AddParagraph(ref.GetParagraph(i - 1));
    const TParagraph& src = *doc.GetParagraph(i);
    p->SetEncodedText({reinterpret_cast<const char*>(src.Text.Bytes()), size_t(src.Text.GetLength())});
    p->Format = src.Format;
  }
  PaginateAll(ref);
  std::string s = LayoutOf(ref);
  FreePages(ref);
  return s;
}

// The same document laid out and paginated again from scratch, in place (pictures keep their
// sizes this way).
inline std::string RelaidLayoutOf(TDocument& doc) {
  FreePages(doc);
  InvalidateParagraphLayouts(doc);
  doc.SetState(dsPaginationSuspended, false);
  PaginateAll(doc);
  return LayoutOf(doc);
}
