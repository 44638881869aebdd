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

// Every line's metrics and character boundaries, and the format it starts in.
inline std::string LineDetailsOf(const TDocument& doc) {
  std::string s;
  for (int32_t i = 0; i < doc.GetParagraphCount(); ++i) {
    const TParagraph& p = *doc.GetParagraph(i);
    for (int32_t k = 0; k < p.GetLineCount(); ++k) {
      const TParLine& l = *p.GetLine(k);
      TCharFormatAttrs start;
      p.GetLineStartFormat(start, l.StartFormatOffset);
      s += std::to_string(i) + "." + std::to_string(k) + " a " + std::to_string(l.Ascent) + " d " +
           std::to_string(l.Descent) + " t " + std::to_string(l.TextAscent) + " s " + std::to_string(l.ScriptAbove) +
           "/" + std::to_string(l.ScriptBelow) + " f";
      for (int slot = 0; slot < CharAttrCount; ++slot) s += " " + std::to_string(start[slot]);
      s += " x";
      for (const uint32_t x : l.CharX) s += " " + std::to_string(x);
      s += "\n";
    }
  }
  return s;
}

// The paragraphs' texts and formats copied into Ref, a document of their own.
inline void CopyParagraphs(const TDocument& doc, TDocument& ref) {
  ref.SetPageParams(doc.GetPageParams(), TPageLinesMode::KeepLines);
  for (int32_t i = 0; i < doc.GetParagraphCount(); ++i) {
    TParagraph* p = i == 0 ? ref.GetParagraph(0) : ref.AddParagraph(ref.GetParagraph(i - 1));
    const TParagraph& src = *doc.GetParagraph(i);
    p->SetEncodedText({reinterpret_cast<const char*>(src.Text.Bytes()), size_t(src.Text.GetLength())});
    p->Format = src.Format;
  }
}

// The same paragraphs in a document of their own, laid out and paginated from scratch.
inline std::string FullLayoutOf(const TDocument& doc) {
  TDocument ref(TDocumentKind::Headless);
  CopyParagraphs(doc, ref);
  PaginateAll(ref);
  std::string s = LayoutOf(ref);
  FreePages(ref);
  return s;
}

// The lines' details of the same paragraphs laid out from scratch.
inline std::string FullLineDetailsOf(const TDocument& doc) {
  TDocument ref(TDocumentKind::Headless);
  CopyParagraphs(doc, ref);
  for (int32_t i = 0; i < ref.GetParagraphCount(); ++i) ref.GetParagraph(i)->Reformat(TReformatMode::LayOut);
  return LineDetailsOf(ref);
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
