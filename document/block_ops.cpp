#include "document/block_ops.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/dialog_services.h"
#include "foundation/eighths.h"
#include "foundation/events.h"
#include "foundation/messages.h"
#include "foundation/options.h"
#include "document/document.h"
#include "document/edit_ops.h"
#include "document/format_ops.h"
#include "document/hot_calculator.h"
#include "document/insert_ops.h"
#include "document/move_step.h"
#include "document/par_point.h"
#include "document/paragraph.h"
#include "document/reformat_queue.h"
#include "document/selection.h"
#include "document/tabs.h"
#include "document/tags.h"
#include "document/undo.h"
#include "document/update_info.h"
#include "document/view.h"

namespace {

constexpr int32_t MsgClipboardCopyError = msgErrorCopyingDataTo;
constexpr int32_t MsgNeedsSeveralParagraphs = msgOperationCanOnlyBeAppliedTo2680;

bool SmartSpacingOption() {
  const TInsertServices& s = InsertServices();
  if (s.WiseCutPaste) return s.WiseCutPaste();
  return OptionsHolder ? OptionsHolder->Options.Edit.WiseCutPaste : true;
}

void Record(TOperation* op, std::unique_ptr<TSubOperation> step) {
  if (op) op->AddSubOperation(std::move(step));
}

void SetUpdateSelection(TDocUpdateInfo& update, TParPoint start, TParPoint end) {
  update.SelStartPar = start.Par;
  update.SelStartPos = start.Pos;
  update.SelEndPar = end.Par;
  update.SelEndPos = end.Pos;
}

void SetUpdateCaret(TDocUpdateInfo& update, TParPoint caret, int32_t lineHint) {
  update.CaretPar = caret.Par;
  update.CaretPos = caret.Pos;
  update.CaretLine = lineHint;
}

// The characters [First, Last) of one paragraph that a block line covers.
struct TBlockSpan {
  int32_t First = 0, Last = 0;
  bool IsEmpty() const { return Last <= First; }
};

// A block limit (eighths from the text's left edge) as the line measures it: zoomed pixels from
// the page's left edge, so that the characters taken are the ones the block is painted over.
int32_t BlockLimitInView(const TDocument& doc, int32_t eighths) {
  return doc.ZoomY(FromEighths(eighths)) + doc.GetPageParams().ZoomedMarginLeft;
}

// The spans of the block's lines in paragraph Par, first line first, measured before anything
// in the paragraph changes.
std::vector<TBlockSpan> BlockSpansOf(TDocument& doc, const TBlockSelection& block, int32_t par) {
  std::vector<TBlockSpan> spans;
  TParagraph& p = *doc.GetParagraph(par);
  // A paragraph between the block's ends that was never laid out is measured now.
  if (!p.IsLaidOut()) p.Reformat(TReformatMode::LayOut);
  const int32_t count = p.GetLineCount();
  if (count == 0) return spans;
  const int32_t top = block.Top.Par, bottom = block.Bottom.Par;
  const int32_t firstLine = par == top ? std::clamp(block.Top.Line, 0, count - 1) : 0;
  const int32_t lastLine = par == bottom ? std::clamp(block.Bottom.Line, 0, count - 1) : count - 1;
  // A block dragged leftwards has its anchor on the right.
  const int32_t left = BlockLimitInView(doc, std::min(block.AnchorX, block.CurrentX));
  const int32_t right = BlockLimitInView(doc, std::max(block.AnchorX, block.CurrentX));
  for (int32_t l = firstLine; l <= lastLine; ++l) {
    const TParLine& line = *p.GetLine(l);
    int32_t first = 0, last = 0;
    line.GetBlockCharRange(left, right, first, last);
    spans.push_back({line.PlainOffset + first, line.PlainOffset + last});
  }
  return spans;
}

// The block's paragraphs, top to bottom, inside the document.
template <class Fn>
void ForEachBlockParagraph(TDocument& doc, const TBlockSelection& block, Fn&& fn) {
  const int32_t count = doc.GetParagraphCount();
  const int32_t top = std::clamp(std::min(block.Top.Par, block.Bottom.Par), 0, count - 1);
  const int32_t bottom = std::clamp(std::max(block.Top.Par, block.Bottom.Par), 0, count - 1);
  for (int32_t par = top; par <= bottom; ++par)
    if (!fn(par, BlockSpansOf(doc, block, par))) return;
}

// The block with Top above Bottom.
TBlockSelection Ordered(TBlockSelection block) {
  if (block.Bottom.Par < block.Top.Par || (block.Bottom.Par == block.Top.Par && block.Bottom.Line < block.Top.Line))
    std::swap(block.Top, block.Bottom);
  return block;
}

// The caret at the block's anchor while the block is worked on: the view stays where it is.
void CaretToAnchor(TDocument& doc, const TBlockSelection& block, TStateGuard& states) {
  states.Include(dsNoScrollToCaret);
  TTextPosition anchor = block.Anchor;
  doc.ClampPosition(anchor);
  doc.Caret.Par = anchor.Par;
  doc.Caret.Pos = anchor.Pos;
}

// The caret after the block is gone: at the block's top left corner, where the first line's span
// began (the deletions, made from the last line up, never move that place).
void PlaceCaretAfterDeletion(TDocument& doc, TParPoint caret, TDocUpdateInfo& update) {
  caret.Pos = std::clamp(caret.Pos, 0, ParLength(doc, caret.Par) - 1);
  SetUpdateCaret(update, caret, ValueNotSet);
  SetUpdateSelection(update, caret, caret);
  doc.Caret.Par = caret.Par;
  doc.Caret.Pos = caret.Pos;
}

bool IsBlankChar(uint8_t c) { return c == ' ' || c == scTab || c == scNoBreakSpace; }

// A number written with its thousands grouped ("1,234.5", "12 500", "-1'000"): its value. The
// calculator alone would refuse it, or read "1,000" as one; a column of figures is written so.
std::optional<long double> GroupedNumber(std::string_view text, char decimal) {
  while (!text.empty() && IsBlankChar(uint8_t(text.front()))) text.remove_prefix(1);
  while (!text.empty() && IsBlankChar(uint8_t(text.back()))) text.remove_suffix(1);
  bool negative = false;
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  auto digit = [&](size_t i) { return i < text.size() && text[i] >= '0' && text[i] <= '9'; };
  long double value = 0;
  size_t i = 0;
  while (digit(i) && i < 3) value = value * 10 + (text[i++] - '0');
  if (i == 0 || i >= text.size()) return std::nullopt;
  const char group = text[i];
  if (group == decimal || !(group == ',' || group == '.' || group == ' ' || group == '\'')) return std::nullopt;
  int groups = 0;
  while (i < text.size() && text[i] == group) {
    if (!(digit(i + 1) && digit(i + 2) && digit(i + 3)) || digit(i + 4)) return std::nullopt;
    for (size_t k = i + 1; k <= i + 3; ++k) value = value * 10 + (text[k] - '0');
    i += 4;
    ++groups;
  }
  if (groups == 0) return std::nullopt;
  if (i < text.size()) {
    if (text[i] != decimal || !digit(i + 1)) return std::nullopt;
    long double scale = 1;
    for (++i; digit(i); ++i) value += (text[i] - '0') * (scale /= 10);
    if (i != text.size()) return std::nullopt;
  }
  return negative ? -value : value;
}

}  // namespace

