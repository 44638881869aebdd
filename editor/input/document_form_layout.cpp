/*
 * Computes the document window's geometry from plain values, so it needs no widgets. One function
 * places the ruler, scroll bars, page buttons, corner box and text area in the client rectangle
 * from the view flags; others give a new child window its first size, its cascade position, its
 * normal rectangle and its smallest size. The vertical thumb's arithmetic decides when more pages
 * are needed and which page a thumb position points at, and the page hint is built from the page
 * number and a heading found through the document's pages and styles. Nothing is shared between
 * the functions beyond their arguments.
 */
#include "editor/input/document_form_layout.h"

#include <algorithm>
#include <cstdlib>

#include "foundation/int_math.h"
#include "foundation/messages.h"
#include "document/document.h"
#include "document/pages.h"
#include "document/pagination.h"
#include "document/paragraph.h"
#include "document/styles.h"
#include "formats/codings.h"
#include "formats/text_writer.h"


TFormControlsLayout ArrangeFormControls(const TRect& client, const TViewFlags& flags, bool hideAll, bool hasRuler,
                                        bool preview) {
  TFormControlsLayout l;
  // Hide All leaves every Shown flag false; the rectangles below are still computed.
  if (!hideAll) {
    l.RulerShown = flags.Ruler && hasRuler;
    // ScrollBars 2 or 3 shows the vertical bar and the page buttons, 1 or 3 the horizontal bar,
    // and only 3 the corner box.
    l.VerBarShown = l.PageButtonsShown = flags.ScrollBars == 2 || flags.ScrollBars == 3;
    l.HorBarShown = flags.ScrollBars == 1 || flags.ScrollBars == 3;
    l.CornerShown = flags.ScrollBars == 3;
  }
  const int32_t verWidth = l.VerBarShown ? docform::BarThickness : 0;
  const int32_t horHeight = l.HorBarShown ? docform::BarThickness : 0;
  // The horizontal bar is always placed a full bar thickness above the bottom, even when hidden,
  // and stops short of the vertical bar only when that is shown.
  l.HorBar = {client.Left, client.Bottom - docform::BarThickness, client.Right - verWidth, client.Bottom};
  const int32_t aboveHorBar = client.Bottom - horHeight;
  // The page panel is two bars high above the horizontal bar: with a client bottom of 600 and the
  // horizontal bar shown, it spans 552 to 584, the up button 552 to 568, the down button 568 to
  // 584, and the vertical bar ends at 552.
  l.PagePanel = {client.Right - docform::BarThickness, aboveHorBar - 2 * docform::BarThickness, client.Right, aboveHorBar};
  l.PageUpButton = {l.PagePanel.Left, l.PagePanel.Top, l.PagePanel.Right, l.PagePanel.Top + docform::BarThickness};
  l.PageDownButton = {l.PagePanel.Left, l.PagePanel.Top + docform::BarThickness, l.PagePanel.Right, l.PagePanel.Bottom};
  l.VerBar = {client.Right - docform::BarThickness, client.Top, client.Right, l.PagePanel.Top};
  // The corner box begins 3 pixels above the horizontal bar's top, at the vertical bar's left
  // edge.
  l.CornerBox = {l.VerBar.Left, l.HorBar.Top - 3, l.VerBar.Left + docform::CornerBoxWidth, l.HorBar.Top - 3 + docform::CornerBoxHeight};
  l.Ruler = {client.Left, client.Top, client.Right - verWidth, client.Top + docform::RulerHeight};
  l.TextArea = client;
  // The preview window keeps the whole client as its text area.
  if (!preview) {
    if (l.RulerShown) l.TextArea.Top += docform::RulerHeight;
    l.TextArea.Right -= verWidth;
    l.TextArea.Bottom -= horHeight;
    // A client smaller than the bars and ruler gives an empty text area, never a negative width or
    // height.
    l.TextArea.Right = std::max(l.TextArea.Left, l.TextArea.Right);
    l.TextArea.Bottom = std::max(l.TextArea.Top, l.TextArea.Bottom);
  }
  return l;
}

TPoint InitialChildSize(const TChildSizeMetrics& m) {
  TPoint s;
  if (m.MainMaximized) {
    // A maximised main window gives the maximised size less two frames, and less the caption and
    // the menu in height.
    s.X = m.MaximizedWidth - 2 * m.FrameWidth;
    s.Y = m.MaximizedHeight - m.CaptionHeight - m.MenuHeight - 2 * m.FrameHeight;
  } else {
    s = {m.MainClientWidth, m.MainClientHeight};
  }
  if (!m.HideAll) {
    s.Y -= m.ToolbarsHeight;
    if (m.DocBarShown) {
      // A docs bar aligned left or right takes 114 pixels of width at 96 dpi, otherwise 26 of
      // height: at 144 dpi these become 171 and 39.
      if (m.DocBarAlign == 3 || m.DocBarAlign == 4)
        s.X -= MulDiv(114, m.ScreenDpi, 96);
      else
        s.Y -= MulDiv(26, m.ScreenDpi, 96);
    }
    if (m.StatusBarShown) s.Y -= m.StatusBarHeight;
  }
  if (m.FullScreen) {
    // Full screen adds back the menu and caption (less 2) and the difference between the main
    // client and the maximised size.
    s.Y += m.MenuHeight + m.CaptionHeight - 2 + (m.MainClientHeight - m.MaximizedHeight);
    s.X += m.MainClientWidth - m.MaximizedWidth;
  }
  return s;
}

