// Hit testing over the laid-out pages, and the Click & Type planner.
#include "editor/input/hit_test.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "foundation/measurements.h"
#include "foundation/options.h"
#include "document/doc_objects.h"
#include "document/document.h"
#include "document/formats.h"
#include "document/line_breaking.h"
#include "document/pages.h"
#include "document/pagination.h"
#include "document/painting.h"
#include "document/par_line.h"
#include "document/paragraph.h"
#include "document/styles.h"
#include "document/tabs.h"
#include "document/tags.h"
#include "document/view.h"

namespace {

// A boundary's zoomed pixel as the line painter places it (eighths times the zoom, rounded).
int32_t ZoomedEighths(const TDocument& doc, int64_t eighths) {
  // Divides by 800 and rounds to the nearest pixel, with halves going up for negatives too, where
  // plain integer division would cut toward zero: 10000 gives 13 (12.5 up), -10000 gives -12
  // (-12.5 up), -10080 gives -13.
  const int64_t v = eighths * doc.GetMarginZoom();
  return int32_t(v >= 0 ? (v + 400) / 800 : -((-v + 399) / 800));
}

// Pixel x of a line's character boundaries in page coordinates from the left margin: boundary i is
// the left edge of character i, and boundary CharCount is the line's right end.
struct TLineGeometry {
  const TDocument& Doc;
  const TParLine& Line;
  int32_t X(int32_t i) const { return ZoomedEighths(Doc, Line.GetRawCharX(i)); }
  int32_t Start() const { return X(0); }
  int32_t End() const { return X(Line.CharCount); }
  // The end of the line's visible text: before its paragraph mark or break.
  int32_t TextEnd() const {
    // On a paragraph's last line, or a line ended by a break, the last character is that mark, so
    // a 5-character last line ends its text at boundary 4.
    const int32_t n = Line.CharCount;
    if (n > 0 && (Line.IsLastLine() || Line.EndsWithBreak())) return X(n - 1);
    return X(n);
  }
};

// Leaves page null when the point lies beside or between pages, when pagination is suspended, or
// when paginating adds no page. The page count is read again on each pass because pagination grows
// it.
void FindPage(TDocumentView& view, TPoint p, const TPage*& page) {
  TDocument& doc = view.Document();
  page = nullptr;
  for (int32_t i = 0;; ++i) {
    const int32_t count = doc.GetPageCount();
    if (i >= count) {
      // Below the last page made: make one more while pagination has not reached the end.
      const bool below = count == 0 || p.Y >= view.GetPageRect(count - 1).Bottom;
      if (!below || doc.HasState(dsPaginationSuspended)) return;
      TPaintEnvironment& env = PaintEnvironment();
      if (env.KeepStatusBar) env.KeepStatusBar(true);
      Paginate(doc, count, count, count);
      if (env.KeepStatusBar) env.KeepStatusBar(false);
      if (doc.GetPageCount() <= count) return;
      // With count 3 this sets i to 1 so the loop's ++i retests page 2, which pagination has made
      // again; with count 0 it retests page 0.
      i = std::max(0, count - 1) - 1;  // the last page is made again with the new one
      continue;
    }
    const TRect r = view.GetPageRect(i);
    if (p.X >= r.Left && p.X < r.Right && p.Y >= r.Top && p.Y < r.Bottom) {
      page = GetPage(doc, i);
      return;
    }
  }
}

// The height of one empty Normal line, laid out as the engine lays out any paragraph.
int32_t EmptyNormalLineHeight(TDocument& doc, const TCharFormatAttrs& charFormat, const TParFormatAttrs& parFormat) {
  // The probe holds only format tags for character attributes that are set and differ from the
  // defaults, then a paragraph mark. Its tab table is cleared so that no tabs shape the line. The
  // result is 0 when layout makes no line.
  TParagraph probe(&doc);
  probe.Format = parFormat;
  probe.Format[paTabTable] = ValueNotSet;
  std::string text;
  auto tag = [&](uint8_t kind, int32_t value) {
    char bytes[FormatTagSize];
    TFormatTag::Write(reinterpret_cast<uint8_t*>(bytes), kind, value);
    text.append(bytes, FormatTagSize);
  };
  for (int k = caFont; k <= caLanguage; ++k)
    if (charFormat[k] != ValueNotSet && charFormat[k] != DefaultCharFormat[k]) tag(uint8_t(k), charFormat[k]);
  tag(tagSpecialChar, scParagraphEnd);
  probe.SetEncodedText(text);
  probe.Reformat(TReformatMode::LayOut);
  const int32_t h = probe.GetLineCount() > 0 ? probe.GetLine(0)->Height : 0;
  return doc.ZoomY(h);
}

// Turns a click beside or past the text into an ordered list of steps (add paragraphs, alignment,
// first indent, tab stops, tabs, caret offset) and the cursor that announces them. Plan fills
// every threshold before the branch helpers read them. X_ and the indents are pixels from the left
// margin, and F_ is the format the target paragraph will have.
class TClickTypePlanner {
 public:
  TClickTypePlanner(TDocument& doc, const TParLine& line, TPoint pagePoint)
      : Doc_(doc), Line_(line), P_(pagePoint), Geo_{doc, line} {}