void DeleteRectBlock(TDocument& doc, const TBlockSelection& selection, TDocUpdateInfo& update, TOperation* op) {
  const TBlockSelection block = Ordered(selection);
  TStateGuard states(doc);
  CaretToAnchor(doc, block, states);
  bool changed = false;
  TParPoint corner{-1, 0};
  ForEachBlockParagraph(doc, block, [&](int32_t par, const std::vector<TBlockSpan>& spans) {
    if (corner.Par < 0 && !spans.empty()) corner = {par, spans.front().First};
    // From the last line up, so that the spans still to go keep their places.
    for (auto it = spans.rbegin(); it != spans.rend(); ++it) {
      if (it->IsEmpty()) continue;
      TDocUpdateInfo u = EmptyDocUpdateInfo;
      DeleteRange(doc, {par, it->First}, {par, it->Last}, TEditFlags::None, u, op);
      MergeUpdateInfo(update, u);
      changed = true;
    }
    return true;
  });
  if (changed) PlaceCaretAfterDeletion(doc, corner, update);
}

void FormatRectBlock(TDocument& doc, const TBlockSelection& selection, const TCharFormatAttrs& delta,
                     TDocUpdateInfo& update, TOperation* op) {
  const TBlockSelection block = Ordered(selection);
  TStateGuard states(doc);
  CaretToAnchor(doc, block, states);
  ForEachBlockParagraph(doc, block, [&](int32_t par, const std::vector<TBlockSpan>& spans) {
    for (auto it = spans.rbegin(); it != spans.rend(); ++it) {
      // An empty span would make the formatting take the word at the caret instead.
      if (it->IsEmpty()) continue;
      TTextRange range;
      range.Start.Par = range.End.Par = par;
      range.Start.Pos = it->First;
      range.End.Pos = it->Last;
      TDocUpdateInfo u = EmptyDocUpdateInfo;
      FormatText(doc, range, delta, TFormatTextFlags::None, u, op);
      MergeUpdateInfo(update, u);
    }
    return true;
  });
  DocumentEnvironment().FireEvent(evFormatByTemplate);
}

bool CopyRectBlock(TDocument& doc, const TBlockSelection& selection, TDocument& holder) {
  const TBlockSelection block = Ordered(selection);
  TInsertServices& s = InsertServices();
  if (!s.WriteRtfRange || !s.LoadMemory) return false;
  // A new document's paragraph has no mark yet; the lines go in before it.
  TParagraph& last = *holder.GetParagraph(holder.GetParagraphCount() - 1);
  const int32_t length = last.PlainText.GetLength();
  if (length == 0 || last.PlainText[length - 1] != scParagraphEnd) {
    AppendFormatTag(last.Text, tagSpecialChar, scParagraphEnd);
    last.UpdatePlainText();
  }
  bool ok = true;
  ForEachBlockParagraph(doc, block, [&](int32_t par, const std::vector<TBlockSpan>& spans) {
    for (const TBlockSpan& span : spans) {
      const int32_t lastPar = holder.GetParagraphCount() - 1;
      TParPoint end{lastPar, ParLength(holder, lastPar) - 1};
      if (!span.IsEmpty()) {
        // The span with its formats and pictures goes through RTF, as a copy to the clipboard does.
        TTextRange range;
        range.Start.Par = range.End.Par = par;
        range.Start.Pos = span.First;
        range.End.Pos = span.Last;
        std::string rtf, error;
        TDocument part(TDocumentKind::Headless);
        if (!s.WriteRtfRange(doc, range, rtf) || s.LoadMemory(part, rtf, true, error) == TLoadResult::Failed) {
          ok = false;
          return false;
        }
        TFlexibleString text;
        const int32_t marks = FinishedParagraphCount(part);
        ImportDocumentText(holder, part, marks, nullptr, text);
        if (!text.IsEmpty()) {
          TTextPosition at;
          at.Par = end.Par;
          at.Pos = end.Pos;
          holder.PrepareInsertionFormats(at, false);
          TDocUpdateInfo u = EmptyDocUpdateInfo;
          InsertTextAt(holder, text.View(), end, TEditFlags::None, marks, u, nullptr);
          end = {u.CaretPar, u.CaretPos};
        }
      }
      // Every block line ends with a paragraph end, the empty ones too.
      TTextPosition at;
      at.Par = end.Par;
      at.Pos = end.Pos;
      holder.PrepareInsertionFormats(at, false);
      TDocUpdateInfo u = EmptyDocUpdateInfo;
      InsertPlainTextAt(holder, "\r", end, TEditFlags::None, u, nullptr);
    }
    return true;
  });
  return ok;
}

