// The document window's mouse handlers: clicks and multiple clicks, selection by dragging in
// characters, words, sentences, lines and paragraphs, rectangular blocks, moving and copying
// text by dragging it, resizing pictures, auto-scroll, the mouse tools and the wheel.
#include <algorithm>

#include "foundation/dialog_services.h"
#include "foundation/eighths.h"
#include "foundation/events.h"
#include "foundation/file_utils.h"
#include "foundation/int_math.h"
#include "foundation/messages.h"
#include "foundation/options.h"
#include "document/block_ops.h"
#include "document/doc_objects.h"
#include "document/document.h"
#include "document/operations.h"
#include "document/pages.h"
#include "document/pagination.h"
#include "document/par_line.h"
#include "document/par_point.h"
#include "document/paragraph.h"
#include "document/undo.h"
#include "document/view.h"
#include "formats/encryption.h"
#include "editor/command_ids.h"
#include "editor/input/document_input.h"
#include "editor/input/hit_test.h"

namespace {

// One wheel notch scrolls SmallChange × WheelLines, e.g. 16 × 3 = 48 when WheelLines is 3.
constexpr int32_t SmallChange = 16;
constexpr int32_t AutoScrollInterval = 15;  // ms

// Without an options holder, default-constructed options are used.
const TEditOptions& EditOptions() {
  static const TEditOptions defaults;
  return OptionsHolder ? OptionsHolder->Options.Edit : defaults;
}

// These three tools format what they touch. They suppress the click sound and turn an Alt block
// into a formatting block.
bool FormatTool(uint8_t tool) { return tool == mtFormatByTemplate || tool == mtHighlight || tool == mtFontColor; }

int32_t MouseParLength(const TDocument& doc, int32_t par) { return doc.GetParagraph(par)->PlainText.GetLength(); }

TTextPosition MousePosition(int32_t par, int32_t pos, int32_t lineHint = 0) {
  TTextPosition p;
  p.Par = par;
  p.Pos = pos;
  p.LineHint = lineHint;
  return p;
}

// Keeps only Shift, Alt and Ctrl, so the comparisons below ignore any other bits.
uint8_t Modifiers(uint8_t keys) { return keys & (ksShift | ksAlt | ksCtrl); }

// Where the pointer is, into the encryption's entropy pool, before the message is handled.
void FeedPointEntropy(int32_t x, int32_t y) {
  // Only the low byte of each coordinate goes into the pool.
  TEncryptionManager& pool = GetEncryptionManager();
  pool.AddEntropy(uint8_t(x));
  pool.AddEntropy(uint8_t(y));
}

}  // namespace

// --- Entry points

void TDocumentInput::MouseDown(const TMouseInput& m) {
  if (!IsLive()) return;
  const TMouseButton button = m.Button;
  const int32_t x = m.X, y = m.Y;
  const uint8_t keys = m.Keys;
  const int64_t time = m.Time;
  FeedPointEntropy(x, y);
  LastKeys_ = keys;
  // Other buttons reach only the entropy pool and LastKeys_.
  if (button == TMouseButton::Left) LeftDown(x, y, keys, time);
  else if (button == TMouseButton::Right) RightDown(x, y, keys);
}

void TDocumentInput::MouseMove(const TMouseInput& m) { Move(m.X, m.Y, m.Keys); }

void TDocumentInput::Move(int32_t x, int32_t y, uint8_t keys) {
  if (!IsLive()) return;
  FeedPointEntropy(x, y);
  LastKeys_ = keys;
  // After a double click, three moves clear the click time, and a later click no longer counts as
  // a triple click.
  if (ClickCountdown_ > 0 && --ClickCountdown_ == 0) ClickTimeSet_ = false;
  // The first active mode takes the move, in this order: hand, text drag, block, resize, drag
  // selection. With none active, only the pointer shape changes.
  if (Flags & dffHandDrag) return HandMove(x, y);
  if (Flags & dffTextDrag) return TextDragMove(x, y, keys);
  if (Flags & dffRectSelecting) return BlockMove(x, y, keys);
  if (Flags & dffPictureResize) return ResizeMove(x, y);
  if (Flags & dffDragSelecting) return DragSelectMove(x, y, keys);
  UpdateCursor(x, y, keys);
}

void TDocumentInput::MouseUp(const TMouseInput& m) {
  if (!IsLive()) return;
  const TMouseButton button = m.Button;
  const int32_t x = m.X, y = m.Y;
  const uint8_t keys = m.Keys;
  FeedPointEntropy(x, y);
  LastKeys_ = keys;
  const bool tracking = Flags & (dffTextDrag | dffDragSelecting | dffRectSelecting | dffPictureResize | dffHandDrag);
  // A right button release cancels any tracking mode and does nothing else.
  if (button == TMouseButton::Right) {
    if (tracking) CancelMode();
    return;
  }
  if (button != TMouseButton::Left) return;
  // The flags are saved here because CancelMode below clears them, and the finishing steps read
  // this copy.
  const uint32_t was = Flags;
  (void)HitTest(View_, x, y);
  // A press inside the selection that never moved ends as a plain click. The selection goes, and
  // the caret stays where LeftDown put it.
  if (was & dffMayBecomeDrag) Doc_.ClearSelection();
  if (tracking) CancelMode();
  // Only a drag that really moved drops text.
  if ((was & dffTextDrag) && !(was & dffMayBecomeDrag)) {
    // The drop still knows whether it copies.
    Flags |= was & (dffDragCopies | dffStartDragFired);
    TextDrop();
    Flags &= ~dffDragCopies;
  }
  if (was & dffPictureResize) EndResize();
  if (was & dffRectSelecting) EndBlock();
  // The end of a drag selection applies the active formatting tool to it.
  if (was & dffDragSelecting) ApplyMouseTool();
  if (was & dffStartDragFired) Flags &= ~dffStartDragFired;
  UpdateCaretWanted();
  ShowTextCaret();
}