  void Plan(TClickTypePlan& plan);

 private:
  // All the planner's distance thresholds (C19_, C50_, C12_, the ±25 centre band and the 38..62
  // first-indent zone) come through here, so they scale with the zoom.
  int32_t Px(int32_t hundredthsOfInch) const { return Doc_.TwipsToScreenX(InchesToTwips(hundredthsOfInch)); }
  int32_t Twips(int32_t x) const { return Doc_.ScreenToTwips(x); }
  bool Far(int32_t a, int32_t b) const { return std::abs(a - b) >= C19_; }
  // Steps keep the order they are added in, and later offsets rely on it, such as the tab inserted
  // after a first tab has moved the line end.
  void Add(uint8_t kind, int32_t value, int32_t value2 = 0) { Steps_.push_back({kind, value, value2}); }
  void AlignmentStep();       // "A"
  void NormalAlignmentStep();  // "A'"
  void LeadIn();
  bool NewOrEmptyParagraph();
  bool TextParagraph();

  TDocument& Doc_;
  const TParLine& Line_;
  TPoint P_;
  TLineGeometry Geo_;
  std::vector<TClickTypeStep> Steps_;
  TParFormatAttrs F_{}, Normal_{}, Clicked_{};
  int32_t N_ = 0, X_ = 0, Lft_ = 0, Rgt_ = 0, RgtTwips_ = 0, CentreLo_ = 0, CentreHi_ = 0, LineStart_ = 0;
  int32_t C19_ = 0, C50_ = 0, C12_ = 0;
  uint8_t Cursor_ = 0;
};

void TClickTypePlanner::AlignmentStep() {
  // Alignment slots 1 and 2 are the ones the planner pairs with the centre and right cursors, and
  // 0 and 3 are handled alike. The clicked paragraph's own left-type alignment is kept. A centred
  // or right target falls back to Normal's alignment, or to 0 when Normal is itself centred or
  // right. Otherwise no step is added.
  const int32_t own = Slot(Clicked_[paAlignment]), f = Slot(F_[paAlignment]), normal = Slot(Normal_[paAlignment]);
  if (own == 0 || own == 3)
    Add(ctsSetAlignment, own);
  else if (f == 1 || f == 2)
    Add(ctsSetAlignment, (normal == 1 || normal == 2) ? 0 : normal);
}

void TClickTypePlanner::NormalAlignmentStep() {
  const int32_t normal = Slot(Normal_[paAlignment]);
  Add(ctsSetAlignment, (normal == 0 || normal == 3) ? normal : 0);
}

void TClickTypePlanner::LeadIn() {
  // A click less than C12_ right of the left indent only places the caret. A click farther out
  // gets a left stop at the click, a leading tab and the caret after it.
  if (X_ - Lft_ < C12_) {
    Add(ctsSetCaretPos, 0);
    return;
  }
  Add(ctsAddTabStop, Twips(X_), tabLeft);
  Add(ctsInsertTab, 0);
  Add(ctsSetCaretPos, 1);
}

// Zones are tried in order: first-line indent, right, centre, left, and the first match wins. For
// an existing empty paragraph (N_ is 0) the click must also stand C19_ away from the indents or
// the line start, so that a click where the caret already goes plans nothing. The right and centre
// zones are skipped when the paragraph already has that alignment.
bool TClickTypePlanner::NewOrEmptyParagraph() {
  const int32_t fa = Slot(F_[paAlignment]);
  const bool leftish = fa == 0 || fa == 3, centredOrRight = fa == 1 || fa == 2;
  const bool fresh = N_ > 0;
  const bool inStart = X_ >= Lft_ + Px(38) && X_ <= Lft_ + Px(62);
  if (inStart && (!leftish || Slot(F_[paFirstIndent]) == 0) &&
      (fresh || (Far(X_, Lft_) && Far(X_, Rgt_) && (centredOrRight || Far(X_, LineStart_))))) {
    Cursor_ = crClickTypeFL;
    AlignmentStep();
    Add(ctsSetFirstIndent, 720);
    return true;
  }
  if (X_ >= Rgt_ - C50_ && X_ <= Rgt_ && fa != 2 &&
      (fresh || (Far(X_, Lft_) && (centredOrRight || Far(X_, LineStart_))))) {
    Cursor_ = crClickTypeR;
    Add(ctsSetAlignment, 2);
    return true;
  }
  if (X_ >= CentreLo_ && X_ <= CentreHi_ && fa != 1 && (fresh || (Far(X_, Lft_) && Far(X_, Rgt_)))) {
    Cursor_ = crClickTypeC;
    Add(ctsSetAlignment, 1);
    return true;
  }
  // The left zone runs from the left indent up to the right zone. Only a click C19_ or more inside
  // it clears the stops and adds a left stop and a tab at the click.
  if (X_ >= Lft_ && X_ < Rgt_ - C50_ && (fresh || Far(X_, LineStart_))) {
    Cursor_ = crClickTypeL;
    AlignmentStep();
    if (X_ - Lft_ >= C19_) {
      Add(ctsClearTabsFrom, 0);
      Add(ctsAddTabStop, Twips(X_), tabLeft);
      Add(ctsInsertTab, 0);
    }
    return true;
  }
  return false;
}

bool TClickTypePlanner::TextParagraph() {
  const TParagraph& par = *Line_.Paragraph;
  // A click outside the indents, or in a paragraph that already holds a tab before Click & Type
  // has run once, plans nothing.
  if (X_ < Lft_ || X_ > Rgt_) return false;
  const bool hasTab = std::find(par.PlainText.Bytes(), par.PlainText.Bytes() + par.PlainText.GetLength(), scTab) !=
                      par.PlainText.Bytes() + par.PlainText.GetLength();
  if (hasTab && !Doc_.HasState(dsClickTypeDone)) return false;
  const TTabTable* table = nullptr;
  const int32_t t = Slot(par.Format[paTabTable]);
  if (par.Format[paTabTable] != ValueNotSet && t >= 0 && t < Doc_.GetTabManager().GetCount())
    table = &Doc_.GetTabManager().GetTable(t);
  const bool hasStops = table && table->GetCount() > 0;
  const int32_t textEnd = Geo_.TextEnd();
  const bool inCentre = X_ >= CentreLo_ && X_ <= CentreHi_;
  const int32_t beforeEnd = Line_.PlainOffset + Line_.CharCount - 1;  // the mark or break ending the line

  switch (Slot(F_[paAlignment])) {
    case 0:
    case 3: {
      // Left-type paragraphs: only a click at least C19_ past the text end of the paragraph's last
      // line (or a break-ended line) counts. The new tab goes in before the ending mark.
      if (!(Line_.IsLastLine() || Line_.EndsWithBreak()) || X_ - textEnd < C19_) return false;
      int32_t stop = 0;
      uint8_t kind = tabLeft;
      if (X_ < Rgt_ - C50_) {
        // An existing stop at or past the text end already governs where a tab would go, so no
        // stop is added.
        if (hasStops && TabStopPosition(table->GetStop(table->GetCount() - 1)) >= Twips(textEnd)) return false;
        stop = Twips(X_);
        kind = inCentre ? tabCenter : tabLeft;
        Cursor_ = inCentre ? crClickTypeC : crClickTypeL;
      } else {
        stop = RgtTwips_;
        kind = tabRight;
        Cursor_ = crClickTypeR;
      }
      Add(ctsAddTabStop, stop, kind);
      Add(ctsInsertTab, beforeEnd);
      return true;
    }
    case 1: {
      // Centred text is handled only on a one-line paragraph with no stops, by turning the
      // centring into a centre tab at the text's current middle. For example, a line start of 200
      // and a text end of 400 give a stop at Twips(300).
      if (par.GetLineCount() != 1 || hasStops) return false;
      const int32_t centre = Twips((LineStart_ + textEnd) / 2);
      // A click well left of the text puts a centre tab ahead of the text, then LeadIn inserts a
      // second tab at 0 that reaches the click, so the caret lands between them.
      if (LineStart_ - X_ >= C19_) {
        Cursor_ = crClickTypeL;
        NormalAlignmentStep();
        Add(ctsAddTabStop, centre, tabCenter);
        Add(ctsInsertTab, 0);
        LeadIn();
        return true;
      }
      if (X_ - textEnd < C19_) return false;
      NormalAlignmentStep();
      Add(ctsAddTabStop, centre, tabCenter);
      Add(ctsInsertTab, 0);
      if (X_ < Rgt_ - C50_) {
        Cursor_ = crClickTypeL;
        Add(ctsAddTabStop, Twips(X_), tabLeft);
      } else {
        Cursor_ = crClickTypeR;
        Add(ctsAddTabStop, RgtTwips_, tabRight);
      }
      // The first tab moved the line's end by one.
      Add(ctsInsertTab, Line_.PlainOffset + Line_.CharCount);
      return true;
    }
    case 2: {
      // Right-aligned text is handled only on one line with no stops, for clicks at least C19_
      // left of where the text starts.
      if (par.GetLineCount() != 1 || hasStops || LineStart_ - X_ < C19_) return false;
      NormalAlignmentStep();
      // Outside the centre band the text is held at the right by a right tab, and LeadIn adds the
      // click's lead. Inside it, a centre tab at the click and a right tab each get a tab at 0,
      // and the caret goes after the first.
      if (!inCentre) {
        Cursor_ = crClickTypeL;
        Add(ctsAddTabStop, RgtTwips_, tabRight);
        Add(ctsInsertTab, 0);
        LeadIn();
      } else {
        Cursor_ = crClickTypeC;
        Add(ctsAddTabStop, Twips(X_), tabCenter);
        Add(ctsInsertTab, 0);
        Add(ctsAddTabStop, RgtTwips_, tabRight);
        Add(ctsInsertTab, 0);
        Add(ctsSetCaretPos, 1);
      }
      return true;
    }
    default: return false;
  }
}

void TClickTypePlanner::Plan(TClickTypePlan& plan) {
  const TPageParams& pp = Doc_.GetPageParams();
  // The thresholds must be set before any step helper runs. X_ is taken from the left margin, in
  // the same frame as TLineGeometry.
  C19_ = Px(19);
  C50_ = Px(50);
  C12_ = Px(12);
  X_ = P_.X - pp.ZoomedMarginLeft;

  TCharFormatAttrs normalChar = DefaultCharFormat;
  Normal_ = DefaultParFormat;
  TStyleList& styles = Doc_.GetStyleList();
  // Normal is style 0's effective format when styles exist, else the built-in defaults.
  if (styles.GetCount() > 0) {
    TCharFormatAttrs c{};
    TParFormatAttrs p{};
    styles.GetStyle(0)->GetEffectiveFormat(c, p);
    normalChar = c;
    Normal_ = p;
  }
  const int32_t h = EmptyNormalLineHeight(Doc_, normalChar, Normal_);

  const TParagraph& clicked = *Line_.Paragraph;
  Clicked_ = clicked.Format;
  const int32_t parCount = Doc_.GetParagraphCount();
  const int32_t lineBottom = Doc_.ZoomY(Line_.Top + Line_.Height);
  const int32_t bottomMargin = pp.ZoomedPaperHeight - pp.ZoomedMarginBottom;
  // New paragraphs are planned only for a click below the document's very last line where at least
  // one empty Normal line fits above the bottom margin.
  if (h > 0 && clicked.Index == parCount - 1 && Line_.IsLastLine() && P_.Y > lineBottom && lineBottom + h <= bottomMargin) {
    // Counts empty lines until one reaches the click, stopping before a line whose bottom plus
    // half a line would cross the margin. With lineBottom 100, h 20, a click at y 145 and a margin
    // at 500, the count runs 1, 2, 3, then stops because 160 is not below 145.
    while (int64_t(lineBottom) + int64_t(N_) * h < P_.Y && int64_t(lineBottom) + int64_t(N_ + 1) * h + h / 2 < bottomMargin)
      ++N_;
  }
  if (N_ > 0) {
    F_ = Normal_;
    // The plan targets the last of the added paragraphs.
    plan.Par = parCount + N_ - 1;
    Add(ctsAddParagraphs, N_);
  } else {
    F_ = Clicked_;
    plan.Par = clicked.Index;
  }

  const int32_t textWidth = pp.PaperWidth - pp.MarginLeft - pp.MarginRight;
  // A negative first indent (hanging) pulls the left edge out, so Lft_ is the leftmost x any line
  // of the paragraph reaches.
  Lft_ = Doc_.TwipsToScreenX(std::min(Slot(F_[paFirstIndent]), 0) + Slot(F_[paLeftIndent]));
  RgtTwips_ = textWidth - Slot(F_[paRightIndent]);
  Rgt_ = Doc_.TwipsToScreenX(RgtTwips_);
  const int32_t centre = Lft_ + (Rgt_ - Lft_) / 2, c25 = Px(25);
  CentreLo_ = centre - c25;
  CentreHi_ = centre + c25;
  LineStart_ = Geo_.Start();

  // A paragraph whose text is at most one character holds only its mark and is planned as empty.
  const bool matched = (N_ > 0 || clicked.PlainText.GetLength() <= 1) ? NewOrEmptyParagraph() : TextParagraph();
  // Plan's cursor and steps are left untouched when nothing is applicable.
  plan.Applicable = matched && !Steps_.empty();
  if (!plan.Applicable) return;
  plan.Cursor = Cursor_;
  plan.Steps = std::move(Steps_);
}

}  // namespace