void CopyRectBlockToClipboard(TDocument& doc, const TBlockSelection& block) {
  TEditEnvironment& env = EditEnvironment();
  auto fail = [] {
    ShowMsgBox(MsgClipboardCopyError, {}, TMsgKind::Error);
  };
  TDocument holder(TDocumentKind::Headless);
  bool ok = false;
  try {
    ok = CopyRectBlock(doc, block, holder);
  } catch (const std::exception&) {
    ok = false;
  }
  if (!ok) return fail();
  // The whole holder but its final paragraph mark: the block's lines, each ending a paragraph.
  TTextRange range;
  const int32_t last = holder.GetParagraphCount() - 1;
  range.End.Par = last;
  range.End.Pos = ParLength(holder, last) - 1;
  if (!env.CopyRangeToClipboard || !env.CopyRangeToClipboard(holder, range, cmRectangular)) return fail();
  if (SelectionEnvironment().InvalidateUI) SelectionEnvironment().InvalidateUI();
  DocumentEnvironment().FireEvent(evCopy);
}

void CalculateRectBlock(TDocument& doc, const TBlockSelection& selection, TDocUpdateInfo& update, TOperation* op) {
  const TBlockSelection block = Ordered(selection);
  TStateGuard states(doc);
  CaretToAnchor(doc, block, states);
  long double sum = 0;
  bool ok = true;
  ForEachBlockParagraph(doc, block, [&](int32_t par, const std::vector<TBlockSpan>& spans) {
    const TParagraph& p = *doc.GetParagraph(par);
    for (auto it = spans.rbegin(); it != spans.rend(); ++it) {
      // A line of the block with nothing in it, or nothing but blanks, adds nothing: a column of
      // numbers has such gaps.
      std::string plain;
      for (int32_t i = it->First; i < it->Last; ++i) plain += char(p.PlainText[i]);
      if (std::all_of(plain.begin(), plain.end(), [](char c) { return IsBlankChar(uint8_t(c)); })) continue;
      if (const std::optional<long double> grouped = GroupedNumber(plain, DocumentEnvironment().DecimalSeparator)) {
        sum += *grouped;
        continue;
      }
      TTextRange range;
      range.Start.Par = range.End.Par = par;
      range.Start.Pos = it->First;
      range.End.Pos = it->Last;
      TDocUpdateInfo u = EmptyDocUpdateInfo;
      // A line that does not calculate ends the sum; the calculator has shown its error and
      // selected the part it refers to.
      const TCalculationResult r = Calculate(doc, range, true, u, op);
      if (!r.Success) {
        ok = false;
        return false;
      }
      sum += r.Value;
    }
    return true;
  });
  if (!ok) return;
  TEditEnvironment& env = EditEnvironment();
  if (!env.CopyResultText || !env.CopyResultText(FormatExpressionValue(sum))) return;
  if (SelectionEnvironment().InvalidateUI) SelectionEnvironment().InvalidateUI();
  if (!OptionsHolder || OptionsHolder->Options.HotCalc.Beep) env.MessageBeep();
}

namespace {
// The points of a drag inside the document, with Start before End.
void ClampDragPoints(const TDocument& doc, TParPoint& start, TParPoint& end, TParPoint& target) {
  ClampParPoint(doc, start);
  ClampParPoint(doc, end);
  ClampParPoint(doc, target);
  if (Before(end, start)) std::swap(start, end);
}
}  // namespace