void TDocumentInput::MouseDoubleClick(const TMouseInput& m) {
  if (!IsLive()) return;
  const TMouseButton button = m.Button;
  const int32_t x = m.X, y = m.Y;
  const uint8_t keys = m.Keys;
  const int64_t time = m.Time;
  FeedPointEntropy(x, y);
  const uint8_t tool = Host_.MouseTool();
  if (button == TMouseButton::Right) {
    // A right double click with the magnifier zooms out.
    if (tool == mtMagnifyingGlass) MagnifyAt(x, y, false, keys);
    return;
  }
  if (button != TMouseButton::Left || tool == mtEasyHand || tool == mtFormatPicker) return;
  if (tool == mtMagnifyingGlass) return MagnifyAt(x, y, true, keys);
  // The click sound turned off in the sound settings silences the double click with it.
  if (!FormatTool(tool) && !Host_.IsEventDisabled(evMouseClick)) Host_.FireEvent(evMouseDoubleClick);
  TDocument& doc = Doc_;
  const THitTestInfo hit = HitTest(View_, x, y);
  // Stores the time so the next click within DoubleClickTime counts as a triple click in LeftDown.
  // The countdown cancels that after three moves.
  auto startsDrag = [&] {
    ClickTime_ = time;
    ClickTimeSet_ = true;
    ClickCountdown_ = 3;
  };
  // On a double click into empty space, the Click & Type plan's formatting is applied in place of
  // any selection.
  if (hit.Plan.Applicable) {
    doc.ClearSelection();
    doc.ExecuteOperation(okClickTypeFormatting, TClickTypeParams{hit.Plan});
    return;
  }
  // A double click between or outside pages opens the page settings.
  if (hit.Zone == hzNoPage) {
    Host_.ExecuteCommandFor(doc, cmd::PageSettings);
    return;
  }
  // In the selection bar a double click selects the whole paragraph, and further dragging extends
  // by paragraphs.
  if (hit.Zone == hzSelectionBar) {
    AnchorPar_ = hit.Pos.Par;
    SelectRange(MousePosition(hit.Pos.Par, 0), MousePosition(hit.Pos.Par, MouseParLength(doc, hit.Pos.Par)), true);
    StartDragSelection(hit.Pos, duParagraph);
    startsDrag();
    return;
  }
  if (hit.OnObject) {
    const TTextPosition o = hit.HitChar;
    // An object already selected at that place is not selected again before its format dialog
    // opens.
    if (!(doc.IsObjectSelected() && SamePlace(doc.Selection.Start, o))) SelectRange(o, MousePosition(o.Par, o.Pos + 1), true);
    Host_.ExecuteCommandFor(doc, cmd::PictureFormat);
    return;
  }
  TTextPosition p = hit.CharPos;
  // On a space, the character under the point is used in place of the word character.
  if (p.Pos == HitOnSpace) p = hit.HitChar;
  TTextSpan word;
  doc.GetWordAt(p, word);
  // Without a word, one character is selected, clamped to the paragraph's length.
  TTextPosition from = p, to = MousePosition(p.Par, std::min(p.Pos + 1, MouseParLength(doc, p.Par)));
  if (word.Length > 0) {
    from = MousePosition(p.Par, word.Start.Pos);
    to = MousePosition(p.Par, word.Start.Pos + word.Length);
  }
  // DragStartCaret_ keeps the word's start, so dragging extends by whole words from it.
  DragStartCaret_ = from;
  SelectRange(from, to, true);
  StartDragSelection(from, duWord);
  startsDrag();
}

void TDocumentInput::MouseWheel(const TWheelInput& w) {
  if (!IsLive()) return;
  const int32_t delta = w.Delta;
  const uint8_t keys = w.Keys;
  const uint8_t mods = Modifiers(keys);
  // Ctrl with the wheel zooms by the sign of the whole notches gathered, one step per event.
  if (mods == ksCtrl) {
    // One zoom step for each whole notch gathered, however many it holds.
    const int32_t notches = ZoomWheel_.Add(delta);
    // The window under the pointer zooms, though it need not be the active one.
    if (notches != 0) Host_.ExecuteCommandFor(Doc_, notches > 0 ? cmd::ZoomIn : cmd::ZoomOut);
    return;
  }
  // Any other modifier combination leaves the wheel unused.
  if (mods != 0 && mods != ksShift) return;
  const int32_t notches = Wheel_.Add(delta);
  if (notches == 0) return;
  // Shift scrolls by LargeChange[1] when it is set, else by the client height.
  const int32_t large = LargeChange[1] > 0 ? LargeChange[1] : std::max(1, Window_.ClientHeight());
  const int32_t step = mods == ksShift ? std::max(1, large) : SmallChange * WheelLines;
  // Positive deltas scroll up. For example, ScrollPos 100 with one notch of 48 gives 52, and the
  // result is clamped to 0 … INT32_MAX / 2.
  const int64_t target = int64_t(View_.ScrollPos.Y) - int64_t(notches) * step;
  ScrollVerticallyTo(int32_t(std::clamp<int64_t>(target, 0, INT32_MAX / 2)));
}

// --- Left button