TPoint NextCascadePosition(bool onlyChild, TPoint last, int32_t step, TPoint available) {
  if (onlyChild) return {0, 0};
  const TPoint p{last.X + step, last.Y + step};
  // With a step of 20 and 800 x 600 available, a last position of 380,380 gives 400,400, whose 400
  // + 200 reaches 600, so the cascade restarts at 0,0.
  if (p.X + docform::CascadeRestartMargin >= available.X || p.Y + docform::CascadeRestartMargin >= available.Y) return {0, 0};
  return p;
}

TRect NormalPositionRect(TPoint position, TPoint size) {
  // Left and top are the position plus 5; right and bottom are the size less 10, whatever the
  // position.
  return {position.X + 5, position.Y + 5, size.X - 10, size.Y - 10};
}

TPoint ClampWindowSize(TPoint size) {
  if (size.X == 0 && size.Y == 0) return size;
  // Each axis is raised on its own: 50 x 300 becomes 100 x 300.
  return {std::max(size.X, docform::MinWindowSize), std::max(size.Y, docform::MinWindowSize)};
}

bool NeedsMorePages(int32_t position, int32_t maximum) {
  // More pages are wanted past 90 percent of the maximum, rounded ties to even: with a maximum of
  // 1000, position 901 asks and 900 does not.
  return position > RoundTiesToEven(0.9L * maximum);
}

int32_t NearestPageToY(int32_t pageCount, int32_t pagesPerRow, int32_t target,
                       const std::function<int32_t(int32_t index)>& pageCentreY) {
  if (pageCount <= 0) return -1;
  const int32_t step = std::max(1, pagesPerRow);
  int32_t best = 0;
  // Distances are taken in 64 bits, so the difference of two 32-bit values cannot overflow.
  int64_t bestDistance = std::llabs(int64_t(pageCentreY(0)) - target);
  // Only the first page of each view row is tried: with 3 per row, indices 0, 3, 6 and so on. The
  // walk stops at the first row whose distance is not smaller than the best so far.
  for (int32_t i = step; i < pageCount; i += step) {
    const int64_t d = std::llabs(int64_t(pageCentreY(i)) - target);
    if (d >= bestDistance) break;
    best = i;
    bestDistance = d;
  }
  return std::min(best, pageCount - 1);
}

namespace {
bool IsHeadingParagraph(const TDocument& doc, const TParagraph& par) {
  // The style index is checked against the style list before asking whether it is a heading; the
  // list is reached through a non-const call.
  TStyleList& styles = const_cast<TDocument&>(doc).GetStyleList();
  const int32_t s = par.Format[paStyle];
  return s >= 0 && s < styles.GetCount() && styles.GetStyle(s)->IsHeading();
}

// The heading on the page, else the nearest one before it; -1 when there is none.
int32_t HeadingForPage(const TDocument& doc, const TPage& page) {
  // A heading anywhere on the page wins, in slice order; otherwise paragraphs are walked back from
  // the one before the page's first slice.
  for (const TPageSlice& slice : page.Slices)
    if (slice.Paragraph && IsHeadingParagraph(doc, *slice.Paragraph)) return slice.Paragraph->Index;
  if (page.Slices.empty() || !page.Slices.front().Paragraph) return -1;
  for (int32_t i = page.Slices.front().Paragraph->Index - 1; i >= 0; --i)
    if (IsHeadingParagraph(doc, *doc.GetParagraph(i))) return i;
  return -1;
}

std::string ParagraphAsText(const TDocument& doc, int32_t index) {
  const int32_t length = doc.GetParagraph(index)->PlainText.GetLength();
  // The range stops one short of the paragraph's length and never below 0, and breaks are
  // flattened into the written text.
  TSaveRange range{{index, 0}, {index, std::max(0, length - 1)}};
  TWriteOutput out(dfAnsiText, 4096);
  WriteText(out, doc, range, false, dsoFlattenBreaks);
  out.Flush();
  return out.Collected();
}
}  // namespace

std::string PageHintText(const TDocument& doc, int32_t pageIndex) {
  // The page line uses the 1-based page number.
  std::string text = FormatMsg(msgPage6420, {pageIndex + 1});
  const TPage* page = GetPage(doc, pageIndex);
  if (!page) return text;
  try {
    const int32_t heading = HeadingForPage(doc, *page);
    if (heading < 0) return text;
    std::string line = ParagraphAsText(doc, heading);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    text += '\n';
    // A heading longer than 200 characters is cut to its first 200 and followed by "...".
    if (int32_t(line.size()) > docform::HintHeadingChars) {
      text.append(line, 0, size_t(docform::HintHeadingChars));
      text += "...";
    } else {
      text += line;
    }
  } catch (...) {
    // A heading that cannot be written must not stop the thumb drag.
  }
  return text;
}