void DragText(TDocument& doc, TParPoint start, TParPoint end, TParPoint target, TEditFlags flags,
              TDocUpdateInfo& update, TOperation* op) {
  const int32_t count = doc.GetParagraphCount();
  ClampDragPoints(doc, start, end, target);
  // The last paragraph mark never moves, unless whole paragraphs from a later one go with it.
  const int32_t last = count - 1;
  if (end.Par == last && end.Pos >= ParLength(doc, last) &&
      !((HasFlag(flags, TEditFlags::WholeParagraphs)) && start.Pos == 0 && start.Par > 0))
    end.Pos = ParLength(doc, last) - 1;
  // A start after a paragraph mark is the next paragraph's start: the mark does not move, and
  // counting it would put a paragraph too many back on Undo.
  if (start.Par < last && start.Pos >= ParLength(doc, start.Par)) start = {start.Par + 1, 0};
  if (Before(end, start)) end = start;
  if (start == end || end == target) return;
  if (end.Par < last && end.Pos >= ParLength(doc, end.Par)) end = {end.Par + 1, 0};
  if (target.Par < last && target.Pos >= ParLength(doc, target.Par)) target = {target.Par + 1, 0};
  if (target.Par == last) target.Pos = std::min(target.Pos, ParLength(doc, last) - 1);

  TDocUpdateInfo u = EmptyDocUpdateInfo;
  // A target inside the text (its ends included) leaves it where it is.
  std::unique_ptr<TMoveTextOperation> step = MoveTextStep(doc, start, end, target, u);
  if (!step) return;
  MergeUpdateInfo(update, u);
  TParPoint selStart = step->Start, selEnd = step->End;
  const TParPoint gap = step->Target;
  Record(op, std::move(step));

  if (HasFlag(flags, TEditFlags::SmartSpacing)) {
    // The three seams, the last first, so that every adjustment leaves the places before it alone.
    TParPoint seams[3] = {gap, selStart, selEnd};
    std::sort(std::begin(seams), std::end(seams), [](TParPoint a, TParPoint b) { return Before(b, a); });
    TParPoint removedFrom{-1, 0};  // where the blanks removed at the last seam began
    for (int i = 0; i < 3; ++i) {
      const TParPoint seam = seams[i];
      if (i > 0 && seam == seams[i - 1]) continue;
      if (removedFrom.Par == seam.Par && !Before(seam, removedFrom)) continue;  // among blanks already gone
      TSpaceAdjustment r;
      TDocUpdateInfo su = EmptyDocUpdateInfo;
      AdjustSpacesAt(doc, seam, r, su, op);
      if (!r.Added && !r.RemovedBefore && !r.RemovedAfter) continue;
      MergeUpdateInfo(update, su);
      removedFrom = r.RemovedBefore || r.RemovedAfter ? TParPoint{seam.Par, seam.Pos - r.RemovedBefore} : TParPoint{-1, 0};
      // The moved text's ends follow: a blank put in at its start goes before it, one at its end after it.
      auto follow = [&](TParPoint& x, bool blankGoesBefore) {
        if (x.Par != seam.Par) return;
        const int32_t lo = seam.Pos - r.RemovedBefore, hi = seam.Pos + r.RemovedAfter;
        if (x.Pos > hi || (x.Pos == hi && r.RemovedAfter > 0))
          x.Pos += r.Added - r.RemovedBefore - r.RemovedAfter;
        else if (x.Pos > lo)
          x.Pos = lo;
        else if (x.Pos == seam.Pos && r.Added && blankGoesBefore)
          x.Pos += r.Added;
      };
      follow(selStart, true);
      follow(selEnd, false);
    }
    if (HasFlag(flags, TEditFlags::SelectAfter)) SetUpdateSelection(update, selStart, selEnd);
    else SetUpdateSelection(update, selEnd, selEnd);
    SetUpdateCaret(update, selEnd, 0);
    doc.Caret.Par = selEnd.Par;
    doc.Caret.Pos = selEnd.Pos;
    return;
  }
  if (HasFlag(flags, TEditFlags::SelectAfter)) SetUpdateSelection(update, selStart, selEnd);
  else SetUpdateSelection(update, selStart, selStart);
  SetUpdateCaret(update, selStart, ValueNotSet);
  doc.Caret.Par = selStart.Par;
  doc.Caret.Pos = selStart.Pos;
}

void DuplicateText(TDocument& doc, TParPoint start, TParPoint end, TParPoint target, TEditFlags flags,
                   TDocUpdateInfo& update, TOperation* op) {
  const int32_t count = doc.GetParagraphCount();
  ClampDragPoints(doc, start, end, target);
  const int32_t last = count - 1;
  if (end.Par == last) end.Pos = std::min(end.Pos, ParLength(doc, last) - 1);
  if (target.Par == last) target.Pos = std::min(target.Pos, ParLength(doc, last) - 1);
  if (target.Pos >= ParLength(doc, target.Par)) target = {target.Par + 1, 0};
  if (start == end) return;

  TInsertServices& s = InsertServices();
  TTextRange range;
  range.Start.Par = start.Par;
  range.Start.Pos = start.Pos;
  range.End.Par = end.Par;
  range.End.Pos = end.Pos;
  std::string rtf, error;
  TDocument copy(TDocumentKind::Headless);
  if (!s.WriteRtfRange || !s.LoadMemory || !s.WriteRtfRange(doc, range, rtf) ||
      s.LoadMemory(copy, rtf, true, error) == TLoadResult::Failed)
    throw std::runtime_error("TDocument.DuplicateText failure");
  const int32_t marks = FinishedParagraphCount(copy);
  TFlexibleString text;
  ImportDocumentText(doc, copy, marks, op, text);
  if (text.IsEmpty()) return;
  TTextPosition at;
  at.Par = target.Par;
  at.Pos = target.Pos;
  doc.PrepareInsertionFormats(at, false);
  TDocUpdateInfo u = EmptyDocUpdateInfo;
  InsertTextAt(doc, text.View(), target, flags, marks, u, op);
  MergeUpdateInfo(update, u);
}

namespace {

// A paragraph's encoded text and format, out of the document.
struct TParagraphCopy {
  std::string Text;
  TParFormatAttrs Format{};
};

TParagraphCopy CopyOf(const TParagraph& p) {
  return {std::string(reinterpret_cast<const char*>(p.Text.Bytes()), size_t(p.Text.GetLength())), p.Format};
}

// Paragraphs [First, First + n) exchanged with the ones the step holds (the joined paragraph and
// the paragraphs it was made of): each run swaps them back. One step, however many were joined.
class TParagraphsSwap : public TSelfInvertingOperation {
 public:
  TParagraphsSwap(TDocument& doc, int32_t first, int32_t count, std::vector<TParagraphCopy> held)
      : TSelfInvertingOperation(doc), First_(first), Count_(count), Held_(std::move(held)) {}
  int32_t GetMemorySize() const override {
    int64_t size = int64_t(sizeof(*this));
    for (const TParagraphCopy& c : Held_) size += int64_t(sizeof(c) + c.Text.size());
    return int32_t(std::min<int64_t>(size, INT32_MAX));
  }