void TDocumentInput::LeftDown(int32_t x, int32_t y, uint8_t keys, int64_t time) {
  TDocument& doc = Doc_;
  Window_.TakeFocus();
  // A left click right after a Click & Type insertion undoes it, without scrolling, before the
  // click acts.
  if (doc.HasState(dsClickTypeDone)) {
    TStateGuard guard(doc);
    guard.Include(dsNoScrollToCaret);
    Host_.ExecuteCommand(cmd::Undo);
    doc.SetState(dsClickTypeDone, false);
  }
  const uint8_t tool = Host_.MouseTool();
  if (tool == mtEasyHand) return StartHandDrag(x, y);
  if (tool == mtMagnifyingGlass) return MagnifyAt(x, y, true, keys);
  // The picker copies the character format at the point and then switches itself off.
  if (tool == mtFormatPicker) {
    // The format under the point goes to the format palette, and the tool ends.
    const THitTestInfo hit = HitTest(View_, x, y);
    if (hit.Zone == hzNoPage) return;
    TCharFormatAttrs picked;
    doc.GetCharFormatAt(hit.Pos, picked);
    Host_.PickFormat(picked);
    Host_.ExecuteCommand(cmd::MouseToolNone);
    return;
  }

  const THitTestInfo hit = HitTest(View_, x, y);
  TStateGuard guard(doc);
  // With a Click & Type plan the caret does not scroll into view.
  if (hit.Plan.Applicable) guard.Include(dsNoScrollToCaret);
  RememberedColumn = docform::NoPage;
  const uint8_t mods = Modifiers(keys);
  // Alt, Alt+Ctrl and Alt+Ctrl+Shift start a rectangular block; Alt+Shift does not.
  if ((mods == ksAlt || mods == (ksAlt | ksCtrl) || mods == (ksAlt | ksCtrl | ksShift)) && hit.Zone != hzNoPage)
    return StartBlock(x, y, keys, tool);
  if (!FormatTool(tool)) Host_.FireEvent(evMouseClick);

  // Ctrl outside the selection selects all in the bar, opens an address, or selects the sentence
  // and drags by sentences.
  if ((keys & ksCtrl) && !hit.InSelection) {
    if (hit.Zone == hzSelectionBar) {
      doc.SelectAll();
      ApplyMouseTool();
      CancelMode();
    } else if (hit.Zone == hzNoPage) {
      return;
    } else if (hit.OnUrl) {
      Host_.FireEvent(evClickUrl);
      std::string address;
      doc.GetSpanText(hit.Url, address);
      // Only web and mail addresses are handed to the desktop: never a path or an option-like text.
      const int failure = OpenWebOrMailAddress(address);
      // A nonzero failure code is shown with the address.
      if (failure) ShowMsgBox(failure, {address}, TMsgKind::Error);
    } else {
      TTextRange sentence;
      doc.GetSentenceAt(hit.Pos, sentence);
      AnchorSentence_ = sentence;
      DragStartCaret_ = sentence.Start;
      SelectRange(sentence.Start, sentence.End, true);
      StartDragSelection(hit.Pos, duSentence);
    }
    return;
  }
  // Shift-click extends from the anchor. Without a selection, the caret becomes both the anchor
  // and the drag start.
  if (mods == ksShift) {
    if (hit.Zone == hzNoPage) return;
    if (!doc.HasSelection()) {
      doc.SelectionAnchor = doc.Caret;
      DragStartCaret_ = doc.Caret;
    }
    ExtendSelection(hit.Pos);
    ApplyMouseTool();
    return;
  }
  if (hit.Zone == hzNoPage) return;
  // A click counts as recent only within DoubleClickTime after the stored time, and never before
  // it.
  const bool recent = ClickTimeSet_ && time - ClickTime_ <= DoubleClickTime && time >= ClickTime_;
  // In the bar a single click selects the line and drags by lines. A recent click there (a triple
  // click) selects everything.
  if (hit.Zone == hzSelectionBar) {
    if (!recent) {
      const TParagraph& par = *doc.GetParagraph(hit.Pos.Par);
      // The hit's line is clamped to the paragraph's lines.
      const TParLine& line = *par.GetLine(std::clamp(hit.Pos.Line, 0, par.GetLineCount() - 1));
      AnchorLinePar_ = hit.Pos.Par;
      AnchorLine_ = line.GetIndex();
      SelectRange(MousePosition(par.Index, line.PlainOffset, AnchorLine_), MousePosition(par.Index, line.PlainOffset + line.CharCount, AnchorLine_),
                  true);
      StartDragSelection(hit.Pos, duLine);
    } else {
      ClickTimeSet_ = false;
      doc.SelectAll();
      ApplyMouseTool();
    }
    return;
  }
  if (hit.InSelection) {
    // A triple click inside the selection selects the paragraph.
    if (recent) {
      ClickTimeSet_ = false;
      AnchorPar_ = hit.Pos.Par;
      SelectRange(MousePosition(hit.Pos.Par, 0), MousePosition(hit.Pos.Par, MouseParLength(doc, hit.Pos.Par)), true);
      StartDragSelection(hit.Pos, duParagraph);
      return;
    }
    // A handle of a selected picture starts resizing.
    if (hit.Handle != 0) return StartResize(hit, x, y);
    // Drag and drop is armed but not started: dffMayBecomeDrag stays set until the first move, and
    // MouseUp clears the selection if no move came.
    if (EditOptions().DragDrop) {
      Flags |= dffTextDrag | dffMayBecomeDrag;
      if (keys & ksCtrl) Flags |= dffDragCopies;
      TTextPosition p = hit.Pos;
      View_.MoveCaretTo(p, TCaretMoveFlags::None);
      return;
    }
  }
  // A click on an object outside the selection selects that one character and scrolls just enough
  // to show the object.
  if (hit.OnObject && !hit.InSelection) {
    const TTextPosition o = hit.HitChar;
    SelectRange(o, MousePosition(o.Par, o.Pos + 1), true);
    View_.ScrollTo(View_.GetScrollOriginForRect(hit.ObjectRect, TScrollMode::Minimal));
    return;
  }
  // A plain click places the caret, makes it both anchor and drag start, and drags by characters.
  View_.MoveCaretTo(hit.Pos, TCaretMoveFlags::ClearSelection);
  doc.SelectionAnchor = doc.Caret;
  DragStartCaret_ = doc.Caret;
  StartDragSelection(hit.Pos, duChar);
}

// Only the unit and the mode flag are set; the position is not used.
void TDocumentInput::StartDragSelection(const TTextPosition& pos, TDragUnit unit) {
  (void)pos;
  DragUnit = unit;
  Flags |= dffDragSelecting;
}

// The anchor is always `from`. The caret goes to `to` or `from` as asked, and to `from` when the
// range is empty.
void TDocumentInput::SelectRange(const TTextPosition& from, const TTextPosition& to, bool caretAtEnd) {
  TDocument& doc = Doc_;
  doc.SetSelection(from.Par, from.Pos, to.Par, to.Pos);
  doc.SelectionAnchor = MousePosition(from.Par, from.Pos);
  TTextPosition caret = doc.HasSelection() ? (caretAtEnd ? to : from) : from;
  // When the caret ends at the selection's end, its line hint is left unset; otherwise it takes
  // `to`'s hint.
  caret.LineHint = caretAtEnd ? (SamePlace(to, doc.Selection.End) ? ValueNotSet : to.LineHint) : caret.LineHint;
  View_.LocatePosition(caret, caretAtEnd);
  View_.MoveCaretTo(caret, TCaretMoveFlags::None);
}

