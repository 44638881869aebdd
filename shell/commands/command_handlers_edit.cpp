// The edit group: special characters, deleting, the clipboards, date and time, insertion,
// searching, selecting, undo, paragraph operations, conversions, the calculator and scrolling.
#include "shell/commands/command_handlers.h"

#include <algorithm>
#include <string>

#include "platform/files.h"
#include "platform/qt/view_host_qt.h"
#include "foundation/dialog_services.h"
#include "foundation/events.h"
#include "foundation/messages.h"
#include "foundation/options.h"
#include "document/block_ops.h"
#include "document/document.h"
#include "document/edit_ops.h"
#include "document/insert_ops.h"
#include "document/pages.h"
#include "document/par_line.h"
#include "document/paragraph.h"
#include "document/tags.h"
#include "document/undo.h"
#include "document/view.h"
#include "editor/qt/identifier_picker_form.h"
#include "shell/main_window/find_replace_window.h"

namespace {
// The break sound belongs to the typing sounds: none while the user has turned those off.
void FireTypeBreak(ICommandHost& host) {
  if (host.TypingSoundEnabled()) host.FireEvent(evTypeBreak);
}
}  // namespace

namespace command_handlers {
namespace {

// The message ids shown below are the copy failure, the notice that a selection is needed, and the
// command name that notice gives.
constexpr int32_t MsgCopyFailed = msgErrorCopyingDataTo, MsgNeedsSelection = msgOperationCanOnlyBeAppliedTo, MsgDuplicateName = msgDuplicateText;

// Selection-based commands start at the selection's start when there is one, and at the caret
// otherwise.
TTextPosition SelectionStartOrCaret(const TDocument& doc) {
  return doc.HasSelection() ? doc.Selection.Start : doc.Caret;
}

void Delete(TDocument& doc, TParPoint start, TParPoint end, TEditFlags flags) {
  // An empty span is skipped, so no empty delete operation reaches the document.
  if (start == end) return;
  doc.ExecuteOperation(okDeleteText, TDeleteTextParams{start, end, flags});
}

// The line around a place: its first character and the character after its end, the end
// left before a paragraph mark or a break that ends it.
bool LineAround(const TDocument& doc, const TTextPosition& at, int32_t& start, int32_t& end) {
  const TParagraph& p = *doc.GetParagraph(at.Par);
  const int32_t length = TextLength(doc, at.Par);
  // A paragraph with no laid-out lines counts as one line covering all its text.
  if (p.GetLineCount() == 0) {
    start = 0;
    end = length;
    return true;
  }
  // FindLine's answer is clamped into the valid line range, so a place the layout cannot find
  // still maps to the first or the last line.
  const int32_t line = std::clamp(p.FindLine(at.Pos, at.LineHint, 0), 0, p.GetLineCount() - 1);
  const TParLine& l = *p.GetLine(line);
  start = l.PlainOffset;
  end = std::min(l.PlainOffset + l.CharCount, length);
  // A line ending in a break stops before that break. For example, offset 10 with 6 characters,
  // the last being the break, gives start 10 and end 15. The end > start test keeps an empty line
  // from going below its start.
  if (end > start && end < length + 1 && p.PlainText[end - 1] == scLineBreak) --end;
  return true;
}

// The page around a place, as the layout placed its lines; the paragraph when it is not placed.
void PageAround(const TDocument& doc, const TTextPosition& at, TTextRange& range) {
  const TParagraph& p = *doc.GetParagraph(at.Par);
  // The paragraph's own text is the fallback range. It is kept when the paragraph has no lines or
  // its line has no page.
  range.Start = {at.Par, 0};
  range.End = {at.Par, TextLength(doc, at.Par)};
  if (p.GetLineCount() == 0) return;
  const TPage* page = p.GetLine(std::clamp(p.FindLine(at.Pos, at.LineHint, 0), 0, p.GetLineCount() - 1))->Page;
  if (!page) return;
  // Finds a line of the paragraph that lies on the same page. The scan runs from the first line
  // when first is true, and from the last line otherwise.
  auto lineOnPage = [&](int32_t par, bool first) -> const TParLine* {
    const TParagraph& q = *doc.GetParagraph(par);
    for (int32_t i = 0; i < q.GetLineCount(); ++i) {
      const TParLine* l = q.GetLine(first ? i : q.GetLineCount() - 1 - i);
      if (l->Page == page) return l;
    }
    return nullptr;
  };
  int32_t first = at.Par, last = at.Par;
  while (first > 0 && lineOnPage(first - 1, false)) --first;
  while (last + 1 < doc.GetParagraphCount() && lineOnPage(last + 1, true)) ++last;
  const TParLine* a = lineOnPage(first, true);
  const TParLine* b = lineOnPage(last, false);
  // The range runs from the first on-page line of the first paragraph to the end of the last
  // on-page line of the last paragraph, cut at the text length.
  range.Start = {first, a ? a->PlainOffset : 0};
  range.End = {last, b ? std::min(b->PlainOffset + b->CharCount, TextLength(doc, last)) : TextLength(doc, last)};
}

void SelectAndPlace(TDocument& doc, const TTextRange& r) {
  // The anchor goes to the selection's end and the caret to its start. When there is a view, the
  // caret's coordinates are then recomputed.
  doc.SetSelection(r.Start.Par, r.Start.Pos, r.End.Par, r.End.Pos);
  doc.SelectionAnchor = doc.Selection.End;
  doc.Caret.Par = doc.Selection.Start.Par;
  doc.Caret.Pos = doc.Selection.Start.Pos;
  if (doc.DocView) doc.DocView->UpdateCaretCoordinates();
}

void Select(TDocument& doc, int32_t id) {
  const TTextPosition at = SelectionStartOrCaret(doc);
  TTextRange r;
  switch (id) {
    case cmd::SelectWord: {
      TTextSpan word;
      doc.GetWordAt(at, word);
      // When there is no word at the place, the selection stays as it was.
      if (word.Length <= 0) return;
      r.Start = word.Start;
      r.End = {word.Start.Par, std::min(word.Start.Pos + word.Length, TextLength(doc, word.Start.Par))};
      break;
    }
    case cmd::SelectLine: {
      int32_t s = 0, e = 0;
      LineAround(doc, at, s, e);
      r.Start = {at.Par, s};
      r.End = {at.Par, e};
      break;
    }
    case cmd::SelectSentence: doc.GetSentenceAt(at, r); break;
    case cmd::SelectParagraph:
      r.Start = {at.Par, 0};
      // The paragraph is selected with its mark. The end is the next paragraph's start, or one
      // past the text of the last paragraph.
      r.End = {at.Par, TextLength(doc, at.Par) + 1};
      if (at.Par + 1 < doc.GetParagraphCount()) r.End = {at.Par + 1, 0};
      break;
    case cmd::SelectPage: PageAround(doc, at, r); break;
    default: return;
  }
  SelectAndPlace(doc, r);
}

void ScrollBy(TDocument& doc, int32_t dx, int32_t dy) {
  TDocumentView* view = doc.DocView;
  if (!view) return;
  // The view clamps the new position before scrolling, so a scroll past an edge stops at that
  // edge.
  TPoint p{view->ScrollPos.X + dx, view->ScrollPos.Y + dy};
  view->ClampScrollPos(p);
  view->ScrollTo(p);
}

void RunUndo(TCommandManager& cm, TDocument& doc, int32_t id) {
  TOperationManager* h = doc.OperationManager();
  // Without an operation manager nothing happens and no event fires. The same holds when the
  // chosen direction has nothing to take.
  if (!h) return;
  switch (id) {
    case cmd::Undo:
      if (!h->CanUndo()) return;
      h->Undo();
      break;
    case cmd::Redo:
      if (!h->CanRedo()) return;
      h->Redo();
      break;
    case cmd::UndoAll:
      if (!h->CanUndo()) return;
      h->UndoAll();
      break;
    case cmd::RedoAll:
      if (!h->CanRedo()) return;
      h->RedoAll();
      break;
  }
  // evUndo follows Undo and UndoAll; evRedo follows the redo commands.
  cm.Host().FireEvent(id == cmd::Undo || id == cmd::UndoAll ? evUndo : evRedo);
}

// Copy (3340): true when the selection reached the clipboard; message 460 otherwise.
bool CopySelection(TCommandManager& cm, TDocument& doc) {
  IClipboardCommands* clipboard = cm.Host().Clipboard();
  bool copied = false;
  // Without a clipboard service or a selection, nothing is copied and no message shows. The UI is
  // still invalidated and false is returned.
  if (clipboard && doc.HasSelection()) {
    try {
      // The third argument is 0 for a whole-word selection and 2 otherwise. An exception counts as
      // a failure, so the error shows and Cut deletes nothing.
      copied = clipboard->Copy(doc, doc.Selection, doc.IsWholeWordRange(doc.Selection) ? 0 : 2);
    } catch (const std::exception&) {
      copied = false;
    }
    if (!copied) ShowMsgBox(MsgCopyFailed, {}, TMsgKind::Error);
  }
  cm.Host().InvalidateUI();
  return copied;
}

void Duplicate(TCommandManager& cm, TDocument& doc) {
  // Without a selection, the user is told the operation needs one, and the message names the
  // duplicate command.
  if (!doc.HasSelection()) {
    ShowMsgBox(MsgNeedsSelection, {LoadMsg(MsgDuplicateName)}, TMsgKind::Information);
    return;
  }
  const TTextRange r = doc.Selection;
  TParPoint target{r.End.Par, r.End.Pos};
  const int32_t length = TextLength(doc, r.End.Par);
  // The copy goes right after the selection, and an end past the text is pulled back to the text
  // length.
  if (target.Pos > length) target.Pos = length;  // the last paragraph's mark stays last
  // An end at the text length (but not at position 0) moves to the next paragraph's start when one
  // exists. For example, position 12 of 12 makes the copy start the next paragraph.
  if (target.Pos == length && target.Par + 1 < doc.GetParagraphCount() && r.End.Pos > 0) target = {target.Par + 1, 0};
  TEditFlags flags = TEditFlags::SelectAfter;
  // Smart spacing applies as for deletes, but here without the blank-run check.
  if (WiseCutPaste(cm) && doc.IsWholeWordRange(r)) flags |= TEditFlags::SmartSpacing;
  doc.ExecuteOperation(okDuplicateText,
                       TMoveTextParams{{r.Start.Par, r.Start.Pos}, {r.End.Par, r.End.Pos}, target, flags});
}

// 3511: the operations of both pastes undo as one, under "paste all formatting".
void PasteAllFormatting(TCommandManager& cm, TDocument& doc) {
  TOperationManager* h = doc.OperationManager();
  // Returns the operation Undo would take now, or null. Comparing it before and after each paste
  // shows whether that paste added an operation.
  auto current = [h]() -> TOperation* { return h && h->CanUndo() ? h->GetOperation(h->GetCurrent()) : nullptr; };
  TOperation* before = current();
  // Both pastes are named with the same undo name. The code is reset to -1 afterwards so later
  // operations get their own names.
  doc.NextUndoNameCode = UndoNameCodeOf(msgPasteAllFormatting);
  cm.Execute(cmd::PasteParFormat);
  TOperation* first = current();
  doc.NextUndoNameCode = UndoNameCodeOf(msgPasteAllFormatting);
  cm.Execute(cmd::PasteFontFormat);
  doc.NextUndoNameCode = -1;
  TOperation* second = current();
  // The second operation is joined to the first only when each paste added one, so both undo in a
  // single step.
  if (first != before && second != first && second) second->JoinedToPrevious = 1;
}

void ConvertSelection(TDocument& doc, TConversionMode mode,
                      std::optional<TConversionParams> conversion = std::nullopt) {
  TConvertTextParams p;
  p.Mode = mode;
  p.Range = doc.Selection;
  p.Conversion = conversion;
  doc.ExecuteOperation(okConvertText, p);
}

void InsertLineBreak(TDocument& doc) {
  // The break takes the caret's format: its attribute tags, then the break.
  std::string text;
  uint8_t tag[FormatTagSize];
  // Each slot with a set value in the caret's format becomes a tag of FormatTagSize bytes, in slot
  // order. Unset slots are left out.
  for (int slot = 0; slot < CharAttrCount; ++slot) {
    const int32_t v = doc.CurrentCharFormat[slot];
    if (v == ValueNotSet) continue;
    TFormatTag::Write(tag, uint8_t(slot), v);
    text.append(reinterpret_cast<const char*>(tag), FormatTagSize);
  }
  // The break is the last tag, so the inserted text is the caret's format followed by the break.
  TFormatTag::Write(tag, tagSpecialChar, scLineBreak);
  text.append(reinterpret_cast<const char*>(tag), FormatTagSize);
  TStateGuard guard(doc);
  guard.Include(dsLangKeep);
  doc.ExecuteOperation(okInsertText, TInsertTextParams{text});
}

}  // namespace

void RunEdit(TCommandManager& cm, int32_t id) {
  TDocument* d = cm.GetTargetDocument();
  ICommandHost& host = cm.Host();
  // Date, time and special-character commands are found by their index in their tables. Without a
  // document they do nothing.
  if (const std::optional<int32_t> format = cmd::DateTimeFormatCommands.IndexOf(id)) {
    if (d) InsertDateTime(cm, *d, *format);
    return;
  }
  if (const std::optional<int32_t> special = cmd::SpecialCharCommands.IndexOf(id)) {
    if (!d) return;
    // The character at the command's index is typed as a single character, and the language is
    // kept.
    const char c = char(SpecialCommandChars[size_t(*special)]);
    TypeChars(*d, std::string_view(&c, 1), TEditFlags::None, true);
    if (*special <= 1) FireTypeBreak(host);  // the line and the paragraph break
    return;
  }
  // These commands run with or without a document and return before the document check.
  switch (id) {
    // Commands that need no document.
    case cmd::ClearClippyBank:
      if (IClipboardCommands* c = host.Clipboard(); c && c->ClippyBankExists()) {
        c->ClearClippyBank();
        host.FireEvent(evClippyBankClear);
      }
      return;
    case cmd::ClearFindHistory:
    case cmd::ClearReplaceHistory:
      // The live histories, which the drop-downs list and the settings take at exit.
      if (TFindReplaceForm* form = FindReplaceForm()) RunFindReplaceCommand(*form, id);
      return;
    case cmd::OverwriteMode:
      // The mode is flipped on the host, and the UI is invalidated so its indicators show the new
      // mode.
      host.SetOverwriteMode(!host.OverwriteMode());
      host.InvalidateUI();
      host.FireEvent(evIns);
      return;
    case cmd::Find:
    case cmd::Replace:
    case cmd::FindNext:
    case cmd::ReplaceNext:
    case cmd::RepeatLastSearch:
    case cmd::ReplaceAllNext: {
      // Commands with a find/replace page open that page, and the others run as a search request.
      // An id matching neither does nothing.
      if (const std::optional<TFindReplacePage> page = FindReplacePageOfCommand(id))
        RunDialog(cm, id, dlg::TFindReplace{*page}, d);
      else if (const std::optional<TSearchCommand> search = SearchCommandOfCommand(id))
        RunDialog(cm, id, dlg::TExecuteSearch{*search}, d);
      return;
    }
    default: break;
  }
  if (!d) return;
  TDocument& doc = *d;
  switch (id) {
    case cmd::LineBreak:
      InsertLineBreak(doc);
      FireTypeBreak(host);
      break;
    case cmd::Delete:
    case cmd::DeleteBack: {
      if (doc.HasSelection()) {
        DeleteSelection(cm, doc);
      } else {
        const TTextPosition c = doc.Caret;
        if (id == cmd::Delete) {
          // Delete removes the character after the caret. At a paragraph's end it joins the next
          // paragraph by deleting up to that paragraph's start. At the document's end it returns
          // without evDelete.
          if (c.Pos < TextLength(doc, c.Par)) Delete(doc, {c.Par, c.Pos}, {c.Par, c.Pos + 1}, TEditFlags::WholeParagraphs);
          else if (c.Par + 1 < doc.GetParagraphCount()) Delete(doc, {c.Par, c.Pos}, {c.Par + 1, 0}, TEditFlags::WholeParagraphs);
          else return;
        } else {
          // DeleteBack runs under the typing-scroll state. At position 0 it joins the previous
          // paragraph by deleting from the end of that paragraph's text. At the document's start
          // it returns without an event.
          TStateGuard guard(doc);
          guard.Include(dsTypingScroll);
          if (c.Pos > 0) Delete(doc, {c.Par, c.Pos - 1}, {c.Par, c.Pos}, TEditFlags::None);
          else if (c.Par > 0) Delete(doc, {c.Par - 1, TextLength(doc, c.Par - 1)}, {c.Par, 0}, TEditFlags::None);
          else return;
        }
      }
      host.FireEvent(evDelete);
      break;
    }
    case cmd::DeletePrevWord:
    case cmd::DeleteNextWord: {
      // Both word deletes run from the selection's start or the caret to the previous or next word
      // start.
      const TTextPosition from = SelectionStartOrCaret(doc);
      const TEditFlags smart = WiseCutPaste(cm) ? TEditFlags::SmartSpacing : TEditFlags::None;
      TTextPosition other;
      if (id == cmd::DeletePrevWord) {
        doc.FindPrevWordStart(from, other);
        // The selection is cleared before a backward delete. Only the forward delete also takes
        // WholeParagraphs.
        doc.ClearSelection();
        Delete(doc, {other.Par, other.Pos}, {from.Par, from.Pos}, smart);
      } else {
        doc.FindNextWordStart(from, other);
        Delete(doc, {from.Par, from.Pos}, {other.Par, other.Pos}, TEditFlags::WholeParagraphs | smart);
      }
      host.FireEvent(evDelete);
      break;
    }
    case cmd::DeleteLine:
    case cmd::DeleteToLineStart:
    case cmd::DeleteToLineEnd: {
      const TTextPosition at = SelectionStartOrCaret(doc);
      int32_t s = 0, e = 0;
      LineAround(doc, at, s, e);
      // DeleteLine takes the whole line. DeleteToLineStart runs from the line start to the place,
      // and DeleteToLineEnd runs from the place to the line end.
      const int32_t from = id == cmd::DeleteToLineEnd ? at.Pos : s;
      const int32_t to = id == cmd::DeleteToLineStart ? at.Pos : e;
      const TEditFlags flags = TEditFlags::WholeParagraphs | (WiseCutPaste(cm) ? TEditFlags::SmartSpacing : TEditFlags::None);
      Delete(doc, {at.Par, from}, {at.Par, to}, flags);
      // After a delete from the line start, the caret goes to that start. After a delete to the
      // line end, it stays where it was.
      if (id != cmd::DeleteToLineEnd) PlaceCaret(doc, at.Par, from);
      host.FireEvent(evDelete);
      break;
    }
    case cmd::Copy:
      if (!doc.HasSelection()) return;
      CopySelection(cm, doc);
      // evCopy fires even when the copy failed.
      host.FireEvent(evCopy);
      break;
    case cmd::Cut:
      if (!doc.HasSelection()) return;
      // Cut never loses text: only what reached the clipboard is deleted.
      if (!CopySelection(cm, doc)) return;
      DeleteSelection(cm, doc);
      host.FireEvent(evDelete);
      host.FireEvent(evCut);
      break;
    case cmd::Paste:
    case cmd::PasteAsPlainText:
      // The first field is the plain-text flag. The second is 0 here and the chosen format for
      // Paste Special.
      doc.ExecuteOperation(okPaste, TPasteParams{id == cmd::PasteAsPlainText, 0});
      host.FireEvent(evPaste);
      break;
    case cmd::PasteSpecial: {
      // The dialog starts from the last used paste format, and cancelling pastes nothing.
      dlg::TPasteSpecial paste{cm.Options().Internal.PasteSpec_Fmt};
      if (!RunDialog(cm, id, paste, &doc)) return;
      doc.ExecuteOperation(okPaste, TPasteParams{false, paste.Format});
      host.FireEvent(evPaste);
      break;
    }
    case cmd::AppendToClippyBank:
    case cmd::CutToClippyBank: {
      IClipboardCommands* c = host.Clipboard();
      if (!c || !doc.HasSelection()) return;
      // Only what reached the Zevara Vido is cut.
      if (!c->AppendToClippyBank(doc, doc.Selection)) return;
      if (id == cmd::CutToClippyBank) DeleteSelection(cm, doc);
      host.FireEvent(id == cmd::CutToClippyBank ? evClippyBankCut : evClippyBankAppend);
      break;
    }
    case cmd::PasteClippyBank:
      doc.ExecuteOperation(okPasteClippyBank, TNoParams{});
      host.FireEvent(evClippyBankPaste);
      break;
    case cmd::DuplicateSelection: Duplicate(cm, doc); break;
    case cmd::CopyAllFormatting:
      cm.Execute(cmd::CopyParFormat);
      cm.Execute(cmd::CopyFontFormat);
      break;
    case cmd::PasteAllFormatting: PasteAllFormatting(cm, doc); break;
    case cmd::DateTimeDialog: {
      dlg::TDateTime dateTime{cm.Options().Internal.LastDateFmt};
      if (!RunDialog(cm, id, dateTime, &doc)) return;
      // A format index outside the table is ignored before it is stored in the one-byte option.
      // Such a choice neither inserts nor changes the remembered format.
      if (dateTime.FormatIndex < 0 || dateTime.FormatIndex >= DateTimeFormatCount) return;
      cm.Options().Internal.LastDateFmt = uint8_t(dateTime.FormatIndex);
      InsertDateTime(cm, doc, dateTime.FormatIndex);
      break;
    }
    case cmd::QuickDate: InsertDateTime(cm, doc, cm.Options().Internal.DefDateFmt); break;
    case cmd::QuickTime: InsertDateTime(cm, doc, cm.Options().Internal.DefTimeFmt); break;
    case cmd::InsertSymbol: RunDialog(cm, id, dlg::TInsertSymbol{}, &doc); break;
    case cmd::InsertPicture: {
      // Where the picture inserted last came from; nothing yet: no folder of its own.
      std::string folder;
      // The folder is the latest picture path up to and including its last slash, so "pics/a.png"
      // gives "pics/". An empty history or a path without a slash gives an empty folder.
      if (OptionsHolder && !OptionsHolder->InsertPictureFiles.Items.empty()) {
        const std::string& last = OptionsHolder->InsertPictureFiles.Items.front();
        if (const size_t slash = last.rfind('/'); slash != std::string::npos) folder = last.substr(0, slash + 1);
      }
      cm.ExecuteWithArg(cmd::InsertPictureInFolder, folder);
      break;
    }
    case cmd::InsertClipart:
      cm.ExecuteWithArg(cmd::InsertPictureInFolder, sysfiles::ProgramFolder() + "Clipart");
      break;
    case cmd::InsertFile: {
      dlg::TExOpen open;
      if (!RunDialog(cm, id, open, &doc)) return;
      // Each chosen file is inserted with the dialog's filter index lowered by one. The UI is
      // updated once, after all the files.
      for (const std::string& file : open.Files) InsertFile(doc, file, open.FilterIndex - 1);
      host.UpdateUI();
      break;
    }
    case cmd::SaveSelection: RunDialog(cm, id, dlg::TSaveSelectionAs{}, &doc); break;
    case cmd::SavePicture: RunDialog(cm, id, dlg::TSaveSelectedPicture{}, &doc); break;
    case cmd::SelectAll: doc.SelectAll(); break;
    case cmd::SelectWord:
    case cmd::SelectLine:
    case cmd::SelectSentence:
    case cmd::SelectParagraph:
    case cmd::SelectPage: Select(doc, id); break;
    case cmd::GoToLastEdit: GoToLastEditPosition(doc); break;
    case cmd::Undo:
    case cmd::Redo:
    case cmd::UndoAll:
    case cmd::RedoAll: RunUndo(cm, doc, id); break;
    case cmd::JoinPars:
    case cmd::SplitPars: {
      TTextRange r;
      // Join, split and sort work on the whole paragraphs the selection touches.
      doc.GetSelectedParagraphs(r);
      doc.ExecuteOperation(id == cmd::JoinPars ? okJoinParagraphs : okSplitParagraphs,
                           TParagraphSpanParams{r.Start.Par, r.End.Par});
      break;
    }
    case cmd::SortAZ:
    case cmd::SortZA: {
      TTextRange r;
      doc.GetSelectedParagraphs(r);
      // The last field is true for SortZA.
      doc.ExecuteOperation(okSortParagraphs, TSortParagraphsParams{r.Start.Par, r.End.Par, id == cmd::SortZA});
      break;
    }
    case cmd::QuickKeyLayout: ConvertSelection(doc, TConversionMode::KeyboardLayouts, TConversionParams{}); break;
    case cmd::KeyLayout: {
      // The layout dialog chooses the conversion and runs it as command 204000.
      RunDialog(cm, id, dlg::TKeyboardLayoutConversion{}, &doc);
      break;
    }
    case cmd::Caps: ConvertSelection(doc, TConversionMode::UpperCase); break;
    case cmd::Small: ConvertSelection(doc, TConversionMode::LowerCase); break;
    case cmd::InvertCapitals: ConvertSelection(doc, TConversionMode::InvertCase); break;
    case cmd::SentenceCase: ConvertSelection(doc, TConversionMode::SentenceCase); break;
    case cmd::HeadingCase: ConvertSelection(doc, TConversionMode::HeadingCase); break;
    case cmd::FontCharsetConversion: ConvertSelection(doc, TConversionMode::FontCharset); break;
    case cmd::CodePageConversion: RunDialog(cm, id, dlg::TConvertCoding{}, &doc); break;
    case cmd::HotCalcIdentList:
      if (TDocumentView* v = doc.DocView) {
        // The caret is scrolled into view first, so its coordinates lie inside the window before
        // the list is placed.
        v->ScrollCaretIntoView(TScrollMode::Minimal);
        // The list opens just below the caret, in the window that shows it.
        if (auto* window = dynamic_cast<TQtViewHost*>(v->Host())) {
          const TPoint o = v->TextAreaOrigin();
          // The caret's view coordinates, less the scroll position plus the text area's origin,
          // give a viewport point below the caret. For example, caret (120, 300), height 16,
          // scroll (0, 200) and origin (20, 10) give (140, 126).
          const QPoint below(v->CaretX - v->ScrollPos.X + o.X, v->CaretY + v->CaretHeight - v->ScrollPos.Y + o.Y);
          const QPoint screen = window->viewport()->mapToGlobal(below);
          ShowInsertIdentifierForm(screen.x(), screen.y(), doc);
        }
      }
      // evHotCalcFuncList fires even when there is no view.
      host.FireEvent(evHotCalcFuncList);
      break;
    case cmd::Calculate:
      // The event fires before the expression in the selection is calculated.
      host.FireEvent(evCalculate);
      doc.ExecuteOperation(okCalculateExpression, TRangeParams{doc.Selection});
      break;
    // Line scrolls move 10 units and do nothing without a view.
    case cmd::ScrollLeft: ScrollBy(doc, -10, 0); break;
    case cmd::ScrollRight: ScrollBy(doc, 10, 0); break;
    case cmd::ScrollUp: ScrollBy(doc, 0, -10); break;
    case cmd::ScrollDown: ScrollBy(doc, 0, 10); break;
    case cmd::CentrePageHorizontally:
      if (TDocumentView* v = doc.DocView) {
        // This horizontal position centres the page: an extent of 1200 and a width of 800 give
        // 200. The view then clamps it, and the vertical position stays.
        TPoint p{(v->ViewExtent.X - v->ClientWidth()) / 2, v->ScrollPos.Y};
        v->ClampScrollPos(p);
        v->ScrollTo(p);
      }
      break;
    case cmd::ScrollPageUp:
    case cmd::ScrollPageDown:
      if (TDocumentView* v = doc.DocView) {
        // A page scroll moves by the client height plus 10.
        const int32_t step = v->ClientHeight() + 10;
        ScrollBy(doc, 0, id == cmd::ScrollPageUp ? -step : step);
      }
      break;
    default: break;
  }
}

}  // namespace command_handlers