 protected:
  void Run(TDocUpdateInfo& update) override {
    TDocument& doc = Document;
    if (First_ < 0 || Count_ < 1 || Held_.empty() || First_ + Count_ > doc.GetParagraphCount())
      throw std::invalid_argument("paragraphs outside the document");
    SetRepaginateFrom(doc, update, First_);
    std::vector<TParagraphCopy> taken;
    taken.reserve(size_t(Count_));
    for (int32_t i = 0; i < Count_; ++i) taken.push_back(CopyOf(*doc.GetParagraph(First_ + i)));
    const int32_t held = int32_t(Held_.size());
    TQuickList& list = doc.ParagraphList();
    TParReformatingManager* queue = doc.ReformatingManager();
    if (Count_ > 1) {
      list.FreeSameClassRange<TParagraph>(First_ + 1, Count_ - 1);
      if (queue) queue->ParagraphsRemoved(First_ + 1, Count_ - 1);
    }
    if (held > 1) {
      // The paragraphs are made first and go into the list at once: one shift of those after them.
      std::vector<std::unique_ptr<TParagraph>> made;
      made.reserve(size_t(held - 1));
      for (int32_t k = 1; k < held; ++k) {
        std::unique_ptr<TParagraph> p(TParagraph::Create(&doc));
        p->Format = Held_[size_t(k)].Format;
        p->SetEncodedText(Held_[size_t(k)].Text);
        made.push_back(std::move(p));
      }
      list.InsertSpace(First_ + 1, held - 1);
      for (int32_t k = 1; k < held; ++k) list.SetItem(First_ + k, made[size_t(k - 1)].release());
      if (queue) queue->ParagraphsInserted(First_ + 1, held - 1);
    }
    TParagraph& first = *doc.GetParagraph(First_);
    first.SetEncodedText(Held_[0].Text);
    first.Format = Held_[0].Format;
    first.Reformat(TReformatMode::DropLines);
    if (queue) queue->Unqueue(First_);
    for (int32_t i = First_; i < doc.GetParagraphCount(); ++i) doc.GetParagraph(i)->Index = i;
    Held_ = std::move(taken);
    Count_ = held;
  }

 private:
  int32_t First_, Count_;
  std::vector<TParagraphCopy> Held_;
};

std::string ParagraphMark() {
  uint8_t tag[FormatTagSize];
  TFormatTag::Write(tag, tagSpecialChar, scParagraphEnd);
  return {reinterpret_cast<const char*>(tag), FormatTagSize};
}

// Where a joined text may be cut so that the joins still to come (each at the text's start) cannot
// reach past the cut: some characters after its first one that is not a space, just after a plain
// character, before the mark. -1 when there is no such place.
int32_t CutOffset(const TParagraph& p) {
  constexpr int32_t Margin = 8;
  const int32_t mark = p.PlainText.GetLength() - 1;
  int32_t k = 0;
  while (k < mark && p.PlainText[k] == ' ') ++k;
  for (int32_t j = k + 1 + Margin; j < mark; ++j) {
    const int32_t off = p.CharToTextOffset(j - 1);
    if (p.Text[off] != 0) return off + 1;
  }
  return -1;
}

}  // namespace

void JoinParagraphs(TDocument& doc, int32_t first, int32_t last, TDocUpdateInfo& update, TOperation* op) {
  const int32_t count = doc.GetParagraphCount();
  if (first > last) std::swap(first, last);
  first = std::clamp(first, 0, count - 1);
  last = std::clamp(last, 0, count - 1);
  if (first == last) {
    ShowMsgBoxLines(MsgNeedsSeveralParagraphs, {LoadMsg(msgJoinParagraphs)}, TMsgKind::Information);
    return;
  }
  doc.ClearSelection(selNoRefresh);
  const TEditFlags flags = SmartSpacingOption() ? TEditFlags::SmartSpacing : TEditFlags::None;
  // Each mark is deleted from the last up, as a deletion at the caret would, but in a document of
  // two paragraphs: the one before the mark and the start of what is joined already. The joins
  // only change the text at their seam, so the rest of the joined text waits in Pieces (last
  // first) and is put together once; the document takes the result in one step.
  TDocument scratch(TDocumentKind::Headless);
  scratch.AddParagraph(scratch.GetParagraph(0));
  const std::string mark = ParagraphMark();
  std::vector<std::string> pieces;
  TParagraphCopy joined = CopyOf(*doc.GetParagraph(last));
  bool cutOff = false;  // Joined ends with a mark of its own, the text's end being in Pieces
  TDocUpdateInfo seam = EmptyDocUpdateInfo;
  for (int32_t p = last - 1; p >= first; --p) {
    const TParagraph& source = *doc.GetParagraph(p);
    TParagraph& before = *scratch.GetParagraph(0);
    before.SetEncodedText({reinterpret_cast<const char*>(source.Text.Bytes()), size_t(source.Text.GetLength())});
    before.Format = source.Format;
    TParagraph& after = *scratch.GetParagraph(1);
    after.SetEncodedText(joined.Text);
    after.Format = joined.Format;
    const int32_t length = before.PlainText.GetLength();
    seam = EmptyDocUpdateInfo;
    DeleteRange(scratch, {0, length - 1}, {0, length}, flags, seam, nullptr);
    TParagraph& result = *scratch.GetParagraph(0);
    joined = CopyOf(result);
    if (const int32_t cut = p > first ? CutOffset(result) : -1; cut > 0) {
      std::string rest = joined.Text.substr(size_t(cut));
      if (cutOff) rest.resize(rest.size() - mark.size());
      pieces.push_back(std::move(rest));
      joined.Text.resize(size_t(cut));
      joined.Text += mark;
      cutOff = true;
    }
    scratch.AddParagraph(scratch.GetParagraph(0));
  }
  if (cutOff) {
    joined.Text.resize(joined.Text.size() - mark.size());
    size_t total = joined.Text.size();
    for (const std::string& piece : pieces) total += piece.size();
    joined.Text.reserve(total);
    for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) joined.Text += *it;
  }
  std::copy(std::begin(scratch.InsertionFormats), std::end(scratch.InsertionFormats), std::begin(doc.InsertionFormats));
  std::vector<TParagraphCopy> result;
  result.push_back(std::move(joined));
  auto step = std::make_unique<TParagraphsSwap>(doc, first, last - first + 1, std::move(result));
  TDocUpdateInfo u = EmptyDocUpdateInfo;
  step->Redo(u);
  Record(op, std::move(step));
  MergeUpdateInfo(update, u);
  const TParPoint caret{first, std::clamp(seam.CaretPos, 0, ParLength(doc, first) - 1)};
  doc.Caret.Par = caret.Par;
  doc.Caret.Pos = caret.Pos;
  SetUpdateCaret(update, caret, ValueNotSet);
  SetUpdateSelection(update, {first, 0}, {first, ParLength(doc, first)});
}