void TDocumentInput::ExtendSelection(const TTextPosition& pos) {
  TDocument& doc = Doc_;
  // Character dragging without the whole-word option selects straight from the anchor to the
  // point. Reaching the anchor collapses the selection there.
  if (!EditOptions().SelWholeWords && DragUnit != duWord) {
    const TTextPosition anchor = doc.SelectionAnchor;
    if (SamePlace(anchor, pos)) {
      TTextPosition a = anchor;
      View_.LocatePosition(a, false);
      View_.MoveCaretTo(a, TCaretMoveFlags::ClearSelection);
      return;
    }
    doc.SetSelection(anchor.Par, anchor.Pos, pos.Par, pos.Pos);
    doc.SelectionAnchor = anchor;
    TTextPosition caret = doc.HasSelection() ? pos : anchor;
    View_.LocatePosition(caret, false);
    View_.MoveCaretTo(caret, TCaretMoveFlags::None);
    return;
  }
  // Direction is judged against DragStartCaret_, not the anchor.
  const bool forward = ComparePositions(pos, DragStartCaret_) >= 0;
  TTextPosition start = forward ? DragStartCaret_ : pos, end = forward ? pos : DragStartCaret_;
  // In word mode the range always covers the whole word where the drag started.
  if (DragUnit == duWord) {
    TTextSpan w;
    doc.GetWordAt(DragStartCaret_, w);
    if (w.Length > 0) {
      if (ComparePositions(w.Start, start) < 0) start = MousePosition(w.Start.Par, w.Start.Pos);
      const TTextPosition wEnd = MousePosition(w.Start.Par, w.Start.Pos + w.Length);
      if (ComparePositions(end, wEnd) < 0) end = wEnd;
    }
  }
  const int32_t last = doc.GetParagraphCount() - 1;
  auto wholeWords = [&] { return doc.IsWholeWordRange(TTextRange{start, end}); };
  if (!wholeWords()) {
    // An end at a paragraph's start moves back after the previous paragraph's mark. A start on a
    // paragraph's last index moves to the next paragraph's start.
    if (end.Pos == 0 && end.Par > 0) end = MousePosition(end.Par - 1, MouseParLength(doc, end.Par - 1));
    if (start.Pos >= MouseParLength(doc, start.Par) - 1 && start.Par < last) start = MousePosition(start.Par + 1, 0);
    if (!wholeWords()) {
      TTextSpan s, e;
      doc.GetWordAt(start, s);
      if (end.Pos > 0) doc.GetWordAt(MousePosition(end.Par, end.Pos - 1), e);
      const TTextPosition sStart = s.Length > 0 ? MousePosition(s.Start.Par, s.Start.Pos) : start;
      const TTextPosition eStart = e.Length > 0 ? MousePosition(e.Start.Par, e.Start.Pos) : end;
      // Snapping to word edges is skipped when start and end fall in the same word, so a drag
      // inside one word stays character-wise.
      if (!SamePlace(sStart, eStart)) {
        start = sStart;
        if (e.Length > 0) end = MousePosition(e.Start.Par, e.Start.Pos + e.Length);
      }
    }
  }
  // An unchanged range skips the caret move and repaint.
  if (doc.HasSelection() && SamePlace(start, doc.Selection.Start) && SamePlace(end, doc.Selection.End)) return;
  if (ComparePositions(end, start) < 0) end = start;
  // A backward range is passed reversed, so the caret ends at the pointer's side.
  SelectRange(forward ? start : end, forward ? end : start, true);
}

void TDocumentInput::DragSelectMove(int32_t x, int32_t y, uint8_t keys) {
  TDocument& doc = Doc_;
  CheckAutoScroll(x, y, keys);
  TStateGuard guard(doc);
  guard.Include(dsNoScrollToCaret);
  const THitTestInfo hit = HitTest(View_, x, y);
  if (hit.Zone != hzNoPage) {
    switch (DragUnit) {
      case duLine: {
        // Whole lines from the anchor line to the hit line, with the caret at the pointer's end.
        const bool later = hit.Pos.Par > AnchorLinePar_ || (hit.Pos.Par == AnchorLinePar_ && hit.Pos.Line >= AnchorLine_);
        auto lineOf = [&](int32_t par, int32_t line) -> const TParLine& {
          const TParagraph& p = *doc.GetParagraph(par);
          return *p.GetLine(std::clamp(line, 0, p.GetLineCount() - 1));
        };
        const TParLine& a = lineOf(AnchorLinePar_, AnchorLine_);
        const TParLine& h = lineOf(hit.Pos.Par, hit.Pos.Line);
        const TParLine& first = later ? a : h;
        const TParLine& second = later ? h : a;
        const TTextPosition s = MousePosition(first.Paragraph->Index, first.PlainOffset, first.GetIndex());
        const TTextPosition e = MousePosition(second.Paragraph->Index, second.PlainOffset + second.CharCount, second.GetIndex());
        if (later) SelectRange(s, e, true);
        else SelectRange(e, s, true);
        break;
      }
      case duParagraph: {
        const int32_t a = AnchorPar_, h = hit.Pos.Par;
        // Whole paragraphs between the anchor and the hit, both included.
        const TTextPosition s = MousePosition(std::min(a, h), 0), e = MousePosition(std::max(a, h), MouseParLength(doc, std::max(a, h)));
        if (h >= a) SelectRange(s, e, true);
        else SelectRange(e, s, true);
        break;
      }
      case duSentence: {
        TTextRange s;
        doc.GetSentenceAt(hit.Pos, s);
        const bool earlier = ComparePositions(s.Start, AnchorSentence_.Start) < 0;
        // The range spans from the anchor sentence to the hit sentence in whichever direction the
        // pointer lies. It is reselected only when it changes.
        const TTextRange r = earlier ? TTextRange{s.Start, AnchorSentence_.End} : TTextRange{AnchorSentence_.Start, s.End};
        if (!TDocument::RangesEqual(r, doc.Selection)) {
          if (earlier) SelectRange(r.End, r.Start, true);
          else SelectRange(r.Start, r.End, true);
        }
        break;
      }
      default: ExtendSelection(hit.Pos); break;
    }
  }
  // The caret cursor reflects the format at the hit and the active tool.
  SetCursorNumber(CaretCursorAt(hit, Host_.MouseTool(), keys));
}

// --- Text drag and drop

void TDocumentInput::ShowDragStatus() {
  // A drag from outside takes its message first, then copying, then moving.
  const int32_t msg = (Flags & dffDragFromOutside) ? 1282 : (Flags & dffDragCopies) ? 1281 : 1280;
  Host_.ShowStatusMessage(LoadMsg(msg));
}