THitTestSettings CurrentHitTestSettings() {
  THitTestSettings s;
  // Click & Type counts as on when no options are loaded.
  s.ClickType = !OptionsHolder || OptionsHolder->Options.Edit.ClickType;
  return s;
}

// Returns handle 1 to 8 in reading order (top-left, top-middle, top-right, middle-left,
// middle-right, bottom-left, bottom-middle, bottom-right), or 0 when none. Where the boxes of a
// small rectangle overlap, the box whose centre is nearest by x plus y distance wins, and ties go
// to the higher number.
uint8_t HandleAtPoint(const TRect& r, TPoint p) {
  const int32_t cx = (r.Left + r.Right) / 2, cy = (r.Top + r.Bottom) / 2;
  // Top-left corners of the 12 x 12 boxes, handles 1 to 8.
  const TPoint corners[8] = {{r.Left - 6, r.Top - 6},  {cx - 9, r.Top - 6},      {r.Right - 12, r.Top - 6},
                             {r.Left - 6, cy - 9},     {r.Right - 12, cy - 9},    {r.Left - 6, r.Bottom - 6},
                             {cx - 9, r.Bottom - 6},   {r.Right - 12, r.Bottom - 6}};
  uint8_t best = 0;
  int64_t bestDistance = 0;
  for (int k = 0; k < 8; ++k) {
    const TPoint c = corners[k];
    if (p.X < c.X || p.X >= c.X + 12 || p.Y < c.Y || p.Y >= c.Y + 12) continue;
    const int64_t d = std::abs(int64_t(p.X) - (c.X + 6)) + std::abs(int64_t(p.Y) - (c.Y + 6));
    if (best == 0 || d <= bestDistance) {
      best = uint8_t(k + 1);
      bestDistance = d;
    }
  }
  return best;
}