namespace {

// The format in effect at the start of each line of a laid-out paragraph (the tags before the
// line's first byte applied to the default), found in one walk over its text.
std::vector<TCharFormatAttrs> FormatsAtLineStarts(const TParagraph& p) {
  std::vector<TCharFormatAttrs> formats;
  formats.reserve(size_t(p.GetLineCount()));
  const uint8_t* t = p.Text.Bytes();
  const int32_t len = p.Text.GetLength();
  TCharFormatAttrs f = DefaultCharFormat;
  int32_t off = 0;
  for (int32_t l = 0; l < p.GetLineCount(); ++l) {
    const int32_t to = std::min(p.GetLine(l)->TextOffset, len);
    while (off < to) {
      const void* z = std::memchr(t + off, 0, size_t(to - off));
      if (!z) {
        off = to;
        break;
      }
      off = int32_t(static_cast<const uint8_t*>(z) - t);
      if (off + FormatTagSize > len) {
        off = len;
        break;
      }
      const TFormatTag tag = TFormatTag::Read(t + off);
      if (IsAttributeTagKind(tag.Kind)) f[tag.Kind] = tag.Value;
      off += FormatTagSize;
    }
    formats.push_back(f);
  }
  return formats;
}

// Where a window on the paragraph's text may begin so that it holds character Char: the byte just
// after character Char - 1 and the format in effect there (0 and the default for Char 0). Found
// from the start of the line holding that character, whose format is known.
struct TWindowStart {
  int32_t Byte = 0;
  TCharFormatAttrs Format = DefaultCharFormat;
};

TWindowStart WindowStartAt(const TParagraph& p, const std::vector<TCharFormatAttrs>& lineFormats, int32_t ch) {
  TWindowStart w;
  if (ch <= 0) return w;
  const int32_t target = ch - 1;  // the character the window starts after
  int32_t lo = 0, hi = p.GetLineCount() - 1;
  while (lo < hi) {
    const int32_t m = lo + (hi - lo + 1) / 2;
    if (p.GetLine(m)->PlainOffset <= target) lo = m; else hi = m - 1;
  }
  const uint8_t* t = p.Text.Bytes();
  const int32_t len = p.Text.GetLength();
  int32_t off = p.GetLine(lo)->TextOffset, count = p.GetLine(lo)->PlainOffset;
  TCharFormatAttrs f = lineFormats[size_t(lo)];
  while (off < len) {
    if (t[off] == 0) {
      if (off + FormatTagSize > len) break;
      const TFormatTag tag = TFormatTag::Read(t + off);
      off += FormatTagSize;
      if (IsAttributeTagKind(tag.Kind)) {
        f[tag.Kind] = tag.Value;
        continue;
      }
    } else {
      ++off;
    }
    if (count++ == target) break;
  }
  w.Byte = off;
  w.Format = f;
  return w;
}

// Tags that give the default format the values of F.
std::string TagsForFormat(const TCharFormatAttrs& f) {
  std::string s;
  for (int slot = 0; slot < CharAttrCount; ++slot) {
    if (f[slot] == ValueNotSet || f[slot] == DefaultCharFormat[slot]) continue;
    uint8_t tag[FormatTagSize];
    TFormatTag::Write(tag, uint8_t(slot), f[slot]);
    s.append(reinterpret_cast<const char*>(tag), FormatTagSize);
  }
  return s;
}

// Splits one laid-out paragraph at each of its line starts from the last up, a paragraph end
// inserted at each as at the caret (spaces adjusted at the seam when Flags say so), and gives
// the paragraphs that result in order. Each insertion changes the text only at its seam and
// leaves the paragraph after it as it will stay, so it is made in a scratch document holding
// just the end of the paragraph still to split: tags for the format in effect where that window
// begins, then the paragraph's bytes from there. The window reaches a little before the blanks
// in front of each seam, so that everything the insertion looks at lies in it.
void SplitAtLineStarts(const TParagraph& p, TEditFlags flags, TDocument& scratch, std::vector<TParagraphCopy>& out) {
  constexpr int32_t Margin = 8;
  const std::vector<TCharFormatAttrs> lineFormats = FormatsAtLineStarts(p);
  const std::string_view text(reinterpret_cast<const char*>(p.Text.Bytes()), size_t(p.Text.GetLength()));
  std::vector<TParagraphCopy> made;  // the paragraphs after the seams, last first
  // The window: paragraph 0 of the scratch document; its first Prefix bytes are the format tags,
  // the rest is the paragraph's text from character From (byte FromByte) on, as split so far.
  int32_t from = p.PlainText.GetLength(), fromByte = int32_t(text.size()), prefix = 0;
  std::string window;
  for (int32_t l = p.GetLineCount() - 1; l >= 1; --l) {
    // A seam past the text left (blanks removed at a later seam) is where the text ends now.
    const int32_t headEnd = from + std::max(0, scratch.GetParagraph(0)->PlainText.GetLength() - 1);
    const int32_t seam = from < p.PlainText.GetLength() ? std::min(p.GetLine(l)->PlainOffset, headEnd)
                                                         : p.GetLine(l)->PlainOffset;
    int32_t need = seam;
    while (need > 0 && p.PlainText[need - 1] == ' ') --need;
    need = std::max(0, need - Margin);
    if (need < from) {
      const TWindowStart w = WindowStartAt(p, lineFormats, need);
      std::string grown = TagsForFormat(w.Format);
      const int32_t newPrefix = int32_t(grown.size());
      grown.append(text.substr(size_t(w.Byte), size_t(fromByte - w.Byte)));
      if (from < p.PlainText.GetLength()) {
        const TParagraph& head = *scratch.GetParagraph(0);
        grown.append(reinterpret_cast<const char*>(head.Text.Bytes()) + prefix, size_t(head.Text.GetLength() - prefix));
      }
      window = std::move(grown);
      prefix = newPrefix;
      from = need;
      fromByte = w.Byte;
      TParagraph& head = *scratch.GetParagraph(0);
      head.SetEncodedText(window);
      head.Format = p.Format;
    }
    TTextPosition at;
    at.Par = 0;
    at.Pos = seam - from;
    scratch.PrepareInsertionFormats(at, false);
    TDocUpdateInfo u = EmptyDocUpdateInfo;
    InsertPlainTextAt(scratch, "\r", {0, at.Pos}, flags, u, nullptr);
    for (int32_t k = scratch.GetParagraphCount() - 1; k >= 1; --k) made.push_back(CopyOf(*scratch.GetParagraph(k)));
    scratch.ParagraphList().FreeSameClassRange<TParagraph>(1, scratch.GetParagraphCount() - 1);
  }
  TParagraphCopy head{std::string(text.substr(0, size_t(fromByte))), p.Format};
  if (from < p.PlainText.GetLength()) {
    const TParagraph& h = *scratch.GetParagraph(0);
    head.Text.append(reinterpret_cast<const char*>(h.Text.Bytes()) + prefix, size_t(h.Text.GetLength() - prefix));
    head.Format = h.Format;
  } else {
    head.Text = std::string(text);
  }
  out.push_back(std::move(head));
  for (auto it = made.rbegin(); it != made.rend(); ++it) out.push_back(std::move(*it));
}

}  // namespace