void TDocumentInput::TextDragMove(int32_t x, int32_t y, uint8_t keys) {
  TDocument& doc = Doc_;
  // The first move turns an armed press into a real drag, so MouseUp will drop the text.
  Flags &= ~dffMayBecomeDrag;
  CheckAutoScroll(x, y, keys);
  ShowDragStatus();
  // evStartDrag fires once per drag.
  if (!(Flags & dffStartDragFired)) {
    Flags |= dffStartDragFired;
    Host_.FireEvent(evStartDrag);
  }
  const THitTestInfo hit = HitTest(View_, x, y);
  TTextPosition drop = hit.Pos;
  // Right of a paragraph's last line the hit is past its mark, where nothing can go in: the drop
  // goes before the mark, where a click there puts the caret.
  if (hit.Zone != hzNoPage && drop.Pos > ParLength(doc, drop.Par) - 1) {
    // For example, a paragraph of length 12 takes the drop at 11 at most.
    drop.Pos = ParLength(doc, drop.Par) - 1;
    View_.LocatePosition(drop, false);
  }
  // The drop caret is redrawn only when the drop place or its line changes.
  if (hit.Zone != hzNoPage && (!SamePlace(drop, doc.Caret) || drop.Line != doc.Caret.Line)) {
    if (doc.IsWholeWordRange(doc.Selection) && !doc.IsObjectSelected()) {
      TTextSpan w;
      doc.GetWordAt(drop, w);
      const int32_t s = w.Start.Pos, e = w.Start.Pos + w.Length;
      // A whole-word selection drops at the nearer edge of the word under the point, e.g. a word
      // at 5 … 11 with a drop at 7 gives 2 < 4, so 5.
      if (w.Length > 0 && drop.Pos > s && drop.Pos < e) {
        drop = MousePosition(drop.Par, drop.Pos - s < e - drop.Pos ? s : e, drop.Line);
        View_.LocatePosition(drop, false);
      }
    }
    {
      // The caret keeps its shape while it is moved without snapping.
      TStateGuard keep(doc);
      keep.Include(dsKeepCaretShape);
      View_.MoveCaretTo(drop, TCaretMoveFlags::NoSnap);
    }
    HideTextCaret();
    const TPoint o = View_.TextAreaOrigin();
    const int32_t cx = View_.CaretX - View_.ScrollPos.X + o.X, cy = View_.CaretY - View_.ScrollPos.Y + o.Y;
    // The drop caret is drawn in window coordinates and is at least 2 px wide.
    ShowDropCaret({cx, cy, cx + std::max(2, View_.CaretWidth), cy + View_.CaretHeight});
  }
  SetCursorNumber((Flags & dffDragCopies) ? crDuplicateText : crDragText);
}

void TDocumentInput::TextDrop() {
  TDocument& doc = Doc_;
  if (!doc.HasSelection()) return;
  const TTextRange sel = doc.Selection;
  const TTextPosition caret = doc.Caret;
  const bool copying = Flags & dffDragCopies;
  const bool outside = ComparePositions(caret, sel.Start) < 0 || ComparePositions(caret, sel.End) > 0;
  const bool onEdge = SamePlace(caret, sel.Start) || SamePlace(caret, sel.End);
  // The text moves or copies when the drop lies outside the selection. A copy may also drop on the
  // selection's edge. A drop anywhere else only clears the selection.
  if (outside || (copying && onEdge)) {
    TEditFlags flags = TEditFlags::SelectAfter | TEditFlags::WholeParagraphs;
    // Wise cut-and-paste spacing applies only to whole-word ranges.
    if (EditOptions().WiseCutPaste && doc.IsWholeWordRange(sel)) flags |= TEditFlags::SmartSpacing;
    const TMoveTextParams params{{sel.Start.Par, sel.Start.Pos}, {sel.End.Par, sel.End.Pos}, {caret.Par, caret.Pos}, flags};
    doc.ExecuteOperation(copying ? okDuplicateText : okDragText, params);
    // evDragDrop fires only when evStartDrag fired for this drag.
    if (Flags & dffStartDragFired) Host_.FireEvent(evDragDrop);
  } else {
    doc.ClearSelection();
  }
  Host_.StatusBarNormal();
}

// --- Rectangular blocks

int32_t TDocumentInput::BlockX(const THitTestInfo& hit, int32_t x) const {
  const TDocument& doc = Doc_;
  const TPoint v = WindowToView({x, 0});
  const TRect page = View_.GetPageRect(std::max(0, hit.Pos.Page));
  const TPageParams& pp = doc.GetPageParams();
  // Layout eighths: the inverse of the zoom the block's lines are measured with.
  const int32_t zoom = std::max(1, doc.GetZoomPercent());
  // Converts the window X to layout eighths from the left margin: × 8 × 100 / zoom. For example,
  // 50 px at 100 % gives 400.
  const int64_t eighths = int64_t(v.X - page.Left - pp.ZoomedMarginLeft) * 800 / zoom;
  const int64_t width = int64_t(doc.TwipsToLayout(pp.PaperWidth - pp.MarginLeft - pp.MarginRight)) * 8;
  // The result is clamped to the text width in eighths, and the low bit is cleared so it is even.
  return int32_t(std::clamp<int64_t>(eighths, 0, std::max<int64_t>(0, width)) & ~int64_t(1));
}

void TDocumentInput::StartBlock(int32_t x, int32_t y, uint8_t keys, uint8_t tool) {
  TDocument& doc = Doc_;
  const THitTestInfo hit = HitTest(View_, x, y);
  doc.SetState(dsCaretTracking, false);
  HideTextCaret();
  doc.ClearSelection();
  BlockSelection = {};
  BlockSelection.Anchor = BlockSelection.Current = hit.Pos;
  BlockSelection.AnchorX = BlockSelection.CurrentX = BlockX(hit, x);
  const uint8_t mods = Modifiers(keys);
  // A formatting tool wins. Otherwise Alt+Ctrl deletes, Alt+Ctrl+Shift sums, and Alt alone copies.
  BlockSelection.Mode = FormatTool(tool)                      ? TBlockMode::Format
                        : mods == (ksAlt | ksCtrl)           ? TBlockMode::Delete
                        : mods == (ksAlt | ksCtrl | ksShift) ? TBlockMode::Sum
                                                             : TBlockMode::Copy;
  Flags |= dffRectSelecting;
  // BlockSelection gets a copy whose Current.Par is −1, and the real block is passed in.
  // UpdateBlockSelection therefore sees a change and paints the first rectangle.
  TBlockSelection b = BlockSelection;
  b.Current.Par = -1;  // forces the first paint
  std::swap(b, BlockSelection);
  UpdateBlockSelection(b);
}