THitTestInfo HitTest(TDocumentView& view, int32_t x, int32_t y, const THitTestSettings& settings) {
  THitTestInfo info;
  TDocument& doc = view.Document();
  const TPoint origin = view.TextAreaOrigin();
  // Window point to view coordinates: scrolled by ScrollPos and measured from the text area's
  // origin.
  const TPoint v{x + view.ScrollPos.X - origin.X, y + view.ScrollPos.Y - origin.Y};

  // 1. The page.
  const TPage* page = nullptr;
  FindPage(view, v, page);
  if (!page) return info;
  const TRect pageRect = view.GetPageRect(page->Index);
  const TPageParams& pp = doc.GetPageParams();

  // 2. The zone by height.
  const TPoint raw{v.X - pageRect.Left, v.Y - pageRect.Top};
  TPoint p = raw;
  info.Zone = hzText;
  const int32_t textHeight = doc.ZoomY(page->UsedHeight);
  // A point above or below the text is pulled just inside it, so that a line is still found. Its
  // zone records where it was.
  if (p.Y < pp.ZoomedMarginTop) {
    info.Zone = hzAboveText;
    p.Y = pp.ZoomedMarginTop + 1;
  } else if (p.Y >= pp.ZoomedMarginTop + textHeight) {
    info.Zone = hzBelowText;
    p.Y = pp.ZoomedMarginTop + textHeight - 2;
  }

  // 3. The line: the last one whose top is at or above the point, else the first.
  const TParLine* line = nullptr;
  // The search goes backward and skips null lines. When no line's top is at or above the point,
  // the loop ends on the page's first line.
  for (int32_t i = page->GetLineCount() - 1; i >= 0; --i) {
    const TParLine* l = page->GetLine(i);
    if (!l) continue;
    line = l;
    if (doc.ZoomY(l->Top) <= p.Y) break;
  }
  // With no line, or an empty one, the result is a fully cleared info, zone included.
  if (!line || line->CharCount <= 0) {
    info = THitTestInfo{};
    return info;
  }
  const TParagraph& par = *line->Paragraph;
  const TLineGeometry geo{doc, *line};
  const int32_t lineIndex = line->GetIndex();
  TTextPosition base;
  base.Par = par.Index;
  base.Line = lineIndex;
  base.LineHint = lineIndex;
  base.Page = page->Index;

  int32_t lx = p.X - pp.ZoomedMarginLeft;
  const int32_t start = geo.Start(), end = geo.End();
  if (lx > end) {
    info.Zone = hzRightOfLine;
    lx = end;
  } else if (lx < start) {
    // Only a point more than 80 eighths left of the line's start (before zoom) is in the selection
    // bar. Either way x is clamped to the line.
    if (lx < ZoomedEighths(doc, int64_t(line->GetRawCharX(0)) - 80)) info.Zone = hzSelectionBar;
    lx = start;
  }

  // 4. The characters, indexes from the line's first one.
  const int32_t n = line->CharCount;
  int32_t j = 0;
  while (j < n && geo.X(j) < lx) ++j;
  // j is the first boundary at or past lx. With boundaries 0, 10, 20: lx 14 gives j 2, hit 1, near
  // 1 (4 < 6) and charIndex 1, while lx 10 gives hit 1, near 1 and charIndex 0.
  const int32_t hit = (j > 0 && lx < geo.X(j)) ? j - 1 : j;
  int32_t near = j;
  if (j > 0 && lx - geo.X(j - 1) < geo.X(j) - lx) near = j - 1;
  int32_t charIndex = j > 0 ? j - 1 : 0;
  const int32_t first = line->PlainOffset;
  const int32_t parLength = par.PlainText.GetLength();
  // A point past the last character of a non-empty paragraph reports that character, not the
  // paragraph mark.
  if (first + charIndex == parLength - 1 && parLength > 1 && par.PlainText[first + charIndex] == scParagraphEnd) --charIndex;

  info.Pos = base;
  info.Pos.Pos = first + near;
  info.Pos.X = line->GetRawCharX(near);
  info.HitChar = base;
  info.HitChar.Pos = first + hit;
  info.HitChar.X = line->GetRawCharX(hit);
  info.CharPos = base;
  info.CharPos.Pos = first + charIndex;
  info.CharPos.X = line->GetRawCharX(std::clamp(charIndex, 0, n));
  // CharPos.Pos becomes the HitOnSpace marker, not an offset, when the character is a space.
  if (first + charIndex >= 0 && first + charIndex < parLength && par.PlainText[first + charIndex] == ' ')
    info.CharPos.Pos = HitOnSpace;

  // 5. The selection; a selection that starts in this paragraph past this line does not count.
  info.InSelection = doc.IsPositionInSelection(info.HitChar);
  if (info.InSelection && doc.Selection.Start.Par == par.Index && doc.Selection.Start.Pos >= first + n)
    info.InSelection = false;

  // 6. An internet address.
  doc.FindUrlAt(info.Pos, info.Url);
  // A URL counts only while the caret position lies before the address's end.
  info.OnUrl = info.Url.Length > 0 && info.Pos.Pos < info.Url.Start.Pos + info.Url.Length;

  // 7. A picture or object.
  const int32_t hitAt = first + hit;
  TDocObject* object = nullptr;
  TRect objectRect;
  // The object's rectangle is measured whenever the hit character is a picture or object, because
  // step 8 needs it for the handles even when OnObject stays false.
  if (hit < n && hitAt < parLength && (par.PlainText[hitAt] == scPicture || par.PlainText[hitAt] == scOleObject)) {
    object = doc.GetObjectAt(par.Index, hitAt);
    if (object) {
      TLayoutObjectSize size;
      const auto& objectSize = DocumentEnvironment().LayoutObjectSize;
      const int32_t offset = Slot(CharFormatAtChar(par, hitAt)[caOffset]);
      int32_t w = 0, h = 0, layoutH = 0;
      if (objectSize && objectSize(doc, object->Id, size)) {
        w = doc.ScaledTwipsToScreenX(size.Width, size.ScaleX);
        h = doc.ScaledTwipsToScreenY(size.Height, size.ScaleY);
        layoutH = doc.ScaledTwipsToLayout(size.Height, size.ScaleY);
      }
      // The character's vertical offset is taken from ScriptAbove and multiplied by 20 (points to
      // twips), clamped to ±2^24 before conversion. Without the layout callback the rectangle has
      // zero size.
      const int64_t offsetPoints = int64_t(line->ScriptAbove) - offset;
      const int32_t top = doc.ZoomY(line->Top) + doc.ZoomY(line->GetSpaceBefore() + line->Ascent - layoutH) +
                          doc.TwipsToScreenY(int32_t(std::clamp<int64_t>(offsetPoints * 20, -(1 << 24), 1 << 24)));
      const int32_t left = pageRect.Left + pp.ZoomedMarginLeft + geo.X(hit);
      objectRect = {left, pageRect.Top + top, left + w, pageRect.Top + top + h};
    }
    // A point exactly on the object's left boundary, such as one clamped to the line start, is not
    // on the object.
    if (lx > geo.X(hit)) {
      info.OnObject = true;
      info.ObjectRef = object;
      info.ObjectRect = objectRect;
    }
  }

  // 8. The handles of the one selected object: their boxes reach out of its rectangle.
  if (info.InSelection && object && doc.IsObjectSelected()) info.Handle = HandleAtPoint(objectRect, v);

  // 9. Click & Type, inside the page's text rectangle.
  if (settings.ClickType && raw.X >= pp.ZoomedMarginLeft && raw.X < pp.ZoomedPaperWidth - pp.ZoomedMarginRight + 1 &&
      raw.Y >= pp.ZoomedMarginTop && raw.Y < pp.ZoomedPaperHeight - pp.ZoomedMarginBottom + 1) {
    // Click & Type uses the unclamped page point, and its right and bottom limits take one extra
    // pixel.
    TClickTypePlanner(doc, *line, raw).Plan(info.Plan);
  }
  return info;
}