void SplitParagraphs(TDocument& doc, int32_t first, int32_t last, TDocUpdateInfo& update, TOperation* op) {
  const int32_t count = doc.GetParagraphCount();
  if (first > last) std::swap(first, last);
  first = std::clamp(first, 0, count - 1);
  last = std::clamp(last, 0, count - 1);
  if (first == last) {
    const TParagraph& p = *doc.GetParagraph(first);
    if (!p.IsLaidOut() || p.GetLineCount() == 0) return;
  }
  // Paragraphs of one line each: nothing to split, and the selection stays as it is.
  bool anyToSplit = false;
  for (int32_t par = first; par <= last && !anyToSplit; ++par) {
    TParagraph& p = *doc.GetParagraph(par);
    if (!p.IsLaidOut()) p.Reformat(TReformatMode::LayOut);
    anyToSplit = p.GetLineCount() > 1;
  }
  if (!anyToSplit) return;
  doc.ClearSelection(selNoRefresh);
  const TEditFlags flags = SmartSpacingOption() ? TEditFlags::SmartSpacing : TEditFlags::None;
  // The paragraphs are split from the last up, each in the scratch document, and the document
  // takes all of them in one step.
  TDocument scratch(TDocumentKind::Headless);
  std::vector<std::vector<TParagraphCopy>> parts(size_t(last - first + 1));
  int32_t made = 0;
  for (int32_t par = last; par >= first; --par) {
    TParagraph& p = *doc.GetParagraph(par);
    if (!p.IsLaidOut()) p.Reformat(TReformatMode::LayOut);
    std::vector<TParagraphCopy>& into = parts[size_t(par - first)];
    if (p.GetLineCount() > 1) SplitAtLineStarts(p, flags, scratch, into);
    else into.push_back(CopyOf(p));
    made += int32_t(into.size()) - 1;
  }
  std::vector<TParagraphCopy> result;
  result.reserve(size_t(last - first + 1 + made));
  for (auto& list : parts)
    for (auto& c : list) result.push_back(std::move(c));
  std::copy(std::begin(scratch.InsertionFormats), std::end(scratch.InsertionFormats), std::begin(doc.InsertionFormats));
  // A paragraph end followed by tags alone leaves typing in the inserted format, as at the caret.
  if (scratch.HasState(dsTypingFormatPending)) {
    doc.CurrentCharFormat = scratch.CurrentCharFormat;
    doc.SetState(dsTypingFormatPending, true);
    doc.SetState(dsKeepCaretFormat, true);
  }
  auto step = std::make_unique<TParagraphsSwap>(doc, first, last - first + 1, std::move(result));
  TDocUpdateInfo u = EmptyDocUpdateInfo;
  step->Redo(u);
  Record(op, std::move(step));
  MergeUpdateInfo(update, u);
  const int32_t end = last + made;
  doc.Caret.Par = end;
  doc.Caret.Pos = ParLength(doc, end) - 1;
  SetUpdateCaret(update, {end, ParLength(doc, end) - 1}, ValueNotSet);
  SetUpdateSelection(update, {first, 0}, {end, ParLength(doc, end)});
}

namespace {

TParFormatAttrs EmptyParFormat() {
  TParFormatAttrs f{};
  ClearParFormatAttrs(f);
  return f;
}

TTextRange WholeParagraph(const TDocument& doc, int32_t par) {
  TTextRange r;
  r.Start.Par = r.End.Par = par;
  r.End.Pos = doc.GetParagraph(par)->PlainText.GetLength();
  return r;
}

}  // namespace