void TDocumentInput::UpdateBlockSelection(const TBlockSelection& block) {
  TDocument& doc = Doc_;
  // A missing block in the view also counts as a change, so the rectangle is set again.
  const bool changed = !SamePlace(block.Current, BlockSelection.Current) || block.CurrentX != BlockSelection.CurrentX ||
                       !View_.BlockSelection;
  // The block is stored even when nothing changed, and only the painting is skipped.
  BlockSelection = block;
  if (!changed) return;
  const bool anchorFirst = ComparePositions(block.Anchor, block.Current) <= 0;
  TTextPosition top = anchorFirst ? block.Anchor : block.Current, bottom = anchorFirst ? block.Current : block.Anchor;
  auto lineOf = [&](const TTextPosition& p) -> const TParLine* {
    if (p.Par < 0 || p.Par >= doc.GetParagraphCount()) return nullptr;
    const TParagraph& par = *doc.GetParagraph(p.Par);
    if (par.GetLineCount() == 0) return nullptr;
    return par.GetLine(std::clamp(p.Line, 0, par.GetLineCount() - 1));
  };
  const TParLine* tl = lineOf(top);
  const TParLine* bl = lineOf(bottom);
  if (!tl || !bl) return;
  // Top and Bottom widen to whole lines: from the top line's start to the end of the bottom line.
  top.Pos = tl->PlainOffset;
  top.Line = tl->GetIndex();
  bottom.Pos = bl->PlainOffset + bl->CharCount;
  bottom.Line = bl->GetIndex();
  BlockSelection.Top = top;
  BlockSelection.Bottom = bottom;
  // The painter's rectangle in view coordinates.
  const TPageParams& pp = doc.GetPageParams();
  const TPage* tp = tl->Page ? tl->Page : nullptr;
  const TPage* bp = bl->Page ? bl->Page : nullptr;
  // Lines not yet placed on a page leave the painted rectangle as it was.
  if (!tp || !bp) return;
  const int32_t l = std::min(block.AnchorX, block.CurrentX), r = std::max(block.AnchorX, block.CurrentX);
  const int32_t left = tp->ViewRect.Left + pp.ZoomedMarginLeft + doc.ZoomY(FromEighths(l));
  const int32_t right = tp->ViewRect.Left + pp.ZoomedMarginLeft + doc.ZoomY(FromEighths(r));
  // The rectangle runs from the top line's top to the bottom line's bottom, between the two X
  // values measured from the margin.
  const TRect rect{left, tp->ViewRect.Top + doc.ZoomY(tl->Top), right, bp->ViewRect.Top + doc.ZoomY(bl->Top + bl->Height)};
  View_.SetBlockSelection(rect, true);
}

void TDocumentInput::BlockMove(int32_t x, int32_t y, uint8_t keys) {
  CheckAutoScroll(x, y, keys);
  const THitTestInfo hit = HitTest(View_, x, y);
  if (hit.Zone != hzNoPage) {
    TBlockSelection b = BlockSelection;
    b.Current = hit.Pos;
    b.CurrentX = BlockX(hit, x);
    UpdateBlockSelection(b);
  }
  const uint8_t tool = Host_.MouseTool();
  SetCursorNumber(tool == mtFormatByTemplate ? crFormatByTemplateNormalArrow
                  : tool == mtHighlight      ? crHighlightNormalArrow
                  : tool == mtFontColor      ? crFontColorNormalArrow
                                             : crArrow);
}

void TDocumentInput::EndBlock() {
  TDocument& doc = Doc_;
  const TBlockSelection block = BlockSelection;
  switch (block.Mode) {
    case TBlockMode::Delete: doc.ExecuteOperation(okDeleteRectBlock, TBlockParams{block}); break;
    // The formatting starts empty, so only the tool's attribute changes. A format brush that
    // yields nothing cancels the formatting.
    case TBlockMode::Format: {
      TCharFormatAttrs delta;
      ClearCharFormatAttrs(delta);
      const uint8_t tool = Host_.MouseTool();
      const TInternalOptions internal = OptionsHolder ? OptionsHolder->Options.Internal : TInternalOptions{};
      if (tool == mtHighlight) delta[caHighlight] = internal.Highlight_Color;
      if (tool == mtFontColor) delta[caColor] = internal.Font_Color;
      if (tool == mtFormatByTemplate) {
        TParFormatAttrs unusedPar;
        if (!Host_.FormatBrushFormats(delta, unusedPar)) break;
      }
      doc.ExecuteOperation(okFormatRectBlock, TFormatRectBlockParams{block, delta});
      break;
    }
    case TBlockMode::Copy: CopyRectBlockToClipboard(doc, block); break;
    case TBlockMode::Sum: doc.ExecuteOperation(okCalculateRectBlock, TBlockParams{block}); break;
    default: break;
  }
}

// --- Picture resizing

void TDocumentInput::StartResize(const THitTestInfo& hit, int32_t x, int32_t y) {
  TDocument& doc = Doc_;
  // The object at the selection's start is resized; with none, nothing starts.
  TDocObject* o = doc.GetObjectAt(doc.Selection.Start.Par, doc.Selection.Start.Pos);
  if (!o) return;
  Resize_ = {};
  Resize_.Object = o;
  Resize_.At = doc.Selection.Start;
  // The size and scales are saved, so EndResize can compare the new scale against them.
  Resize_.BaseWidth = o->Width;
  Resize_.BaseHeight = o->Height;
  Resize_.ScaleX = o->ScaleX;
  Resize_.ScaleY = o->ScaleY;
  StartPictureResize(Resize_, hit.ObjectRect, hit.Handle, WindowToView({x, y}),
                     doc.ScaledTwipsToScreenX(o->Width, 5), doc.ScaledTwipsToScreenX(o->Width, 1000),
                     doc.ScaledTwipsToScreenY(o->Height, 5), doc.ScaledTwipsToScreenY(o->Height, 1000));
  Flags |= dffPictureResize;
}

void TDocumentInput::ShowRubberBand(bool show) {
  // The band is drawn by toggling, so drawing the same rectangle again removes it. The old band is
  // therefore always removed before a new one is drawn.
  if (RubberBand_) {
    Window_.ToggleFocusRect(*RubberBand_);
    RubberBand_.reset();
  }
  if (!show) return;
  const TRect c = Resize_.Current;
  const TPoint a = DocToWindow({c.Left, c.Top}), b = DocToWindow({c.Right, c.Bottom});
  RubberBand_ = TRect{a.X, a.Y, b.X, b.Y};
  Window_.ToggleFocusRect(*RubberBand_);
}

