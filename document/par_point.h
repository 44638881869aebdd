// Small helpers on paragraph points shared by the editing routines.
#pragma once
#include <algorithm>
#include <cstdint>

#include "document/document.h"
#include "document/operations.h"
#include "document/paragraph.h"

inline int32_t ParLength(const TDocument& doc, int32_t par) { return doc.GetParagraph(par)->PlainText.GetLength(); }

inline bool Before(TParPoint a, TParPoint b) { return a.Par != b.Par ? a.Par < b.Par : a.Pos < b.Pos; }

// A point moved inside the document: past the end means the end of the last paragraph.
inline void ClampParPoint(const TDocument& doc, TParPoint& p) {
  const int32_t count = doc.GetParagraphCount();
  if (p.Par >= count) p = {count - 1, ParLength(doc, count - 1)};
  p.Par = std::max(0, p.Par);
  p.Pos = std::clamp(p.Pos, 0, ParLength(doc, p.Par));
}