void ClickTypeFormatting(TDocument& doc, const TClickTypePlan& plan, TDocUpdateInfo& update, TOperation* op) {
  const int32_t par = plan.Par;
  auto target = [&] {
    // Every step but the first works on the planned paragraph, which must exist by then.
    if (par < 0 || par >= doc.GetParagraphCount()) throw std::out_of_range("Click & Type paragraph");
    return par;
  };
  for (const TClickTypeStep& step : plan.Steps) {
    TDocUpdateInfo u = EmptyDocUpdateInfo;
    switch (step.Kind) {
      case ctsAddParagraphs: {
        if (step.Value <= 0) break;
        const int32_t last = doc.GetParagraphCount() - 1;
        TTextPosition at;
        at.Par = last;
        at.Pos = doc.GetParagraph(last)->PlainText.GetLength() - 1;
        doc.PrepareInsertionFormats(at, false);
        std::string text;
        for (int32_t i = 0; i < step.Value; ++i) text += "\r\n";
        InsertPlainTextAt(doc, text, {at.Par, at.Pos}, TEditFlags::None, u, op);
        doc.SetState(dsKeepCaretFormat, false);
        if (last + 1 < doc.GetParagraphCount()) {
          TTextRange fresh = WholeParagraph(doc, std::min(target(), doc.GetParagraphCount() - 1));
          fresh.Start.Par = last + 1;
          fresh.Start.Pos = 0;
          TDocUpdateInfo styled = EmptyDocUpdateInfo;
          ApplyStyle(doc, fresh, 0, true, styled, op);
          MergeUpdateInfo(u, styled);
          TParFormatAttrs noBullet = EmptyParFormat();
          noBullet[paBullet] = 0;
          TDocUpdateInfo bullets = EmptyDocUpdateInfo;
          FormatParagraphs(doc, fresh, noBullet, bullets, op);
          MergeUpdateInfo(u, bullets);
        }
        break;
      }
      case ctsSetAlignment:
      case ctsSetFirstIndent: {
        TParFormatAttrs delta = EmptyParFormat();
        delta[step.Kind == ctsSetAlignment ? paAlignment : paFirstIndent] = step.Value;
        FormatParagraphs(doc, WholeParagraph(doc, target()), delta, u, op);
        break;
      }
      case ctsInsertTab: {
        const int32_t p = target();
        TTextPosition at;
        at.Par = p;
        at.Pos = std::clamp(step.Value, 0, doc.GetParagraph(p)->PlainText.GetLength() - 1);
        doc.PrepareInsertionFormats(at, false);
        InsertPlainTextAt(doc, "\t", {at.Par, at.Pos}, TEditFlags::None, u, op);
        break;
      }
      case ctsClearTabsFrom:
      case ctsAddTabStop: {
        const TParagraph& p = *doc.GetParagraph(target());
        TTabManager& tabs = doc.GetTabManager();
        TTabTable table;
        const int32_t index = p.Format[paTabTable];
        if (index != ValueNotSet && index >= 0 && index < tabs.GetCount()) table.Assign(tabs.GetTable(index));
        if (step.Kind == ctsClearTabsFrom) {
          while (table.GetCount() > 0 && TabStopPosition(table.GetStop(table.GetCount() - 1)) >= step.Value)
            table.DeleteStop(table.GetCount() - 1);
        } else {
          table.DeleteAtPosition(step.Value);
          table.AddStop(MakeTabStop(step.Value, step.Value2, 0));
          table.Sort();
        }
        TFormatTabsParams change;
        change.DefaultTabInterval = tabs.GetDefaultTabInterval();
        change.TabTable = tabs.InternTable(table);
        change.Range = WholeParagraph(doc, target());
        // FormatTabs works on the caret's paragraph; after appended paragraphs that is no longer
        // the planned one, so the caret stands there for the call.
        const TTextPosition caret = doc.Caret;
        const TTextRange selection = doc.Selection;
        doc.Caret = TTextPosition{};
        doc.Caret.Par = target();
        doc.Selection.Start = doc.Selection.End = doc.Caret;
        try {
          FormatTabs(doc, change, u, op);
        } catch (...) {
          doc.Caret = caret;
          doc.Selection = selection;
          throw;
        }
        doc.Caret = caret;
        doc.Selection = selection;
        break;
      }
      case ctsSetCaretPos:
        update.CaretPar = target();
        update.CaretPos = step.Value;
        update.CaretLine = 0;
        continue;
      default: continue;  // kinds this program does not know are passed over
    }
    MergeUpdateInfo(update, u);
  }
  // Typing starts in the planned paragraph: a step that kept the caret where the click left it
  // (a format change after appended paragraphs) must not send it back there.
  if (!plan.Steps.empty() && par >= 0 && par < doc.GetParagraphCount() && update.CaretPar != par) {
    update.CaretPar = par;
    update.CaretPos = 0;
    update.CaretLine = 0;
  }
  // No selection afterwards: the caret alone stands where typing starts.
  update.SelStartPar = update.SelEndPar = update.CaretPar;
  update.SelStartPos = update.SelEndPos = update.CaretPos;
}

void GoToLastEditPosition(TDocument& doc) {
  if (!doc.DocView) return;
  TCaretPlace to{doc.Caret.Par, doc.Caret.Pos, doc.Caret.LineHint};
  if (const TOperationManager* history = doc.OperationManager()) {
    if (history->GetCurrent() >= 0) to = history->GetOperation(history->GetCurrent())->CaretAfter;
    else if (history->GetCount() > 0) to = history->GetOperation(0)->CaretBefore;
  }
  // A place kept in the history stays inside the document as it is now.
  const int32_t par = std::clamp(to.Par, 0, doc.GetParagraphCount() - 1);
  const int32_t pos = std::clamp(to.Pos, 0, std::max(0, ParLength(doc, par) - 1));
  doc.DocView->SetCaret(par, pos, to.Line, TCaretMoveFlags::ClearSelection | TCaretMoveFlags::SamePlaceRefresh);
}