void TDocumentInput::ResizeMove(int32_t x, int32_t y) {
  TDocument& doc = Doc_;
  Resize_.Current = ResizedBox(Resize_, WindowToView({x, y}));
  ShowRubberBand(true);
  Resize_.RubberBandShown = true;
  // A picture without a size shows 100 %.
  const int32_t w = ResizeScale(doc.ScreenToTwips(Resize_.Current.Width()), Resize_.BaseWidth);
  const int32_t h = ResizeScale(doc.ScreenToTwips(Resize_.Current.Height()), Resize_.BaseHeight);
  Host_.ShowStatusMessage(FormatMsg(msgScalingNWidthN, {w, h}));
  SetCursorNumber(HandleCursor(Resize_.Handle));
}

void TDocumentInput::EndResize() {
  TDocument& doc = Doc_;
  ShowRubberBand(false);
  Host_.StatusBarNormal();
  if (!Resize_.Object) return;
  const int32_t sx = ResizeScale(doc.ScreenToTwips(Resize_.Current.Width()), Resize_.BaseWidth);
  const int32_t sy = ResizeScale(doc.ScreenToTwips(Resize_.Current.Height()), Resize_.BaseHeight);
  // A format operation is made only when either scale really changed.
  if (sx != Resize_.ScaleX || sy != Resize_.ScaleY)
    doc.ExecuteOperation(okFormatPicture, TFormatPictureParams{{Resize_.At.Par, Resize_.At.Pos},
                                                               {Resize_.BaseWidth, Resize_.BaseHeight, sx, sy}});
  Resize_ = {};
}

// --- Auto-scroll, hand tool, magnifier

void TDocumentInput::CheckAutoScroll(int32_t x, int32_t y, uint8_t keys) {
  // Every move stops the timer. It restarts only while the point lies outside the text area.
  Window_.StopTimer();
  Flags &= ~dffAutoScrollTimer;
  // The pointer's own place: the moves a tick sends stand further out, where the drag goes on.
  if (!AutoScrollTicking_) {
    AutoScrollPoint_ = {x, y};
    AutoScrollKeys_ = keys;
  }
  const TRect area = View_.TextArea();
  const TPoint p = AutoScrollPoint_;
  if (p.X >= area.Left && p.X < area.Right && p.Y >= area.Top && p.Y < area.Bottom) return;
  Window_.StartTimer(AutoScrollInterval, [this] { AutoScrollTick(); });
  Flags |= dffAutoScrollTimer;
}

void TDocumentInput::AutoScrollTick() {
  if (!IsLive() || !(Flags & dffAutoScrollTimer)) return;
  TDocument& doc = Doc_;
  const TRect area = View_.TextArea();
  TPoint p = AutoScrollPoint_, origin = View_.ScrollPos;
  if (p.X < area.Left) {
    // Each direction steps by an amount derived from how far the point lies outside. The point
    // moves with the view, so the drag continues beyond the new edge.
    const int32_t d = AutoScrollStep(area.Left - p.X);
    origin.X -= d, p.X -= d;
  } else if (p.X >= area.Right) {
    const int32_t d = AutoScrollStep(p.X - area.Right + 1);
    origin.X += d, p.X += d;
  }
  if (p.Y < area.Top) {
    const int32_t d = AutoScrollStep(area.Top - p.Y);
    origin.Y -= d, p.Y -= d;
  } else if (p.Y >= area.Bottom) {
    const int32_t d = AutoScrollStep(p.Y - area.Bottom + 1);
    origin.Y += d, p.Y += d;
    // Scrolling past the pages made so far makes more.
    if (origin.Y + View_.ClientHeight() > View_.ViewExtent.Y && !doc.HasState(dsPaginationSuspended) &&
        !doc.HasState(dsPaginatedToEnd)) {
      const int32_t n = doc.GetPageCount();
      Paginate(doc, n, n, n);
    }
  }
  View_.ClampScrollPos(origin);
  // When the clamped origin is unchanged, nothing is scrolled and no move is sent.
  if (origin == View_.ScrollPos) return;
  // Drag feedback and the rubber band are removed before the window scrolls.
  CancelDragFeedback();
  if (RubberBand_) ShowRubberBand(false);
  View_.ScrollTo(origin);
  // The flag marks the Move below as coming from the timer, for CheckAutoScroll.
  AutoScrollTicking_ = true;
  Move(p.X, p.Y, AutoScrollKeys_);
  AutoScrollTicking_ = false;
}

void TDocumentInput::StartHandDrag(int32_t x, int32_t y) {
  Flags |= dffHandDrag;
  HandOrigin_ = View_.ScrollPos;
  HandGrab_ = {x, y};
  SetCursorNumber(crFist);
  Host_.FireEvent(evHandCapture);
}

void TDocumentInput::HandMove(int32_t x, int32_t y) {
  // The origin stays within what the view can show; no pointer confinement is needed for that.
  TPoint origin{HandOrigin_.X + HandGrab_.X - x, HandOrigin_.Y + HandGrab_.Y - y};
  View_.ClampScrollPos(origin);
  View_.ScrollTo(origin);
  Host_.StampCommandTime();
}

void TDocumentInput::MagnifyAt(int32_t x, int32_t y, bool zoomIn, uint8_t keys) {
  // CentreOfTextArea for X means zoom about the text area's centre.
  if (x == CentreOfTextArea) {
    const TRect a = View_.TextArea();
    x = (a.Left + a.Right) / 2;
    y = (a.Top + a.Bottom) / 2;
  }
  const THitTestInfo hit = HitTest(View_, x, y);
  // The zoom step is 10 with Ctrl, 100 with Shift, else 25.
  const int32_t step = (keys & ksCtrl) ? 10 : (keys & ksShift) ? 100 : 25;
  // The point of the page under the pointer stays under it.
  TZoomAnchor anchor;
  anchor.Client = {x, y};
  if (hit.Zone != hzNoPage) {
    const TPoint v = WindowToView({x, y});
    const TRect r = View_.GetPageRect(hit.Pos.Page);
    anchor.Page = hit.Pos.Page;
    anchor.OnPage = {v.X - r.Left, v.Y - r.Top};
  }
  Host_.ZoomAbout(zoomIn, anchor, step);
  Host_.FireEvent(zoomIn ? evMagnGlassEnlarge : evMagnGlassShrink);
}

void TDocumentInput::ApplyMouseTool() {
  TDocument& doc = Doc_;
  switch (Host_.MouseTool()) {
    case mtHighlight:
    case mtFontColor: {
      const bool highlight = Host_.MouseTool() == mtHighlight;
      // The undo name is set just for the command and reset to −1 afterwards. The selection is
      // then cleared with the caret kept.
      doc.NextUndoNameCode = highlight ? UndoNameCodeOf(msgHighlight) : UndoNameCodeOf(msgFontColor);
      Host_.ExecuteCommand(highlight ? cmd::ApplyHighlight : cmd::ApplyFontColor);
      doc.NextUndoNameCode = -1;
      if (doc.HasSelection()) View_.MoveCaretTo(doc.Caret, TCaretMoveFlags::ClearSelection);
      break;
    }
    case mtFormatByTemplate: {
      TFormatBrushParams p;
      // A format brush with nothing to apply does nothing.
      if (!Host_.FormatBrushFormats(p.CharFormat, p.ParFormat)) break;
      doc.ExecuteOperation(okFormatBrush, p);
      if (doc.HasSelection()) View_.MoveCaretTo(doc.Caret, TCaretMoveFlags::ClearSelection);
      Host_.FireEvent(evFormatByTemplate);
      break;
    }
    default: break;
  }
}

// --- Right button

void TDocumentInput::RightDown(int32_t x, int32_t y, uint8_t keys) {
  TDocument& doc = Doc_;
  // A right click after a Click & Type insertion only ends that state: it neither undoes it nor
  // opens a menu.
  if (doc.HasState(dsClickTypeDone)) {
    doc.SetState(dsClickTypeDone, false);
    return;
  }
  const uint8_t tool = Host_.MouseTool();
  if (tool == mtMagnifyingGlass) return MagnifyAt(x, y, false, keys);
  if (tool == mtFormatPicker) {
    Host_.ExecuteCommand(cmd::MouseToolNone);
    return;
  }
  // In print preview the hand takes either button.
  if (tool == mtEasyHand && doc.InPreviewMode()) return StartHandDrag(x, y);
  CancelMode();
  if (tool == mtEasyHand) Host_.ExecuteCommand(cmd::MouseToolNone);
  Window_.TakeFocus();
  const THitTestInfo hit = HitTest(View_, x, y);
  const TViewPoint g = Window_.ClientToScreen({x, y});
  const TPoint screen{g.X, g.Y};
  // A right click outside the selection moves the caret there first. An object under the point is
  // selected and gets the object menu.
  if (!hit.InSelection) {
    if (hit.Zone == hzNoPage) return;
    View_.MoveCaretTo(hit.Pos, TCaretMoveFlags::ClearSelection);
    UpdateCaretWanted();
    ShowTextCaret();
    if (hit.OnObject) {
      SelectRange(hit.HitChar, MousePosition(hit.HitChar.Par, hit.HitChar.Pos + 1), true);
      Host_.PopupMenu({"OBJECTMENU", "CLIPBOARDMENU"}, screen);
      return;
    }
  } else if (doc.IsObjectSelected()) {
    Host_.PopupMenu({"OBJECTMENU", "CLIPBOARDMENU"}, screen);
    return;
  }
  Host_.PopupMenu({"TEXTFORMATMENU", "CLIPBOARDMENU"}, screen);
}

// --- Cancel mode and cursors

void TDocumentInput::CancelMode() {
  Window_.StopTimer();
  if (Flags & dffHandDrag) Host_.FireEvent(evHandRelease);
  if (Flags & dffRectSelecting) {
    Doc_.SetState(dsCaretTracking, true);
    View_.SetBlockSelection(std::nullopt, View_.BlockWholeChars);
  }
  if (Flags & (dffTextDrag | dffPictureResize)) Host_.StatusBarNormal();
  // All drag, selection, resize and hand flags are cleared in one step.
  Flags &= ~(dffTextDrag | dffDragCopies | dffDragFromOutside | dffStartDragFired | dffDragSelecting | dffRectSelecting |
             dffAutoScrollTimer | dffMayBecomeDrag | dffPictureResize | dffHandDrag);
  CancelDragFeedback();
  ShowRubberBand(false);
  // The pointer is released last, after the feedback is erased.
  Window_.ReleasePointer();
}

int32_t TDocumentInput::CaretCursorAt(const THitTestInfo& hit, uint8_t tool, uint8_t keys) const {
  (void)keys;
  TCharFormatAttrs f;
  Doc_.GetCharFormatAt(hit.Pos, f);
  const int32_t italic = (f[caItalic] != ValueNotSet && f[caItalic] != 0) ? 1 : 0;
  const int32_t bold = (f[caBold] != ValueNotSet && f[caBold] != 0) ? 1 : 0;
  if (tool == mtHighlight) return crHighlightNormalCaret + italic;
  if (tool == mtFontColor) return crFontColorNormalCaret + italic;
  if (tool == mtFormatPicker) return crFormatPicker;
  // The cursor numbers are laid out by format, e.g. bold italic gives crNormalCaret + 3, and the
  // format brush adds 8.
  return crNormalCaret + 2 * bold + italic + (tool == mtFormatByTemplate ? 8 : 0);
}

void TDocumentInput::UpdateCursor(int32_t x, int32_t y, uint8_t keys) {
  const uint8_t tool = Host_.MouseTool();
  if (tool == mtEasyHand) return SetCursorNumber((Flags & dffHandDrag) ? crFist : crHand);
  if (tool == mtMagnifyingGlass) return SetCursorNumber(crMagnifyingGlass);
  const THitTestInfo hit = HitTest(View_, x, y);
  // A Click & Type cursor shows only without a mouse tool.
  if (hit.Plan.Applicable && tool == mtNone) return SetCursorNumber(hit.Plan.Cursor);
  if (hit.Zone == hzSelectionBar)
    return SetCursorNumber(tool == mtFormatByTemplate ? crFormatByTemplateSelectLine
                           : tool == mtHighlight      ? crHighlightSelectLine
                           : tool == mtFontColor      ? crFontColorSelectLine
                           : tool == mtFormatPicker   ? crFormatPicker
                                                      : crSelectLine);
  if (hit.Zone == hzNoPage) return SetCursorNumber(crArrow);
  // Over the selection, a resize handle shows its own cursor, and anything else an arrow.
  if (hit.InSelection) return SetCursorNumber(hit.Handle ? HandleCursor(hit.Handle) : crArrow);
  if (hit.OnObject) return SetCursorNumber(crSelectObject);
  if (hit.OnUrl && (keys & ksCtrl)) return SetCursorNumber(crFinger);
  SetCursorNumber(CaretCursorAt(hit, tool, keys));
}

void TDocumentInput::SetCursorNumber(int32_t cursor) {
  // The window is asked only when the cursor actually changes.
  if (cursor == Cursor_) return;
  Cursor_ = cursor;
  Window_.SetPointerCursor(cursor);
}
